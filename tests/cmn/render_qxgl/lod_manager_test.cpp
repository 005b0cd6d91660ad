// The level-of-detail managers: measure, rules, sorts and the detail values.
#include "cmn/render_qxgl/lod_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "cmn/render_qxgl/player_objects.h"
#include "lod_view_fixture.h"

namespace {

// Answers the managers' queries from public fields, so a test sets pose and state directly. The
// managers write size, depth and lod into the inherited members, where the tests read them back.
// The defaults describe a visible entry straight ahead, so a test changes only what it is about.
// Managers keep pointers to the entries, which must therefore stay in place while a manager is
// used.
class FakeEntry : public LodEntry {
 public:
  float BoundingRadius() const override { return radius; }
  int Kind() const override { return 2; }
  bool IsActive() const override { return active; }
  int GetInstance() const override { return instance; }
  bool IsSuppressed() const override { return suppressed; }
  bool NeedsFullDetail() const override { return fullDetail; }
  Vector3 WorldPosition() const override { return position; }

  float radius = 10.0f;
  bool active = true;
  int instance = 0;
  bool suppressed = false;
  bool fullDetail = false;
  Vector3 position = {0, 0, 100};
};

constexpr float kScale = kViewScale;

// Game mode 1 is the live play case; tests pass 2 for play that has stopped. The view is the same
// for every frame, so only factor and mode vary.
LodFrame Frame(float factor = 1.0f, int gameMode = 1) {
  LodFrame frame;
  frame.view = AheadView();
  frame.detailFactor = factor;
  frame.gameMode = gameMode;
  return frame;
}

// The size the measure gives a sphere straight ahead at distance d.
float AheadSize(float radius, float d) {
  // Radius 10 at distance 100 gives x = 2 * 10 / 100 = 0.2 and a size of 2 * 0.04 = 0.08. Size is
  // thus a squared measure, which is why thresholds are squared too.
  const double x = kScale * static_cast<double>(radius) / d;
  return static_cast<float>(2.0 * x * x);
}

TEST(LodManagerTest, MeasureGivesScreenExtentDepthAndCullState) {
  LodManager manager("OnPlayPlayerLODManager", 43, LodRule::OnPlayPlayers);
  FakeEntry ahead, behind, inactive, aside;
  behind.position = {0, 0, -100};
  // Clip x is 2 * 1000 = 2000 against a w of 100, so a radius of 10 cannot reach back into view.
  aside.position = {1000, 0, 100};
  // Its position stays the visible default, so only the flag can produce the inactive result.
  inactive.active = false;
  for (FakeEntry* e : {&ahead, &behind, &inactive, &aside}) manager.Add(e);
  manager.Measure(Frame());
  EXPECT_NEAR(ahead.size, AheadSize(10, 100), 1e-6);
  EXPECT_EQ(ahead.lod, 0);
  EXPECT_GT(ahead.depth, 0.0f);
  EXPECT_LT(ahead.depth, 1.0f);
  // Culled and inactive entries carry different marks: size 0 against -1, each with its own lod
  // and depth value.
  for (FakeEntry* e : {&behind, &aside}) {
    EXPECT_EQ(e->lod, LOD_CULLED);
    EXPECT_EQ(e->size, 0.0f);
    EXPECT_EQ(e->depth, LOD_DEPTH_CULLED);
  }
  EXPECT_EQ(inactive.lod, LOD_INACTIVE);
  EXPECT_EQ(inactive.size, -1.0f);
  EXPECT_EQ(inactive.depth, LOD_DEPTH_INACTIVE);
}

TEST(LodManagerTest, PlayerBehindTheCameraIsNotDrawn) {
  LodManager manager("OnPlayPlayerLODManager", 43, LodRule::OnPlayPlayers);
  FakeEntry front, behind;
  behind.position = {0, 0, -50};
  // The hidden entry goes in first, so the order checked below has to come from the sort inside
  // Update and not from insertion.
  manager.Add(&behind);
  manager.Add(&front);
  manager.Update(Frame(), LodThresholds{});
  EXPECT_EQ(manager.Get(0), &front);
  EXPECT_TRUE(manager.Drawn(0));
  EXPECT_FALSE(manager.Drawn(1));
}

TEST(LodManagerTest, CameraInsideAPlayerCullsItOutsideLivePlay) {
  LodManager manager("OffPlayerPlayerLODManager", 45, LodRule::OffPlayPlayers);
  FakeEntry near;
  near.radius = 288.0f;
  // The limit is 288 / 3 + 1 = 97, so a distance of 50 lies inside it. The geometry stays fixed
  // from here on; only game mode and instance change the outcome.
  near.position = {0, 0, 50};  // within 288 / 3 + 1 of the camera
  manager.Add(&near);
  manager.Measure(Frame(1.0f, 1));
  EXPECT_EQ(near.lod, 0);
  manager.Measure(Frame(1.0f, 2));
  EXPECT_EQ(near.lod, LOD_CULLED);
  near.instance = -1;  // without a pose there is no anchor to be inside
  manager.Measure(Frame(1.0f, 2));
  EXPECT_EQ(near.lod, 0);
}

TEST(LodManagerTest, NearEqualDepthsSortByDescendingInstance) {
  struct Case {
    float depthA, depthB;
    int instanceA, instanceB;
    bool aFirst;
  } cases[] = {
      {10.0f, 10.0005f, 3, 8, false},  // a tie: the higher instance first
      {10.0005f, 10.0f, 8, 3, true},
      {10.0f, 10.01f, 3, 8, true},     // apart: by depth
      {10.01f, 10.0f, 8, 3, false},
  };
  // Sort reads the stored depth and instance, so no Measure is needed. Each pair appears in both
  // insertion orders, which shows that the result does not depend on who was added first.
  for (const Case& c : cases) {
    LodManager manager("OnPlayPlayerLODManager", 43, LodRule::OnPlayPlayers);
    FakeEntry a, b;
    a.depth = c.depthA;
    a.instance = c.instanceA;
    b.depth = c.depthB;
    b.instance = c.instanceB;
    manager.Add(&a);
    manager.Add(&b);
    manager.Sort(0);
    EXPECT_EQ(manager.Get(0) == &a, c.aFirst) << c.depthA << " " << c.depthB;
  }
}

// Depths bunched within a few tie widths make chains a ≈ b ≈ c with a < c.
TEST(LodManagerTest, SortKindsHoldTheirPairwiseRuleOnRandomEntries) {
  // The fixed seed repeats the same entries on each run, so a failing round can be reproduced.
  std::mt19937 random(99);
  std::uniform_real_distribution<float> depth(10.0f, 10.004f);
  std::uniform_real_distribution<float> size(0.0f, 5.0f);
  std::uniform_int_distribution<int> instance(-1, 60);
  for (int round = 0; round < 300; ++round) {
    const int kind = round % 4;
    // The vector gets its full size before any pointer is handed out, since growing it would move
    // the entries. Counts run from 1 to 45, the manager's capacity, so no Add is refused.
    std::vector<FakeEntry> entries(1 + round % 45);
    LodManager manager("OffPlayerPlayerLODManager", 45, LodRule::OffPlayPlayers);
    for (FakeEntry& e : entries) {
      // Four rounds of bunched depths alternate with four of whole numbers from 0 to 5, so every
      // sort kind meets both near ties and exact duplicates.
      e.depth = round % 8 < 4 ? depth(random) : std::round(size(random));
      e.size = std::round(size(random));
      e.instance = instance(random);
      manager.Add(&e);
    }
    manager.Sort(kind);
    std::vector<const LodEntry*> seen;
    for (int i = 0; i < manager.Count(); ++i) seen.push_back(manager.Get(i));
    std::vector<const LodEntry*> expected;
    for (const FakeEntry& e : entries) expected.push_back(&e);
    // Comparing both pointer lists in address order finds a lost or doubled entry whatever order
    // the sort chose.
    std::vector<const LodEntry*> sortedSeen = seen;
    std::sort(sortedSeen.begin(), sortedSeen.end());
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(sortedSeen, expected) << "not a permutation";
    // Near ties are not transitive, so there may be no single correct order for the whole list;
    // only neighbours are held to the rule.
    for (size_t i = 0; i + 1 < seen.size(); ++i) {
      const LodEntry& a = *seen[i];
      const LodEntry& b = *seen[i + 1];
      switch (kind) {
        // Asked in reverse so that two entries with tied depths and equal instances pass in either
        // order.
        case 0: EXPECT_FALSE(LOD_DepthBefore(b, a)) << round << " at " << i; break;
        case 1: EXPECT_GE(a.depth, b.depth); break;
        case 2: EXPECT_LE(a.size, b.size); break;
        case 3: EXPECT_GE(a.size, b.size); break;
      }
    }
  }
}

TEST(LodManagerTest, DetailLevelAndFactorTable) {
  struct Case {
    int detail, level;
  } cases[] = {{0, 0}, {61, 0}, {62, 1}, {102, 1}, {103, 2}, {204, 2}, {205, 4}, {255, 4}};
  for (const Case& c : cases) EXPECT_EQ(LOD_DetailLevel(c.detail), c.level) << c.detail;
  EXPECT_FLOAT_EQ(LOD_DetailFactor(0), 2.0f);
  EXPECT_FLOAT_EQ(LOD_DetailFactor(255), 1.0f);
  // The factor falls linearly from 2 to 1: 2 - 51 / 255 = 1.8.
  EXPECT_NEAR(LOD_DetailFactor(51), 1.8f, 1e-6);
}

TEST(LodManagerTest, PlayerDetailFollowsTheGameState) {
  // The first detail value applies only in mode 1 with the flag clear; either other condition
  // selects the second.
  EXPECT_EQ(LOD_PlayerDetail(1, false, 200, 40), 200);
  EXPECT_EQ(LOD_PlayerDetail(1, true, 200, 40), 40);
  EXPECT_EQ(LOD_PlayerDetail(2, false, 200, 40), 40);
}

TEST(LodManagerTest, TunerValuesAreSquared) {
  const LodThresholds defaults = LOD_ThresholdsFromTuners(158, 158, 317);
  EXPECT_EQ(defaults.onPlay0to1, 24964.0f);
  EXPECT_EQ(defaults.offPlay0to1, 24964.0f);
  EXPECT_EQ(defaults.offPlay1to2, 100489.0f);
  // The defaults share 158 for both 0-to-1 limits, so distinct inputs are needed to show that the
  // second argument feeds the off-play one: 20 * 20 = 400.
  EXPECT_EQ(LOD_ThresholdsFromTuners(10, 20, 30).offPlay0to1, 400.0f);
}

// Sizes are picked around 2 × 158²: detail 0 doubles the threshold.
TEST(LodManagerTest, OnPlaySwitchToLevelOneNeedsFactorTimesThreshold) {
  const LodThresholds thresholds = LOD_ThresholdsFromTuners(158, 158, 317);
  const float limit = 2.0f * 158.0f * 158.0f;
  // The same 0.99 size stays at level 0 with factor 2 but reaches level 1 with factor 1, where the
  // limit halves to 24964. Full detail skips the threshold, and suppression wins even at twice the
  // limit.
  struct Case {
    float size;  // wanted screen size
    float factor;
    bool suppressed, fullDetail;
    int lod;
  } cases[] = {
      {limit * 1.01f, 2.0f, false, false, 1}, {limit * 0.99f, 2.0f, false, false, 0},
      {limit * 0.99f, 1.0f, false, false, 1}, {limit * 0.10f, 2.0f, false, true, 1},
      {limit * 2.00f, 2.0f, true, false, LOD_SPECIAL},
  };
  for (const Case& c : cases) {
    LodManager manager("OnPlayPlayerLODManager", 43, LodRule::OnPlayPlayers);
    FakeEntry e;
    e.suppressed = c.suppressed;
    e.fullDetail = c.fullDetail;
    e.radius = 1.0f;
    // Inverts the size formula for radius 1: distance = scale * sqrt(2 / size). A size of 49928
    // needs about 0.0127.
    e.position = {0, 0, static_cast<float>(kScale * std::sqrt(2.0 / c.size))};
    manager.Add(&e);
    manager.Update(Frame(c.factor), thresholds);
    // Confirms that the placement gave the wanted size, without which the level below would prove
    // nothing.
    EXPECT_NEAR(e.size, c.size, c.size * 1e-4);
    EXPECT_EQ(e.lod, c.lod) << c.size << " " << c.factor;
  }
}

TEST(LodManagerTest, OffPlayRulesReadTheRenderEntry) {
  const LodThresholds thresholds = LOD_ThresholdsFromTuners(158, 158, 317);
  // At 1e4 the size is about 8e-8, so equipment alone decides the level. At 0.011 it is about
  // 66116, between 24964 and 100489; at 0.005 it is 320000, above both.
  struct Case {
    int equipment;
    uint8_t state;
    int helmet;
    float distance;
    int lod;
  } cases[] = {
      {0, 2, 1, 1e4f, 0},     // dressed, far
      {1, 2, 1, 1e4f, 2},     // left glove off
      {4, 2, 1, 1e4f, 2},     // right glove off
      {0, 0, 1, 1e4f, 2},     // no stick
      {0, 2, 0, 1e4f, 1},     // no helmet
      {0, 2, 1, 0.011f, 1},   // above 0-to-1 only
      {0, 2, 1, 0.005f, 2},   // above 1-to-2
  };
  for (const Case& c : cases) {
    LodManager manager("OffPlayerPlayerLODManager", 45, LodRule::OffPlayPlayers);
    PlayerRenderEntry entry;
    entry.equipment = c.equipment;
    entry.state = c.state;
    entry.helmet = c.helmet;
    FakeEntry e;
    e.radius = 1.0f;
    e.position = {0, 0, c.distance};
    e.renderEntry = &entry;
    manager.Add(&e);
    // The default game mode 1 matters: in mode 2 the entries at 0.011 and 0.005 would be culled
    // for enclosing the camera.
    manager.Update(Frame(), thresholds);
    EXPECT_EQ(e.lod, c.lod) << c.equipment << " " << int(c.state) << " " << c.helmet << " " << c.distance;
  }
}

TEST(LodManagerTest, ActorRules) {
  LodManager onPlay("ActorOnPlayLODManager", 7, LodRule::ActorsOnPlay);
  LodManager offPlay("ActorOffPlayLODManager", 7, LodRule::ActorsOffPlay);
  FakeEntry actors[4];
  actors[0].position = {0, 0, -100};  // behind: culled
  actors[1].radius = 1.0f;
  // Moving to 0.9 of the limit distance divides the size by 0.81, giving about 30864.
  actors[1].position = {0, 0, kScale * std::sqrt(2.0f / 25000.0f) * 0.9f};  // size above 25000
  actors[3].active = false;
  // Both managers share the same entries, so each Update overwrites the other's levels and the
  // on-play results must be checked before the off-play update.
  for (FakeEntry& a : actors) {
    onPlay.Add(&a);
    offPlay.Add(&a);
  }
  onPlay.Update(Frame(), LodThresholds{});
  EXPECT_EQ(actors[0].lod, LOD_CULLED);
  EXPECT_EQ(actors[1].lod, 1);
  EXPECT_EQ(actors[2].lod, 0);
  offPlay.Update(Frame(), LodThresholds{});
  // The large actor that was level 1 on play becomes LOD_SPECIAL off play, while the small one
  // stays at 0.
  const int expected[4] = {LOD_CULLED, LOD_SPECIAL, 0, LOD_INACTIVE};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(actors[i].lod, expected[i]) << i;
}

TEST(LodManagerTest, PartitionPutsVisibleFirstAndTheRestBackwards) {
  LodManager manager("VisibilityManager", 18, LodRule::Visibility);
  FakeEntry e[5];
  e[1].position = {0, 0, -100};
  e[2].active = false;
  e[4].position = {0, 0, -100};
  for (FakeEntry& x : e) manager.Add(&x);
  manager.Partition(Frame().view);
  // Visible entries keep their insertion order from the front; the others fill from the back, so
  // the first hidden one, e[1], ends up last.
  const LodEntry* expected[5] = {&e[0], &e[3], &e[4], &e[2], &e[1]};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(manager.Get(i), expected[i]) << i;
  // Partition stores a flat 1 for visible entries; measuring this one would have given 0.08.
  EXPECT_EQ(e[0].size, 1.0f);
  EXPECT_EQ(e[0].depth, 1.0f);
  EXPECT_EQ(e[4].depth, LOD_DEPTH_CULLED);
  EXPECT_EQ(e[2].lod, LOD_INACTIVE);
}

TEST(LodManagerTest, AddRefusesPastTheCapacity) {
  LodManager manager("ActorOnPlayLODManager", 7, LodRule::ActorsOnPlay);
  FakeEntry e[8];
  // Add returns the slot it filled, and a refused Add leaves the count as it was.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(manager.Add(&e[i]), i);
  EXPECT_EQ(manager.Add(&e[7]), -1);
  EXPECT_EQ(manager.Add(nullptr), -1);
  EXPECT_EQ(manager.Count(), 7);
  EXPECT_EQ(manager.Get(7), nullptr);
  EXPECT_EQ(manager.Get(-1), nullptr);
}

}  // namespace
