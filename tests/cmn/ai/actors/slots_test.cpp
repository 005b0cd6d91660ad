/*
 * Checks the two tables of twelve on-ice slots, the current players and the desired ones, and what
 * happens to skaters when ACTOR_UpdateSlots brings the first in line with the second. A typical
 * test edits the desired side with ACTOR_SetDesiredSlot, runs an update, then reads back slots,
 * roles, shift states and orders. Slots 0 to 5 belong to team 0 and 6 to 11 to team 1; handles 0
 * to 19 are team 0 and 20 to 39 team 1, goalies last in each twenty. Other tests cover placement
 * at match start, the goalie in net, the box and the figures' control mode. The state is global,
 * so the fixture starts a new match before each test.
 */
#include <gtest/gtest.h>

#include "../on_ice_fixture.h"

#include "anim/player/player_part.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "cmn/ai/actors/actor.h"
#include "cmn/ai/coach.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/flow_services.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/lines/line_change.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/sliders/sliders.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/world/ai_arena.h"
#include "platform/runtime/game_timer.h"

namespace {

class SlotsTest : public testing::Test {
 protected:
  void SetUp() override {
    // The services are held by pointer to a member of the fixture, so TearDown has to unregister
    // them before the fixture is destroyed.
    FLOW_SetServices(&quiet);
    ONICE_StartMatch();
  }
  void TearDown() override {
    AITRAJ_FreePool();
    FLOW_SetServices(nullptr);
  }

  // The fixture leaves play stopped. Tests of line changes need this sequence first, since a
  // stopped and a live match treat the same desired slot differently, as the extra attacker test
  // shows.
  static void goLive() {
    GAMEFLOW_SetState(GAMEFLOW_FACEOFF_SETUP);
    GAMEFLOW_BeginPlay();
    CLOCK_SetStopped(false);
  }
  // Returns the handle in the slot, or -1 when it is empty; the role is written only for callers
  // that pass a pointer.
  static int current(int slot, int* role = nullptr) { return ACTOR_GetSlot(slot, role); }
  static int desired(int slot, int* role = nullptr) { return ACTOR_GetDesiredSlot(slot, role); }

