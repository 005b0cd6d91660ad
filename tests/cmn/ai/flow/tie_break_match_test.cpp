// Whole tied matches under every tie-break mode, stepped by the director's
// simulation step with the clock running (periods shortened by the run
// setting) until the game flow's match-over state. The intermission is
// answered with continue, as the director's frame does. No skater touches the
// puck unless the script says so: shootout attempts end by the attempt
// whistle's time rule, and a tied match that only a goal can end (sudden
// death in overtime, a shootout of misses) gets one scripted goal.
#include <functional>

#include "cmn/ai/director/director.h"
#include "cmn/ai/flow/stoppage.h"
#include "cmn/ai/world/attack_frame.h"
#include "flow_fixture.h"

namespace {

constexpr int kPeriodSeconds = 2;
constexpr int kMaxSteps = 40000;

class TieBreakMatch : public FlowFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    FlowFixture::SetUp();
    CLOCK_SetPeriodLimit(kPeriodSeconds);
  }

  // Steps until the match is over; the steps it took, or -1.
  int playToMatchOver(const std::function<void()>& script) {
    for (int step = 0; step < kMaxSteps; ++step) {
      if (GAMEFLOW_GetState() == GAMEFLOW_MATCH_OVER_STATE) return step;
      script();
      DIR_SimStep();
      if (g_GameFlow.intermissionState == 1) GAMEFLOW_ResumeAfterIntermission(2);
    }
    return -1;
  }

  // The team whose net N is attacked scores N's goal (as the harness scores).
  static void score(int team, bool shootout) {
    RulesWorld& world = RULES_World();
    const int shooter = team * 20 + 5;
    world.previousCarrier = RULES_NO_PLAYER;
    world.carrier = shooter;
    RULES_OnPuckTouched(shooter);
    if (shootout) ++MATCH_GetCoach(team).shootoutGoals;
    RULES_OnGoal(ATTACK_UsesFrameA(team) ? 0 : 1);
    // What the statistics do with the goal event outside the shootout.
    if (!shootout) ++MATCH_GetCoach(team).score;
    world.carrier = RULES_NO_PLAYER;
  }

  // Event 14 (a period begins) for the period.
  static int periodsBegun(int period) {
    int n = 0;
    for (const RecordedEvent& e : recordedEvents()) n += e.kind == 14 && e.value(0) == period ? 1 : 0;
    return n;
  }

  static int stoppagesWithCause(int cause) {
    int n = 0;
    for (const RecordedEvent& e : recordedEvents()) n += e.kind == 25 && e.value(0) == cause ? 1 : 0;
    return n;
  }

  // Every event's stamp is the simulation clock's time at its step: never
  // falling, and the clock has moved one step per simulation step.
  static void expectRisingStamps(int steps) {
    const std::vector<RecordedEvent>& events = recordedEvents();
    for (size_t i = 1; i < events.size(); ++i) ASSERT_LE(events[i - 1].time, events[i].time) << i;
    EXPECT_EQ(g_ZYVTimer.simClock.Now(), steps * CGameTimer::kUnitsPerStep);
  }

  // Live play (event 87) of each attempt that the time rule ended (event 25
  // with cause 5) lasted more than 600 AI frames.
  static int timedOutAttempts() {
    int n = 0;
    int32_t liveSince = -1;
    for (const RecordedEvent& e : recordedEvents()) {
      if (e.kind == 87) liveSince = e.time;
      if (e.kind == 25 && e.value(0) == STOP_SHOOTOUT_OVER && liveSince >= 0) {
        EXPECT_GT((e.time - liveSince) / CGameTimer::kUnitsPerStep, DIR_ATTEMPT_FRAMES);
        ++n;
      }
    }
    return n;
  }
};

TEST_P(TieBreakMatch, ATiedMatchReachesTheMatchOverState) {
  const int mode = GetParam();
  setTieBreak(mode);
  bool scored = false;
  std::function<void()> script = [] {};
  const bool suddenDeath = mode == 0 || mode == 6 || mode == 7;
  const bool shootout = mode == 1 || mode == 2;
  if (suddenDeath) {
    // A second overtime follows the tied first one; its goal ends the match.
    script = [&] {
      if (!scored && g_AD.period == 3 && g_AD.periodCount == 4 && GAMEFLOW_IsPlayLive()) {
        score(1, false);
        scored = true;
      }
    };
  } else if (shootout) {
    // The first shooter scores; every later attempt runs out of time.
    script = [&] {
      if (!scored && GAME_IsShootout() && GAME_GetShootoutAttempt() == 0 && GAMEFLOW_IsPlayLive()) {
        score(0, true);
        scored = true;
      }
    };
  }
  startAsTheDirectorDoes();
  GAMEFLOW_StartMatch();
  const int steps = playToMatchOver(script);
  ASSERT_GT(steps, 0) << "the match never reached the match-over state";
  expectRisingStamps(steps);
  EXPECT_EQ(services.count("PostMode3"), 1) << "the end-of-match menu is posted once";

  if (mode == 5) {
    EXPECT_EQ(g_AD.period, 2) << "a tie after regulation ends the match";
    EXPECT_EQ(countKind(54), 1) << "ended tied";
  } else if (mode == 3 || mode == 4) {
    EXPECT_EQ(g_AD.period, 3) << "a tied overtime ends the match";
    EXPECT_EQ(g_AD.periodCount, 3);
    EXPECT_EQ(countKind(54), 1);
  } else if (suddenDeath) {
    EXPECT_EQ(g_AD.periodCount, 4) << "a tied overtime is followed by another";
    EXPECT_EQ(MATCH_GetCoach(1).score, 1);
    EXPECT_EQ(countKind(55), 1) << "ended decided";
  } else {
    EXPECT_TRUE(GAME_IsShootout());
    EXPECT_EQ(periodsBegun(3), mode == 2 ? 1 : 0) << "mode 2 plays an overtime first";
    EXPECT_EQ(MATCH_GetCoach(0).score, 1) << "the shootout winner's goal";
    EXPECT_EQ(MATCH_GetCoach(1).score, 0);
    // 1 to 0 after attempt 0: decided at attempt 9's whistle, when the second
    // team has no attempt left (the stoppage then counts attempt 10).
    EXPECT_EQ(GAME_GetShootoutAttempt(), 10);
    EXPECT_EQ(timedOutAttempts(), 9) << "attempts 1 to 9 ran out of time";
    EXPECT_EQ(stoppagesWithCause(STOP_SHOOTOUT_OVER), 9);
    EXPECT_EQ(countKind(55), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, TieBreakMatch, ::testing::Range(0, 8));

}  // namespace
