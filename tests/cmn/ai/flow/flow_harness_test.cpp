// A headless match through every state of the game flow: the director's
// simulation step drives the clock, the faceoff, the flow and the rules; the
// script ends periods at 0:00, answers the intermission menus and plays the
// shootout attempts.
#include <algorithm>
#include <set>

#include "cmn/ai/director/director.h"
#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/stoppage.h"
#include "cmn/ai/world/attack_frame.h"
#include "flow_fixture.h"

namespace {

// Stands in for the game's services and logs what the flow calls, so a test can check the order of
// state switches and how often a hook ran. The story sequence's answer is still the scripted
// sequenceDone, which lets a test hold the flow in a state.
class SwitchRecorder : public ScriptedServices {
 public:
  std::vector<int> switches;
  int sequenceChecks = 0;
  int goaliePulls = 0;
  void FlowSwitched(int state) override { switches.push_back(state); }
  bool StoryIsSequenceDone() override {
    ++sequenceChecks;
    return sequenceDone;
  }
  void CoachUpdateGoaliePull(int) override { ++goaliePulls; }
};

// The events the flow and the stoppages send, in the order sent.
const std::set<int> kFlowKinds = {14, 22, 25, 32, 54, 55, 86, 87, 103, 104, 107, 109, 110};

class FlowHarness : public FlowFixture {
 protected:
  SwitchRecorder recorder;

  void SetUp() override {
    FlowFixture::SetUp();
    // Comes after the base set-up so that the recorder is the services object in place when the
    // test body starts.
    FLOW_SetServices(&recorder);
  }

  void step() { DIR_SimStep(); }

  // Steps until the flow is in the state; false when it never gets there.
  bool runUntil(int state, int maxSteps = 2000) {
    for (int i = 0; i < maxSteps && GAMEFLOW_GetState() != state; ++i) step();
    return GAMEFLOW_GetState() == state;
  }

  // Hands over the log and empties it, so each expectation covers only the switches since the
  // previous take.
  std::vector<int> takeSwitches() {
    std::vector<int> s = recorder.switches;
    recorder.switches.clear();
    return s;
  }

  static std::vector<int> takeFlowKinds() {
    std::vector<int> k;
    for (const auto& e : recordedEvents()) {
      if (kFlowKinds.count(e.kind)) k.push_back(e.kind);
    }
    // Drops the whole event log, including kinds outside kFlowKinds; a test that needs those has
    // to read them first.
    recordedEvents().clear();
    return k;
  }

  // Live play until the clock runs out: the director's upkeep whistles the period end.
  void playOutPeriod() {
    ASSERT_EQ(GAMEFLOW_GetState(), GAMEFLOW_LIVE);
    g_AD.secondsLeft = 0;
    // Leaves three ticks of the last second, so the period end comes within the 10 steps below and
    // 1200 game seconds need not be played.
    g_AD.tickCountdown = 3;
    ASSERT_TRUE(runUntil(GAMEFLOW_STOPPAGE, 10));
    EXPECT_EQ(GAMEFLOW_GetStoppageCause(), STOP_PERIOD_END);
  }

  // The stoppage pause, then the intermission menu held until it is answered.
  void intermission() {
    ASSERT_TRUE(runUntil(GAMEFLOW_PRESENTATION));
    // Counted on reaching the presentation, where the menu is already posted; the 50 steps that
    // follow must not post it again.
    int posted = recorder.count("PostMode2");
    for (int i = 0; i < 50; ++i) step();
    EXPECT_EQ(GAMEFLOW_GetState(), GAMEFLOW_PRESENTATION) << "the menu holds the presentation";
    EXPECT_EQ(recorder.count("PostMode2"), posted) << "posted once";
    EXPECT_EQ(g_GameFlow.intermissionLatch, 1);
    GAMEFLOW_ResumeAfterIntermission(2);
    EXPECT_EQ(g_GameFlow.intermissionLatch, 0);
  }