  FlowServices quiet;
};

TEST_F(SlotsTest, StartPlayPutsTheDesiredLineOnTheIceAndEveryoneElseOnTheBench) {
  for (int slot = 0; slot < 12; ++slot) {
    EXPECT_EQ(current(slot), desired(slot)) << slot;
    ASSERT_GE(current(slot), 0) << slot;
    const Skater* record = SKATER_Get(current(slot));
    // Across these tests shift state 0 goes with a player on the ice, 1 with the bench, 2 with the
    // box and 3 with an ejection.
    EXPECT_EQ(record->shiftState, 0) << slot;
    EXPECT_EQ(record->presence, 2) << slot;
    EXPECT_TRUE(ACTOR_IsActive(record->handle));
  }
  EXPECT_TRUE(ACTOR_SlotsSettled());
  // Handle 19 is team 0's backup goalie, who is in no starting slot and so stands for the benched
  // players.
  EXPECT_EQ(SKATER_Get(19)->shiftState, 1);
  EXPECT_EQ(SKATER_Get(19)->placementStatus, 1);
  EXPECT_FALSE(ACTOR_IsActive(19));
  EXPECT_EQ(ACTOR_Figure(ACTOR_REFEREE)->controllerMode, 2);
  EXPECT_EQ(ACTOR_Figure(ACTOR_COACHES + 1)->controllerMode, 2);
}

// Both players are still wanted on the ice, only in each other's slot, so nobody has to leave. The
// update settles this by rewriting the desired side: it goes in as b, a and comes out as a, b,
// with no bench order given.
TEST_F(SlotsTest, TwoSkatersWhoseDesiredSlotsAreSwappedKeepTheirCurrentSlots) {
  const int a = current(1), b = current(2);
  int roleA = 0, roleB = 0;
  desired(1, &roleA);
  desired(2, &roleB);
  ACTOR_SetDesiredSlot(1, b, roleA);
  ACTOR_SetDesiredSlot(2, a, roleB);
  ACTOR_UpdateSlots();
  EXPECT_EQ(current(1), a);
  EXPECT_EQ(current(2), b);
  EXPECT_EQ(desired(1), a);
  EXPECT_EQ(desired(2), b);
  EXPECT_EQ(SKATER_Get(a)->shiftState, 0);
  EXPECT_EQ(SKATER_Get(b)->shiftState, 0);
  EXPECT_EQ(SKATER_Get(a)->role->order, ORDER_NONE);
}

TEST_F(SlotsTest, AChangedDesiredPlayerSendsTheCurrentOneToTheBenchAndArrives) {
  goLive();
  const int leaving = current(3);
  const int arriving = 6;  // second forward line
  ASSERT_FALSE(ACTOR_IsInOnIceSlot(arriving));
  ACTOR_SetDesiredSlot(3, arriving, 3);
  EXPECT_TRUE(ACTOR_UpdateSlots());
  // The slot changes hands within this single update: the leaving player is already off the slot
  // and inactive while his order to the bench is still to be carried out.
  EXPECT_EQ(current(3), arriving);
  EXPECT_EQ(SKATER_Get(leaving)->shiftState, 1);
  EXPECT_EQ(SKATER_Get(leaving)->role->order, ORDER_TO_BENCH);
  EXPECT_EQ(SKATER_Get(arriving)->shiftState, 0);
  EXPECT_EQ(SKATER_Get(arriving)->placementStatus, 5);
  EXPECT_FALSE(ACTOR_IsActive(leaving));
  EXPECT_TRUE(ACTOR_IsActive(arriving));
}

TEST_F(SlotsTest, TheExtraAttackerSendsTheGoalieOffOnlyWhenHeMayLeave) {
  const int goalie = current(0);
  const int attacker = 6;
  // Play stopped: the goalie may leave, the extra attacker takes the goalie slot.
  ACTOR_SetDesiredSlot(0, attacker, ROLE_EXTRA_ATTACKER);
  ACTOR_UpdateSlots();
  EXPECT_EQ(current(0), attacker);
  EXPECT_EQ(SKATER_Get(goalie)->role->order, ORDER_TO_BENCH);

  // Live play with the goalie in net and no delayed whistle: he stays, order 0.
  SetUp();
  // SetUp has started the match again, which puts the goalie back in slot 0; otherwise the
  // attacker from the first half would still hold it.
  goLive();
  ASSERT_TRUE(LINECHG_GoalieInNet(0));
  ACTOR_SetDesiredSlot(0, attacker, ROLE_EXTRA_ATTACKER);
  ACTOR_UpdateSlots();
  EXPECT_EQ(current(0), goalie);
  EXPECT_EQ(SKATER_Get(goalie)->role->order, ORDER_NONE);
  // The order counts as changed even though its value is none, so a reader of the flag learns that
  // the goalie's order was set anew.
  EXPECT_TRUE(SKATER_Get(goalie)->role->orderChanged);
}

TEST_F(SlotsTest, AGoalieStayingInHisSlotHasHisOrderAndThePullRequestCancelled) {
  const int goalie = current(6);
  SKATER_Get(goalie)->role->order = ORDER_TO_BENCH;
  // Bit 11 is the pull request and 5 fills lower bits that must survive: 2048 + 5 goes in and 5
  // comes out. Index 1 matches slot 6, the first slot of team 1.
  g_GameSetup.data.teamSettings[1] = (1u << 11) | 5u;
  const int skater = current(7);
  SKATER_Get(skater)->role->order = ORDER_OFF_REMOVED;
  EXPECT_TRUE(ACTOR_UpdateSlots());
  EXPECT_EQ(SKATER_Get(goalie)->role->order, ORDER_NONE);
  EXPECT_EQ(SKATER_Get(skater)->role->order, ORDER_NONE);
  EXPECT_EQ(g_GameSetup.data.teamSettings[1], 5u);
}

TEST_F(SlotsTest, ADesiredSlotEmptiedOutrightClearsItsCurrentSlotAtOnce) {
  goLive();
  const int player = current(8);
  ACTOR_SetDesiredSlot(8, -1, 255);
  ACTOR_UpdateSlots();
  // Starts at 0 so that the 255 checked below can only have come from the emptied slot.
  int role = 0;
  EXPECT_EQ(current(8, &role), -1);
  EXPECT_EQ(role, 255);
  EXPECT_EQ(SKATER_Get(player)->shiftState, 1);
}

TEST_F(SlotsTest, APlayerInTwoCurrentSlotsKeepsTheOneHeIsDesiredIn) {
  ACTOR_GLOB& glob = ACTOR_Glob();
  // Whole slot words are kept rather than handles, so the later comparisons also catch a change in
  // anything else the word holds.
  const uint32_t twice = glob.current[4];
  const uint32_t bystander = glob.current[1];
  const int substitute = 7;
  // As a restore may leave it: the same player current in slots 2 and 4,
  // desired in 4 only; slot 2 wants a bench player.
  glob.current[2] = twice;
  ACTOR_SetDesiredSlot(2, substitute, 4);
  ACTOR_UpdateSlots();
  EXPECT_EQ(glob.current[4], twice);
  EXPECT_EQ(current(2), substitute);
  EXPECT_EQ(glob.current[1], bystander);

  // Desired in neither: the earlier slot keeps him, the other takes its desired player.
  glob.current[5] = glob.current[3];
  ACTOR_SetDesiredSlot(5, 8, 5);
  ACTOR_SetDesiredSlot(3, 9, 3);
  // Player 10 now stands in slots 3 and 5 but is desired in neither, where 9 and 8 are wanted. The
  // table is written directly because the desired-slot calls leave the current side alone.
  glob.current[3] = glob.current[5] = SKATER_Word(SKATER_Get(10));
  glob.desired[3] = SKATER_Word(SKATER_Get(9));
  ACTOR_UpdateSlots();
  // Holds whichever of the two slots keeps him; what matters is that one player no longer fills
  // both.
  EXPECT_NE(current(3), current(5));
}

// The search follows the role of the slot being vacated and passes over players already on the
// ice. For role 1 it skips 12 and 13 and lands on 14; for a forward it skips 0, 1 and 2 and lands
// on 3. Only the desired side changes, as no update is run.
TEST_F(SlotsTest, TheSubstituteComesFromTheDefencePairsForADefenceman) {
  int role = 0;
  const int defenceman = desired(1, &role);
  ASSERT_EQ(role, 1);
  // Defence pairs name indexes 12 to 17; 12 and 13 are on the ice.
  ACTOR_FillSlotWithSubstitute(defenceman);
  EXPECT_EQ(desired(1, &role), 14);
  EXPECT_EQ(role, 1);
  // A forward's slot takes the first forward on the bench.
  const int forward = desired(3);
  ACTOR_FillSlotWithSubstitute(forward);
  EXPECT_EQ(desired(3), 3);
  // Nobody available: the slot stays as it is.
  for (int h = 0; h < 20; ++h) SKATER_Get(h)->placementStatus = 4;
  ACTOR_FillSlotWithSubstitute(desired(4));
  EXPECT_EQ(desired(4), current(4));
}

TEST_F(SlotsTest, MatchStartPlacesGoaliesSkatersRefereeAndCoaches) {
  // Has to come first, because the expected bench and referee positions below are worked out from
  // g_RinkExtents.
  AIARENA_SetRinkSize();
  ACTOR_Initialise();
  ACTOR_PlaceForMatchStart();
  for (int team = 0; team < 2; ++team) {
    const Coach& coach = MATCH_GetCoach(team);
    // Team 0 lines up at negative z and team 1 at positive z, so one set of distances serves both.
    const float side = team == 0 ? -1.0f : 1.0f;
    const ActorFigure* goalie = ACTOR_Figure(coach.OnIce().slots[0]);
    EXPECT_FLOAT_EQ(goalie->position[0], 0.0f);
    EXPECT_FLOAT_EQ(goalie->position[2], side * 4024.03f);
    // Positions 1 to 5 stand 600 apart across the rink: position 1 at -1200, position 3 in the
    // middle, position 5 at 1200.
    const float xs[5] = {-1200, -600, 0, 600, 1200};
    for (int position = 1; position <= 5; ++position) {
      const ActorFigure* skater = ACTOR_Figure(coach.OnIce().slots[position]);
      EXPECT_FLOAT_EQ(skater->position[0], xs[position - 1]) << team << " " << position;
      EXPECT_FLOAT_EQ(skater->position[2], side * 1316.0f) << team << " " << position;
    }
  }
  const float bench = g_RinkExtents.bigRink ? 2594.0f : 2234.0f;
  EXPECT_FLOAT_EQ(ACTOR_Figure(ACTOR_COACHES + 1)->position[0], bench);
  EXPECT_FLOAT_EQ(ACTOR_Figure(ACTOR_COACHES + 1)->position[1], 65.237f);
  EXPECT_FLOAT_EQ(ACTOR_Figure(ACTOR_COACHES + 1)->position[2], 252.0f);
  EXPECT_FLOAT_EQ(ACTOR_Figure(ACTOR_COACHES)->position[2], -252.0f);
  EXPECT_FLOAT_EQ(ACTOR_Figure(ACTOR_REFEREE)->position[0], g_RinkExtents.halfWidth - 480.0f);
}

// The match objects stand where the figures do: each trajectory at its place,
// heading the start angle, still.
TEST_F(SlotsTest, MatchStartPutsTheObjectsTrajectoriesInTheirPlaces) {
  AIARENA_SetRinkSize();
  AITRAJ_CreatePool(&g_ZYVTimer.simClock);
  // Gives each trajectory a heading and speed that differ from the expected ones, so the checks at
  // the end prove that placement overwrote them.
  for (int handle = 0; handle < 44; ++handle) {
    AITRAJ_Get(handle)->SetHeading(CAngle(1.0f));
    AITRAJ_Get(handle)->SetSpeed(40.0f);
  }
  ACTOR_Initialise();
  ACTOR_PlaceForMatchStart();
  const float bench = g_RinkExtents.bigRink ? 2594.0f : 2234.0f;
  const struct {
    int handle;
    float x, y, z;
  } rows[] = {
      {MATCH_GetOnIce(0).slots[0], 0.0f, 0.0f, -4024.03f},   {MATCH_GetOnIce(1).slots[0], 0.0f, 0.0f, 4024.03f},
      {MATCH_GetOnIce(0).slots[1], -1200.0f, 0.0f, -1316.0f}, {MATCH_GetOnIce(1).slots[5], 1200.0f, 0.0f, 1316.0f},
      {ACTOR_REFEREE, g_RinkExtents.halfWidth - 480.0f, 0.0f, 0.0f}, {ACTOR_COACHES, bench, 65.237f, -252.0f},
      {ACTOR_COACHES + 1, bench, 65.237f, 252.0f},
  };
  for (const auto& row : rows) {
    // An empty slot would hold -1, which must not be used to look up a trajectory.
    ASSERT_GE(row.handle, 0);
    const CAITrajectory* trajectory = AITRAJ_Get(row.handle);
    EXPECT_FLOAT_EQ(trajectory->Position().x, row.x) << row.handle;
    EXPECT_FLOAT_EQ(trajectory->Position().y, row.y) << row.handle;
    EXPECT_FLOAT_EQ(trajectory->Position().z, row.z) << row.handle;
    EXPECT_FLOAT_EQ(trajectory->Heading().Value(), ACTOR_START_ANGLE) << row.handle;
    EXPECT_FLOAT_EQ(trajectory->Speed(), 0.0f) << row.handle;
  }
}

// The answer is -1 in three cases: the goalie himself is desired in his slot, nobody is desired
// there, or the team number is neither 0 nor 1.
TEST_F(SlotsTest, TheIncomingPlayerIsTheOneDesiredWhereTheTeamsGoalieStands) {
  EXPECT_EQ(ACTOR_GetIncoming(0), -1) << "the goalie is desired where he stands";
  ACTOR_SetDesiredSlot(0, 6, ROLE_EXTRA_ATTACKER);
  EXPECT_EQ(ACTOR_GetIncoming(0), 6);
  EXPECT_EQ(ACTOR_GetIncoming(1), -1);
  ACTOR_SetDesiredSlot(0, -1, ROLE_NONE);
  EXPECT_EQ(ACTOR_GetIncoming(0), -1) << "nobody is coming";
  EXPECT_EQ(ACTOR_GetIncoming(2), -1);
  EXPECT_EQ(ACTOR_GetIncoming(-1), -1);
}

TEST_F(SlotsTest, TheStartingGoaliesGoBackInNetAndABackupOnTheIceIsReplaced) {
  // Team 0's net is emptied and team 1's gets its backup, so the call has to restore a starter
  // from both situations.
  LINECHG_SetGoalieInNet(0, -1);
  LINECHG_SetGoalieInNet(1, 39);
  ACTOR_SetGoaliesInNet();
  EXPECT_EQ(LINECHG_GetGoalieInNet(0), 18);
  EXPECT_EQ(LINECHG_GetGoalieInNet(1), 38);
  EXPECT_EQ(desired(0), 18) << "the starter already stands in net";

  // The set-up now names the backup as the starter while the other goalie plays.
  goLive();
  // Entry 52 of the line table names the starting goalie. Handle 18 still stands in net, so this
  // time the desired slot has to change too.
  g_GameSetup.data.teams[0].lines[52] = 19;
  ACTOR_SetGoaliesInNet();
  EXPECT_EQ(LINECHG_GetGoalieInNet(0), 19);
  int role = 9;
  EXPECT_EQ(desired(0, &role), 19) << "the line is set again";
  EXPECT_EQ(role, ROLE_GOALIE);
  EXPECT_EQ(desired(6), 38) << "the other team keeps its line";

  // Only a goalie of the team may stand in its net.
  LINECHG_SetGoalieInNet(0, 38);
  EXPECT_EQ(LINECHG_GetGoalieInNet(0), -1);
  LINECHG_SetGoalieInNet(0, 5);
  EXPECT_EQ(LINECHG_GetGoalieInNet(0), -1);
}

TEST_F(SlotsTest, TheStartingUnitPutsTheShootersAndBothStartingGoaliesOnTheIce) {
  ACTOR_SetupStartingUnit(1);
  for (int i = 0; i < 5; ++i) {
    int role = 0;
    // The shooters are team 1's indexes 3 to 7: i = 4 gives slot 10, handle 27 and role 5. Their
    // goalie takes the last slot, 11, while team 0 keeps only its goalie in slot 0.
    EXPECT_EQ(current(6 + i, &role), 20 + 3 + i) << i;
    EXPECT_EQ(role, i + 1);
  }
  int role = 9;
  EXPECT_EQ(current(11, &role), 38);
  EXPECT_EQ(role, 0);
  EXPECT_EQ(current(0, &role), 18);
  for (int slot = 1; slot < 6; ++slot) EXPECT_EQ(current(slot), -1) << slot;
}

TEST_F(SlotsTest, BoxEjectionAndReturnLeaveTheDesiredSlotsAsTheySay) {
  const int player = desired(4);
  // The box takes away only the desired slot; he stays in his current slot until
  // ACTOR_RemoveFromIce clears it.
  ACTOR_SendToBox(player);
  EXPECT_FALSE(ACTOR_IsInDesiredSlot(player));
  EXPECT_TRUE(ACTOR_IsInOnIceSlot(player));
  EXPECT_EQ(SKATER_Get(player)->shiftState, 2);
  ACTOR_RemoveFromIce(player);
  EXPECT_FALSE(ACTOR_IsInOnIceSlot(player));
  EXPECT_EQ(SKATER_Get(player)->placementStatus, 3);
  // Slot 4 is the one his trip to the box emptied, so he gets it back together with role 4.
  ACTOR_AddToFreeSlot(player);
  int role = 0;
  EXPECT_EQ(desired(4, &role), player);
  EXPECT_EQ(role, 4);
  EXPECT_EQ(SKATER_Get(player)->shiftState, 0);
  EXPECT_EQ(ACTOR_FindHandleByRole(0, 4), player);
  EXPECT_EQ(ACTOR_FindHandleByRole(0, 6), -1);
  ACTOR_MarkForReset(player);
  ACTOR_ResetReturningPlayers();
  EXPECT_EQ(SKATER_Get(player)->penaltyCount, 0);
  EXPECT_EQ(SKATER_Get(player)->placementStatus, 0);
  ACTOR_Eject(player);
  EXPECT_EQ(SKATER_Get(player)->shiftState, 3);
  EXPECT_FALSE(ACTOR_IsInDesiredSlot(player));
}

}  // namespace

