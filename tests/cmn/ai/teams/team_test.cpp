// The team object over a match world: slots and coverage positions, the
// goalie's return, the one-timer request, the line-change wish and the
// automatic change, the puck chaser, the flags, the desync record and the
// consistency value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "captured_prints.h"
#include "../motion_fixture.h"
#include "cmn/ai/actors/actor.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/lines/line_change.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/milestone/handle_kinds.h"
#include "cmn/ai/prediction/puck_predictor.h"
#include "cmn/ai/roles/roles.h"
#include "cmn/ai/shots/shot_records.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/strategy_word.h"
#include "cmn/ai/userassign/user_assign.h"
#include "cmn/ai/world/attack_frame.h"
#include "platform/app/ctrl.h"

namespace {

// Works on the global records of team 0, with team 1 as opponent. Those records, the tuning and
// the pad setup outlive a test, so SetUp resets what the cases depend on and TearDown puts back
// what they change.
class Team : public MotionWorld {
 protected:
  void SetUp() override {
    MotionWorld::SetUp();
    ACTOR_ResetSlots();
    LINECHG_Reset();
    USERASS_Init();
    for (int team = 0; team < 2; ++team) MATCH_GetCoach(team).Reset(team);
    SKATER_ClearAttackingTeam();
    SKATER_ReleasePuck();
    g_AD.whistle = 0;
    CLOCK_SetStopped(false);
    CLOCK_SetSeconds(600);
    // Kept because the one-timer tests overwrite the shared tuning value.
    oldWindow = g_MatchTuning.oneTimerWindow;
  }
  void TearDown() override {
    g_MatchTuning.oneTimerWindow = oldWindow;
    SetUserOnTeam0(false);
    SKATER_ClearAttackingTeam();
    SKATER_ReleasePuck();
    MotionWorld::TearDown();
  }
  // Assigns or removes a pad for team 0. The team settings are saved around CTRL_assignpads, so
  // the goalie and line-change bits a test relies on come through the call unchanged.
  static void SetUserOnTeam0(bool on) {
    g_GameSetup.data.slotPads[0] = on ? 1 : 0;
    const uint32_t kept[2] = {g_GameSetup.data.teamSettings[0], g_GameSetup.data.teamSettings[1]};
    CTRL_assignpads();
    g_GameSetup.data.teamSettings[0] = kept[0];
    g_GameSetup.data.teamSettings[1] = kept[1];
  }
  // The cast is unchecked, so the handle has to belong to a player, not the puck.
  static CFVector3 DefendedNet(int handle) {
    return static_cast<tThinkingBiped&>(Object(handle)).GetDefendedNet()->Position();
  }
  // Bound once to the global records. Reset changes them in place, so both references stay good
  // through a whole test.
  Coach& coach = MATCH_GetCoach(0);
  TeamOnIce& onIce = MATCH_GetOnIce(0);
  int32_t oldWindow = 0;
};

TEST_F(Team, ResetGivesAFreshTeamFacingItsOpponent) {
  // Written before Reset, which reads the word: 3 at bit 27 becomes the offence level and 2 at bit
  // 24 the defence level.
  GAMESETUP_StrategyWord(1) = 3u << 27 | 2u << 24;
  coach.score = 3;
  // Reset of the coach must also empty the team's on-ice slots, so one is filled beforehand to
  // make the change visible.
  onIce.slots[2] = 7;
  MATCH_GetCoach(1).Reset(1);
  coach.Reset(0);
  EXPECT_EQ(coach.teamIndex, 0);
  EXPECT_EQ(coach.opponent, 1);
  EXPECT_EQ(&coach.Opponent(), &MATCH_GetCoach(1));
  EXPECT_EQ(coach.skatersOnIce, 5);
  EXPECT_EQ(coach.score, 0);
  EXPECT_EQ(onIce.slots[2], -1);
  EXPECT_EQ(coach.oneTimerReceiver, Coach::kNoReceiver);
  EXPECT_EQ(MATCH_GetCoach(1).Tactics().offenceLevel, 3) << "tactics from the team's strategy word";
  EXPECT_EQ(MATCH_GetCoach(1).ActiveTactics().defenceLevel, 2);
}

// A trailing team with its goalie pulled gets him back only when no user
// controls it, only while the other team attacks (at a stoppage he stays out
// for the faceoff), and only near his net with the puck out of its own zone.
TEST_F(Team, PulledGoalieComesBackOnlyForAComputerTeam) {
  struct Case {
    const char* what;
    bool user;
    // Distance from the defended net, added along x only.
    float away;
    // Team on the attack, or -1 for a stoppage with no attacking team.
    int attacking;
    bool back;
  };
  const Case cases[] = {
      {"computer team, goalie beside his net", false, 200.0f, 1, true},
      {"user team keeps him out", true, 200.0f, 1, false},
      {"computer team, goalie 1500 out", false, 1500.0f, 1, false},
      {"computer team at a stoppage keeps him out", false, 200.0f, -1, false},
  };
  for (const Case& c : cases) {
    coach.Reset(0);
    SetUserOnTeam0(c.user);
    ASSERT_EQ(coach.UserControlled(), c.user);
    coach.score = 0;
    MATCH_GetCoach(1).score = 2;
    coach.goalieToPlay = 18;
    coach.goalieInNet = -1;
    // Set again for every row, because a row that brings the goalie back clears the bit. The
    // pulled state is the bit together with goalieInNet at -1, and both have to change together.
    g_GameSetup.data.teamSettings[0] |= COACH_GOALIE_PULLED;
    const CFVector3 net = DefendedNet(18);
    Place(18, net.x + c.away, net.z);
    if (c.attacking < 0)
      SKATER_ClearAttackingTeam();
    else
      SKATER_SetAttackingTeam(c.attacking);
    coach.Update();
    EXPECT_EQ(coach.goalieInNet, c.back ? 18 : -1) << c.what;
    EXPECT_EQ((g_GameSetup.data.teamSettings[0] & COACH_GOALIE_PULLED) == 0, c.back) << c.what;
  }
}

TEST_F(Team, SlotsCountSkatersAndHandCoveragePositionsOn) {
  // Handles 0 to 4 go into slots 1 to 5, and each takes the coverage position with its slot's
  // number.
  for (int slot = 1; slot <= 5; ++slot) coach.AssignSlot(SKATER_Get(slot - 1), slot);
  EXPECT_EQ(onIce.skaterCount, 5);
  for (int position = 1; position <= 5; ++position) EXPECT_EQ(onIce.coverage[position], position - 1);
  // Slot 0 is the goalie's: filling it sets both goalie fields and coverage place 0 but leaves the
  // skater count alone.
  coach.AssignSlot(SKATER_Get(18), 0);
  EXPECT_EQ(onIce.skaterCount, 5) << "slot 0 does not count";
  EXPECT_EQ(coach.goalieToPlay, 18);
  EXPECT_EQ(coach.goalieInNet, 18);
  EXPECT_EQ(SKATER_GetRole(18)->coveragePlace, 0);
  EXPECT_EQ(SKATER_Get(18)->presence, 2);
  EXPECT_EQ(SKATER_GetRole(18)->slotReady, 1);

  // A newcomer in an occupied slot inherits the occupant's position.
  coach.AssignSlot(SKATER_Get(6), 2);
  EXPECT_EQ(onIce.coverage[2], 6);
  EXPECT_EQ(SKATER_GetRole(6)->coveragePlace, 2);
  // Player 1 loses position 2 to the newcomer. One skater out and one in keep the count at 5.
  EXPECT_EQ(SKATER_GetRole(1)->coveragePlace, ROLE_NONE);
  EXPECT_EQ(onIce.skaterCount, 5);

  // Slot 3 emptied while its player keeps position 3: a sixth skater put
  // into it finds no coverage position.
  onIce.FreeSlot(3);
  EXPECT_EQ(onIce.skaterCount, 4);
  onIce.FreeSlot(3);
  EXPECT_EQ(onIce.skaterCount, 4) << "an empty slot frees nothing";
  coach.AssignSlot(SKATER_Get(7), 3);
  EXPECT_EQ(SKATER_GetRole(7)->coveragePlace, ROLE_NONE);
  // Position 3 still belongs to player 2, whose slot was freed without giving it up. Having a slot
  // therefore does not guarantee a coverage position.
  EXPECT_EQ(coach.FindCoveragePosition(SKATER_Get(7), 3), -1);
  EXPECT_EQ(onIce.skaterCount, 5);

  // The extra attacker replacing a goalie in slot 6 counts as a skater.
  onIce.PutInSlot(SKATER_Get(19), 6);
  EXPECT_EQ(onIce.skaterCount, 6);
  // The count goes from 6 to 7 here, unlike the swap in slot 2, because the goalie who was there
  // is not taken off it.
  coach.AssignSlot(SKATER_Get(8), 6);
  EXPECT_EQ(onIce.skaterCount, 7);
  EXPECT_EQ(SKATER_GetRole(8)->coveragePlace, 6);
  onIce.ClearSlots();
  EXPECT_EQ(onIce.skaterCount, 0);
}

TEST_F(Team, OneTimerWindowRows) {
  struct Case {
    const char* what;
    // A value of zero or more becomes the frame count of a new request; a negative one leaves the
    // current count as it is.
    int32_t window;
    int8_t framesBefore;
    int32_t value;
    int8_t frames;
    // Updates after which the request still stands; the one after that clears it. A window of 10
    // survives ten updates and ends on the eleventh, and a window of 0 ends on the first.
    int updatesKeepingRequest;
  };
  const Case cases[] = {
      {"window of 10", 10, 0, 1, 10, 10},
      {"negative window keeps the frames left", -1, 5, 1, 5, 5},
      {"zero frames: cleared at the next update", 0, 0, 1, 0, 0},
      {"value 0 clears", 10, 7, 0, 0, 0},
  };
  for (const Case& c : cases) {
    coach.Reset(0);
    g_MatchTuning.oneTimerWindow = c.window;
    // Set after Reset and before the request, since the negative window has to find these 5 frames
    // in place.
    coach.oneTimerFrames = c.framesBefore;
    coach.SetOneTimerRequest(c.value);
    EXPECT_EQ(coach.oneTimerFrames, c.frames) << c.what;
    EXPECT_EQ(coach.oneTimerRequest, c.value) << c.what;
    for (int i = 0; i < c.updatesKeepingRequest; ++i) coach.Update();
    EXPECT_EQ(coach.oneTimerRequest, c.value) << c.what;
    coach.Update();
    EXPECT_EQ(coach.oneTimerRequest, 0) << c.what;
    EXPECT_EQ(coach.oneTimerFrames, 0) << c.what;
  }
}

TEST_F(Team, OneTimerGoesToTheAskingUserOrAComputerPlayer) {
  SetUserOnTeam0(true);
  g_MatchTuning.oneTimerWindow = 10;
  coach.SetOneTimerRequest(1);
  coach.oneTimerReceiver = 2;
  struct Row {
    int8_t controller;
    int32_t answer;
  };
  // With receiver 2 named, a player without a user (-1) and the one on controller 2 may take the
  // one-timer, while controller 1 is turned down.
  for (const Row& r : {Row{-1, 1}, Row{2, 1}, Row{1, 0}}) {
    Skating(3).canSkate.controller = r.controller;
    EXPECT_EQ(coach.WantsOneTimer(&Object(3)), r.answer) << int(r.controller);
  }
  // Player 3 still has controller 1 from the last row, so clearing does not depend on being the
  // named receiver. It drops both the request and the receiver.
  coach.ClearOneTimerRequest(&Object(3));
  EXPECT_EQ(coach.oneTimerRequest, 0);
  EXPECT_EQ(coach.oneTimerReceiver, Coach::kNoReceiver);
  EXPECT_EQ(MATCH_GetCoach(1).WantsOneTimer(&Object(23)), 0) << "computer team";
}

TEST_F(Team, LineChangeWishRows) {
  struct Case {
    const char* what;
    int16_t shift;
    int32_t energy;
    int seconds;
    bool inBox;
    float puckAlong;
    bool wanted;
  };
  // The first row sits exactly on the shift, energy and clock limits and is accepted; the later
  // ones move one value. So 600 frames, 3000 energy, 60 s and 1316 along the ice all still count
  // as allowed.
  const Case cases[] = {
      {"exactly 600 frames, 3000 energy, 60 s", 600, 3000, 60, false, 0.0f, true},
      {"599 frames", 599, 3000, 60, false, 0.0f, false},
      {"3001 energy", 600, 3001, 60, false, 0.0f, false},
      {"59 s left", 600, 3000, 59, false, 0.0f, false},
      {"a player in the box", 600, 3000, 60, true, 0.0f, false},
      {"puck on the attacking blue line", 600, 3000, 60, false, 1316.0f, true},
      {"puck in the attacking zone", 600, 3000, 60, false, 1317.0f, false},
  };
  for (const Case& c : cases) {
    ACTOR_ResetSlots();
    ACTOR_SetDesiredSlot(1, 0, 1);
    ACTOR_SetDesiredSlot(2, 1, 2);
    SKATER_Get(0)->energy = SKATER_Get(1)->energy = c.energy;
    // Written in both directions, so the penalty row does not leak into the puck rows after it.
    SKATER_Get(9)->shiftState = c.inBox ? 2 : 0;
    onIce.shiftFrames = c.shift;
    CLOCK_SetSeconds(c.seconds);
    SKATER_SetAttackingTeam(0);
    // Team 0's frame: along is z or -z by its end.
    const float z = ATTACK_UsesFrameA(0) ? c.puckAlong : -c.puckAlong;
    ATTACK_UpdatePuckPoints(0.0f, ATTACK_UsesFrameA(0) ? z : z);
    // Confirms that the conversion gave the intended distance whichever end team 0 attacks;
    // otherwise the two puck rows would prove nothing.
    ASSERT_NEAR(ATTACK_AttackingPuckPoint()[1], c.puckAlong, 0.001f) << c.what;
    EXPECT_EQ(coach.WantsLineChange(), c.wanted) << c.what;
  }
}

TEST_F(Team, TiredLinesChangeByThemselvesInTheModesThatAllowIt) {
  struct Case {
    const char* what;
    uint32_t mode;
    bool user;
    bool changes;
  };
  const Case cases[] = {
      {"mode 0 never", 0, false, false},
      {"mode 1 computer team", 1, false, true},
      {"mode 1 user team", 1, true, false},
      {"mode 2 always", 2, true, true},
      {"mode 3 never", 3, false, false},
  };
  for (const Case& c : cases) {
    coach.Reset(0);
    LINECHG_Reset();
    ACTOR_ResetSlots();  // nobody on the ice: no energy to weigh
    SetUserOnTeam0(c.user);
    // Replaces the whole settings word, so it has to follow SetUserOnTeam0, which writes the
    // earlier word back.
    g_GameSetup.data.teamSettings[0] = c.mode << COACH_LINE_CHANGE_MODE_SHIFT;
    onIce.shiftFrames = 700;
    // Taken as a difference, so the result does not depend on where the counter stands.
    const int before = LINECHG_Announcements(0);
    coach.Update();
    EXPECT_EQ(LINECHG_Announcements(0) - before, c.changes ? 1 : 0) << c.what;
    // A change restarts the shift count, leaving 1 after this update; without one the update just
    // counts on from 700 to 701.
    EXPECT_EQ(onIce.shiftFrames, c.changes ? 1 : 701) << c.what;
    // Says only that the mode is not 0. It is true for mode 3 and for a user team in mode 1 as
    // well, neither of which changes lines here.
    EXPECT_EQ(coach.AutoLinesEnabled(), c.mode != 0) << c.what;
  }
}

TEST_F(Team, FrozenTeamCountsItsRequestsButNothingElse) {
  onIce.flags = ONICE_FROZEN;
  onIce.shiftFrames = 10;
  coach.SetAttacking();
  coach.SetDefending();
  // While frozen, neither request adds its flag, and the update below leaves the shift count at
  // 10.
  EXPECT_EQ(onIce.flags, ONICE_FROZEN);
  coach.Update();
  EXPECT_EQ(onIce.shiftFrames, 10);
  onIce.flags = 0;
  coach.SetAttacking();
  EXPECT_EQ(onIce.flags, ONICE_ATTACKING);
  // Naming the attacking team updates both records: team 0 swaps its attacking flag for the
  // defending one rather than holding both.
  SKATER_SetAttackingTeam(1);
  EXPECT_EQ(onIce.flags, ONICE_DEFENDING);
  EXPECT_EQ(MATCH_GetOnIce(1).flags, ONICE_ATTACKING);
  coach.BeginSetUp();
  EXPECT_TRUE(onIce.flags & ONICE_SETTING_UP);
  onIce.slots[4] = 3;
  // The player in slot 4 becomes the first faceoff player.
  coach.FaceoffStart();
  EXPECT_EQ(coach.faceoffPlayers[0], 3);
}

// Of two chase candidates at the same distance the one earlier in the
// puck-distance list keeps the chase; a nearer one takes it.
TEST_F(Team, PuckChaserIsTheNearestWithTiesToTheEarlierSlot) {
  // A puck at rest at the origin, matching the place it is given next, so the distances in the
  // cases are simply the players' own coordinates.
  PUCKPRED_Get()->Update(CFVector3{0, 0, 0}, CFVector3{0, 0, 0}, 61.0f);
  Place(AI_PUCK, 0, 0);
  struct Case {
    const char* what;
    float x1, x2;
    int slotOfPlayer1;
    int chaser;
  };
  const Case cases[] = {
      {"tie, player 1 in the earlier slot", -300.0f, 300.0f, 1, 1},
      {"tie, player 2 in the earlier slot", -300.0f, 300.0f, 2, 2},
      {"player 2 nearer", -300.0f, 200.0f, 1, 2},
  };
  for (const Case& c : cases) {
    coach.Reset(0);
    onIce.PutInSlot(SKATER_Get(1), c.slotOfPlayer1);
    // Slots 1 and 2 are shared out by 3 - slot: player 1 in slot 2 puts player 2 in slot 1. That
    // reverses the tie without moving anyone.
    onIce.PutInSlot(SKATER_Get(2), 3 - c.slotOfPlayer1);
    onIce.PutInSlot(SKATER_Get(18), 0);
    Place(18, 0, 10);  // goalies never chase
    Place(1, c.x1, 0);
    Place(2, c.x2, 0);
    coach.FrameSetup();
    coach.ChoosePuckChaser();
    EXPECT_EQ(onIce.puckChaser, c.chaser) << c.what;
  }
  // The last carrier is the other team's and it has no chaser: kept.
  SKATER_SetCarrier(SKATER_Get(25));
  SKATER_ReleasePuck();
  // Set after the carrier changes, since taking and releasing the puck clear both chasers.
  onIce.puckChaser = 1;
  MATCH_GetOnIce(1).puckChaser = -1;
  // Player 2 is still at 200 from the last row, so by distance alone he would take the chase from
  // player 1 at 900.
  Place(1, 900, 0);
  coach.ChoosePuckChaser();
  EXPECT_EQ(onIce.puckChaser, 1);
}

// The general channel names every change of chaser, and is quiet while the
// chase stays with the same player.
TEST_F(Team, AChangeOfPuckChaserIsPrinted) {
  PUCKPRED_Get()->Update(CFVector3{0, 0, 0}, CFVector3{0, 0, 0}, 61.0f);
  Place(AI_PUCK, 0, 0);
  onIce.PutInSlot(SKATER_Get(1), 1);
  onIce.PutInSlot(SKATER_Get(2), 2);
  Place(1, -300, 0);
  Place(2, 900, 0);
  coach.FrameSetup();
  capturePrints(PRINT_GENERAL);
  coach.ChoosePuckChaser();
  EXPECT_TRUE(printedLine("Coach::ChoosePuckChaser - team 0 chaser 1 (was -1")) << capturedPrints();
  // Emptied so that the next choice, which keeps player 1, can be checked for printing nothing at
  // all.
  capturedPrints().clear();
  coach.ChoosePuckChaser();
  EXPECT_EQ(capturedPrints(), "");
  // Now nearer than player 1 at 300. No FrameSetup comes between, so the choice works from current
  // positions.
  Place(2, 200, 0);
  coach.ChoosePuckChaser();
  EXPECT_TRUE(printedLine("Coach::ChoosePuckChaser - team 0 chaser 2 (was 1")) << capturedPrints();
  // Switches the channel and device off again, as they are shared with later tests.
  PRINT_setchannel(PRINT_GENERAL, false);
  PRINT_setdevice(5, false);
}

// A pass to team-mate 2 with player 1 nearer the puck: the receiver, made
// the chaser at the release, keeps the chase while the pass is under way as
// long as he faces the puck; turned away from it he leaves it to player 1.
// Once the pass has ended the nearest player takes it.
TEST_F(Team, APassReceiverFacingThePuckKeepsTheChaseWhileThePassIsUnderWay) {
  struct Case {
    const char* what;
    float facing;  // the receiver at (1000, 0); 3/2 pi faces the puck
    int chaser;
  };
  const Case cases[] = {{"facing the puck", 1.5f * 3.14159265f, 2}, {"facing away", 0.5f * 3.14159265f, 1}};
  for (const Case& c : cases) {
    coach.Reset(0);
    SKATER_SetCarrier(SKATER_Get(3));  // the passer was the last carrier
    SKATER_ReleasePuck();
    PUCKPRED_Get()->Update(CFVector3{0, 0, 0}, CFVector3{0, 0, 0}, 61.0f);
    Place(AI_PUCK, 0, 0);
    onIce.PutInSlot(SKATER_Get(1), 1);
    onIce.PutInSlot(SKATER_Get(2), 2);
    Place(1, 300, 0);
    Place(2, 1000, 0, c.facing);
    coach.FrameSetup();
    ReleaseRecord& pass = SHOT_ReleaseRecord();
    pass.passer = SHOT_ObjectWord(&Object(3));
    // Passer and target together put a pass to player 2 under way. The record is global and is
    // ended further down in the same round.
    pass.target = 2;
    // Must follow the carrier change above, which would wipe it. Player 2 has to hold the chase
    // already for the rule about keeping it to apply.
    onIce.puckChaser = 2;
    coach.Update();
    EXPECT_EQ(onIce.puckChaser, c.chaser) << c.what;
    SHOT_EndPass(PASS_LOOSE, nullptr);
    coach.Update();
    // With the pass over, distance decides again: player 1 at 300 beats player 2 at 1000,
    // whichever way the receiver faces.
    EXPECT_EQ(onIce.puckChaser, 1) << c.what;
  }
}

// The named receiver of a pass counts 1200 nearer when the puck lies ahead
// of him or to his side (sectors 0 to 3 and 7), not when it is behind him.
TEST_F(Team, ThePassReceiverFacingThePuckIsFavouredForTheChase) {
  SKATER_SetCarrier(SKATER_Get(3));  // the passer was the last carrier
  SKATER_ReleasePuck();
  PUCKPRED_Get()->Update(CFVector3{0, 0, 0}, CFVector3{0, 0, 0}, 61.0f);
  Place(AI_PUCK, 0, 0);
  struct Case {
    const char* what;
    float facing;  // the receiver at (0, 1200); 0 faces +z, away from the puck
    int chaser;
  };
  const Case cases[] = {
      {"facing the puck", 3.14159265f, 2},
      {"puck ahead to one side", 3.0f * 3.14159265f / 4, 2},
      {"facing away", 0.0f, 1},
  };
  for (const Case& c : cases) {
    coach.Reset(0);
    onIce.PutInSlot(SKATER_Get(1), 1);
    onIce.PutInSlot(SKATER_Get(2), 2);
    Place(1, 0, -800);
    Place(2, 0, 1200, c.facing);
    coach.FrameSetup();
    ReleaseRecord& pass = SHOT_ReleaseRecord();
    pass.passer = SHOT_ObjectWord(&Object(3));
    pass.target = 2;
    // Player 1 is 800 from the puck and player 2 is 1200. Favoured, player 2 counts as 1200 - 1200
    // = 0 and wins; with the puck behind him he stays at 1200 and loses.
    coach.ChoosePuckChaser();
    EXPECT_EQ(onIce.puckChaser, c.chaser) << c.what;
  }
  // Ends the pass in the global record so that it does not carry over into another test.
  SHOT_EndPass(PASS_LOOSE, nullptr);
}

TEST_F(Team, TeamRecordsSurviveAStreamRoundTripByteForByte) {
  MILESTONE_RegisterHandleKinds();
  // The values differ from what Reset leaves, and one is negative, so a field lost or read back
  // without its sign changes the second stream.
  coach.goalieInNet = 18;
  coach.faceoffPlayers[1] = 4;
  coach.lines[2][3] = 7;
  coach.score = 3;
  coach.oneTimerFrames = -2;
  coach.zoneEntryFrames = 12;
  onIce.puckChaser = 5;
  onIce.shiftFrames = 321;
  onIce.goalieAway = 1;
  for (int mask : {1, 2}) {
    CDesyncChecker first(4096, mask);
    first.SetMode(CDesyncChecker::kWrite, nullptr);
    ASSERT_TRUE(coach.DumpDesync(&first));
    ASSERT_TRUE(onIce.DumpDesync(&first));
    const Coach kept = coach;
    const int16_t keptShift = onIce.shiftFrames;
    // Wipes the live records, so the values checked below can only have come out of the stream.
    coach.Reset(0);
    onIce.shiftFrames = 0;
    // The same DumpDesync call reads or writes according to the mode, so one field order serves
    // both. After the switch, reading starts again at the first field.
    first.SetMode(CDesyncChecker::kRead, nullptr);
    ASSERT_TRUE(coach.DumpDesync(&first));
    ASSERT_TRUE(onIce.DumpDesync(&first));
    EXPECT_EQ(coach.goalieInNet, kept.goalieInNet);
    EXPECT_EQ(coach.lines[2][3], 7);
    // With mask 1 the on-ice dump succeeds without transferring the shift count, so the 0 written
    // above remains; with mask 2 the 321 returns.
    EXPECT_EQ(onIce.shiftFrames, mask == 2 ? keptShift : 0) << "the on-ice record streams only with mask 2";
    CDesyncChecker second(4096, mask);
    second.SetMode(CDesyncChecker::kWrite, nullptr);
    ASSERT_TRUE(coach.DumpDesync(&second));
    ASSERT_TRUE(onIce.DumpDesync(&second));
    // Equal lengths come first, because the comparison below covers only the bytes of the first
    // stream.
    ASSERT_EQ(first.Cursor(), second.Cursor());
    EXPECT_EQ(std::memcmp(first.Data(), second.Data(), static_cast<size_t>(first.Cursor())), 0) << mask;
    // Puts 321 back for the second mask, since the round with mask 1 leaves 0.
    onIce.shiftFrames = keptShift;
  }
  // Ties the field table to its constant: adding or dropping a field means changing both.
  EXPECT_EQ(coach.block.full.size(), static_cast<size_t>(COACH_DESYNC_FIELDS));
}

// The consistency value against a model that adds the same parts in 64-bit
// arithmetic and keeps the low 32 bits.
TEST_F(Team, ConsistencyValueWrapsLikeThirtyTwoBitAddition) {
  // A sample is taken only with the first argument true and the second false; these two
  // combinations return -1.
  EXPECT_EQ(CNetInputSync_SampleGameState(false, false), -1);
  EXPECT_EQ(CNetInputSync_SampleGameState(true, true), -1);
  // A fixed seed repeats the same positions on every run.
  uint32_t seed = 99;
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    // The shift leaves 24 bits, so the cast stays non-negative. The remainder 0 to 399999 then
    // becomes -2000.00 to 1999.99.
    return static_cast<float>(static_cast<int32_t>(seed >> 8) % 400000) / 100.0f - 2000.0f;
  };
  for (int round = 0; round < 100; ++round) {
    Traj(AI_PUCK).InitPosition(next() * 1000.0f, next(), next() * 1000.0f);
    for (int handle = 0; handle < SKATER_PLAYERS; ++handle) Place(handle, next() * 50.0f, next() * 50.0f);
    // Runs from -15000 to 14700, which fits 16 bits and covers both signs.
    g_AD.tickCountdown = static_cast<int16_t>(round * 300 - 15000);
    const CFVector3 puck = Object(AI_PUCK).Position();
    // The order of addition matters: float sums round after each step, and it is the bit pattern
    // of the result that is used, so a different order could change the value.
    const float sum = puck.z + puck.y + puck.x;
    uint32_t bits;
    std::memcpy(&bits, &sum, 4);
    int64_t model = bits + static_cast<int64_t>(g_AD.tickCountdown);
    for (int handle = 0; handle < SKATER_PLAYERS; ++handle) {
      const CFVector3 at = Object(handle).Position();
      // Truncation goes toward zero, so -1.7 adds -1 and not -2. Each coordinate is cut separately
      // before it is added.
      model += static_cast<int64_t>(std::trunc(static_cast<double>(at.x)));
      model += static_cast<int64_t>(std::trunc(static_cast<double>(at.z)));
    }
    EXPECT_EQ(static_cast<uint32_t>(CNetInputSync_SampleGameState(true, false)), static_cast<uint32_t>(model))
        << "round " << round;
  }
}