  // One shootout attempt from live play: the shooter scores or the puck stays loose.
  void attempt(bool goal) {
    ASSERT_EQ(GAMEFLOW_GetState(), GAMEFLOW_LIVE);
    // Attempts alternate, team 0 taking the even ones. Team 1's handles start at 20, so the
    // shooter is 5 or 25.
    int shooterTeam = GAME_GetShootoutAttempt() % 2;
    int shooter = shooterTeam * 20 + 5;
    RulesWorld& world = RULES_World();
    world.previousCarrier = RULES_NO_PLAYER;
    world.carrier = shooter;
    RULES_OnPuckTouched(shooter);
    if (goal) {
      // Shootout goals have their own counter, raised by hand here; the match score stays as it
      // was.
      ++MATCH_GetCoach(shooterTeam).shootoutGoals;
      // The argument is the net, not the team: a side playing in frame A scores in net 0, the
      // other in net 1.
      RULES_OnGoal(ATTACK_UsesFrameA(shooterTeam) ? 0 : 1);
    }
    // The puck ends up loose after a goal as well; only the cause of the stoppage tells the two
    // outcomes apart.
    world.carrier = RULES_NO_PLAYER;
    ASSERT_TRUE(runUntil(GAMEFLOW_STOPPAGE, 60));
    EXPECT_EQ(GAMEFLOW_GetStoppageCause(), goal ? STOP_GOAL : STOP_SHOOTOUT_OVER);
  }
};

TEST_F(FlowHarness, PlaysAWholeMatchThroughOvertimeAndTheShootout) {
  setTieBreak(2);  // a short overtime, then the shootout
  // Level scores that nothing changes during play, so neither the third period nor the overtime
  // decides the match.
  MATCH_GetCoach(0).score = 1;
  MATCH_GetCoach(1).score = 1;

  startAsTheDirectorDoes();
  GAMEFLOW_StartMatch();
  ASSERT_TRUE(runUntil(GAMEFLOW_LIVE));
  EXPECT_EQ(takeSwitches(), (std::vector<int>{0, 10, 1, 2, 3, 4}));
  EXPECT_EQ(takeFlowKinds(), (std::vector<int>{14, 32, 110, 87}));
  EXPECT_EQ(g_AD.period, 0);
  EXPECT_EQ(CLOCK_GetSeconds(), 1200);

  for (int period = 0; period < 3; ++period) {
    SCOPED_TRACE(period);
    playOutPeriod();
    intermission();
    ASSERT_TRUE(runUntil(GAMEFLOW_LIVE));
    // A period end enters the presentation (10) twice, while a shootout attempt that leaves the
    // match open enters it once.
    EXPECT_EQ(takeSwitches(), (std::vector<int>{5, 10, 10, 1, 2, 3, 4}));
    EXPECT_EQ(takeFlowKinds(), (std::vector<int>{104, 86, 103, 32, 14, 87}));
    EXPECT_EQ(g_AD.period, period + 1);
  }
  EXPECT_EQ(CLOCK_GetSeconds(), 300) << "the overtime under mode 2";

  playOutPeriod();
  EXPECT_TRUE(GAME_IsShootout());
  intermission();
  ASSERT_TRUE(runUntil(GAMEFLOW_LIVE));
  EXPECT_EQ(takeSwitches(), (std::vector<int>{5, 10, 10, 1, 2, 3, 4}));
  EXPECT_EQ(takeFlowKinds(), (std::vector<int>{103, 104, 86, 103, 107, 87}));
  EXPECT_EQ(GAME_GetShootoutAttempt(), 0);
  EXPECT_TRUE(CLOCK_IsStopped());

  // The first team scores every attempt, the second misses: decided after six.
  for (int n = 0; n < 5; ++n) {
    SCOPED_TRACE(n);
    bool goal = n % 2 == 0;
    attempt(goal);
    ASSERT_TRUE(runUntil(GAMEFLOW_LIVE));
    EXPECT_EQ(takeSwitches(), (std::vector<int>{5, 10, 1, 2, 3, 4}));
    // A goal sends 22 first and 104 later; a miss sends neither and has 25 in their place.
    std::vector<int> expected = goal ? std::vector<int>{22, 103, 103, 104, 86, 107, 87}
                                     : std::vector<int>{103, 103, 25, 86, 107, 87};
    EXPECT_EQ(takeFlowKinds(), expected);
    EXPECT_EQ(GAME_GetShootoutAttempt(), n + 1);
  }
  attempt(false);
  ASSERT_TRUE(runUntil(GAMEFLOW_MATCH_OVER_STATE));
  EXPECT_EQ(takeSwitches(), (std::vector<int>{5, 10, 10, 9}));
  EXPECT_EQ(takeFlowKinds(), (std::vector<int>{103, 103, 25, 55, 86, 109}));
  // Team 0 scored three times in the shootout but gains a single goal, from 1 to 2.
  EXPECT_EQ(MATCH_GetCoach(0).score, 2) << "the shootout winner's goal";
  EXPECT_EQ(MATCH_GetCoach(1).score, 1);
  EXPECT_EQ(recorder.count("PostMode3"), 1);

  for (int i = 0; i < 20; ++i) step();
  EXPECT_EQ(GAMEFLOW_GetState(), GAMEFLOW_MATCH_OVER_STATE) << "the match-over state is final";
  EXPECT_TRUE(takeSwitches().empty());
}

TEST_F(FlowHarness, AGoalInOvertimeEndsTheMatchAtOnce) {
  setTieBreak(0);
  startAsTheDirectorDoes();
  GAMEFLOW_StartMatch();
  ASSERT_TRUE(runUntil(GAMEFLOW_LIVE));
  // Jumps straight to overtime without playing three periods.
  g_AD.period = 3;
  RulesWorld& world = RULES_World();
  world.carrier = 25;
  RULES_OnGoal(ATTACK_UsesFrameA(1) ? 0 : 1);
  ++MATCH_GetCoach(1).score;  // what the statistics do on the goal event
  // Both logs are emptied after the goal, because RULES_OnGoal records event 22 at once. The lists
  // below therefore begin with the stoppage.
  takeSwitches();
  takeFlowKinds();
  ASSERT_TRUE(runUntil(GAMEFLOW_MATCH_OVER_STATE, 400));
  EXPECT_EQ(takeSwitches(), (std::vector<int>{5, 10, 10, 9}));
  EXPECT_EQ(takeFlowKinds(), (std::vector<int>{104, 55, 86, 109}));
}

TEST_F(FlowHarness, AFightOverNestsTheSwitchToThePresentation) {
  startAsTheDirectorDoes();
  GAMEFLOW_StartMatch();
  ASSERT_TRUE(runUntil(GAMEFLOW_LIVE));
  // An unfinished sequence keeps the flow in the whistle state until the test lets it go.
  recorder.sequenceDone = false;
  GAMEFLOW_Stoppage(STOP_FIGHT);
  EXPECT_EQ(GAMEFLOW_GetState(), GAMEFLOW_FIGHT_WHISTLE);
  step();
  EXPECT_EQ(GAMEFLOW_GetState(), GAMEFLOW_FIGHT_WHISTLE) << "the fight story plays first";
  recorder.sequenceDone = true;
  step();
  EXPECT_EQ(GAMEFLOW_GetState(), GAMEFLOW_FIGHT);
  // The sequence is held back again and the counters and log are cleared, so the numbers below
  // come from GAMEFLOW_EndFight alone.
  recorder.sequenceDone = false;
  int pace = g_AD.pace;
  recorder.sequenceChecks = 0;
  recorder.goaliePulls = 0;
  takeSwitches();
  GAMEFLOW_EndFight();
  // Both switches happen within the one call, as no step runs in between: entering state 8 moves
  // straight on to 10.
  EXPECT_EQ(takeSwitches(), (std::vector<int>{8, 10}));
  EXPECT_EQ(GAMEFLOW_GetState(), GAMEFLOW_PRESENTATION);
  EXPECT_EQ(GAMEFLOW_FramesInState(), 0);
  EXPECT_EQ(recorder.goaliePulls, 2) << "state 8's exit ran";
  EXPECT_EQ(recorder.sequenceChecks, 2) << "state 10's update ran inside and after the nested switch";
  EXPECT_EQ(recorder.count("FightSetState8"), 1);
  EXPECT_EQ(g_AD.pace, pace - 10);
  FACEOFF_Complete();
  EXPECT_EQ(GAMEFLOW_GetState(), GAMEFLOW_PRESENTATION) << "a drop outside the faceoff set-up starts no play";
}

}  // namespace
