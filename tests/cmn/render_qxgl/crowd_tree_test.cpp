// The crowd's seat tree: the reader over trees the arena writer makes, the
// seat deck and its looks, the walk against a brute-force loop over every
// leaf, the detail levels, and hostile files refused whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>

#include "cmn/render_qxgl/crowd_stands.h"
#include "cmn/render_qxgl/render_tune.h"
#include "crowd_fixture.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "look_at.h"
#include "qxgl/effects/viewport.h"

namespace {

using crowdtest::Bytes;
using crowdtest::CrowdFixture;

class CrowdTree : public CrowdFixture {};

// Counts the cards by look without dealing any; -1 stands for an empty seat.
std::map<int, int> CardCounts(const CrowdSeatDeck& deck) {
  std::map<int, int> counts;
  for (int j = 0; j < CROWD_DECK_CARDS; ++j) ++counts[deck.Card(j)];
  return counts;
}

TEST_F(CrowdTree, TheDeckHoldsTheCardsOfItsFillFraction) {
  // Weighted cards by category for 64 (0.5) and 128 (1.0) weighted cards,
  // the other looks 5-17 in turn, the rest empty.
  const std::map<int, int> half = {{-1, 256}, {0, 26}, {1, 22}, {2, 9},  {3, 3},  {4, 4},  {5, 15},
                                   {6, 15},   {7, 15}, {8, 15}, {9, 15}, {10, 15}, {11, 15}, {12, 15},
                                   {13, 15},  {14, 15}, {15, 14}, {16, 14}, {17, 14}};
  const std::map<int, int> full = {{0, 51},  {1, 45},  {2, 19},  {3, 6},   {4, 7},   {5, 30},  {6, 30},
                                   {7, 30},  {8, 30},  {9, 30},  {10, 30}, {11, 30}, {12, 29}, {13, 29},
                                   {14, 29}, {15, 29}, {16, 29}, {17, 29}};
  const struct {
    float fill;
    int occupied, weighted;
    const std::map<int, int>* counts;
  } cases[] = {{0.2f, 256, 64, &half},  {0.5f, 256, 64, &half}, {NAN, 256, 64, &half},
               {-INFINITY, 256, 64, &half}, {1.0f, 512, 128, &full}, {7.0f, 512, 128, &full},
               {0.75f, 384, 96, nullptr}};
  for (const auto& c : cases) {
    const CrowdSeatDeck deck(c.fill);
    EXPECT_EQ(deck.Occupied(), c.occupied) << c.fill;
    EXPECT_EQ(deck.Weighted(), c.weighted) << c.fill;
    const std::map<int, int> counts = CardCounts(deck);
    EXPECT_EQ(counts.count(-1) ? counts.at(-1) : 0, CROWD_DECK_CARDS - c.occupied) << c.fill;
    if (c.counts) {
      EXPECT_EQ(counts, *c.counts) << c.fill;
    }
  }
}

TEST_F(CrowdTree, PastTheLastCardTheDeckIsShuffledAgain) {
  CrowdSeatDeck deck(0.5f);
  std::vector<int> first, second;
  // Dealing exactly one deck's worth uses up every card, so the first deal of the second loop is
  // the one that reshuffles. The fixture's fixed seed keeps the comparison of the two orders
  // repeatable.
  for (int i = 0; i < CROWD_DECK_CARDS; ++i) first.push_back(deck.Deal());
  for (int i = 0; i < CROWD_DECK_CARDS; ++i) second.push_back(deck.Deal());
  EXPECT_NE(first, second) << "a new order";
  std::sort(first.begin(), first.end());
  std::sort(second.begin(), second.end());
  EXPECT_EQ(first, second) << "the same cards";
}

TEST_F(CrowdTree, EachLookHasItsAtlasCell) {
  const struct {
    int look;
    float u, v;
  } cells[] = {{0, 0, 1 / 3.0f},        {1, 1 / 6.0f, 1 / 3.0f}, {5, 5 / 6.0f, 1 / 3.0f}, {6, 0, 2 / 3.0f},
               {11, 5 / 6.0f, 2 / 3.0f}, {12, 0, 0},             {15, 0.5f, 0},          {17, 5 / 6.0f, 0}};
  for (const auto& c : cells) {
    float u = -1, v = -1;
    CROWD_LookCell(c.look, &u, &v);
    EXPECT_FLOAT_EQ(u, c.u) << c.look;
    EXPECT_NEAR(v, c.v, 1e-6f) << c.look;
  }
}

TEST_F(CrowdTree, ARootLeafIsATreeOfOneLeafWithItsPersonsPlaced) {
  std::vector<tools::CrowdNodeSpec> nodes = {crowdtest::Leaf(100, 200, 3)};
  const Bytes bytes = crowdtest::TreeBytes(nodes);
  // A second generator with the fixture's seed repeats the reader's draws. The test therefore also
  // requires that each person's size is drawn in file order, with no other draw from the generator
  // before or between them.
  RuntimeRandom expected;
  expected.Seed(141);
  auto* container = RENDER_New<CrowdTreeContainer>("CrowdTreeContainer");
  ASSERT_TRUE(container->Parse(bytes.data(), static_cast<int32_t>(bytes.size()), 1.0f));
  EXPECT_EQ(container->TreeCount(), 0);
  ASSERT_EQ(container->LeafCount(), 1);
  EXPECT_EQ(container->Root(), container->Leaf(0));
  ASSERT_EQ(container->PersonCount(), 3);
  const CrowdLeaf* leaf = container->Leaf(0);
  EXPECT_EQ(leaf->box.max.y, 400.0f) << "corner B's y raised by 48 again";
  EXPECT_EQ(leaf->box.min.x, 80.0f);
  const Vector3 d = leaf->box.max - leaf->box.min;
  // The radius is half the box's diagonal. With sides of 70, 300 and 40 that is about 155.3.
  EXPECT_FLOAT_EQ(leaf->radius, 0.5f * std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
  for (int i = 0; i < 3; ++i) {
    // The size runs from 0.9 to just under 1.1. The placement is shifted by (1 - s) * 288, so a
    // point 288 above the seat keeps its height whatever the size: at s = 0.9 the shift is 28.8
    // and 0.9 * 288 is 259.2, together 288 again.
    const float s = 0.9f + static_cast<float>(expected.Next() % 1000) * 0.0002f;
    const Matrix4& m = *container->Persons()[i].placement;
    EXPECT_FLOAT_EQ(m(3, 0), 100.0f + 10.0f * i);
    EXPECT_FLOAT_EQ(m(3, 1), 100.0f + (1 - s) * 288.0f);
    EXPECT_FLOAT_EQ(m(3, 2), 200.0f);
    EXPECT_FLOAT_EQ(m(1, 1), s);
    EXPECT_FLOAT_EQ(m(0, 0), s * std::cos(0.5f));
    EXPECT_EQ(*container->Persons()[i].state & 0xFFFFu, 1u) << "every seat taken at 1.0";
  }
  CRenderObj::Delete(container);
  // The leaves share one instance storage, so its capacity must fall to 0 once the only container
  // is gone; storage left behind would leak into later tests.
  EXPECT_EQ(InstanceArray::GetStorage().capacity, 0) << "the last leaf released the shared arrays";
}

TEST_F(CrowdTree, TheWriterRoundTripsThroughTheReader) {
  const std::vector<tools::CrowdNodeSpec> nodes = crowdtest::SmallStands();
  std::string error;
  ASSERT_TRUE(tools::checkCrowdTree(nodes, &error)) << error;
  const Bytes bytes = crowdtest::TreeBytes(nodes);
  auto* container = RENDER_New<CrowdTreeContainer>("CrowdTreeContainer");
  ASSERT_TRUE(container->Parse(bytes.data(), static_cast<int32_t>(bytes.size()), 0.5f));
  int leaves = 0, trees = 0;
  for (const auto& node : nodes) (node.leaf ? leaves : trees) += 1;
  EXPECT_EQ(container->LeafCount(), leaves);
  EXPECT_EQ(container->TreeCount(), trees);
  ASSERT_EQ(container->PersonCount(), crowdtest::PersonCount(nodes));
  // Leaves and persons come back in the writer's depth-first order.
  std::vector<const tools::CrowdNodeSpec*> order;
  // A stack in place of recursion: children are pushed from 3 down to 0, so child 0 is popped
  // first and its whole subtree comes before child 1. A negative index means no child.
  std::vector<int> pending = {0};
  while (!pending.empty()) {
    const tools::CrowdNodeSpec& node = nodes[pending.back()];
    pending.pop_back();
    if (node.leaf) order.push_back(&node);
    for (int c = 3; c >= 0; --c)
      if (node.children[c] >= 0) pending.push_back(node.children[c]);
  }
  int person = 0, empty = 0;
  for (int k = 0; k < container->LeafCount(); ++k) {
    const CrowdLeaf* leaf = container->Leaf(k);
    EXPECT_EQ(leaf->box.max.x, order[k]->max[0]);
    EXPECT_EQ(leaf->box.max.y, order[k]->max[1]);
    for (const tools::CrowdPersonSpec& spec : order[k]->persons) {
      // The person index runs on across the leaves, so the reader must keep all persons in one
      // array in leaf order.
      const CrowdPerson& p = container->Persons()[person++];
      EXPECT_EQ((*p.placement)(3, 0), spec.x);
      EXPECT_EQ((*p.placement)(3, 2), spec.z);
      if ((*p.state & 0xFFFFu) == 0) ++empty;
    }
  }
  // Half the deck's cards are empty seats, but the number of persons need not be a whole number of
  // decks, so a tenth of all persons is allowed either way.
  EXPECT_NEAR(empty, person / 2, person / 10) << "half the seats empty at 0.5";
  CRenderObj::Delete(container);
}

TEST_F(CrowdTree, HostileFilesAreRefusedWhole) {
  const Bytes good = crowdtest::TreeBytes({crowdtest::Leaf(0, 0, 4)});
  // A caterpillar tree: three leaves and a deeper tree at every level.
  auto caterpillar = [](int levels) {
    std::vector<tools::CrowdNodeSpec> nodes;
    for (int level = 0; level < levels; ++level) {
      tools::CrowdNodeSpec tree;
      for (int c = 0; c < 3; ++c) tree.children[c] = static_cast<int>(4 * level + 1 + c);
      tree.children[3] = level + 1 < levels ? 4 * (level + 1) : -1;
      tree.min[0] = tree.min[1] = tree.min[2] = -1000;
      tree.max[0] = tree.max[1] = tree.max[2] = 1000;
      nodes.push_back(tree);
      for (int c = 0; c < 3; ++c) nodes.push_back(crowdtest::Leaf(0, 0, 1));
    }
    return crowdtest::TreeBytes(nodes);
  };
  Bytes shortCount = good;
  // The count sits at byte 28 and the first person follows at byte 32. Only the low byte is
  // changed, from 4 to 9.
  shortCount[28] = 9;  // the leaf claims nine persons of four
  Bytes badPerson = good;
  badPerson[32] = 'X';  // the first person's tag
  Bytes truncated(good.begin(), good.end() - 10);
  const struct {
    const char* what;
    Bytes bytes;
    bool accepted;
  } cases[] = {
      {"the good leaf", good, true},
      {"more persons claimed than follow", shortCount, false},
      {"a person without its tag", badPerson, false},
      {"cut inside the last person", truncated, false},
      {"a walk of 19 pending nodes", caterpillar(6), true},
      {"a walk of 22 pending nodes", caterpillar(7), false},
      {"nothing", Bytes{}, false},
      {"a lone tree tag", Bytes{0x45, 0x45, 0x52, 0x54}, false},
  };
  for (const auto& c : cases) {
    auto* container = RENDER_New<CrowdTreeContainer>("CrowdTreeContainer");
    EXPECT_EQ(container->Parse(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), 1.0f), c.accepted) << c.what;
    // A refused file must leave no half-built tree: no persons and no root. The storage check
    // after the deletion applies to accepted files as well.
    if (!c.accepted) {
      EXPECT_EQ(container->PersonCount(), 0) << c.what;
      EXPECT_EQ(container->Root(), nullptr) << c.what;
    }
    CRenderObj::Delete(container);
    EXPECT_EQ(InstanceArray::GetStorage().capacity, 0) << c.what;
  }
}

// The screen of the walk's tests: 640 x 480, 60 degrees across.
constexpr float kScreenW = 640, kScreenH = 480, kFov = 60, kAspect = 4.0f / 3.0f, kNear = 10, kFar = 40000;

// Maps view space to pixels for row vectors, with w equal to the depth -z. The x scale is 320 /
// tan 30, about 554, so a point 100 to the right at depth 1000 lands at 320 + 55.4. The y scale is
// negative because screen rows count downwards.
Matrix4 ScreenProjection() {
  const float t = std::tan(kFov * 0.5f * 3.14159265f / 180.0f);
  Matrix4 m{};
  m(0, 0) = kScreenW / 2 / t;
  m(2, 0) = -kScreenW / 2;
  m(1, 1) = -kScreenH / 2 / (t / kAspect);
  m(2, 1) = -kScreenH / 2;
  m(2, 2) = -1;
  m(2, 3) = -1;
  return m;
}

// One camera in the two forms the walk needs: clip planes for visibility and a projector for
// screen size. CrowdView keeps pointers to both, so the camera must outlive any view made from it.
struct WalkCamera {
  QXGL::ViewPort::ClipData clip;
  CRenderProjector projector{nullptr};
  Matrix4 view;
  explicit WalkCamera(const Matrix4& v) : view(v) {
    // ComputeClipData is not given the view, so the matrices have to be set before it is called.
    QXGL::ViewPort::SetViewMatrices(view, g_IdentityMatrix4);
    QXGL::ViewPort::ComputeClipData(clip, {0, 0, kScreenW, kScreenH, kNear, kFar, kFov, kAspect, kScreenW, kScreenH});
    projector.view = view;
    projector.projectionToScreen = ScreenProjection();
  }
};

// The frustum in double precision: a box is out when all its corners lie
// outside one of the six planes.
bool BruteVisible(const Matrix4& view, const CrowdBox& box) {
  const double t = std::tan(kFov * 0.5 * std::numbers::pi / 180.0), tv = t / kAspect;
  bool out[6] = {true, true, true, true, true, true};
  // The three low bits of i choose min or max on x, y and z, which gives all eight corners.
  for (int i = 0; i < 8; ++i) {
    const double p[3] = {(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                         (i & 4) ? box.max.z : box.min.z};
    double q[3];
    for (int c = 0; c < 3; ++c) q[c] = p[0] * view(0, c) + p[1] * view(1, c) + p[2] * view(2, c) + view(3, c);
    const double depth = -q[2];
    const bool inside[6] = {depth >= kNear, depth <= kFar, q[0] >= -t * depth, q[0] <= t * depth,
                            q[1] >= -tv * depth, q[1] <= tv * depth};
    // A plane keeps its flag only while every corner so far is outside it; one corner inside
    // clears it for good.
    for (int k = 0; k < 6; ++k) out[k] = out[k] && !inside[k];
  }
  return std::none_of(std::begin(out), std::end(out), [](bool o) { return o; });
}

// The leaf's squared screen size in double precision; its level, or -2
// when the size lies too near a threshold to call.
int BruteLevel(const Matrix4& view, const CrowdLeaf& leaf, const float thresholds[3], int detail) {
  const Matrix4 toScreen = [&] {
    Matrix4 product;
    view.Multiply(product, ScreenProjection());
    return product;
  }();
  const Vector3 c = leaf.box.Centre();
  const double r = leaf.radius;
  const double points[4][3] = {{c.x, c.y, c.z}, {c.x + r, c.y, c.z}, {c.x, c.y + r, c.z}, {c.x, c.y, c.z + r}};
  double sx[4], sy[4];
  for (int i = 0; i < 4; ++i) {
    double o[4];
    for (int k = 0; k < 4; ++k)
      o[k] = points[i][0] * toScreen(0, k) + points[i][1] * toScreen(1, k) + points[i][2] * toScreen(2, k) +
             toScreen(3, k);
    sx[i] = o[0] / o[3];
    sy[i] = o[1] / o[3];
  }
  double dx = 0, dy = 0;
  for (int i = 1; i < 4; ++i) {
    dx = std::max(dx, (sx[i] - sx[0]) * (sx[i] - sx[0]));
    dy = std::max(dy, (sy[i] - sy[0]) * (sy[i] - sy[0]));
  }
  const double size = dx + dy;
  for (int k = 1; k <= 2; ++k)
    if (std::fabs(size - thresholds[k]) < 1e-3 * std::max(1.0, size)) return -2;
  // The detail setting caps the level. With thresholds of 1600 and 14400, a size of 20000 is level
  // 2 at detail 3, level 1 at detail 2 and level 0 at detail 1.
  if (size > thresholds[2] && detail > 2) return 2;
  if (size > thresholds[1] && detail > 1) return 1;
  return detail >= 1 ? 0 : -1;
}

// Finds the level of each drawn leaf from the group its run is linked into. Leaves that are not
// drawn are missing from the map, which is how the tests tell them apart.
std::map<const CRenderObj*, int> GroupLevels(CrowdTreeContainer& container) {
  std::map<const CRenderObj*, int> levels;
  for (int level = 0; level < CROWD_LEVELS; ++level)
    for (CRenderObj* run = container.groups[level]->FirstChild(); run; run = run->next) levels[run] = level;
  return levels;
}

// Parses the small stands with every seat taken and connects one group per level, which the walk
// fills with the leaves' runs.
class CrowdWalk : public CrowdFixture {
 protected:
  void SetUp() override {
    CrowdFixture::SetUp();
    const Bytes bytes = crowdtest::TreeBytes(crowdtest::SmallStands());
    container = RENDER_New<CrowdTreeContainer>("CrowdTreeContainer");
    ASSERT_TRUE(container->Parse(bytes.data(), static_cast<int32_t>(bytes.size()), 1.0f));
    for (CRenderObjGroup*& group : groups) group = RENDER_New<CRenderObjGroup>("CRenderObjGroup");
    for (int i = 0; i < CROWD_LEVELS; ++i) container->groups[i] = groups[i];
  }
  void TearDown() override {
    // The groups link runs that are part of the container's leaves, so they are emptied before the
    // container is deleted. The heap fixture goes last because all of these objects come from it.
    for (CRenderObjGroup* group : groups) group->RemoveAll();
    CRenderObj::Delete(container);
    for (CRenderObjGroup* group : groups) CRenderObj::Delete(group);
    CrowdFixture::TearDown();
  }
  CrowdView ViewOf(const WalkCamera& camera, float one, float two, int detail) {
    CrowdView view;
    view.clip = &camera.clip;
    view.projector = &camera.projector;
    // The thresholds are squared pixel sizes, which spares the walk a square root. Index 0 has
    // none, since level 0 is what remains below the other two.
    view.squaredThresholds[1] = one;
    view.squaredThresholds[2] = two;
    view.detail = detail;
    return view;
  }
  CrowdTreeContainer* container = nullptr;
  CRenderObjGroup* groups[CROWD_LEVELS] = {};
};

TEST_F(CrowdWalk, TheWalkMatchesABruteForceLoopOverEveryLeaf) {
  std::mt19937 draw(141);
  std::uniform_real_distribution<float> across(-4500, 4500), along(-7500, 7500), height(50, 2500);
  int visibleTotal = 0, leveled[3] = {};
  for (int camera = 0; camera < 200; ++camera) {
    Vector3 eye{across(draw), height(draw), along(draw)};
    // Every tenth camera sits inside a leaf, where the box lies on both sides of the near plane
    // and some corners are behind the eye.
    if (camera % 10 == 0) eye = container->Leaf(camera % container->LeafCount())->box.Centre();
    const Vector3 target{across(draw) * 0.5f, height(draw) * 0.3f, along(draw) * 0.5f};
    const WalkCamera walk(LookAt(eye, target));
    const float thresholds[3] = {0, 40.0f * 40.0f, 120.0f * 120.0f};
    const int detail = 1 + camera % 3;
    // The groups are not emptied between cameras here, so the walk itself must drop the previous
    // camera's runs, or a stale one would show up as a hidden leaf that was drawn.
    container->Traverse(ViewOf(walk, thresholds[1], thresholds[2], detail));
    const std::map<const CRenderObj*, int> walked = GroupLevels(*container);
    for (int k = 0; k < container->LeafCount(); ++k) {
      const CrowdLeaf* leaf = container->Leaf(k);
      const bool visible = BruteVisible(walk.view, leaf->box);
      const auto found = walked.find(&leaf->run);
      // Compared in both directions: a visible leaf must be in a group, and a hidden one must be
      // in none.
      ASSERT_EQ(found != walked.end(), visible) << "camera " << camera << " leaf " << k;
      if (!visible) continue;
      ++visibleTotal;
      const int level = BruteLevel(walk.view, *leaf, thresholds, detail);
      if (level == -2) continue;
      EXPECT_EQ(found->second, level) << "camera " << camera << " leaf " << k;
      EXPECT_EQ(leaf->run.drawSet, level);
      ++leveled[level];
    }
  }
  EXPECT_GT(visibleTotal, 200) << "the cameras see the stands";
  // Guards against an empty success: if no leaf reached some level, the comparisons above would
  // say nothing about it.
  for (int level = 0; level < 3; ++level) EXPECT_GT(leveled[level], 0) << "level " << level << " reached";
}

TEST_F(CrowdWalk, DetailLevelZeroHidesTheStandsOnceThenRests) {
  const WalkCamera walk(LookAt({0, 3000, -9000}, {0, 0, 0}));
  const CrowdView view = ViewOf(walk, 0, 0, 0);
  EXPECT_FALSE(container->Select(0, view)) << "a match at detail 0 draws no crowd";
  for (CRenderObjGroup* group : groups) EXPECT_EQ(group->ChildCount(), 0);
  // The view itself carries detail 0, yet this call fills group 0, so the first argument of Select
  // is what decides the detail.
  EXPECT_TRUE(container->Select(1, view));
  EXPECT_GT(groups[0]->ChildCount(), 0);
  EXPECT_TRUE(container->Select(0, view)) << "the drop to 0 walks once";
  for (CRenderObjGroup* group : groups) EXPECT_EQ(group->ChildCount(), 0);
  // A run is linked by hand so that a walk that still took place would be noticed: it would empty
  // the group again.
  groups[1]->Append(&container->Leaf(0)->run);
  EXPECT_FALSE(container->Select(0, view)) << "then nothing is done";
  EXPECT_EQ(groups[1]->ChildCount(), 1) << "the groups are left as they are";
  groups[1]->RemoveAll();
  // The steps lie 51 apart, and the values 103, 154 and 205 already belong to the higher level.
  EXPECT_EQ(CROWD_DetailLevel(205), 3);
  EXPECT_EQ(CROWD_DetailLevel(204), 2);
  EXPECT_EQ(CROWD_DetailLevel(154), 2);
  EXPECT_EQ(CROWD_DetailLevel(153), 1);
  EXPECT_EQ(CROWD_DetailLevel(103), 1);
  EXPECT_EQ(CROWD_DetailLevel(102), 0);
}

TEST_F(CrowdWalk, ForceEveryoneHighDrawsEveryVisibleLeafAtLevelTwo) {
  ASSERT_NE(TUNER_CreateRegistry(), nullptr);
  // The first call shows the default sizes of 100 and 50 pixels, squared. A changed tuner value
  // takes effect only when the tuning is applied again.
  CROWD_ApplyTuning(0, 0, 0);
  EXPECT_EQ(CROWD_Thresholds().level2, 100.0f * 100.0f);
  EXPECT_EQ(CROWD_Thresholds().level1, 50.0f * 50.0f);
  TUNER_Find(TUNER_GROUP_CROWD, "Force Everyone High")->value.integer = 1;
  CROWD_ApplyTuning(0, 0, 0);
  // Copied by value, so the forced thresholds remain for the walk below after the registry is
  // gone.
  const CrowdThresholds forced = CROWD_Thresholds();
  TUNER_DestroyRegistry();
  const WalkCamera walk(LookAt({0, 3000, -9000}, {0, 0, 0}));
  ASSERT_TRUE(container->Select(3, ViewOf(walk, forced.level1, forced.level2, 3)));
  EXPECT_GT(groups[2]->ChildCount(), 0);
  EXPECT_EQ(groups[0]->ChildCount() + groups[1]->ChildCount(), 0);
  int visible = 0;
  for (int k = 0; k < container->LeafCount(); ++k) visible += BruteVisible(walk.view, container->Leaf(k)->box);
  // Matching the brute-force count shows that forcing raises the level only: leaves outside the
  // view are still left out.
  EXPECT_EQ(groups[2]->ChildCount(), visible);
  // The thresholds are global and outlast this test, so the tuning is applied once more now that
  // the registry with the forced value is gone.
  CROWD_ApplyTuning(0, 0, 0);
}

}  // namespace