// Neither player has a user, so the code is -1 minus the team: -1 for handle 4 and -2 for handle
// 24.
TEST_F(Team, SideCodeNamesTheUserOrTheTeam) {
  EXPECT_EQ(PLAYER_GetSideCode(SKATER_Get(4)), -1);
  EXPECT_EQ(PLAYER_GetSideCode(SKATER_Get(24)), -2);
}

}  // namespace

namespace {

TEST_F(Team, FrameSetupMarksTheGoalieAwayAndRefreshesZones) {
  // The comma runs FrameSetup before the flag is read, so both fit in one expectation.
  EXPECT_EQ((coach.FrameSetup(), onIce.goalieAway), 1) << "empty slot 0";
  onIce.PutInSlot(SKATER_Get(18), 0);
  const CFVector3 net = DefendedNet(18);
  struct Case {
    float away;
    uint8_t flag;
  };
  for (const Case& c : {Case{719.0f, 0}, Case{721.0f, 1}}) {
    // Moves the goalie from his net toward the middle of the rink, whichever end he defends. The
    // limit lies between 719 and 721.
    Place(18, net.x, net.z + (net.z > 0 ? -c.away : c.away));
    coach.FrameSetup();
    EXPECT_EQ(onIce.goalieAway, c.flag) << c.away;
  }
  onIce.PutInSlot(SKATER_Get(3), 3);
  // 4200 along the team's attack: the crease of the net it attacks.
  const float worldZ = ATTACK_UsesFrameA(0) ? 4200.0f : -4200.0f;
  Place(3, 0.0f, worldZ);
  coach.FrameSetup();
  // ownZ is measured along the team's own attack, so it is +4200 whether the world coordinate is
  // 4200 or -4200.
  EXPECT_FLOAT_EQ(SKATER_GetRole(3)->ownZ, 4200.0f);
  EXPECT_EQ(SKATER_GetRole(3)->zoneFlags, 2u);
  EXPECT_EQ(onIce.lists[0].head, 18) << "the rearmost player heads list 0";
}

}  // namespace

