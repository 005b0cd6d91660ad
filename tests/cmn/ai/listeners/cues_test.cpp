/*
 * Checks which sounds, crowd commands, cues, overlays, lamps and momentum changes follow from a
 * game event. Most tests call a listener directly with a payload built by hand. What the listener
 * requests goes through the CueServices interface to a recorder, which turns the requests of
 * interest into lines of text that the test compares. Other tests register the listeners and send
 * through the event system, to see how often and in which order they run. The recorder has to be
 * installed before a listener runs and removed before it is destroyed.
 */
#include "cmn/ai/listeners/cues.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/ai/actions/momentum.h"
#include "cmn/ai/checks/checks.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/goal_record.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/lineups/recent_actors.h"
#include "cmn/ai/listeners/cue_services.h"
#include "cmn/ai/listeners/stats_listeners.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/penalties/penalty_slots.h"
#include "cmn/ai/puck/puck_possession.h"
#include "cmn/ai/puck/puck_reports.h"
#include "cmn/ai/shots/shot_records.h"
#include "cmn/ai/shots/shooting.h"
#include "cmn/ai/state/match_state.h"
#include "platform/math/rand.h"
#include "platform/runtime/synctask.h"
#include "platform/runtime/timer.h"
#include "support/fake_tick_source.h"

namespace {

// Records every request as "kind number", e.g. "sound 36", "cue 13".
class RecordingCues : public CueServices {
 public:
  std::vector<std::string> log;
  // The tests move this clock by hand; the spacing of the blocked-shot sounds is measured against
  // it.
  uint32_t ticks = 1000;
  int32_t chantElapsed = 0;
  bool streamPlaying = false;

  std::vector<int32_t> lastArgs;
  CFVector3 lastPoint = {0.0f, 0.0f, 0.0f};

  // The arguments are kept for the latest sound alone, so a test has to read them before another
  // sound is requested.
  void Event(int32_t id, std::initializer_list<int32_t> args) override {
    Add("sound", id);
    lastArgs.assign(args.begin(), args.end());
  }
  void ManageSoundObject(int32_t kind, int32_t, int32_t) override { Add("object", kind); }
  // Level 7 and pan 9 wherever the point is; the point is kept.
  void PositionToPanVolume(const CFVector3& at, int32_t* pan, int32_t* level) override {
    lastPoint = at;
    *pan = 9;
    *level = 7;
  }
  // Hands the value back unscaled, so an intensity shows up in the recorded arguments as the
  // listener computed it.
  int32_t ScaleIntensity(int32_t value, int32_t) override { return value; }
  void CrowdCommand(int32_t code, int32_t value) override {
    Add("crowd", code);
    lastCrowdValue = value;
  }
  int32_t lastCrowdValue = 0;
  void DispatchSoundEvent(uint32_t id, std::initializer_list<int32_t> args) override {
    Add("event", static_cast<int32_t>(id));
    // The extra "value" line is written only when an argument was passed, which lets a test tell a
    // command with a value from one without.
    if (args.size()) Add("value", *args.begin());
  }
  void PostCrowdMessage(int32_t code) override { Add("message", code); }
  void SetCrowdSwell(int32_t level, int32_t) override { Add("swell", level); }
  void ResetCrowdReactions() override {}
  void SelectCue(int32_t cue) override { Add("cue", cue); }
  void StartStreamCue(int32_t cue) override { Add("music", cue); }
  void StopCueStream() override {}
  void FadeOutSecondStream(int32_t) override {}
  void OverlayAddEvent(int32_t code) override { Add("overlay", code); }
  void OverlayReset() override {}
  void ShowInjuryNotice(int32_t, int32_t) override {}
  uint32_t Ticks() override { return ticks; }
  int32_t ChantElapsedSeconds() override { return chantElapsed; }
  // Music counts as playing on channel 2 only; a question about another channel gets false.
  bool IsStreamPlaying(int32_t channel) override { return streamPlaying && channel == 2; }
  // Logs the call and leaves chantElapsed alone, so a test has to set the elapsed time again for
  // each case.
  void ResetChantMark() override { Add("mark", 0); }
  void LightGoalLamp(int32_t net) override { Add("lamp", net); }
  void LightPeriodLamps() override {}
  void LampsOff() override {}
  void ResetLamps() override {}
  void SetIndicatorMode(float) override {}

  // The space after the kind is part of the comparison, so a kind cannot match a longer one that
  // begins with the same letters. The order of the log is kept.
  std::vector<std::string> Of(const std::string& kind) const {
    std::vector<std::string> out;
    for (const std::string& entry : log)
      if (entry.compare(0, kind.size() + 1, kind + " ") == 0) out.push_back(entry);
    return out;
  }

