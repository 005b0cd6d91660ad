// The simulation clock advances one step (330 units, 330/9,900 s) after every
// simulation step, and what reads it follows: the events' time stamps, the
// goal record and the side-menu timer.
#include "cmn/ai/director/director.h"
#include "cmn/ai/flow/stoppage.h"
#include "flow_fixture.h"

namespace {

class SimClock : public FlowFixture {};

// The game timer's own milliseconds; the fixture's scripted timer stands still.
class GameTimerServices : public ScriptedServices {
 public:
  uint32_t TimerMilliseconds() override { return FlowServices::TimerMilliseconds(); }
};

TEST_F(SimClock, EverySimulationStepAdvancesTheClockByOneStep) {
  startAsTheDirectorDoes();
  GAMEFLOW_StartMatch();
  for (int i = 0; i < 300; ++i) DIR_SimStep();
  EXPECT_EQ(g_ZYVTimer.simClock.Now(), 99000);
  EXPECT_EQ(g_ZYVTimer.interpolatedClock.Now(), 99000) << "the interpolated clock takes the step's time";
  ASSERT_EQ(GAMEFLOW_GetState(), GAMEFLOW_LIVE) << "the clock has run";
  EXPECT_LT(CLOCK_GetSeconds(), 1200);

  const std::vector<RecordedEvent>& events = recordedEvents();
  ASSERT_GT(events.size(), 20u);
  EXPECT_EQ(events.front().time, 0) << "the match start's events";
  for (size_t i = 1; i < events.size(); ++i) {
    EXPECT_LE(events[i - 1].time, events[i].time) << "event " << i << " (kind " << events[i].kind << ")";
    EXPECT_EQ(events[i].time % CGameTimer::kUnitsPerStep, 0) << "stamped with the time of its step";
  }
  int stamps = 0;
  for (size_t i = 1; i < events.size(); ++i) stamps += events[i].time > events[i - 1].time ? 1 : 0;
  EXPECT_GT(stamps, 10) << "the stamps rise from step to step";
}

// 30,000 ms are 900 steps of 330/9,900 s; counted in 25 ms frames they would be 1,200.
TEST_F(SimClock, TheSideMenuTimerReadsTheSimulationClock) {
  GameTimerServices timer;
  timer.manual[1] = true;
  FLOW_SetServices(&timer);
  g_AD.period = 0;
  CLOCK_SetSeconds(600);
  g_GameFlow.state = GAMEFLOW_PRESENTATION;
  g_GameFlow.cause = STOP_ICING;
  GAMEFLOW_ArmSideMenus();
  ASSERT_TRUE(GAMEFLOW_IsSideMenuOpen(1));
  for (int i = 0; i < 901; ++i) DIR_SimStep();
  EXPECT_TRUE(GAMEFLOW_IsSideMenuOpen(1)) << "after 900 steps 30,000 ms have passed, not more";
  EXPECT_EQ(GAMEFLOW_GetState(), GAMEFLOW_PRESENTATION);
  DIR_SimStep();
  EXPECT_FALSE(GAMEFLOW_IsSideMenuOpen(1)) << "closed once 30,000 ms are exceeded";
  EXPECT_NE(GAMEFLOW_GetState(), GAMEFLOW_PRESENTATION) << "the presentation goes on";
  FLOW_SetServices(&services);
}

TEST_F(SimClock, TheTimerIsTheSimulationClockInMilliseconds) {
  const struct {
    int32_t units;
    uint32_t milliseconds;
  } cases[] = {{0, 0}, {330, 33}, {9900, 1000}, {297000, 30000}, {297330, 30033}, {2000000000, 202020202}};
  FlowServices defaults;
  for (const auto& c : cases) {
    g_ZYVTimer.simClock.SetTime(c.units);
    EXPECT_EQ(defaults.TimerMilliseconds(), c.milliseconds) << c.units;
  }
}

}  // namespace