namespace {

// The single-field writes stream one field of the record's table: the
// goalie in net with a given value, the current line as it stands.
TEST_F(Team, SingleFieldDumpsWriteOnlyTheirField) {
  MILESTONE_RegisterHandleKinds();
  coach.goalieInNet = 18;
  coach.currentLine = 3;
  CDesyncChecker given(256, 1), own(256, 1);
  given.SetMode(CDesyncChecker::kWrite, nullptr);
  own.SetMode(CDesyncChecker::kWrite, nullptr);
  // Writes the -1 passed in, although the record holds 18. The other stream gets 18, so the two
  // match in length but not in content.
  ASSERT_TRUE(coach.DumpGoalieInNet(&given, -1));
  EXPECT_EQ(coach.goalieInNet, 18) << "the record keeps its own value";
  ASSERT_TRUE(coach.DumpGoalieInNet(&own, 18));
  ASSERT_EQ(given.Cursor(), own.Cursor());
  EXPECT_NE(std::memcmp(given.Data(), own.Data(), static_cast<size_t>(own.Cursor())), 0) << "the given value is written";

  // Appended behind the goalie field in the same stream, so the reads below must come in that
  // order too.
  ASSERT_TRUE(coach.DumpCurrentLine(&own));
  // Changed after writing, so that the 3 can only return through the read.
  coach.currentLine = 0;
  own.SetMode(CDesyncChecker::kRead, nullptr);
  ASSERT_TRUE(coach.DumpGoalieInNet(&own, 18));
  ASSERT_TRUE(coach.DumpCurrentLine(&own));
  EXPECT_EQ(coach.currentLine, 3) << "read back";
  EXPECT_FALSE(coach.DumpCurrentLine(nullptr));
}

}  // namespace

