// The goalie's own words and predicates: crease and net zone, commitment,
// the puck's path into the net, the post side, acting, the skate-out
// allowance, the moves and the goalie blocks in the snapshots.
#include "cmn/ai/world/goalie.h"

#include <gtest/gtest.h>

#include <vector>

#include "cmn/ai/events/event_broadcaster.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "world_fixture.h"

namespace {

// In play.
class Goalie : public World {
 protected:
  // Both whistle words are cleared after the base set-up, because CanAct and the post test refuse
  // while play is stopped.
  void SetUp() override {
    World::SetUp();
    g_AD.whistle = 0;
    g_PlayGlob.rules.pendingWhistle = 0;
  }
  void TearDown() override {
    // The animation nodes are kept per handle outside the goalie objects, so the four goalies'
    // nodes go back to -1, no animation, before the next test.
    for (int handle : {18, 19, 38, 39}) LOCO_GetAnimNode(handle)->animation = -1;
    SKATER_ReleasePuck();
    World::TearDown();
  }
  // Goalie 0 (handle 18) defends the net at +z; goalie 2 (handle 38) the one at -z.
  static tGoalie& G(int index) { return *AI_GetGoalie(index); }
  // The net's plane lies 10 in front of the goal line; for the net at the other end the value is
  // negated.
  static float NetZ() { return g_RinkExtents.goalLine - 10.0f; }
};

TEST_F(Goalie, TheCreaseByControlWordOrByTheNetZone) {
  tGoalie& g = G(0);
  const float inside = NetZ() - 100.0f;
  // The control word counts only for a user's goalie: 2 puts him in the crease wherever he stands,
  // 1 keeps him out even inside the zone, and 0 leaves it to the net zone. With controller -1 the
  // word is ignored and the position decides.
  const struct {
    int controller;
    int word;
    float z;
    bool inCrease;
  } rows[] = {{0, 2, 0.0f, true},    {0, 2, -3000.0f, true}, {0, 1, inside, false}, {0, 0, inside, true},
              {0, 0, 0.0f, false},   {-1, 1, inside, true},  {-1, 2, 0.0f, false}};
  for (const auto& row : rows) {
    g.canSkate.controller = static_cast<int8_t>(row.controller);
    g.goalie.controlWord = row.word;
    g.SetPosition({0, 0, row.z});
    EXPECT_EQ(GOALIE_IsInCrease(&g), row.inCrease) << row.controller << " " << row.word << " " << row.z;
  }
}

TEST_F(Goalie, TheNetZoneBounds) {
  const float goal = g_RinkExtents.goalLine;
  // The margin of 144 is added to a base depth of 288, so the zone begins 432 in front of the goal
  // line, with that value still inside. It ends 16 behind the line and, with the margin of 96, 288
  // to either side.
  const struct {
    float x, z;
    bool in;
  } rows[] = {{0, goal - 288.0f - 144.0f, true}, {0, goal - 288.0f - 145.0f, false}, {0, goal + 16.0f, true},
              {0, goal + 17.0f, false},          {288.0f, goal, true},                {289.0f, goal, false},
              {-288.0f, goal, true},             {0, -goal, false}};
  for (const auto& row : rows) {
    G(0).SetPosition({row.x, 0, row.z});
    EXPECT_EQ(AI_IsInNetZone(&G(0), 96.0f, 0.0f, 144.0f), row.in) << row.x << "," << row.z;
  }
  // On the centre line either net's side test passes; the depth bound decides.
  for (int index : {0, 2}) {
    G(index).SetPosition({0, 0, 0});
    EXPECT_TRUE(AI_IsInNetZone(&G(index), 0.0f, 0.0f, goal)) << index;
    EXPECT_FALSE(AI_IsInNetZone(&G(index), 0.0f, 0.0f, 144.0f)) << index;
  }
  G(2).SetPosition({0, 0, 10.0f});
  EXPECT_FALSE(AI_IsInNetZone(&G(2), 0.0f, 0.0f, goal)) << "the wrong half for the -z net";
}

TEST_F(Goalie, CommittedInEveryStanceButZeroSevenAndEight) {
  for (int stance = 0; stance <= 9; ++stance) {
    G(1).goalie.stance = stance;
    // The predicate takes the Skater record, not the goalie object; record 19 belongs to goalie
    // index 1, whose stance was just set.
    EXPECT_EQ(GOALIE_IsCommitted(SKATER_Get(19)), stance != 0 && stance != 7 && stance != 8) << stance;
  }
  EXPECT_FALSE(GOALIE_IsCommitted(SKATER_Get(3))) << "a skater";
  EXPECT_FALSE(GOALIE_IsCommitted(nullptr));
}

TEST_F(Goalie, ThePucksPathMeetsTheNetWithinItsMouth) {
  tPuck& puck = *AI_GetPuck();
  // The puck's path is carried on to the net's plane and x is read there. With velocity (1, 0, 10)
  // it arrives after (NetZ - 3000) / 10 units of time, so x is a tenth of the remaining depth.
  // Twice the sideways speed misses the mouth; a path along the plane, away from it or without
  // speed never gets there.
  const struct {
    CFVector3 at, velocity;
    bool meets;
    float x;
  } rows[] = {{{50, 20, 3000}, {0, 0, 10}, true, 50},    {{0, 20, 3000}, {1, 0, 10}, true, 0.1f * (NetZ() - 3000)},
              {{300, 20, 3000}, {0, 0, 10}, false, 0},   {{0, 20, 3000}, {10, 0, 0}, false, 0},
              {{0, 20, 3000}, {2, 0, 10}, false, 0},
              {{0, 20, 3000}, {0, 0, -10}, false, 0},    {{0, 20, 3000}, {0, 0, 0}, false, 0}};
  for (const auto& row : rows) {
    puck.SetPosition(row.at);
    // Key 1 of the trajectory holds the velocity, and the test reads it from there together with
    // the position.
    puck.Trajectory().keys[1] = {row.velocity.x, row.velocity.y, row.velocity.z, 0};
    CFVector3 point{};
    ASSERT_EQ(AI_NetPositionTest(&G(0), &point), row.meets) << row.at.x << " " << row.velocity.x;
    if (!row.meets) continue;
    EXPECT_NEAR(point.x, row.x, 1e-2f);
    EXPECT_NEAR(point.z, NetZ(), 1e-2f);
  }
  // The other net's plane faces the other way.
  puck.SetPosition({0, 20, -3000});
  puck.Trajectory().keys[1] = {0, 0, -10, 0};
  // The point is optional: null asks only whether the path meets the net.
  EXPECT_TRUE(AI_NetPositionTest(&G(2), nullptr));
  EXPECT_FALSE(AI_NetPositionTest(&G(0), nullptr)) << "moving away from the +z net";
}

TEST_F(Goalie, ThePostMarginHoldsOnlyWhileAPostSideIsKept) {
  tGoalie& g = G(0);
  // This spot is wide enough that only the margin keeps it at a post. The same puck gives a side
  // while one is held and 0 once postSide is 0, so a side is harder to enter than to keep.
  AI_GetPuck()->SetPosition({180.0f, 0, NetZ() - 50.0f});
  g.goalie.postSide = 1;
  const int kept = GOALIE_PostTest(&g);
  EXPECT_NE(kept, 0) << "within the margin of 96";
  EXPECT_EQ(g.goalie.postSide, kept);
  // The post test writes its answer back to postSide, so the field must be set again before each
  // case.
  g.goalie.postSide = 0;
  EXPECT_EQ(GOALIE_PostTest(&g), 0);
  // The two sides mirror each other.
  g.goalie.postSide = 1;
  AI_GetPuck()->SetPosition({-180.0f, 0, NetZ() - 50.0f});
  // The sides are numbered 1 and 2, so 3 - kept is the other one.
  EXPECT_EQ(GOALIE_PostTest(&g), 3 - kept);
  // Never for a user's goalie or while play is stopped; the side is dropped.
  g.canSkate.controller = 0;
  EXPECT_EQ(GOALIE_PostTest(&g), 0);
  EXPECT_EQ(g.goalie.postSide, 0);
  g.canSkate.controller = -1;
  g.goalie.postSide = 1;
  g_AD.whistle = 1;
  EXPECT_EQ(GOALIE_PostTest(&g), 0);
}

TEST_F(Goalie, AGoalieActsInPlayUnlessBusyAndAUsersOnlyWhilePoking) {
  tGoalie& g = G(3);
  EXPECT_TRUE(g.CanAct());
  g.goalie.stateFlags = GOALIE_BUSY;
  EXPECT_FALSE(g.CanAct());
  // Another state flag does not make him busy; only the GOALIE_BUSY bit blocks him.
  g.goalie.stateFlags = 0x2;
  EXPECT_TRUE(g.CanAct());
  // A user's goalie is left to the user, except during a poke. The whistle below overrules even
  // the poke.
  g.canSkate.controller = 1;
  EXPECT_FALSE(g.CanAct());
  g.goalie.poke = 1;
  EXPECT_TRUE(g.CanAct());
  g_AD.whistle = 1;
  EXPECT_FALSE(g.CanAct());
}

TEST_F(Goalie, APenaltyCountdownLetsAllFourSkateOut) {
  // Event 59 must change nothing; 60 sets the allowance for the goalies of both teams at once.
  GOALIE_OnGameEvent({59, 0, 0, nullptr});
  for (int i = 0; i < 4; ++i) EXPECT_EQ(G(i).goalie.skateOut, 0) << i;
  GOALIE_OnGameEvent({60, 0, 0, nullptr});
  for (int i = 0; i < 4; ++i) EXPECT_EQ(G(i).goalie.skateOut, 1) << i;
  G(2).Clear();
  EXPECT_EQ(G(2).goalie.skateOut, 0);
}

TEST_F(Goalie, MovesBySet) {
  LocoAnimNode& node = *LOCO_GetAnimNode(18);
  // The sets are not ranges: 135 belongs to none, although 134 is a positive and 136 a negative
  // move.
  const struct {
    int animation;
    bool positive, negative, inPlace;
  } rows[] = {{134, true, false, false}, {207, true, false, false}, {136, false, true, false},
              {209, false, true, false}, {142, false, false, true}, {163, false, false, true},
              {135, false, false, false}, {-1, false, false, false}};
  for (const auto& row : rows) {
    // The first three predicates take the number itself, but GOALIE_IsPlayingMove looks it up in
    // the node of the goalie's handle, so the node has to be set first.
    node.animation = row.animation;
    EXPECT_EQ(GOALIE_IsPositiveSideMove(row.animation), row.positive) << row.animation;
    EXPECT_EQ(GOALIE_IsNegativeSideMove(row.animation), row.negative) << row.animation;
    EXPECT_EQ(GOALIE_IsInPlaceMove(row.animation), row.inPlace) << row.animation;
    EXPECT_EQ(GOALIE_IsPlayingMove(&G(0)), row.positive || row.negative || row.inPlace) << row.animation;
  }
}

TEST_F(Goalie, TheGoalieBlocksSurviveTakeChangeRestoreTake) {
  G(1).goalie.stance = 4;
  G(1).ai.targetX = 12.5f;
  G(1).ai.save[8] = 77;
  CDesyncChecker first(60000, 3);
  ASSERT_TRUE(AI_DumpAllStates(&first));
  const std::vector<uint8_t> taken(first.Data(), first.Data() + first.Cursor());
  G(1).goalie.stance = 9;
  G(1).ai.targetX = -1.0f;
  G(1).ai.save[8] = 0;
  // This plane was not touched before the take, so the restore must bring back its 0 and not just
  // the values set above.
  G(1).ai.planes[1][3] = 5.0f;
  CDesyncChecker reader(first);
  reader.SetMode(1, nullptr);
  ASSERT_TRUE(AI_DumpAllStates(&reader));
  EXPECT_EQ(G(1).goalie.stance, 4);
  EXPECT_EQ(G(1).ai.targetX, 12.5f);
  EXPECT_EQ(G(1).ai.save[8], 77);
  EXPECT_EQ(G(1).ai.planes[1][3], 0.0f);
  CDesyncChecker second(60000, 3);
  ASSERT_TRUE(AI_DumpAllStates(&second));
  EXPECT_EQ(std::vector<uint8_t>(second.Data(), second.Data() + second.Cursor()), taken);
  // A resync clears the goalie's words and his AI record.
  G(1).Resync();
  EXPECT_EQ(G(1).ai.targetX, 0.0f);
  EXPECT_EQ(G(1).goalie.stance, 0);
}

}  // namespace