 private:
  void Add(const char* kind, int32_t value) { log.push_back(std::string(kind) + " " + std::to_string(value)); }
};

// File-wide so that the audio group handler, a lambda without captures, can append to it.
std::vector<int> audioKinds;

class Cues : public ::testing::Test {
 protected:
  void SetUp() override {
    GAMESETUP_Reset(&g_GameSetup);
    GAME_ResetState();
    MATCH_ResetTeams();
    MOMENTUM_ResetAll();
    CUE_ResetState();
    CUE_SetServices(&fake);
    audioKinds.clear();
  }
  void TearDown() override {
    CUE_UnregisterListeners();
    EVENTS_SetGroupHandler(EVENT_GROUP_AUDIO, nullptr);
    // This also runs after tests that did not start the event system, so EVENTS_Shutdown has to
    // accept that.
    EVENTS_Shutdown();
    // The recorder is a member of the test and is destroyed after TearDown, so the listeners must
    // let go of it here.
    CUE_SetServices(nullptr);
    GAMESETUP_Reset(&g_GameSetup);
    GAME_ResetState();
    MATCH_ResetTeams();
  }
  // Writes the goals into the statistics block, where the cue listeners read the score. The
  // momentum listener goes by MATCH_GetCoach(team).score, which this does not touch, so the
  // momentum tests set that one themselves.
  static void SetGoals(int team0, int team1) {
    const int16_t goals[2] = {static_cast<int16_t>(team0), static_cast<int16_t>(team1)};
    for (int team = 0; team < 2; ++team) std::memcpy(&g_GameSetup.stats.teamStats[team][2], &goals[team], 2);
  }
  // Builds a goal that counts, scored by index 4 of the team without assists: for team 1 the
  // scorer is 24 and the goalie 18. Fields not set are 0, including puck.z, which picks lamp 0.
  static GoalRecord Goal(int team) {
    GoalRecord goal;
    std::memset(&goal, 0, sizeof goal);
    goal.scoringTeam = static_cast<uint8_t>(team);
    goal.announce = 1;
    goal.scorer = team * 20 + 4;
    goal.assist1 = goal.assist2 = -1;
    goal.goalie = (1 - team) * 20 + 18;
    return goal;
  }
  static void Send(void (*listener)(const GameEvent&), int kind, const void* payload) {
    const GameEvent event = {kind, 0, 0, payload};
    listener(event);
  }
  static void Send4(void (*listener)(const GameEvent&), int kind, int32_t a, int32_t b, int32_t c = -1,
                    int32_t d = -1) {
    // The values live only until the listener returns, so a listener that defers work has to copy
    // what it needs.
    const int32_t values[4] = {a, b, c, d};
    Send(listener, kind, values);
  }
  RecordingCues fake;
};

// The cue follows from the scoring team and the goal difference after the goal. For team 1, level
// gives 13, one ahead 9, two ahead 11 and one behind 12; the wider gaps tested, 0-4 and 3-1, give
// 8. Team 0 has its own set, for example 1 at 2-1 and 5 at 1-3.
TEST_F(Cues, AGoalSelectsItsCueByTheScoreAfterIt) {
  struct Row {
    int team, goals0, goals1, cue;
  };
  // The scores after the goal, as the statistics counted it.
  const Row rows[] = {
      {1, 1, 1, 13}, {1, 1, 2, 9}, {1, 1, 3, 11}, {1, 0, 4, 8}, {1, 2, 1, 12}, {1, 3, 1, 8},
      {0, 1, 1, 6},  {0, 1, 3, 5}, {0, 1, 2, 4},  {0, 2, 1, 1}, {0, 3, 1, 3},  {0, 5, 1, 0},
  };
  for (const Row& row : rows) {
    fake.log.clear();
    SetGoals(row.goals0, row.goals1);
    const GoalRecord goal = Goal(row.team);
    Send(CUE_OnGoal, 22, &goal);
    EXPECT_EQ(fake.Of("cue"), std::vector<std::string>{"cue " + std::to_string(row.cue)})
        << row.team << " " << row.goals0 << "-" << row.goals1;
    EXPECT_EQ(fake.Of("sound").front(), row.team == 1 ? "sound 36" : "sound 33");
  }
}

// The kind byte starts at 0x20. A power play adds 1, and a short-handed goal into an empty net
// adds 6, which makes 0x26. Once the shootout has begun, the byte stays 0x20 whatever the goal
// was.
TEST_F(Cues, AGoalEntersTheSummaryLogWithItsStrengthFlagsBeforeTheShootout) {
  struct Row {
    bool shootout, powerPlay, shortHanded, emptyNet;
    uint8_t kindByte;
  };
  const Row rows[] = {
      {false, false, false, false, 0x20}, {false, true, false, false, 0x21}, {false, false, true, true, 0x26},
      {true, true, false, true, 0x20},  // after the shootout was reached: flags 0, even into an empty net
  };
  int entry = 0;
  for (const Row& row : rows) {
    g_AD.shootoutBegun = row.shootout ? 1 : 0;
    GoalRecord goal = Goal(1);
    goal.period = 2;
    goal.powerPlay = row.powerPlay;
    goal.shortHanded = row.shortHanded;
    // A goalie of -1 is how the record says that the net was empty.
    if (row.emptyNet) goal.goalie = -1;
    Send(CUE_OnGoal, 22, &goal);
    ASSERT_EQ(g_GameSetup.stats.eventLogCount, entry + 1);
    // The count check above makes sure that this row exists; entry then moves on, so each pass
    // reads the goal just logged.
    const uint8_t* log = g_GameSetup.stats.eventLog[entry++];
    EXPECT_EQ(log[2], 2) << "period";
    EXPECT_EQ(log[3], row.kindByte);
    EXPECT_EQ(log[4], 1) << "team";
    EXPECT_EQ(log[5], 4) << "scorer's index in his team";
  }
  GoalRecord uncounted = Goal(0);
  uncounted.announce = 0;
  Send(CUE_OnGoal, 22, &uncounted);
  EXPECT_EQ(g_GameSetup.stats.eventLogCount, entry) << "a goal that does not count is not logged";
}

// The first goal of the match, 1-0 or 0-1, gives code 2, although a lead of one otherwise gives 1,
// as at 2-1 and 5-4. Two ahead gives 3, level 6, one behind 4 and two behind 5; the rows with a
// gap of three or more give 0.
TEST_F(Cues, TheGoalScoreCodesFollowTheScoreAfterTheGoal) {
  struct Row {
    int s, o, code;
  };
  // Typed from the goal's momentum rules.
  const Row rows[] = {{1, 0, 2}, {0, 1, 2}, {2, 1, 1}, {3, 1, 3}, {4, 1, 0}, {2, 2, 6},
                      {1, 2, 4}, {1, 3, 5}, {1, 4, 0}, {9, 0, 0}, {5, 4, 1}};
  for (const Row& row : rows) EXPECT_EQ(MOMENTUM_GoalCode(row.s, row.o), row.code) << row.s << "-" << row.o;
}

// The momentum of both teams after the listener, against the codes applied by hand.
void ExpectSameMomentum(const GoalRecord& goal, std::initializer_list<int> codes, int start0, int start1) {
  g_AD.momentum[0] = start0;
  g_AD.momentum[1] = start1;
  const GameEvent event = {22, 0, 0, &goal};
  MOMENTUM_OnGoal(event);
  const int32_t after[2] = {MOMENTUM_Get(0), MOMENTUM_Get(1)};
  // The listener has changed the global momentum, so its result is saved first and both teams go
  // back to the start values before the codes are applied by hand. An empty code list then checks
  // that the listener changed nothing.
  g_AD.momentum[0] = start0;
  g_AD.momentum[1] = start1;
  for (int code : codes) AI_AddEventMomentum(code, goal.scoringTeam);
  EXPECT_EQ(after[0], MOMENTUM_Get(0));
  EXPECT_EQ(after[1], MOMENTUM_Get(1));
}

TEST_F(Cues, TheFirstGoalAddsCodeTwoAndAShortHandedGoalTwoDownAddsCodeSeven) {
  g_GameSetup.data.rulesWord = 0;  // event base 25, no slider, no threshold
  // The team objects' goals as the statistics counted them before.
  const GoalRecord goal = Goal(1);
  // The team object already holds the goal being announced, so the listener sees 1-0 and picks
  // code 2.
  MATCH_GetCoach(1).score = 1;
  ExpectSameMomentum(goal, {2}, 500, 500);
  EXPECT_EQ(fake.Of("lamp"), std::vector<std::string>{"lamp 0"}) << "the puck's z is not above 0";
  g_AD.momentum[0] = g_AD.momentum[1] = 500;
  AI_AddEventMomentum(1, 1);
  EXPECT_NE(MOMENTUM_Get(0), 500 + 25 + 125) << "code 2 differs from the code of a lead of 1";

  // 2-1 for team 1 while two skaters down: code 1, then 7.
  MATCH_GetCoach(0).score = 1;
  MATCH_GetCoach(1).score = 2;
  MATCH_GetCoach(1).skatersOnIce = 3;
  ExpectSameMomentum(goal, {1, 7}, 500, 500);
  // One skater down only: no code 7.
  MATCH_GetCoach(1).skatersOnIce = 4;
  ExpectSameMomentum(goal, {1}, 500, 500);

  // A goal that does not count lights the lamp and adds nothing.
  GoalRecord uncounted = goal;
  uncounted.announce = 0;
  // A height above 0 picks lamp 1, where the goals before, with z at 0, lit lamp 0.
  uncounted.puck.z = 10.0f;
  fake.log.clear();
  ExpectSameMomentum(uncounted, {}, 500, 500);
  EXPECT_EQ(fake.Of("lamp"), std::vector<std::string>{"lamp 1"});
}

TEST_F(Cues, TheCountdownSoundPlaysEveryFourthSecondOrInTheLastTen) {
  // Plays the last minute second by second and returns the seconds in which sound 120 was the only
  // sound. The log is emptied for each second, so a sound cannot be credited to a later one.
  auto countdown = [&](int period) {
    std::vector<int> seconds;
    for (int s = 60; s >= 0; --s) {
      fake.log.clear();
      Send4(CUE_OnLiveSecond, 81, period, s);
      if (fake.Of("sound") == std::vector<std::string>{"sound 120"}) seconds.push_back(s);
    }
    return seconds;
  };
  const std::vector<int> everyFourth = {40, 36, 32, 28, 24, 20, 16, 12, 8, 4};
  const std::vector<int> lastTen = {10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
  // Periods 0 and 1 at even strength sound at the multiples of 4 from 40 down to 4. Later periods,
  // or uneven strength, sound at 10 down to 1. Second 0 is silent in both.
  EXPECT_EQ(countdown(0), everyFourth);
  EXPECT_EQ(countdown(1), everyFourth);
  EXPECT_EQ(countdown(2), lastTen);
  EXPECT_EQ(countdown(3), lastTen);
  MATCH_GetCoach(0).skatersOnIce = 4;
  EXPECT_EQ(countdown(0), lastTen) << "not at even strength";
  MATCH_GetCoach(0).skatersOnIce = 5;
  g_AD.shootoutBegun = 1;
  EXPECT_TRUE(countdown(2).empty()) << "nothing once the shootout is reached";
  g_AD.shootoutBegun = 0;
  AI_SetWhistle();
  EXPECT_TRUE(countdown(2).empty()) << "nothing while play is stopped";
}

// The first sound comes at tick 1000, the request at 1010 is dropped and the one at 1015 plays. A
// dropped request therefore does not restart the wait; if it did, nothing could play before 1025.
TEST_F(Cues, BlockedShotSoundsAreSpacedFifteenTicksAndDroppedInBetween) {
  BlockedShotRecord block;
  std::memset(&block, 0, sizeof block);
  // Handle 25 is of team 1, so the block brings no cheer; the rows below use shooter 3 of team 0
  // and expect 166 as well.
  block.shooter = 25;
  block.partKind = 3;
  Send(CUE_OnBlockedShot, 88, &block);
  fake.ticks += 10;
  Send(CUE_OnBlockedShot, 88, &block);
  EXPECT_EQ(fake.Of("sound"), std::vector<std::string>{"sound 117"}) << "the second is dropped";
  fake.ticks += 5;
  Send(CUE_OnBlockedShot, 88, &block);
  EXPECT_EQ(fake.Of("sound").size(), 2u) << "15 ticks after the first";
  // The sound by the part blocked with, and the cheer unless the shooter is of team 1.
  struct Row {
    int part, sound;
  };
  const Row rows[] = {{0, 122}, {1, 122}, {2, 117}, {6, 117}, {7, 106}, {20, 106}, {21, 86},  {24, 86},
                      {25, 77}, {27, 77}, {28, 118}, {30, 118}, {31, 110}, {34, 110}, {35, 106}, {99, 106}};
  block.shooter = 3;
  for (const Row& row : rows) {
    fake.log.clear();
    // Without these 15 ticks the spacing rule would drop the sound of every row after the first.
    fake.ticks += 15;
    block.partKind = row.part;
    Send(CUE_OnBlockedShot, 88, &block);
    EXPECT_EQ(fake.Of("sound"), (std::vector<std::string>{"sound " + std::to_string(row.sound), "sound 166"}))
        << row.part;
  }
  fake.log.clear();
  fake.ticks += 15;
  block.shooter = 0xFF;
  Send(CUE_OnBlockedShot, 88, &block);
  EXPECT_TRUE(fake.log.empty()) << "no shooter, no sound";
}

TEST_F(Cues, StoppageMusicStartsByTheStoppageCodeAndCodeThreeSendsEvent20) {
  ASSERT_TRUE(EVENTS_Init());
  EVENTS_SetGroupHandler(EVENT_GROUP_AUDIO, [](const GameEvent& event) { audioKinds.push_back(event.kind); });
  Send4(CUE_OnStoppageMusic, 86, 3, -1);
  EXPECT_TRUE(fake.Of("music").empty());
  EXPECT_EQ(audioKinds, std::vector<int>{20});
  audioKinds.clear();
  Send4(CUE_OnStoppageMusic, 86, -1, -1);
  EXPECT_TRUE(fake.log.empty());
  EXPECT_TRUE(audioKinds.empty());
  // Other codes start music, or once in 20 draws send event 20 instead.
  int music = 0;
  // One draw in 20 sends event 20, so about 190 of the 200 rounds start music. The bound of 150
  // leaves wide room for chance, and each round has to show one result or the other, not both.
  for (int i = 0; i < 200; ++i) {
    fake.log.clear();
    audioKinds.clear();
    Send4(CUE_OnStoppageMusic, 86, 10, -1);
    const std::vector<std::string> started = fake.Of("music");
    if (started.empty()) {
      EXPECT_EQ(audioKinds, std::vector<int>{20});
    } else {
      EXPECT_EQ(started, std::vector<std::string>{"music 35"});
      EXPECT_TRUE(audioKinds.empty());
      ++music;
    }
  }
  EXPECT_GT(music, 150);
}

TEST_F(Cues, WhistleCausesShowTheirOverlays) {
  struct Row {
    int cause;
    bool shootout;
    std::vector<std::string> overlays;
  };
  const std::vector<std::string> none;
  const Row rows[] = {
      {6, false, {"overlay 8"}},  {7, false, {"overlay 5"}}, {8, false, {"overlay 9"}},  {10, false, {"overlay 6"}},
      {10, true, none},           {14, false, {"overlay 6"}}, {14, true, {"overlay 6"}}, {15, false, {"overlay 10"}},
      {33, false, {"overlay 7"}}, {11, false, none},
  };
  for (const Row& row : rows) {
    fake.log.clear();
    // For the overlays the shootout is told by period 255 and not by shootoutBegun. Cause 10 shows
    // nothing then, while cause 14 keeps its overlay.
    g_AD.period = static_cast<int16_t>(row.shootout ? 255 : 1);
    Send4(CUE_OnWhistleCause, 48, 3, row.cause);
    EXPECT_EQ(fake.Of("overlay"), row.overlays) << row.cause << " " << row.shootout;
  }
}

// The clock record (kind 83) shows a team's line-change hint while its
// line changes are in mode 1, its word is neither 0 nor 0x1000, and the game
// state's period-over flag is clear; the clock stopped does not hide it.
TEST_F(Cues, TheLineChangeHintFollowsTheModeTheWordAndThePeriodOverFlag) {
  struct Row {
    uint32_t mode0, mode1;
    int32_t word0, word1;
    bool periodOver, clockStopped;
    std::vector<std::string> overlays;
  };
  const std::vector<std::string> none;
  const Row rows[] = {
      {1, 1, 5, 7, false, false, {"overlay 14", "overlay 15"}},
      {1, 1, 5, 7, false, true, {"overlay 14", "overlay 15"}},
      {1, 1, 5, 7, true, false, none},
      {1, 2, 5, 7, false, false, {"overlay 14"}},
      {0, 1, 5, 0x1000, false, false, none},
      {1, 1, 0, 0x1001, false, false, {"overlay 15"}},
  };
  // Each team is judged by its own mode and word. In the fifth row team 0 fails by mode 0 and team
  // 1 by the word 0x1000; in the last row 0x1001 passes, so the word is compared whole and not
  // tested for a bit.
  for (const Row& row : rows) {
    fake.log.clear();
    g_GameSetup.data.teamSettings[0] = row.mode0 << COACH_LINE_CHANGE_MODE_SHIFT;
    g_GameSetup.data.teamSettings[1] = row.mode1 << COACH_LINE_CHANGE_MODE_SHIFT;
    GAME_SetPeriodOver(row.periodOver);
    g_AD.clockStopped = row.clockStopped ? 1 : 0;
    Send4(CUE_OnLineChangeHint, 83, 0, 0, row.word0, row.word1);
    EXPECT_EQ(fake.Of("overlay"), row.overlays) << row.mode0 << row.mode1 << " " << row.word0 << " " << row.word1
                                                << " over " << row.periodOver << " stopped " << row.clockStopped;
  }
}

// A clear makes a sound when the shooter's team has fewer skaters than the other: 36 for team 1 at
// four against five, 164 for team 0. With more skaters or equal numbers there is none.
TEST_F(Cues, AClearTakesItsShooterFromTheRecordsSixteenBitId) {
  ShotEvent clear;
  std::memset(&clear, 0, sizeof clear);
  clear.one = 1;         // the first word reads as handle 1, of team 0
  clear.shooter = 25;    // the shooter is of team 1
  MATCH_GetCoach(1).skatersOnIce = 4;  // team 0 has more skaters allowed
  Send(CUE_OnClear, 41, &clear);
  EXPECT_EQ(fake.Of("sound"), std::vector<std::string>{"sound 36"});
  fake.log.clear();
  clear.shooter = 5;
  Send(CUE_OnClear, 41, &clear);
  EXPECT_TRUE(fake.Of("sound").empty()) << "a clear by the team with more skaters";
  MATCH_GetCoach(1).skatersOnIce = 5;
  MATCH_GetCoach(0).skatersOnIce = 4;
  Send(CUE_OnClear, 41, &clear);
  EXPECT_EQ(fake.Of("sound"), std::vector<std::string>{"sound 164"});
  fake.log.clear();
  MATCH_GetCoach(0).skatersOnIce = 5;
  Send(CUE_OnClear, 41, &clear);
  EXPECT_TRUE(fake.log.empty()) << "nothing at even strength";
}

TEST_F(Cues, EachCueSlotOfAKindRunsItsOwnListenerOnce) {
  ASSERT_TRUE(EVENTS_Init());
  CUE_RegisterListeners();
  g_GameSetup.data.rulesWord = 0;
  SetGoals(0, 1);
  // The statistics listeners are not registered, so the score stays 0-1 and each of the three
  // sends has to give the same single cue and lamp.
  for (int goal = 1; goal <= 3; ++goal) {
    fake.log.clear();
    GoalRecord record = Goal(1);
    record.puck.z = 100.0f;
    EVENTS_Send(22, &record);
    EXPECT_EQ(fake.Of("cue").size(), 1u) << "the cue listener ran once";
    EXPECT_EQ(fake.Of("lamp"), std::vector<std::string>{"lamp 1"}) << "the momentum listener ran once";
    // The cue listener runs after the momentum listener: the lamp comes first.
    EXPECT_EQ(fake.log.front(), "lamp 1");
  }
  // Kind 32: the period mark once and code 17 once for each team.
  const int logged = g_GameSetup.stats.eventLogCount;
  g_AD.momentum[0] = g_AD.momentum[1] = 500;
  const int32_t secondPeriod[4] = {1, 3, -1, -1};
  EVENTS_Send(32, secondPeriod);
  EXPECT_EQ(g_GameSetup.stats.eventLogCount, logged + 1);
  const int32_t after[2] = {MOMENTUM_Get(0), MOMENTUM_Get(1)};
  // The momentum is put back to 500 so that code 17, applied by hand once for each team, starts
  // where the listener started. A listener that ran twice would end on other values.
  g_AD.momentum[0] = g_AD.momentum[1] = 500;
  AI_AddEventMomentum(17, 0);
  AI_AddEventMomentum(17, 1);
  EXPECT_EQ(after[0], MOMENTUM_Get(0));
  EXPECT_EQ(after[1], MOMENTUM_Get(1));
  // Kind 41: the clear listener and the shot-record listener, each once.
  ShotEvent clear;
  std::memset(&clear, 0, sizeof clear);
  clear.shooter = 25;
  // Style 4 makes the shot-record listener add sound 104, so the log shows both listeners of this
  // kind, the clear listener first.
  clear.style = 4;
  MATCH_GetCoach(1).skatersOnIce = 4;
  fake.log.clear();
  EVENTS_Send(41, &clear);
  EXPECT_EQ(fake.Of("sound"), (std::vector<std::string>{"sound 36", "sound 104"}));
}

// At the end of a period a lead of two brings 165, while a lead of one or a tie brings 164. When
// the match is over, a win for team 0 plays 109 and 166, and a loss plays 103, with 36 added at
// 0-4 but not at 0-3.
TEST_F(Cues, PeriodAndMatchEndsSelectTheirCuesByTheScore) {
  struct Row {
    int goals0, goals1;
    bool over;
    std::vector<std::string> cues, sounds;
  };
  const Row rows[] = {
      {3, 1, false, {"cue 24"}, {"sound 103", "sound 165"}},
      {2, 1, false, {"cue 24"}, {"sound 103", "sound 164"}},
      {1, 2, false, {"cue 26"}, {"sound 103"}},
      {1, 1, false, {}, {"sound 103", "sound 164"}},
      {2, 1, true, {}, {"sound 109", "sound 166"}},
      {0, 4, true, {}, {"sound 103", "sound 36"}},
      {0, 3, true, {}, {"sound 103"}},
  };
  for (const Row& row : rows) {
    fake.log.clear();
    SetGoals(row.goals0, row.goals1);
    // The first byte is 0 when the match is over and 1 when it goes on.
    uint8_t record[8] = {static_cast<uint8_t>(row.over ? 0 : 1), 1};
    Send(CUE_OnClockExpired, 53, record);
    EXPECT_EQ(fake.Of("cue"), row.cues) << row.goals0 << "-" << row.goals1 << " " << row.over;
    EXPECT_EQ(fake.Of("sound"), row.sounds) << row.goals0 << "-" << row.goals1 << " " << row.over;
  }
  struct End {
    int goals0, goals1;
    std::vector<std::string> log;
  };
  const End ends[] = {
      {3, 2, {"sound 1110", "cue 28"}}, {2, 3, {"cue 29", "sound 37"}}, {0, 4, {"cue 29", "sound 36"}}};
  for (const End& end : ends) {
    fake.log.clear();
    SetGoals(end.goals0, end.goals1);
    Send(CUE_OnGameEndDecided, 55, nullptr);
    // The whole log is compared, so the order counts too: after a win the sound comes before the
    // cue, after a loss behind it.
    EXPECT_EQ(fake.log, end.log) << end.goals0 << "-" << end.goals1;
  }
}

// The checker, 2, is of team 0, so the code is applied for that team. Class 4 has strength 800,
// above 400, which gives code 11 and the louder 166; class 3 has exactly 400, which is not above
// it, and gives code 9 and 165.
TEST_F(Cues, HitsSoundAndAddMomentumByTheirClass) {
  g_GameSetup.data.rulesWord = 0;
  struct Row {
    int cls, code;
    std::string crowd;
  };
  // Strength 100, 400, 800, 900, 600, 0 by class; a victim of team 1 cheers 166 above 400.
  const Row rows[] = {{0, 8, "sound 165"}, {3, 9, "sound 165"}, {4, 11, "sound 166"},
                      {6, 12, "sound 166"}, {7, 11, "sound 166"}, {9, 9, "sound 165"}};
  for (const Row& row : rows) {
    fake.log.clear();
    CheckAnnouncement hit = {};
    hit.checker = 2;
    hit.victim = 22;
    hit.checkClass = row.cls;
    g_AD.momentum[0] = g_AD.momentum[1] = 500;
    Send(CUE_OnHit, 90, &hit);
    EXPECT_EQ(fake.Of("sound"), (std::vector<std::string>{"sound 144", row.crowd})) << row.cls;
    const int32_t after[2] = {MOMENTUM_Get(0), MOMENTUM_Get(1)};
    g_AD.momentum[0] = g_AD.momentum[1] = 500;
    AI_AddEventMomentum(row.code, 0);
    EXPECT_EQ(after[0], MOMENTUM_Get(0)) << row.cls;
    EXPECT_EQ(after[1], MOMENTUM_Get(1)) << row.cls;
  }
}

// The event id is 0x04040000 plus the code, so 0x8005 becomes 0x04048005. Codes on either side of
// 0x8000-0x8008 send nothing.
TEST_F(Cues, CrowdCommandRoutinesSendTheirSoundEventWithTheValueWhereTheyTakeOne) {
  for (int32_t code = 0x8000; code <= 0x8008; ++code) {
    fake.log.clear();
    CUE_RunCrowdCommand(code, 77);
    const bool takesValue = code == 0x8001 || code == 0x8003 || code == 0x8005 || code == 0x8006 || code == 0x8008;
    std::vector<std::string> expected = {"event " + std::to_string(0x04040000 + code)};
    if (takesValue) expected.push_back("value 77");
    EXPECT_EQ(fake.log, expected) << std::hex << code;
  }
  fake.log.clear();
  CUE_RunCrowdCommand(0x8009, 1);
  CUE_RunCrowdCommand(0x7FFF, 1);
  EXPECT_TRUE(fake.log.empty());
  // While play is stopped the audio passes only 0x8005 and 0x8008.
  CUE_SetServices(nullptr);
  AI_SetWhistle();
  // Overrides the dispatch alone, so CrowdCommand is the one of CueServices itself and its rule
  // for stopped play is what gets tested.
  struct Passing : CueServices {
    std::vector<uint32_t> ids;
    void DispatchSoundEvent(uint32_t id, std::initializer_list<int32_t>) override { ids.push_back(id); }
  } passing;
  CUE_SetServices(&passing);
  for (int32_t code = 0x8000; code <= 0x8008; ++code) passing.CrowdCommand(code, 0);
  EXPECT_EQ(passing.ids, (std::vector<uint32_t>{0x04048005, 0x04048008}));
  // The local object ends with this test, so the recorder has to be put back before that.
  CUE_SetServices(&fake);
}

// No score is set by hand: the statistics have to count the goal before the cue is chosen. The
// first goal makes it 0-1, one ahead, cue 9; the next two give 11 and 8. A cue chosen before the
// count would see a level score first.
TEST_F(Cues, AfterTheStatisticsCountAGoalItsCueAndMomentumFollowTheNewScore) {
  ASSERT_TRUE(EVENTS_Init());
  STATS_RegisterListeners();
  CUE_RegisterListeners();
  const int expectedCues[] = {9, 11, 8};  // team 1 ahead by 1, 2, 3
  for (int goal = 1; goal <= 3; ++goal) {
    fake.log.clear();
    const GoalRecord record = Goal(1);
    EVENTS_Send(22, &record);
    EXPECT_EQ(MATCH_GetCoach(1).score, goal) << "counted once";
    EXPECT_EQ(fake.Of("cue"), std::vector<std::string>{"cue " + std::to_string(expectedCues[goal - 1])});
  }
  // TearDown removes the cue listeners but not these, so the test removes them itself.
  STATS_UnregisterListeners();
}

TEST_F(Cues, AShotOnGoalRecordsItsGoalieAndShooterAsTheRecentPair) {
  // The fixture does not reset the recent actors, so the test does it before and after. Word 4
  // takes the goalie and word 5 the shooter.
  LINEUP_ResetActors();
  ShotOnGoalRecord shot = {};
  shot.shooter = 3;
  shot.goalie = 0xFF;  // none: the pair is kept
  Send(CUE_OnShotOnGoal, 21, &shot);
  EXPECT_EQ(LINEUP_GetActor(4), -1);
  EXPECT_EQ(LINEUP_GetActor(5), -1);
  shot.goalie = 38;
  Send(CUE_OnShotOnGoal, 21, &shot);
  EXPECT_EQ(LINEUP_GetActor(4), 38);
  EXPECT_EQ(LINEUP_GetActor(5), 3);
  LINEUP_ResetActors();
}

TEST_F(Cues, AnUrgentChantStartsOnceTheLastOneIsFortySecondsOld) {
  g_AD.period = 3;  // overtime: urgent
  struct Row {
    int goals0, elapsed;
    std::vector<std::string> chant;
  };
  const Row rows[] = {
      {6, 41, {"mark 0", "cue 32", "message 91"}},  // team 0 six ahead: message 91
      {0, 41, {"mark 0", "cue 32", "message 0"}},   // urgent: the executor's byte 4
      {6, 40, {}},                                  // not yet 40 seconds
  };
  for (const Row& row : rows) {
    fake.log.clear();
    SetGoals(row.goals0, 0);
    fake.chantElapsed = row.elapsed;
    Send(CUE_OnPossessionTick, 39, nullptr);
    // Crowd commands are left out, as only the chant's own steps and their order matter here. An
    // elapsed time of 40 is still too short; 41 is the first value tested that starts it.
    std::vector<std::string> chant;
    for (const std::string& entry : fake.log)
      if (entry.rfind("crowd", 0) != 0) chant.push_back(entry);
    EXPECT_EQ(chant, row.chant) << row.goals0 << " " << row.elapsed;
  }
  fake.log.clear();
  AI_SetWhistle();
  // The last chant is old enough here, so an empty log can only come from the whistle.
  fake.chantElapsed = 100;
  Send(CUE_OnPossessionTick, 39, nullptr);
  EXPECT_TRUE(fake.log.empty()) << "only while play is live";
}

// Music 18 is the usual choice. About three draws in ten look at the penalties instead and give 30
// when team 1 has fewer and 28 when team 0 has.
TEST_F(Cues, PowerPlayMusicFavoursTheTeamWithFewerPenalties) {
  PENALTY_ClearAll();
  PENALTY_Slot(3, 0)->active = 1;  // one of team 0 serves: team 1 has fewer
  RAND_seed(7);
  int chosen[2] = {0, 0};
  for (int i = 0; i < 1000; ++i) {
    const int32_t music = CUE_ChoosePowerPlayMusic();
    ASSERT_TRUE(music == 18 || music == 30) << music;
    ++chosen[music == 30 ? 1 : 0];
  }
  // The expected count is 300 with a standard deviation near 14.5, so the margin of 60 is about
  // four deviations. The fixed seed makes the run repeatable.
  EXPECT_NEAR(chosen[1], 300, 60) << "three draws in ten count the penalties";
  PENALTY_Slot(25, 0)->active = 1;
  PENALTY_Slot(26, 0)->active = 1;  // team 0 has fewer now
  for (int i = 0; i < 100; ++i) {
    const int32_t music = CUE_ChoosePowerPlayMusic();
    EXPECT_TRUE(music == 18 || music == 28) << music;
  }
  PENALTY_ClearAll();
}

TEST_F(Cues, TheDropAndPassSoundsArePlacedAtTheRecordsFloatPositions) {
  const float drop[4] = {300.0f, 0.0f, -400.0f, 0.0f};
  Send(CUE_OnPuckDrop, 1, drop);
  EXPECT_EQ(fake.lastPoint, (CFVector3{300.0f, 0.0f, -400.0f}));
  EXPECT_EQ(fake.Of("sound"), std::vector<std::string>{"sound 113"});
  // The level comes before the pan: 7 and 9 are the fixed answers of the recorder.
  EXPECT_EQ(fake.lastArgs, (std::vector<int32_t>{7, 9}));
  CompletedPassEvent pass = {};
  pass.receiverIsGoalie = 1;
  pass.puckMph = 50;
  pass.puck = CFVector3{10.0f, 20.0f, 30.0f};
  Send(CUE_OnPassCompleted, 29, &pass);
  // The height of 20 is dropped to 0 before the sound is placed; x and z are kept. The arguments
  // that follow are the level, the puck's speed, the pan and the mark for a goalie receiver.
  EXPECT_EQ(fake.lastPoint, (CFVector3{10.0f, 0.0f, 30.0f}));
  EXPECT_EQ(fake.lastArgs, (std::vector<int32_t>{7, 50, 9, 1}));
}

TEST_F(Cues, AnIcingOrOffsideWhistleSendsOneDeferredCrowdCommandUnlessMusicPlays) {
  FakeTickSource source;
  ASSERT_EQ(TIMER_init(120), 120);
  struct Row {
    int cause;
    bool music;
    std::vector<std::string> crowd;
    int32_t flag;  // the crowd stream flag it carries
  };
  const Row rows[] = {{7, false, {"crowd 32776"}, 2}, {6, false, {"crowd 32776"}, 1}, {6, true, {}, 0}};
  for (const Row& row : rows) {
    fake.log.clear();
    fake.streamPlaying = row.music;
    Send4(CUE_OnWhistleCause, 48, 3, row.cause);
    SYNCTASK_run(0);
    EXPECT_TRUE(fake.Of("crowd").empty()) << "deferred";
    // The command waits in a task, so the run before the first tick must log nothing. The twelve
    // ticks go past its due time, and a task that stayed would log a second command. 32776 is
    // 0x8008, one of the two codes that pass while play is stopped.
    for (int tick = 0; tick < 12; ++tick) {
      source.tickOnce();
      SYNCTASK_run(0);
    }
    EXPECT_EQ(fake.Of("crowd"), row.crowd) << row.cause << " " << row.music << ": once, then the task is gone";
    if (!row.crowd.empty()) {
      EXPECT_EQ(fake.lastCrowdValue, row.flag) << row.cause;
    }
  }
}

TEST_F(Cues, EveryListenerSurvivesAMissingOrZeroedRecord) {
  ASSERT_TRUE(EVENTS_Init());
  CUE_RegisterListeners();
  // Stands in for the payload of each kind in turn, so it has to be at least as long as the
  // longest record a listener reads.
  static const uint8_t zeroed[128] = {};
  // Runs one kind past either end of the valid range, so unknown kinds are covered too. Nothing is
  // compared; the test passes if no listener crashes on a null or zeroed payload.
  for (int kind = -1; kind <= EVENT_KINDS; ++kind) {
    CUE_OnGameEvent(GameEvent{kind, 0, 0, nullptr});
    CUE_OnGameEvent(GameEvent{kind, 0, 0, zeroed});
  }
  SUCCEED();
}

}  // namespace
