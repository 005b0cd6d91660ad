/*
 * Checks how the twelve controllers are matched to skaters and goalies, through handovers, line
 * changes, shootouts and restarts, and how the steered players are recorded for replay. The link
 * is kept twice, as the object in a controller's record and as the controller of an object, and
 * many tests read both sides to see that they agree. The fixture starts a live match and replaces
 * the position source with a table, so a test decides every distance itself. A test usually
 * connects controllers through a bit mask, binds or updates, then triggers one event and looks at
 * who steers whom. The module's state is global, so setup rebuilds it for each test.
 */
#include "cmn/ai/userassign/user_assign.h"

#include <gtest/gtest.h>

#include "../on_ice_fixture.h"

#include <cstring>

#include "cmn/ai/actors/actor.h"
#include "cmn/ai/coach.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/flow/flow_services.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/sliders/sliders.h"
#include "cmn/ai/state/match_state.h"
#include "platform/app/ctrl.h"
#include "platform/input/input_frame.h"
#include "replay/data_provider.h"

namespace {

// Holds x and z per object handle. Entries a test does not write stay at the origin, which is why
// a receiver or mover without coordinates counts as standing at (0, 0).
float positions[USERASS_OBJECTS][2];

bool tablePosition(int object, float* x, float* z) {
  if (object < 0 || object >= USERASS_OBJECTS) return false;
  *x = positions[object][0];
  *z = positions[object][1];
  return true;
}

class UserAssignTest : public testing::Test {
 protected:
  // The order matters: the services must be in place before the match starts, and a face-off still
  // under way is completed before the flow is set to live. The position table is zeroed here
  // because it outlives a single test.
  void SetUp() override {
    FLOW_SetServices(&quiet);
    ONICE_StartMatch();
    DataProviderManager::Init();
    if (FACEOFF_GetState() != 0) {
      GAMEFLOW_SetState(GAMEFLOW_FACEOFF_SETUP);
      FACEOFF_Complete();
    }
    GAMEFLOW_SetState(GAMEFLOW_LIVE);
    CLOCK_SetStopped(false);
    std::memset(positions, 0, sizeof positions);
    USERASS_SetPositionSource(tablePosition);
    USERASS_Init();
    USERASS_SetIndicatorOptions(0, 1);
  }
  // The services object is a member of the fixture and dies with it, so the global pointer to it
  // has to be dropped here, along with the table's position source and the connected devices.
  void TearDown() override {
    USERASS_SetPositionSource(nullptr);
    USERASS_SetDevices(0, nullptr);
    FLOW_SetServices(nullptr);
  }
  // Controllers by number join their teams (i div 6), with the option bytes given.
  static void devices(uint16_t mask, const uint8_t* options = nullptr) {
    // The first call stores the mask and options, the second applies them to the controller
    // records. Bit i stands for controller i: 0x0003 connects two users of team 0, 0x0041 connects
    // controllers 0 and 6, one for each team.
    USERASS_SetDevices(mask, options);
    USERASS_AssignDevices();
  }
  // Turns a team and a position within it into the handle of the player now holding that slot. The
  // handle can change when the line changes, so it is looked up rather than computed.
  static int slot(int team, int position) { return ACTOR_GetSlot(team * ACTOR_TEAM_SLOTS + position); }