namespace {

TEST_F(SlotsTest, OnIceAnimationResetTouchesTheOnIcePlayersAndTheRefereeOnly) {
  // Mode 2 on all 46 figures makes the reset visible: those it touches read 0 afterwards and the
  // others still read 2.
  for (int actor = 0; actor < 46; ++actor) g_ActorFigures[actor].controllerMode = 2;
  ACTOR_ResetOnIceAnimation();
  for (int handle = 0; handle < ACTOR_PLAYERS; ++handle)
    EXPECT_EQ(g_ActorFigures[handle].controllerMode, ACTOR_IsInOnIceSlot(handle) ? 0 : 2) << handle;
  EXPECT_EQ(g_ActorFigures[ACTOR_REFEREE].controllerMode, 0);
  EXPECT_EQ(g_ActorFigures[ACTOR_COACHES].controllerMode, 2);
}

}  // namespace

namespace {

// The figures of the players a faceoff puts on the ice are handed to the AI;
// everyone else's animation part is left undriven.
TEST_F(SlotsTest, StartPlayHandsTheOnIceFiguresToTheAI) {
  // The parts come from the animation heap, here the system's.
  ASSERT_TRUE(NSMEM_ensureinit());
  MEM_aliasheap(MEMCAT_ANIMATION, MEMCAT_SYSTEM);
  ANIM_CreatePlayerPartList(nullptr, ACTOR_COUNT);
  const CPlayerAnimPartList* list = ANIM_GetPlayerPartList();
  // Mode 1 is neither of the expected results, 2 for driven and 0 for undriven, so a part that
  // ACTOR_StartPlay skipped would show up.
  for (int actor = 0; actor < ACTOR_COUNT; ++actor) list->GetPart(actor)->SetFlag(kFlagControlMode, 1);
  ACTOR_StartPlay();
  for (int handle = 0; handle < ACTOR_PLAYERS; ++handle)
    EXPECT_EQ(list->GetPart(handle)->GetFlag(kFlagControlMode), ACTOR_IsInOnIceSlot(handle) ? 2 : 0) << handle;
  EXPECT_EQ(list->GetPart(ACTOR_REFEREE)->GetFlag(kFlagControlMode), 2);
  EXPECT_EQ(list->GetPart(ACTOR_SPARE_FIGURE)->GetFlag(kFlagControlMode), 0);
  // The list is global and the fixture's TearDown does not destroy it.
  ANIM_DestroyPlayerPartList();
}

}  // namespace
