// The match services the overlays and menus read, against a short live
// match of the default exhibition: the match's and the period's faceoff
// counts, the clock queries against the clock's own record, the play
// live/stopped pair; and the clock's first-minute test across its edge.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/goal_record.h"
#include "cmn/ai/listeners/cues.h"
#include "cmn/ai/listeners/stats_listeners.h"
#include "cmn/ai/milestone/savestate.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/world/play_queries.h"
#include "exhibition_match.h"
#include "match_world.h"

namespace {

constexpr int kPeriodSeconds = 8;
constexpr int kMaxSteps = 6000;

struct LiveMatchSeen {
  int firstLiveMatchFaceoffs = -1;
  int firstLivePeriodFaceoffs = -1;
  int fewestBetweenPeriods = -1;  // the period's count from the first period's 0:00 to the second's play
  int matchCountAtFirstPeriodEnd = -1;
  int matchCountAtSecondPeriodPlay = -1;
  int secondPeriodLiveFaceoffs = -1;  // the period's count once period 1 is live
  int bothLiveAndStopped = 0;
  int clockMismatches = 0;
  int clockSamples = 0;
  int clockRanWhileStopped = 0;
  bool reachedSecondPeriodPlay = false;
  bool stoppageSeen = false;
  bool stoppageTimeInItsStep = false;  // the record's time falls in the step that began the stoppage
  bool stoppageCauseAgrees = false;
};

// The shown clock from the clock's record alone (the display counts down
// in the exhibition set-up).
void checkClock(LiveMatchSeen* seen) {
  const int left = g_AD.secondsLeft;
  const int ticks = g_AD.tickCountdown;
  int minutes = -1, seconds = -1;
  CLOCK_GetMinSec(&minutes, &seconds);
  const bool agrees = !CLOCK_IsCountingDown() && CLOCK_GetSeconds() == left && minutes == left / 60 &&
                      seconds == left % 60 && CLOCK_GetMinutes() == left / 60 && CLOCK_InFirstMinute() == (left < 60) &&
                      CLOCK_InLastMinute() == (left >= 1 && left <= 60) &&
                      CLOCK_GetTenths() == ticks * 10 / CLOCK_GetTicksPerSecond() && ClockStoppedFlag() == CLOCK_IsStopped();
  ++seen->clockSamples;
  if (!agrees) ++seen->clockMismatches;
}

LiveMatchSeen playTwoPeriods() {
  LiveMatchSeen seen;
  if (!ExhibitionMatch_Start(1, -1, kPeriodSeconds)) return seen;
  for (int step = 0; step < kMaxSteps && !seen.reachedSecondPeriodPlay; ++step) {
    const int clockBefore = g_AD.secondsLeft * 64 + g_AD.tickCountdown;
    const bool stoppedBefore = CLOCK_IsStopped();
    const int periodBefore = g_AD.period;
    const int stateBefore = GAMEFLOW_GetState();
    const int32_t timeBefore = g_ZYVTimer.simClock.Now();
    ExhibitionMatch_Step();
    if (!seen.stoppageSeen && stateBefore != GAMEFLOW_STOPPAGE && GAMEFLOW_GetState() == GAMEFLOW_STOPPAGE) {
      const GameFlowStoppageRecord record = GAMEFLOW_GetStoppageRecord();
      seen.stoppageSeen = true;
      seen.stoppageTimeInItsStep = record.time >= timeBefore && record.time <= g_ZYVTimer.simClock.Now();
      seen.stoppageCauseAgrees = record.cause == GAMEFLOW_GetStoppageCause();
    }
    if (stoppedBefore && periodBefore == g_AD.period && g_AD.secondsLeft * 64 + g_AD.tickCountdown < clockBefore)
      ++seen.clockRanWhileStopped;
    if (AI_IsPlayLive() && AI_IsPlayStopped()) ++seen.bothLiveAndStopped;
    checkClock(&seen);
    const bool live = GAMEFLOW_IsPlayLive();
    if (live && seen.firstLiveMatchFaceoffs < 0) {
      seen.firstLiveMatchFaceoffs = GAMEFLOW_GetMatchFaceoffCount();
      seen.firstLivePeriodFaceoffs = GAMEFLOW_GetPeriodFaceoffCount();
    }
    if (CLOCK_GetPeriod() == 0 && CLOCK_IsZero() && seen.matchCountAtFirstPeriodEnd < 0) {
      seen.matchCountAtFirstPeriodEnd = GAMEFLOW_GetMatchFaceoffCount();
      seen.fewestBetweenPeriods = GAMEFLOW_GetPeriodFaceoffCount();
    }
    if (seen.matchCountAtFirstPeriodEnd >= 0)
      seen.fewestBetweenPeriods = std::min(seen.fewestBetweenPeriods, GAMEFLOW_GetPeriodFaceoffCount());
    if (CLOCK_GetPeriod() == 1 && live) {
      seen.secondPeriodLiveFaceoffs = GAMEFLOW_GetPeriodFaceoffCount();
      seen.matchCountAtSecondPeriodPlay = GAMEFLOW_GetMatchFaceoffCount();
      seen.reachedSecondPeriodPlay = true;
    }
  }
  ExhibitionMatch_End();
  return seen;
}

TEST(MatchServices, FaceoffCountsClockAndPlayStateFollowALiveMatch) {
  LiveMatchSeen seen;
  ASSERT_TRUE(ExhibitionMatch_RunInChild(&seen, playTwoPeriods));
  ASSERT_TRUE(seen.reachedSecondPeriodPlay);
  EXPECT_EQ(seen.firstLiveMatchFaceoffs, 1);
  EXPECT_EQ(seen.firstLivePeriodFaceoffs, 1);
  // The period's count starts again; the match's goes on.
  EXPECT_EQ(seen.fewestBetweenPeriods, 0);
  EXPECT_GE(seen.matchCountAtFirstPeriodEnd, 1);
  EXPECT_EQ(seen.matchCountAtSecondPeriodPlay, seen.matchCountAtFirstPeriodEnd + 1);
  EXPECT_EQ(seen.secondPeriodLiveFaceoffs, 1);
  EXPECT_EQ(seen.bothLiveAndStopped, 0);
  ASSERT_TRUE(seen.stoppageSeen);
  EXPECT_TRUE(seen.stoppageTimeInItsStep);
  EXPECT_TRUE(seen.stoppageCauseAgrees);
  EXPECT_GE(seen.clockSamples, 200);
  EXPECT_EQ(seen.clockMismatches, 0);
  EXPECT_EQ(seen.clockRanWhileStopped, 0);
}

TEST(MatchServices, TheFirstMinuteBeginsBelowSixtySecondsLeft) {
  ASSERT_TRUE(MatchWorld_Create());
  const struct {
    int secondsLeft;
    bool firstMinute;
    int minutes;
    int seconds;
  } cases[] = {{1200, false, 20, 0}, {61, false, 1, 1}, {60, false, 1, 0}, {59, true, 0, 59}, {0, true, 0, 0}};
  for (const auto& c : cases) {
    CLOCK_SetSeconds(c.secondsLeft);
    int minutes = -1, seconds = -1;
    CLOCK_GetMinSec(&minutes, &seconds);
    EXPECT_EQ(CLOCK_InFirstMinute(), c.firstMinute) << c.secondsLeft;
    EXPECT_EQ(minutes, c.minutes) << c.secondsLeft;
    EXPECT_EQ(seconds, c.seconds) << c.secondsLeft;
  }
  CLOCK_GetMinSec(nullptr, nullptr);  // a null out is skipped
}

// The listeners of a goal, recorded by group: the statistics, the story, the
// cues (twice: the match core's momentum, then the goal cue) and the audio.
std::vector<int>& goalCalls() {
  static std::vector<int> calls;
  return calls;
}
template <EventGroup Group>
void recordGoal(const GameEvent& event) {
  if (event.kind == 22) goalCalls().push_back(Group);
}

TEST(MatchServices, AGoalsListenersRunInTheirFixedOrder) {
  ASSERT_TRUE(MatchWorld_Create());
  EVENTS_Shutdown();
  ASSERT_TRUE(EVENTS_Init());
  EVENTS_SetGroupHandler(EVENT_GROUP_STATISTICS, recordGoal<EVENT_GROUP_STATISTICS>);
  EVENTS_SetGroupHandler(EVENT_GROUP_STORY, recordGoal<EVENT_GROUP_STORY>);
  EVENTS_SetGroupHandler(EVENT_GROUP_CUES, recordGoal<EVENT_GROUP_CUES>);
  EVENTS_SetGroupHandler(EVENT_GROUP_AUDIO, recordGoal<EVENT_GROUP_AUDIO>);
  goalCalls().clear();
  const GoalRecord goal{};  // a goal is sent with its record, as the rules send it
  EVENTS_Send(22, &goal);
  EXPECT_EQ(goalCalls(), std::vector<int>({EVENT_GROUP_STATISTICS, EVENT_GROUP_STORY, EVENT_GROUP_CUES,
                                           EVENT_GROUP_CUES, EVENT_GROUP_AUDIO}));
  // Then the copy, crowd, camera and network listeners: nine in all.
  EXPECT_EQ(EVENTS_Broadcaster()->Listeners(22).size(), 9u);
  EVENTS_SetGroupHandler(EVENT_GROUP_STORY, nullptr);
  EVENTS_SetGroupHandler(EVENT_GROUP_AUDIO, nullptr);
  STATS_RegisterListeners();
  CUE_RegisterListeners();
  EVENTS_Shutdown();
}

struct SavedAtStoppage {
  bool reached = false;
  bool imageBuilt = false;
  bool teamsInImage = false;    // the saved image's team records are the live ones
  bool teamsAfterRestart = false;  // the restart keeps the team records
  bool stateInImage = false;  // the saved stream holds the live match state's records
};

SavedAtStoppage saveAtAStoppage() {
  SavedAtStoppage seen;
  if (!ExhibitionMatch_Start(2, -1, kPeriodSeconds)) return seen;
  bool wasLive = false;
  for (int step = 0; step < kMaxSteps && !seen.reached; ++step) {
    ExhibitionMatch_Step();
    const bool live = GAMEFLOW_IsPlayLive();
    seen.reached = wasLive && GAMEFLOW_GetState() == GAMEFLOW_STOPPAGE;
    wasLive = wasLive || live;
  }
  if (!seen.reached) return seen;
  uint8_t teams[sizeof g_GameSetup.data.teams];
  std::memcpy(teams, g_GameSetup.data.teams, sizeof teams);
  const int16_t secondsLeft = g_AD.secondsLeft, period = g_AD.period;
  Milestone_TakeSnapshot();
  std::vector<uint8_t> image;
  // A name of this process's own in the working folder, where the file API writes.
  const std::string path = "SVC" + std::to_string(getpid()) + ".GAM";
  seen.imageBuilt = SAVESTATE_BuildImage(&image) && SAVESTATE_Save(path.c_str());
  if (seen.imageBuilt) {
    seen.teamsInImage = std::memcmp(image.data() + SAVESTATE_SETUP_OFFSET, teams, sizeof teams) == 0;
    // The saved stream is the match state's records as a snapshot written now.
    CDesyncChecker now(MILESTONE_STREAM_BYTES, MILESTONE_STREAM_MASK);
    now.SetMode(CDesyncChecker::kWrite, nullptr);
    seen.stateInImage = Milestone_ProcessAll(&now) && now.Cursor() > 0 &&
                        std::memcmp(image.data() + SAVESTATE_STREAM_OFFSET, now.Data(), now.Cursor()) == 0 &&
                        g_AD.secondsLeft == secondsLeft && g_AD.period == period;
  }
  SAVESTATE_Restore();
  seen.teamsAfterRestart = std::memcmp(g_GameSetup.data.teams, teams, sizeof teams) == 0;
  std::remove(path.c_str());
  ExhibitionMatch_End();
  return seen;
}

TEST(MatchServices, ASaveAtAStoppageHoldsTheMatchStateAndTheTeamRecords) {
  SavedAtStoppage seen;
  ASSERT_TRUE(ExhibitionMatch_RunInChild(&seen, saveAtAStoppage));
  ASSERT_TRUE(seen.reached);
  ASSERT_TRUE(seen.imageBuilt);
  EXPECT_TRUE(seen.teamsInImage);
  EXPECT_TRUE(seen.stateInImage);
  EXPECT_TRUE(seen.teamsAfterRestart);
}

}  // namespace