namespace {

TEST_F(Team, PossessionChangesClearBothPuckChasers) {
  struct Step {
    const char* what;
    int carrier;  // -1 releases
    bool cleared;
  };
  // A sequence rather than independent rows: each step starts from the possession the one before
  // left, and SetUp has released the puck. Repeating the current state counts as no change.
  const Step steps[] = {{"a carrier", 5, true},  {"the same carrier again", 5, false},
                        {"another carrier", 25, true}, {"the puck goes loose", -1, true},
                        {"loose again", -1, false}};
  for (const Step& step : steps) {
    // Both chasers are set anew at every step, so a clear from the previous one cannot pass for a
    // new one.
    onIce.puckChaser = 3;
    MATCH_GetOnIce(1).puckChaser = 23;
    if (step.carrier < 0) SKATER_ReleasePuck();
    else SKATER_SetCarrier(SKATER_Get(step.carrier));
    EXPECT_EQ(onIce.puckChaser, step.cleared ? -1 : 3) << step.what;
    EXPECT_EQ(MATCH_GetOnIce(1).puckChaser, step.cleared ? -1 : 23) << step.what;
  }
}

}  // namespace

namespace {

std::vector<std::vector<int32_t>> sentEvents;
void recordEvent(const GameEvent& event) {
  // Reads the first 32-bit word of the payload, so a kind recorded here must begin with one; an
  // event without a payload is logged as -1.
  const auto* v = static_cast<const int32_t*>(event.payload);
  sentEvents.push_back({event.kind, v ? v[0] : -1});
}

// The rest break: all 40 dressed players at full energy, the stoppage
// presentation (event 103) and event 70 naming the team.
TEST_F(Team, RestBreakRestsEveryoneAndAnnouncesTheTeam) {
  EVENTS_Init();
  EventBroadcaster* broadcaster = EVENTS_Broadcaster();
  broadcaster->Shutdown();
  broadcaster->Init(EVENT_KINDS, EVENT_POOL_ENTRIES);
  for (int kind : {70, 103}) broadcaster->AddListener(kind, recordEvent, -1);
  for (int team : {1, 0}) {
    GAMEFLOW_Reset();
    GAME_SetPeriod(1);
    CLOCK_SetSeconds(600);
    sentEvents.clear();
    // Spreads the energies from 0 to 390, all below full, over both teams: the break has to
    // restore the opponents as well.
    for (int handle = 0; handle < SKATER_PLAYERS; ++handle) SKATER_Get(handle)->energy = handle * 10;
    TEAM_RestBreak(team);
    for (int handle = 0; handle < SKATER_PLAYERS; ++handle) EXPECT_EQ(SKATER_Get(handle)->energy, 4096) << handle;
    // An assertion rather than an expectation, because the lines below index both entries.
    ASSERT_EQ(sentEvents.size(), 2u) << team;
    EXPECT_EQ(sentEvents[0][0], 103) << "the stoppage presentation first";
    EXPECT_EQ(sentEvents[1], (std::vector<int32_t>{70, team}));
  }
  EVENTS_Shutdown();
}

}  // namespace
