/*
 * Runs the deke code in a small match world, from choosing a move to the shot or the end of the
 * deke. Moves enter DEKE_Record through DEKE_SetMove, a start function puts an animation into the
 * player's locomotion node, and DEKE_TreeStep then looks in the loaded tree for a following
 * animation or a release. Each step reports through events, which the tests read back with Seen,
 * Find and Payload. Starts are refused without the puck or while another deke animation runs, so
 * tests that start several times put flags and ownership back in between.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "cmn/ai/ai_random.h"
#include "cmn/ai/dekes/deke.h"
#include "cmn/ai/dekes/deke_tree.h"
#include "cmn/ai/on_ice_fixture.h"
#include "cmn/ai/roles/roles.h"
#include "cmn/ai/shots/shot_world_fixture.h"
#include "cmn/ai/tactician/action_state.h"

namespace {

// The move queue and the loaded tree outlive a test, so they are reset here. This class does not
// reset the other DEKE_Record fields, so a test that depends on one sets it first.
class Dekes : public ShotWorld {
 protected:
  void SetUp() override {
    ShotWorld::SetUp();
    DEKEQ_Clear();
  }
  void TearDown() override {
    DEKETREE_Free();
    ShotWorld::TearDown();
  }
  // Flattens the rows into word tables and loads them directly, without DEKETREE_Parse. The order
  // of the words matters: 9 a node, 2 a link and 8 a release, whose four values sit between the
  // animation and the reported word.
  static void UseTree(const std::vector<DekeNode>& nodes, const std::vector<DekeLink>& links,
                      const std::vector<DekeRelease>& releases) {
    DekeTreeTables tables;
    for (const DekeNode& n : nodes) tables.nodes.insert(tables.nodes.end(), {n.key, n.windowStart, n.windowEnd, n.openEnded, n.move, n.minRating, n.next, n.handedOn, n.commitFrame});
    for (const DekeLink& l : links) tables.links.insert(tables.links.end(), {l.animation, l.linked});
    for (const DekeRelease& r : releases) {
      tables.releases.push_back(r.animation);
      tables.releases.insert(tables.releases.end(), r.values, r.values + 4);
      tables.releases.insert(tables.releases.end(), {r.reported, r.frameMinus2, r.kind});
    }
    DEKETREE_Use(tables);
  }
  static void Interruptible(int handle) { Object(handle).Action()->flags |= ACTION_INTERRUPTIBLE; }
  // Reads the ring oldest first: with queueStart 1 and four moves the slots are read 1, 2, 3, 0. A
  // negative queueCount gives an empty list.
  static std::vector<int32_t> Queue() {
    std::vector<int32_t> q;
    const DekeRecord& d = DEKE_Record();
    for (int i = 0; i < d.queueCount; ++i) q.push_back(d.queue[(d.queueStart + i) % 4]);
    return q;
  }
};

TEST_F(Dekes, TheMoveQueueKeepsTheFourNewest) {
  for (int move : {1, 2, 3, 4, 5}) DEKEQ_Push(move);
  EXPECT_EQ(Queue(), (std::vector<int32_t>{2, 3, 4, 5})) << "with five moves queued the oldest is lost";
  EXPECT_EQ(DEKEQ_Last(), 5);
  // The argument is the index of the last entry to go, not a number of entries: 1 on {2, 3, 4, 5}
  // removes 2 and 3. With two moves left, index 2 is out of range, while index 1 empties the
  // queue.
  DEKEQ_Drop(1);
  EXPECT_EQ(Queue(), (std::vector<int32_t>{4, 5}));
  DEKEQ_Drop(2);
  EXPECT_EQ(Queue(), (std::vector<int32_t>{4, 5})) << "n not below the count drops nothing";
  DEKEQ_Drop(1);
  EXPECT_TRUE(Queue().empty());
  EXPECT_EQ(DEKEQ_Last(), -1);
  DEKE_Record().queueCount = -3;
  DEKEQ_Push(7);
  EXPECT_EQ(Queue(), (std::vector<int32_t>{7})) << "a negative count restarts the ring";
}

TEST_F(Dekes, MovesAreSortedIntoSpecialDirectionalAndQueued) {
  EXPECT_FALSE(DEKE_SetMove(&Object(2), 12)) << "not interruptible";
  Interruptible(2);
  DekeRecord& d = DEKE_Record();
  d.specialMove = d.directionalMove = -1;
  EXPECT_TRUE(DEKE_SetMove(&Object(2), 45));
  EXPECT_EQ(d.specialMove, 45);
  EXPECT_TRUE(DEKE_SetMove(&Object(2), 93));
  EXPECT_EQ(d.directionalMove, 93);
  EXPECT_TRUE(Queue().empty());
  // Of the next three calls just the first changes the queue, yet all return true, so the result
  // tells that the move was accepted and not that it was queued.
  EXPECT_TRUE(DEKE_SetMove(&Object(2), 12));
  EXPECT_TRUE(DEKE_SetMove(&Object(2), 12));
  EXPECT_TRUE(DEKE_SetMove(&Object(2), 0));
  EXPECT_EQ(d.currentMove, 0);
  EXPECT_EQ(Queue(), (std::vector<int32_t>{12})) << "a repeat of the newest and 0 are not queued";
  EXPECT_FALSE(DEKE_Interrupt(&Object(4)));
  EXPECT_TRUE(DEKE_Interrupt(&Object(2)));
  EXPECT_EQ(d.interrupt, 1);
}

TEST_F(Dekes, AComputerDekeStartsOnlyTheAnimationsOfItsKind) {
  const std::set<int> kind0 = {98, 91, 93, 97}, kind1 = {92, 94, 96, 90};
  std::set<int> seen0, seen1;
  // The pick is random, so it takes many trials to see a whole set. If the four were equally
  // likely, 64 trials would miss one of them about 4 times in 100 million.
  for (int trial = 0; trial < 64; ++trial) {
    for (int kind : {0, 1}) {
      // The previous start left its flags and animation behind. Without these resets DEKE_Choose
      // would be refused, or the same animation would count as already playing.
      Object(2).Action()->flags = 0;
      LOCO_GetAnimNode(2)->animation = -1;
      GivePuck(2);
      ASSERT_TRUE(DEKE_Choose(&Object(2), kind));
      const int animation = LOCO_GetAnimNode(2)->animation;
      (kind == 0 ? seen0 : seen1).insert(animation);
      EXPECT_TRUE(Object(2).Action()->flags & ACTION_INTERRUPTIBLE);
      EXPECT_EQ(DEKE_Record().computerDeke, 1);
    }
  }
  EXPECT_EQ(seen0, kind0);
  EXPECT_EQ(seen1, kind1);
  EXPECT_FALSE(DEKE_Choose(&Object(2), 0)) << "an animation-state animation runs";
  Object(2).Action()->flags = 0;
  SKATER_ReleasePuck();
  AI_GetPuck()->SetOwner(-1);
  EXPECT_FALSE(DEKE_Choose(&Object(2), 0)) << "not the carrier";
}

TEST_F(Dekes, AnAnimationAlreadyPlayingIsNotRestartedAndEachStartIsReported) {
  GivePuck(2);
  Seen().clear();
  ASSERT_TRUE(DEKE_StartAnimation(&Object(2), 91, false));
  // A time that a restart would overwrite, so the check below can tell a refused start from a
  // repeated one.
  LOCO_GetAnimNode(2)->currentTime = 5.0f;
  EXPECT_FALSE(DEKE_StartAnimation(&Object(2), 91, false));
  EXPECT_FLOAT_EQ(LOCO_GetAnimNode(2)->currentTime, 5.0f);
  ASSERT_EQ(Count(DEKE_EVENT_START), 1);
  const auto start = Payload<DekeStartEvent>(Find(DEKE_EVENT_START));
  EXPECT_EQ(start.player, 2);
  EXPECT_EQ(start.animation, 91);
  EXPECT_FLOAT_EQ(start.minusOne, -1.0f);
  EXPECT_EQ(start.beaten, 255);
  EXPECT_FALSE(DEKE_StartAnimation(&Object(2), 309, false)) << "309 resets the locomotion";
}

TEST_F(Dekes, AShotReleaseMakesTheNextAnimationWaitForTheEnd) {
  // A release row for 75 is all that marks this animation as a shot; there are no nodes or links.
  UseTree({}, {}, {{75, {0, 0, 0, 0}, 4, 10, 1}});
  GivePuck(2);
  DEKE_Record().currentMove = 0;
  DEKE_Record().waitForEnd = 0;
  DEKE_Record().computerDeke = 1;
  ASSERT_TRUE(DEKE_StartAnimation(&Object(2), 75, false));
  EXPECT_EQ(DEKE_Record().waitForEnd, 1);
  EXPECT_EQ(DEKE_Record().computerDeke, 0);
  EXPECT_FALSE(DEKE_StartAnimation(&Object(2), 76, false)) << "far from the end";
  // Three frames before the end is near enough for the waiting start to go through, although
  // waitForEnd was set.
  LOCO_GetAnimNode(2)->currentTime = LOCO_GetAnimNode(2)->endTime - 3.0f;
  EXPECT_TRUE(DEKE_StartAnimation(&Object(2), 76, false));
}

// The tree step at a decision point: a ready queued move starts its node's
// next animation; a release fires its shot; with nothing ready and no link
// the deke ends.
TEST_F(Dekes, TheTreeStepFollowsReadyNodesReleasesAndTheEnd) {
  // Move 12 leads from 91 to 93, whose release is at frame 8 + 2. The window 0 to 40 moves back by
  // 4 to -4 to 36, so frame 10 lies inside, and commit frame 0 becomes -4, which is ready at once.
  UseTree({{91, 0, 40, 0, 12, 0, 93, 0, 0}}, {}, {{93, {0, 0, 0, 0}, 0, 8, 1}});
  SetCurves(2, 60.0f, 0.0f);
  PlaceInAttack(2, 0.0f, 3400.0f);
  GivePuck(2);
  Object(2).Action()->flags = ACTION_INTERRUPTIBLE | ACTION_ANIMATING;
  DEKE_Record().waitForEnd = 0;
  DEKE_Record().interrupt = 0;
  DEKE_Record().specialMove = DEKE_Record().directionalMove = -1;
  LOCO_GetAnimNode(2)->animation = -1;
  ASSERT_TRUE(DEKE_StartAnimation(&Object(2), 91, false));
  DEKEQ_Clear();
  DEKEQ_Push(12);
  LocoAnimNode* node = LOCO_GetAnimNode(2);
  node->currentTime = 10.0f;
  DEKE_TreeStep(node);
  EXPECT_EQ(node->animation, 93);
  EXPECT_EQ(DEKE_Record().currentMove, 12);
  EXPECT_TRUE(Queue().empty()) << "the used move leaves the queue";
  EXPECT_TRUE(Object(2).Action()->flags & ACTION_INTERRUPTIBLE);

  node->currentTime = 10.0f;  // the release frame, 8 + 2
  Seen().clear();
  DEKE_TreeStep(node);
  EXPECT_EQ(AI_GetPuck()->puck.owner, -1) << "the release fired the shot";
  EXPECT_EQ(Count(SHOT_EVENT_SHOT), 1);

  // The shot has taken the puck away; the flags are put back so that the step still finds a
  // running deke. Nothing leads on from 93, so one frame before its end the deke is closed.
  Object(2).Action()->flags = ACTION_INTERRUPTIBLE | ACTION_ANIMATING;
  DEKE_Record().computerDeke = 1;
  node->currentTime = node->endTime - 1.0f;
  DEKE_TreeStep(node);
  EXPECT_FALSE(Object(2).Action()->flags & ACTION_INTERRUPTIBLE) << "no node, no link: the deke ends";
  EXPECT_EQ(DEKE_Record().interrupt, 1) << "without the puck the deke is interrupted";
}

TEST_F(Dekes, AnEmptyTreeLetsADekePlayItsFirstAnimationAndEnd) {
  DEKETREE_Free();
  GivePuck(2);
  ASSERT_TRUE(DEKE_Choose(&Object(2), 1));
  LocoAnimNode* node = LOCO_GetAnimNode(2);
  // The step ends a deke near the end of its animation, so the time is moved there instead of
  // playing it through.
  node->currentTime = node->endTime - 1.0f;
  DEKE_TreeStep(node);
  EXPECT_FALSE(Object(2).Action()->flags & ACTION_INTERRUPTIBLE);
}

TEST_F(Dekes, TheStickDekeLoopsItsGlideAndEmptiesTheQueue) {
  GivePuck(2);
  DEKEQ_Push(12);
  ASSERT_TRUE(DEKE_StartStickDeke(&Object(2)));
  EXPECT_EQ(LOCO_GetAnimNode(2)->animation, 69);
  EXPECT_TRUE(DEKE_IsGlideAnimation(&Object(2)));
  EXPECT_TRUE(Queue().empty());
  EXPECT_EQ(DEKE_Record().computerDeke, 0);
  EXPECT_FALSE(DEKE_StartStickDeke(&Object(2))) << "an animation-state animation runs";
}

TEST_F(Dekes, TheSideDekePicksItsAnimationBySideAndHandedness) {
  const bool standard = static_cast<tPlayer&>(Object(2)).HasStandardHandedness();
  for (int side : {0, 1}) {
    Object(2).Action()->flags = 0;
    GivePuck(2);
    ASSERT_TRUE(DEKE_StartSideDeke(&Object(2), side));
    // An exclusive or: standard handedness gives 372 on side 0 and 373 on side 1, and the other
    // handedness swaps them.
    const bool second = (standard ? 1 : 0) ^ (side == 0 ? 1 : 0);
    EXPECT_EQ(LOCO_GetAnimNode(2)->animation, second ? 373 : 372) << side;
  }
  Object(2).Action()->flags = 0;
  SKATER_ReleasePuck();
  AI_GetPuck()->SetOwner(-1);
  EXPECT_FALSE(DEKE_StartSideDeke(&Object(2), 0)) << "without the puck";
  GivePuck(18);
  EXPECT_FALSE(DEKE_StartSideDeke(&Object(18), 0)) << "a goalie";
}

TEST_F(Dekes, TheGlideKeepsTheCarrierNearHisEntrySpeed) {
  GivePuck(2);
  // 12 is below the floor of 15, so the entry speed is stored as 15. The glide limit is then 1.045
  // * 15 = 15.675, far below the 40 set before the step.
  Traj(2).SetSpeedAndHeading(12.0f, CAngle(0.0f));
  ASSERT_TRUE(DEKE_Choose(&Object(2), 0));
  EXPECT_FLOAT_EQ(DEKE_Record().entrySpeed, 15.0f) << "raised to 15";
  Traj(2).SetSpeedAndHeading(40.0f, CAngle(0.0f));
  DEKE_GlideStep(&Object(2));
  EXPECT_LE(Traj(2).Speed(), 1.045f * 15.0f + 0.01f);
}

// The nearest opponent ahead becomes the defender to beat; once he is behind
// the carrier the next start reports him beaten (event 16) and the tree
// step sends event 66.
TEST_F(Dekes, ADefenderLeftBehindIsReportedBeaten) {
  ONICE_StartMatch();
  SKATER_RebuildLists();
  PlaceInAttack(2, 0.0f, 2000.0f);
  GivePuck(2);
  const CFVector3 at = Object(2).Position();
  const float facing = Traj(2).state.facing.Value();
  int defender = -1;
  // Takes the first skater of team 1 who is on the ice. The range stops before 38, the goalie's
  // handle, just as 18 is the goalie's in team 0.
  for (int h = 20; h < 38 && defender < 0; ++h)
    if (SKATER_Get(h)->presence == 2) defender = h;
  ASSERT_GE(defender, 0);
  // Facing 0 points along +z, so sine goes with x and cosine with z. This puts him 150 units
  // straight ahead, and the minus signs further down put him as far behind.
  Place(defender, at.x + 150.0f * std::sin(facing), at.z + 150.0f * std::cos(facing));
  ROLE_SortTeamLists(&MATCH_GetCoach(1));
  ASSERT_EQ(SHOT_PlayerChainFirst(1), defender);
  Seen().clear();
  DEKE_Record().defender = -1;  // as every deke start leaves it
  ASSERT_TRUE(DEKE_StartAnimation(&Object(2), 91, false));
  EXPECT_EQ(DEKE_Record().defender, defender);
  EXPECT_EQ(Payload<DekeStartEvent>(Find(DEKE_EVENT_START)).beaten, 255);

  Place(defender, at.x - 150.0f * std::sin(facing), at.z - 150.0f * std::cos(facing));
  Place(2, at.x, at.z, facing);
  // The chain order comes from the last sort, so it has to be sorted again after players are
  // moved.
  ROLE_SortTeamLists(&MATCH_GetCoach(1));
  Seen().clear();
  Object(2).Action()->flags = ACTION_INTERRUPTIBLE;
  DEKE_TreeStep(LOCO_GetAnimNode(2));
  const SeenShotEvent* beaten = Find(DEKE_EVENT_BEATEN);
  ASSERT_NE(beaten, nullptr);
  EXPECT_EQ(Word(beaten, 0), 2);
  EXPECT_EQ(Word(beaten, 1), defender);
  EXPECT_EQ(Word(beaten, 2), 3) << "a user's or stick deke";
  // The tree step sent its event but left the defender in the record. This start reports him as
  // beaten and then clears him.
  ASSERT_TRUE(DEKE_StartAnimation(&Object(2), 93, false));
  EXPECT_EQ(Payload<DekeStartEvent>(Find(DEKE_EVENT_START)).beaten, defender);
  EXPECT_EQ(DEKE_Record().defender, -1);
}

}  // namespace
