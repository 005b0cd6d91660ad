// Assessment with the coincidental rules, serving, the queue at three
// skaters, the countdown and its releases, power-play goals and time.
#include "cmn/ai/penalties/penalty_box.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cmn/ai/coach.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/fights/fight_block.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/motion_fixture.h"
#include "cmn/ai/penalties/penalty_pending.h"

namespace {

// Kept outside the fixture because the listener is a plain function with no access to the test
// object.
std::vector<int>& sent() {
  static std::vector<int> kinds;
  return kinds;
}
std::vector<PenaltyExpiryAnnouncement>& expiries() {
  static std::vector<PenaltyExpiryAnnouncement> list;
  return list;
}
// Logs the kind of each event it is registered for, but reads the payload of the expiry event
// alone, copying it so that tests can inspect it after the broadcast.
void record(const GameEvent& event) {
  sent().push_back(event.kind);
  if (event.kind == PENALTY_EXPIRY_EVENT) {
    PenaltyExpiryAnnouncement copy;
    std::memcpy(&copy, event.payload, sizeof copy);
    expiries().push_back(copy);
  }
}

// Tests follow one path: Call puts a penalty on the pending list, Assess turns the list into slots
// and strength changes, and RunSeconds counts the slots down. Results are then read from the
// slots, the skater count and the recorded events.
class PenaltyBox : public MotionWorld {
 protected:
  void SetUp() override {
    MotionWorld::SetUp();
    MATCH_ResetTeams();
    EVENTS_Init();
    for (int kind : {PENALTY_POWER_PLAY_EVENT, PENALTY_EXPIRY_EVENT, PENALTY_PP_ENDED_EVENT, PENALTY_PP_NEXT_EVENT,
                     PENALTY_PP_CONTINUES_EVENT, PENALTY_SUMMARY_EVENT, PENALTY_DOOR_EVENT})
      EVENTS_Broadcaster()->AddListener(kind, record, -1);
    // Both lists are static and outlive a test, so events of the previous one would otherwise be
    // counted here.
    sent().clear();
    expiries().clear();
    PENALTY_ClearAll();
    g_GameSetup.data.rulesWord = 0;
    g_AD.whistle = 0;
    g_AD.clockStopped = 0;
    g_PlayGlob.rules.pendingWhistle = 0;
    GAMEFLOW_SetState(GAMEFLOW_LIVE);
  }
  void TearDown() override {
    EVENTS_Shutdown();
    PENALTY_ClearAll();
    g_GameSetup.data.rulesWord = 0;
    MATCH_ResetTeams();
    MotionWorld::TearDown();
  }
  // Takes severity before kind, the reverse of PENALTY_AddPending, so that the kind can have a
  // default.
  static void Call(int handle, int severity, int kind = 26) { PENALTY_AddPending(handle, kind, severity); }
  // The whistle is up for the assessment and lowered again, since the countdown stands still while
  // it is set. The assessed list can still be read afterwards, which the double minor and goalie
  // tests rely on.
  static void Assess() {
    g_AD.whistle = 1;
    PENALTY_AssessPending();
    PENALTY_ResetLists();
    g_AD.whistle = 0;
  }
  static int Skaters(int team) { return TEAM_GetSkaters(team); }
  static const PenaltySlot& Slot(int handle, int slot = 0) { return *PENALTY_Slot(handle, slot); }
  // Runs the countdown for that many game seconds of live play.
  static void RunSeconds(int seconds) {
    for (int s = 0; s < seconds; ++s) {
      // PENALTY_Update counts a clock second once, so the clock has to change on each pass. From 0
      // it jumps to 1199; staying at 0 would stall the countdown after one second.
      CLOCK_SetSeconds(CLOCK_GetSeconds() > 0 ? CLOCK_GetSeconds() - 1 : 1199);
      PENALTY_Update();
    }
  }
  static int Count(int kind) {
    int n = 0;
    for (int k : sent()) n += k == kind;
    return n;
  }
};

TEST_F(PenaltyBox, CoincidentalMajorsOffsetAndTheExtraMinorMakesFiveOnFour) {
  Call(2, PENALTY_MAJOR);
  Call(22, PENALTY_MAJOR);
  Call(3, PENALTY_MINOR);
  Assess();
  // Two majors and a minor, yet 5 - 1 = 4: the majors offset each other in strength but are still
  // served for their 300 seconds.
  EXPECT_EQ(Skaters(0), 4);
  EXPECT_EQ(Skaters(1), 5);
  EXPECT_TRUE(Slot(2).active);
  EXPECT_FALSE(Slot(2).counts);
  EXPECT_EQ(Slot(2).seconds, 300);
  EXPECT_FALSE(Slot(22).counts);
  EXPECT_TRUE(Slot(3).counts);
  EXPECT_TRUE(Slot(3).minor);
  EXPECT_EQ(Slot(3).seconds, 120);
  EXPECT_EQ(Count(PENALTY_POWER_PLAY_EVENT), 1);
  EXPECT_EQ(Count(PENALTY_SUMMARY_EVENT), 3);
}

TEST_F(PenaltyBox, OneMinorEachAtFullStrengthByRulesMode) {
  struct Case {
    uint32_t rulesMode;
    int skaters;
  };
  for (const Case& c : {Case{0, 4}, Case{1, 5}, Case{2, 4}}) {
    // All three modes run within one SetUp, so slots and skater counts of the previous mode must
    // be cleared by hand.
    PENALTY_ClearAll();
    MATCH_ResetTeams();
    // The mode sits from bit 25 upward. Modes 0 and 2 leave four against four, while mode 1 lets
    // the two minors offset and keeps five.
    g_GameSetup.data.rulesWord = c.rulesMode << 25;
    Call(4, PENALTY_MINOR);
    Call(24, PENALTY_MINOR);
    Assess();
    EXPECT_EQ(Skaters(0), c.skaters) << c.rulesMode;
    EXPECT_EQ(Skaters(1), c.skaters) << c.rulesMode;
  }
}

TEST_F(PenaltyBox, TwoMinorsOfOnePlayerBecomeADoubleMinorServedInTwoSlots) {
  // The kinds differ, 23 and 26, and the two minors are still merged into one assessed entry.
  Call(5, PENALTY_MINOR, 23);
  Call(5, PENALTY_MINOR, 26);
  Assess();
  ASSERT_EQ(PENALTY_CountAssessed(), 1);
  EXPECT_EQ(PENALTY_GetAssessed(0).severity, PENALTY_DOUBLE_MINOR);
  EXPECT_TRUE(Slot(5, 0).active);
  EXPECT_TRUE(Slot(5, 1).active);
  EXPECT_EQ(Skaters(0), 4) << "a double minor takes one skater off for its whole time";
}

TEST_F(PenaltyBox, AThirdCountingPenaltyAtThreeSkatersWaitsAndItsStartLeavesTheReleasedPlayerSittingOut) {
  Call(1, PENALTY_MINOR);
  Call(2, PENALTY_MINOR);
  Assess();
  ASSERT_EQ(Skaters(0), 3);
  Call(3, PENALTY_MINOR);
  Assess();
  EXPECT_EQ(Skaters(0), 3);
  EXPECT_EQ(Slot(3).queue, 1);
  RunSeconds(60);
  EXPECT_EQ(Slot(3).seconds, 120) << "a queued penalty does not count down";
  EXPECT_EQ(Slot(1).seconds, 60);
  // Players 1 and 2 both reach 0 in this run. The release of 1 starts the queued penalty of 3, so
  // the team stays at three and 1 sits out; the release of 2 then brings it to four.
  RunSeconds(60);
  EXPECT_FALSE(Slot(1).active);
  EXPECT_FALSE(Slot(2).active);
  EXPECT_EQ(Slot(3).queue, 0) << "the queued penalty started";
  EXPECT_EQ(SKATER_Get(1)->penaltyCount, 255) << "the first released sits out";
  EXPECT_EQ(Skaters(0), 4) << "the second released stepped onto the ice";
  ASSERT_EQ(expiries().size(), 1u);
  EXPECT_EQ(expiries()[0].released[0], 1);
  RunSeconds(120);
  EXPECT_EQ(Skaters(0), 5);
}

// The assessment waits only while a bout is under way (states 1 to 4); the
// fighters' majors, called at the bout's end (state 7), are served at once.
TEST_F(PenaltyBox, AssessmentWaitsOnlyForABoutUnderWay) {
  for (int state = 0; state <= 8; ++state) {
    PENALTY_ClearAll();
    FIGHT_Block().state = static_cast<uint8_t>(state);
    Call(2, PENALTY_MAJOR, 38);
    Call(22, PENALTY_MAJOR, 38);
    g_AD.whistle = 1;
    // Calls the assessment directly and empties the lists after the checks, so that majors held
    // back in states 1 to 4 do not carry over into the next pass.
    PENALTY_AssessPending();
    g_AD.whistle = 0;
    const bool underWay = state >= 1 && state <= 4;
    EXPECT_EQ(Slot(2).active != 0, !underWay) << "fight state " << state;
    EXPECT_EQ(Slot(22).active != 0, !underWay) << "fight state " << state;
    PENALTY_ResetLists();
  }
  // PenaltyBox's own SetUp and TearDown do not touch the fight block, so the last state of the
  // loop is undone here.
  FIGHT_Block().state = 0;
  EXPECT_EQ(Skaters(0), 5) << "coincidental majors leave the strength";
}

TEST_F(PenaltyBox, AMinorIsServedCountedDownAndReleased) {
  Call(7, PENALTY_MINOR, 26);
  Assess();
  EXPECT_EQ(Skaters(0), 4);
  EXPECT_EQ(PENALTY_GetPowerPlayTime(), 120);
  RunSeconds(117);
  EXPECT_EQ(Count(PENALTY_DOOR_EVENT), 1) << "the box door opens 3 seconds before the end";
  RunSeconds(3);
  EXPECT_FALSE(Slot(7).active);
  EXPECT_EQ(Skaters(0), 5);
  EXPECT_EQ(PENALTY_GetPowerPlayTime(), 0);
  ASSERT_EQ(expiries().size(), 1u);
  EXPECT_EQ(expiries()[0].player, 7);
  // Team 0 was serving with four against five, so the expiry is not one at even strength.
  EXPECT_EQ(expiries()[0].wasEvenStrength, 0);
}

TEST_F(PenaltyBox, EachClockSecondCountsOnceThoughTheClockStandsAtZero) {
  Call(7, PENALTY_MINOR);
  Assess();
  CLOCK_SetSeconds(0);
  // The first call sees a new second and takes 120 to 119; the other four see the same 0 and
  // change nothing.
  for (int frame = 0; frame < 5; ++frame) PENALTY_Update();
  EXPECT_EQ(Slot(7).seconds, 119);
}

TEST_F(PenaltyBox, TheCountdownStopsWhilePlayIsStoppedOrTheClockIsStopped) {
  Call(7, PENALTY_MINOR);
  Assess();
  g_AD.whistle = 1;
  // The clock value still moves in RunSeconds, so it is the whistle, and below it clockStopped,
  // that holds the penalty at 120.
  RunSeconds(10);
  g_AD.whistle = 0;
  g_AD.clockStopped = 1;
  RunSeconds(10);
  EXPECT_EQ(Slot(7).seconds, 120);
}

TEST_F(PenaltyBox, APowerPlayGoalEndsTheMinorWithTheFewestSecondsAndNeverAMajor) {
  Call(2, PENALTY_MINOR);
  Assess();
  RunSeconds(10);
  Call(3, PENALTY_MINOR);
  Assess();
  ASSERT_EQ(Skaters(0), 3);
  // The argument is the team that scored, so a goal by team 1 ends a penalty of team 0. Player 2
  // has 120 - 10 = 110 seconds left against 120 for player 3.
  PENALTY_OnGoal(1);
  EXPECT_FALSE(Slot(2).active) << "110 seconds left, the fewest";
  EXPECT_TRUE(Slot(3).active);
  EXPECT_EQ(Skaters(0), 4);
  EXPECT_EQ(Count(PENALTY_PP_ENDED_EVENT), 1);
  EXPECT_EQ(Count(PENALTY_POWER_PLAY_EVENT), 2) << "one as team 0 first falls short, one as team 1 stays ahead";
  PENALTY_OnGoal(1);
  EXPECT_FALSE(Slot(3).active);
  EXPECT_EQ(Skaters(0), 5);

  Call(1, PENALTY_MAJOR);
  Assess();
  PENALTY_OnGoal(1);
  EXPECT_TRUE(Slot(1).active);
  EXPECT_EQ(Count(PENALTY_PP_CONTINUES_EVENT), 1);
  EXPECT_EQ(Skaters(0), 4);
}

TEST_F(PenaltyBox, WithSettingsBit22APowerPlayGoalReleasesNothing) {
  g_GameSetup.data.rulesWord = 1u << 22;
  Call(2, PENALTY_MINOR);
  Assess();
  PENALTY_OnGoal(1);
  EXPECT_TRUE(Slot(2).active);
  EXPECT_EQ(Skaters(0), 4);
}

TEST_F(PenaltyBox, AGoalByTheTeamAboutToReceiveADelayedMinorCancelsIt) {
  Call(6, PENALTY_MINOR);
  // Set by hand so that the reset to 0 by the goal can be seen.
  SKATER_Get(6)->penaltyCount = 1;
  PENALTY_OnGoal(1);
  // The cancelled penalty keeps its place in the pending list with severity 0 and kind 5, and the
  // assessment that follows gives it no slot.
  EXPECT_EQ(PENALTY_GetPending(0).severity, 0);
  EXPECT_EQ(PENALTY_GetPending(0).kind, 5);
  EXPECT_EQ(SKATER_Get(6)->penaltyCount, 0);
  EXPECT_EQ(PENALTY_PendingPlayers(0), 0);
  Assess();
  EXPECT_FALSE(Slot(6).active);
  EXPECT_EQ(Skaters(0), 5);
}

TEST_F(PenaltyBox, AGoalieMinorIsServedByTheFirstSkaterOfTheLines) {
  Coach& coach = MATCH_GetCoach(0);
  // The goalie stands first in the line to show that the search passes over him and takes the next
  // entry, 9.
  coach.lines[0][0] = 18;
  coach.lines[0][1] = 9;
  coach.lines[0][2] = 4;
  Call(18, PENALTY_MINOR, 24);
  Assess();
  EXPECT_FALSE(Slot(18).active);
  EXPECT_TRUE(Slot(9).active);
  EXPECT_EQ(PENALTY_GetAssessed(0).server, 9);
  EXPECT_EQ(SKATER_Get(9)->penaltyCount, 1);
  EXPECT_EQ(Skaters(0), 4);
}

TEST_F(PenaltyBox, TheLineChangeValueIsThePlaceInTheWalkOverTheLines) {
  Coach& coach = MATCH_GetCoach(1);
  // The walk runs 20, 21, 22, 23, 24, 38, 25, 26, 27 with the -1 entries left out. The second
  // argument is the handle minus 20, so 3 means handle 23 at place 3, 7 means handle 27 at place
  // 8, and handle 35 is not found.
  const int32_t lines[2][7] = {{20, 21, 22, -1, 23, 24, 38}, {25, 26, 27, -1, -1, -1, -1}};
  std::memcpy(coach.lines, lines, sizeof lines);
  EXPECT_EQ(PENALTY_LineChangeValue(1, 0), 0);
  EXPECT_EQ(PENALTY_LineChangeValue(1, 3), 3) << "empty slots do not count";
  EXPECT_EQ(PENALTY_LineChangeValue(1, 7), 8);
  EXPECT_EQ(PENALTY_LineChangeValue(1, 15), 100) << "in no line";
}

TEST_F(PenaltyBox, PowerPlayTimeWithAQueue) {
  // Team 0 at three with two serving (120, 100) and one queued (120): the
  // next skater comes back when the shorter one ends.
  Call(1, PENALTY_MINOR);
  Assess();
  RunSeconds(20);
  Call(2, PENALTY_MINOR);
  Assess();
  Call(3, PENALTY_MINOR);
  Assess();
  ASSERT_EQ(Skaters(0), 3);
  ASSERT_EQ(Slot(3).queue, 1);
  // Player 1 has 100 seconds left, player 2 has 120 and player 3 waits. When the 100 run out the
  // queued penalty starts and the team stays at three, so the first skater comes back after 120.
  EXPECT_EQ(PENALTY_GetPowerPlayTime(), 120) << "s2 when the queue holds only the last queued";
}

TEST_F(PenaltyBox, SevenPlayersOutOfTheMatchTakeNoMorePenalties) {
  for (int handle = 10; handle < 16; ++handle) SKATER_Get(handle)->placementStatus = 4;
  EXPECT_TRUE(PENALTY_TeamCanTakePenalty(0));
  // Six players with placementStatus 4 are still allowed. The seventh is counted through
  // shiftState 3, the value an ejected player has, so both fields feed the same limit.
  SKATER_Get(16)->shiftState = 3;
  EXPECT_EQ(TEAM_CountOffIce(0), 7);
  EXPECT_FALSE(PENALTY_TeamCanTakePenalty(0));
  EXPECT_TRUE(PENALTY_TeamCanTakePenalty(1));
}

TEST_F(PenaltyBox, AfterAMajorAndMisconductTheTeamGetsItsSkaterBackAndTheEjectedPlayerStaysOff) {
  PENALTY_AddPending(5, 30, PENALTY_MAJOR);
  PENALTY_AddPending(5, 30, PENALTY_MISCONDUCT);
  Assess();
  EXPECT_EQ(Skaters(0), 4);
  EXPECT_TRUE(Slot(5, 1).active);
  EXPECT_EQ(SKATER_Get(5)->shiftState, 3) << "ejected";
  RunSeconds(300);
  EXPECT_EQ(Skaters(0), 5) << "the major is over; the misconduct does not count";
  // At one per clock second, 99999 would take more than 27 hours, so the countdown does not bring
  // him back within a match.
  EXPECT_EQ(Slot(5).seconds, 99999);
  EXPECT_EQ(SKATER_Get(5)->shiftState, 3);
  EXPECT_NE(SKATER_Get(5)->penaltyCount, 255) << "never marked to come back";
}

TEST_F(PenaltyBox, TheSkatersStayWithinThreeAndFive) {
  TEAM_AddSkater(0);
  EXPECT_EQ(Skaters(0), 5);
  // Four removals from five would leave one, but the count stops at three.
  for (int i = 0; i < 4; ++i) TEAM_RemoveSkater(0);
  EXPECT_EQ(Skaters(0), 3);
}

TEST_F(PenaltyBox, TheSlotsLiveInTheGameStateRecord) {
  Call(2, PENALTY_MAJOR);
  Assess();
  // Saving the raw bytes of the array and copying them back must be enough to restore a penalty.
  // This holds as long as PENALTY_Slot reads from g_AD.penalties and the slots keep no state
  // elsewhere.
  uint8_t saved[sizeof g_AD.penalties];
  std::memcpy(saved, g_AD.penalties, sizeof saved);
  PENALTY_ClearAll();
  EXPECT_FALSE(Slot(2).active);
  std::memcpy(g_AD.penalties, saved, sizeof saved);
  EXPECT_TRUE(Slot(2).active);
  EXPECT_EQ(Slot(2).seconds, 300);
}

}  // namespace