  FlowServices quiet;
};

TEST_F(UserAssignTest, DevicesJoinTheirTeamsWithTheFixedPositionTable) {
  uint8_t options[USERASS_CONTROLLERS] = {};
  // Option bit 0x02 asks for a fixed position. The position comes from the controller's place
  // within its team, i % 6: controller 11 gets table[5] = 0. Controller 7 would get table[1] = 3,
  // but with its option cleared it reports -1.
  for (uint8_t& option : options) option = 0x02;
  options[7] = 0;
  devices(0xFFFF, options);
  const int table[6] = {4, 3, 5, 1, 2, 0};
  for (int i = 0; i < USERASS_CONTROLLERS; ++i) {
    const UserController* c = USERASS_Controller(i);
    EXPECT_EQ(c->team, i / 6) << i;
    EXPECT_EQ(c->number, i) << i;
    EXPECT_EQ(c->fixedPosition, i == 7 ? -1 : table[i % 6]) << i;
  }
  // A cleared bit releases and clears the controller; bits 12-15 name none.
  ASSERT_EQ(USERASS_Bind(slot(0, 1), USERASS_Controller(0)), 1);
  // A leftover input word, set so that the check for zero below proves the record is wiped and not
  // merely unbound.
  USERASS_Controller(0)->words[2] = 7;
  devices(0xF002);
  const UserController* c0 = USERASS_Controller(0);
  EXPECT_EQ(c0->team, -1);
  EXPECT_EQ(c0->object, -1);
  EXPECT_EQ(c0->fixedPosition, -1);
  EXPECT_EQ(c0->words[2], 0u);
  EXPECT_EQ(USERASS_ObjectController(slot(0, 1)), -1);
  EXPECT_EQ(USERASS_Controller(1)->team, 0);
}

TEST_F(UserAssignTest, BindRefusesAPlayerSteeredByAnotherAndFreesThePreviousOne) {
  devices(0x0003);
  UserController* first = USERASS_Controller(0);
  UserController* second = USERASS_Controller(1);
  const int a = slot(0, 1), b = slot(0, 2);
  ASSERT_EQ(USERASS_Bind(a, first), 1);
  // A refused bind leaves the holder in place: a player has one controller at most, and it must be
  // released before another can take him.
  EXPECT_EQ(USERASS_Bind(a, second), 0);
  EXPECT_EQ(USERASS_ObjectController(a), 0);
  // Binding a controller that already steers someone frees that player first, so no separate
  // release is needed.
  ASSERT_EQ(USERASS_Bind(b, first), 1);
  EXPECT_EQ(USERASS_ObjectController(a), -1);
  EXPECT_EQ(USERASS_ObjectController(b), 0);
  EXPECT_EQ(USERASS_Bind(-1, first), 0);
  EXPECT_EQ(USERASS_Bind(USERASS_OBJECTS, first), 0);
}

TEST_F(UserAssignTest, AThirdPlayerReceivingThePuckGoesToTheUserWhosePlayerIsFarther) {
  devices(0x0003);
  const int near = slot(0, 1), far = slot(0, 2), receiver = slot(0, 3);
  ASSERT_EQ(USERASS_Bind(near, USERASS_Controller(0)), 1);
  ASSERT_EQ(USERASS_Bind(far, USERASS_Controller(1)), 1);
  // The receiver is at the origin, so the first user's player is 100 away and the second's is
  // sqrt(900² + 400²), about 985. The farther user is handed the puck carrier, and the closer one
  // keeps his player near the play.
  positions[near][0] = 100;
  positions[far][0] = -900;
  positions[far][1] = 400;
  USERASS_AutoAssign(receiver);
  EXPECT_EQ(USERASS_Controller(1)->object, receiver);
  EXPECT_EQ(USERASS_Controller(0)->object, near);
  EXPECT_EQ(USERASS_ObjectController(far), -1);

  // The next-receiver button wins at once, whatever the distances, and is cleared.
  const int other = slot(0, 4);
  USERASS_Controller(0)->Buttons() |= USERASS_NEXT_RECEIVER;
  USERASS_AutoAssign(other);
  EXPECT_EQ(USERASS_Controller(0)->object, other);
  EXPECT_EQ(USERASS_Controller(0)->Buttons() & USERASS_NEXT_RECEIVER, 0u);
  // A steered receiver or one of a team without users changes nothing.
  USERASS_AutoAssign(receiver);
  EXPECT_EQ(USERASS_Controller(1)->object, receiver);
  USERASS_AutoAssign(slot(1, 1));
  EXPECT_EQ(USERASS_ObjectController(slot(1, 1)), -1);
}

// A snapshot restore brings back the controller records of its moment: the
// record may name another player than the one the user steered. Releasing
// all frees every player, so the next receiver of the puck is handed over.
TEST_F(UserAssignTest, ReleasingAllAfterARestoreLeavesNoPlayerBoundToAUser) {
  devices(0x0001);
  const int steered = slot(0, 1), restored = slot(0, 2), receiver = slot(0, 3);
  UserController* user = USERASS_Controller(0);
  ASSERT_EQ(USERASS_Bind(steered, user), 1);
  // The two sides now disagree: the record names one player while the other is still marked as
  // steered by controller 0. A release that followed only the record would leave that mark behind.
  user->object = int8_t(restored);  // the record as the snapshot kept it
  USERASS_ReleaseAll();
  for (int object = 0; object < USERASS_OBJECTS; ++object)
    EXPECT_EQ(USERASS_ObjectController(object), -1) << "object " << object;
  EXPECT_EQ(user->object, -1);
  ASSERT_EQ(USERASS_Bind(restored, user), 1);
  // A receiver who already has a controller is left alone, so this handover works only if the
  // stale mark is gone.
  USERASS_AutoAssign(steered);
  EXPECT_EQ(user->object, steered) << "the player the user steered before the restore is free to hand over";
  USERASS_AutoAssign(receiver);
  EXPECT_EQ(user->object, receiver);
}

// The rule is the reverse of the one for a puck receiver: here the closest user takes over. With
// the mover at the origin, 100 beats 900 and controller 0 gets him.
TEST_F(UserAssignTest, AMoverIsTakenOverByTheNearestUserOrTheNextReceiver) {
  devices(0x0003);
  const int near = slot(0, 1), far = slot(0, 2), mover = slot(0, 3), other = slot(0, 4);
  ASSERT_EQ(USERASS_Bind(near, USERASS_Controller(0)), 1);
  ASSERT_EQ(USERASS_Bind(far, USERASS_Controller(1)), 1);
  positions[near][0] = 100;
  positions[far][0] = -900;
  USERASS_HandOverToMover(mover);
  EXPECT_EQ(USERASS_Controller(0)->object, mover);
  EXPECT_EQ(USERASS_Controller(1)->object, far);
  // Controller 0 now steers the mover at distance 0 from the next one, and controller 1 is 900
  // away. Distance alone would pick controller 0, so the result shows that the button overrides
  // it.
  USERASS_Controller(1)->Buttons() |= USERASS_NEXT_RECEIVER;
  USERASS_HandOverToMover(other);
  EXPECT_EQ(USERASS_Controller(1)->object, other) << "the next receiver wins";
  EXPECT_EQ(USERASS_Controller(1)->Buttons() & USERASS_NEXT_RECEIVER, 0u);
  USERASS_HandOverToMover(slot(1, 1));
  EXPECT_EQ(USERASS_ObjectController(slot(1, 1)), -1) << "a team without users";
}

TEST_F(UserAssignTest, FixedPositionZeroSteersTheGoalieAndTheExtraAttackerWithTheNetEmpty) {
  uint8_t options[USERASS_CONTROLLERS] = {};
  // Controller 5 has table entry 0, the goalie slot. The update looks up who holds that slot, so
  // the user follows the slot and not the person in it.
  options[5] = 0x02;
  devices(1u << 5, options);
  USERASS_SetAutoUpdate(true);
  const int goalie = slot(0, 0);
  ASSERT_GE(goalie, 0);
  ASSERT_TRUE(SKATER_IsGoalie(goalie));
  USERASS_Update();
  EXPECT_EQ(USERASS_Controller(5)->object, goalie);

  // The goalie goes off; a bench skater takes the goalie slot as extra attacker.
  int attacker = -1;
  // Takes the first handle without an on-ice slot as the bench skater.
  for (int h = 0; h < 18 && attacker < 0; ++h)
    if (!ACTOR_IsInOnIceSlot(h)) attacker = h;
  ASSERT_GE(attacker, 0);
  ACTOR_SetDesiredSlot(0, attacker, ROLE_EXTRA_ATTACKER);
  ACTOR_StartPlay();
  USERASS_Update();
  EXPECT_EQ(USERASS_Controller(5)->object, attacker);
  EXPECT_EQ(USERASS_ObjectController(goalie), -1);
}

TEST_F(UserAssignTest, WithAutoUpdateOffEverySteeredPlayerIsFreedEachFrame) {
  devices(0x0041);
  USERASS_SetAutoUpdate(true);
  USERASS_Update();
  const int steered0 = USERASS_Controller(0)->object;
  const int steered6 = USERASS_Controller(6)->object;
  ASSERT_GE(steered0, 0);
  ASSERT_GE(steered6, 0);
  EXPECT_EQ(SKATER_TeamOf(steered6), 1);
  // A held button is planted so that the zero check shows the input is cleared together with the
  // binding.
  USERASS_Controller(0)->Buttons() = USERASS_BURST;
  USERASS_SetAutoUpdate(false);
  USERASS_Update();
  for (int i : {0, 6}) {
    EXPECT_EQ(USERASS_Controller(i)->object, -1);
    EXPECT_EQ(USERASS_Controller(i)->Buttons(), 0u);
  }
  EXPECT_EQ(USERASS_ObjectController(steered0), -1);
  EXPECT_EQ(USERASS_ObjectController(steered6), -1);
}

TEST_F(UserAssignTest, ShootoutAttemptsGoToTheShootingTeamsUsersByPairs) {
  devices(0x0043);
  USERASS_SetAutoUpdate(true);
  GAME_SetPeriod(GAME_SHOOTOUT_PERIOD);
  CLOCK_SetStopped(true);
  const int shooter = slot(0, 3);
  GAME_SetShooter(uint32_t(shooter));
  // Each of the two users on the shooting team gets two attempts in a row: attempts 0 and 1 go to
  // controller 0, attempts 2 and 3 to controller 1.
  const int expected[4] = {0, 0, 1, 1};
  for (int attempt = 0; attempt < 4; ++attempt) {
    // Frees everyone first, so each attempt's result comes from its own number and not from the
    // binding of the attempt before.
    USERASS_ReleaseAll();
    GAME_SetShootoutAttempt(attempt);
    USERASS_Update();
    EXPECT_EQ(USERASS_ObjectController(shooter), expected[attempt]) << attempt;
    // The shooting team's other user steers nobody.
    EXPECT_EQ(USERASS_Controller(1 - expected[attempt])->object, -1) << attempt;
    // The defending team's user takes his goalie in net.
    EXPECT_EQ(USERASS_Controller(6)->object, MATCH_GetOnIce(1).slots[ROLE_GOALIE]) << attempt;
  }
}

TEST_F(UserAssignTest, TheSwitchCandidateSkipsGoaliesSteeredAndRecentlySwitchedPlayers) {
  devices(0x0001);
  const int first = SKATER_FirstInPosition(0);
  ASSERT_GE(first, 0);
  // The expected order is the team's linked list, followed until a negative handle, with the
  // goalie left out.
  std::vector<int> order;
  for (int h = first; h >= 0; h = SKATER_Get(h)->next)
    if (!SKATER_IsGoalie(h)) order.push_back(h);
  ASSERT_GE(order.size(), 4u);
  // Asking for a candidate is not a pure query: the player returned is remembered as recently
  // switched, so the same call gives the next one the second time.
  EXPECT_EQ(USERASS_SwitchCandidate(0), order[0]);
  EXPECT_EQ(USERASS_SwitchCandidate(0), order[1]);
  // State 9 makes a player ineligible, so the search passes over order[2] and returns order[3].
  // The two remembered players are then order[1] and order[3], which makes order[0] available for
  // the switch below.
  SKATER_Get(order[2])->object->state = 9;
  EXPECT_EQ(USERASS_SwitchCandidate(0), order[3]);
  SKATER_Get(order[2])->object->state = 0;
  // Only the last two switched are skipped: the first is eligible again.
  USERASS_SwitchPlayer(USERASS_Controller(0));
  EXPECT_EQ(USERASS_Controller(0)->object, order[0]);
  const int other = USERASS_SwitchCandidate(1);
  EXPECT_EQ(SKATER_TeamOf(other), 1);
  EXPECT_FALSE(SKATER_IsGoalie(other));
}

TEST_F(UserAssignTest, TheFrameRecordListsSteeredPlayersAndTheCarrierAndPlaysBack) {
  devices(0x0001);
  const int steered = slot(0, 2), carrier = slot(1, 3);
  ASSERT_EQ(USERASS_Bind(steered, USERASS_Controller(0)), 1);
  SKATER_SetCarrier(SKATER_Get(carrier));
  USERASS_RecordFrame();
  const DataProvider* provider = DataProviderManager::Find("Userass");
  ASSERT_NE(provider, nullptr);
  const uint8_t* record = nullptr;
  int32_t size = 0, instance = 0;
  ASSERT_TRUE(DataProviderManager::LastRecord(provider->index, &record, &size, &instance));
  // One count byte, then four bytes per entry: controller (signed, -1 for none), object, flags
  // with bit 0 for the carrier, and strength from 0 to 127. Two entries make 9 bytes.
  ASSERT_EQ(size, 1 + 2 * 4);
  EXPECT_EQ(record[0], 2);
  // Team 0's list comes first: the steered player, then the carrier.
  EXPECT_EQ(int8_t(record[1]), 0);
  EXPECT_EQ(record[2], steered);
  EXPECT_EQ(record[3], 0);
  EXPECT_EQ(record[4], 127);
  EXPECT_EQ(int8_t(record[5]), -1);
  EXPECT_EQ(record[6], carrier);
  EXPECT_EQ(record[7], 1);

  uint8_t copy[9];
  std::memcpy(copy, record, sizeof copy);
  // Playback scales the strength byte by 127, so 63 becomes about 0.496. Changing it in a copy
  // proves the indicators come from the record played back and not from the live state.
  copy[4] = 63;
  USERASS_PlayBack(copy, sizeof copy);
  const UserassIndicator* drawn = nullptr;
  ASSERT_EQ(USERASS_Indicators(&drawn), 2);
  EXPECT_EQ(drawn[0].object, steered);
  EXPECT_NEAR(drawn[0].strength, 63 / 127.0f, 1e-6f);
  EXPECT_EQ(drawn[1].flags & 1u, 1u);
  // A truncated record or one that claims more entries than fit is refused.
  USERASS_PlayBack(copy, 8);
  // 200 entries would need 1 + 200 * 4 = 801 bytes, but only 9 are passed. A refused record leaves
  // the two indicators from the last good one in place.
  copy[0] = 200;
  USERASS_PlayBack(copy, sizeof copy);
  EXPECT_EQ(USERASS_Indicators(&drawn), 2);
}

TEST_F(UserAssignTest, ScopeTwoListsEveryPlayerOnTheIce) {
  // Scope 0, set by the fixture, lists steered players and the carrier. Scope 2 adds the rest,
  // goalies included, so the count is taken over both teams' full lists.
  USERASS_SetIndicatorOptions(2, 1);
  USERASS_RecordFrame();
  const DataProvider* provider = DataProviderManager::Find("Userass");
  ASSERT_NE(provider, nullptr);
  int onIce = 0;
  for (int team = 0; team < 2; ++team)
    for (int h = SKATER_FirstInPosition(team); h >= 0; h = SKATER_Get(h)->next) ++onIce;
  const uint8_t* record = nullptr;
  int32_t size = 0, instance = 0;
  ASSERT_TRUE(DataProviderManager::LastRecord(provider->index, &record, &size, &instance));
  EXPECT_EQ(record[0], onIce);
  EXPECT_GE(onIce, 10);
}

TEST_F(UserAssignTest, TheCarrierStrengthIsFullAtDifficultyZeroUnlessControllerZeroCarries) {
  struct Case {
    float factor;
    int difficulty, controller;
    float expected;
  };
  // Difficulty 0 raises the factor to at least 1 and does not cap it: 0.5 becomes 1, while 1.2
  // stays 1.2. Controller 0 as carrier, or a higher difficulty, leaves 0.5 as it is.
  const Case cases[] = {{0.5f, 0, -1, 1.0f}, {0.5f, 0, 3, 1.0f}, {0.5f, 0, 0, 0.5f},
                        {0.5f, 1, -1, 0.5f}, {1.2f, 0, -1, 1.2f}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(USERASS_CarrierStrength(c.factor, c.difficulty, c.controller), c.expected)
        << c.factor << " " << c.difficulty << " " << c.controller;
}

TEST_F(UserAssignTest, TheCentroidIsTheMeanOfTheControlledPlayersElseThePuck) {
  devices(0x0003);
  // Entry 41 is the puck's. Connected controllers that steer nobody do not count, so the puck's
  // position is the result until the first bind.
  positions[41][0] = 7;
  positions[41][1] = -3;
  float point[3];
  USERASS_ControlledCentroid(point);
  EXPECT_FLOAT_EQ(point[0], 7);
  EXPECT_FLOAT_EQ(point[2], -3);
  const int a = slot(0, 1), b = slot(0, 2);
  // The mean of (100, 0) and (300, 40) is (200, 20). The table's second coordinate comes out at
  // index 2 of the point.
  positions[a][0] = 100;
  positions[b][0] = 300;
  positions[b][1] = 40;
  USERASS_Bind(a, USERASS_Controller(0));
  USERASS_Bind(b, USERASS_Controller(1));
  USERASS_ControlledCentroid(point);
  EXPECT_FLOAT_EQ(point[0], 200);
  EXPECT_FLOAT_EQ(point[2], 20);
}

TEST_F(UserAssignTest, TheTeamInputOwnerMustBelongToTheTeam) {
  devices(0x0041);
  USERASS_SetTeamInputOwner(6, 1);
  EXPECT_EQ(g_AD.controllerScratch[1], 6);
  // Controller 0 plays for team 0, so it cannot own team 1's input. The refusal does not keep the
  // earlier owner 6 but resets the entry to no owner.
  USERASS_SetTeamInputOwner(0, 1);
  EXPECT_EQ(g_AD.controllerScratch[1], USERASS_NO_OWNER);
}

// Each call is one frame and moves the sequence at most one state. State 1 waits for both teams,
// and leaving it turns automatic assignment on.
TEST_F(UserAssignTest, TheRestartSequenceStartsPlayWhenBothLinesAreReady) {
  USERASS_BeginRestartSequence();
  USERASS_RestartSequence();
  EXPECT_EQ(USERASS_RestartState(), 1);
  USERASS_SetTeamReady(0, true);
  USERASS_SetTeamReady(1, true);
  USERASS_RestartSequence();
  EXPECT_EQ(USERASS_RestartState(), 2);
  EXPECT_TRUE(USERASS_IsAutoUpdate());
  // State 3 lasts a single call, so finding it after exactly 61 frames also shows that the wait in
  // state 2 did not end sooner; otherwise the state would already be 4.
  for (int frame = 0; frame < 61; ++frame) USERASS_RestartSequence();
  EXPECT_EQ(USERASS_RestartState(), 3);
  USERASS_RestartSequence();
  EXPECT_EQ(USERASS_RestartState(), 4);
}

// No team is reported ready, so only the frame limit can end the wait. The sequence is still in
// state 1 after 200 calls and has moved to state 2 by call 202.
TEST_F(UserAssignTest, TheRestartSequenceGivesUpWaitingAfterTwoHundredFrames) {
  USERASS_BeginRestartSequence();
  for (int frame = 0; frame < 200; ++frame) USERASS_RestartSequence();
  EXPECT_EQ(USERASS_RestartState(), 1);
  USERASS_RestartSequence();
  USERASS_RestartSequence();
  EXPECT_EQ(USERASS_RestartState(), 2);
}

}  // namespace

namespace {

TEST_F(UserAssignTest, SwitchesToTheFirstPlayerAndToTheMarkedOne) {
  devices(0x0001);
  const int first = SKATER_FirstInPosition(0);
  ASSERT_GE(first, 0);
  int marked = -1;
  // Starts after the head of the list, so the marked player is never the one the user already
  // steers and the switch is visible.
  for (int h = SKATER_Get(first)->next; h >= 0 && marked < 0; h = SKATER_Get(h)->next)
    if (!SKATER_IsGoalie(h)) marked = h;
  ASSERT_GE(marked, 0);
  USERASS_SwitchToFirst(USERASS_Controller(0));
  EXPECT_EQ(USERASS_Controller(0)->object, first);
  // Nobody marked: the user stays.
  USERASS_SwitchToMarked(USERASS_Controller(0));
  EXPECT_EQ(USERASS_Controller(0)->object, first);
  // The mark is a field of the player's role, not of the controller. It is set back to zero at the
  // end, the value the unmarked case above depended on.
  SKATER_GetRole(marked)->switchMark = 1;
  USERASS_SwitchToMarked(USERASS_Controller(0));
  EXPECT_EQ(USERASS_Controller(0)->object, marked);
  SKATER_GetRole(marked)->switchMark = 0;
}

// Runs the route from an input frame to the controller records: the slot update reads mask and
// option words itself, without the fixture's helper. Option bit 0x1 gives switch mode -1 and its
// absence 0, while bit 0x2 gives controller 7 the fixed position table[7 % 6] = 3.
TEST_F(UserAssignTest, TheInputFrameConnectsControllersWithTheirOptions) {
  uint8_t frame[INPUT_FRAME_BYTES] = {};
  // Slots 0 and 7 connected; bits 12-15 name no controller.
  INPUTFRAME_SetMask(frame, 0xF081);
  INPUTFRAME_SetWords(frame, 0, 0, 0x1);  // the switch button switches players
  INPUTFRAME_SetWords(frame, 7, 0, 0x2);  // a fixed position
  // The frame must be set before the slots are updated. It is reset at the end so that these
  // connections do not carry over into another test.
  CTRL_setframe(frame);
  USERASS_UpdateSlots();
  EXPECT_EQ(USERASS_Controller(0)->team, 0);
  EXPECT_EQ(USERASS_Controller(0)->SwitchMode(), -1);
  EXPECT_EQ(USERASS_Controller(0)->fixedPosition, -1);
  EXPECT_EQ(USERASS_Controller(7)->team, 1);
  EXPECT_EQ(USERASS_Controller(7)->SwitchMode(), 0);
  EXPECT_EQ(USERASS_Controller(7)->fixedPosition, 3);
  EXPECT_EQ(USERASS_Controller(1)->team, -1);
  CTRL_reset();
}

}  // namespace
