// The frame's pacing on a clock of the test's own: with a window a pass waits
// only for what is left until the next step, without one it never waits.
#include "cmn/ai/director/director_pacing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "cmn/ai/director/director.h"
#include "fake_tick_source.h"
#include "platform/input/input_pace.h"
#include "director_fixture.h"

namespace {

// Passes of the frame's pacing whose rendering takes renderMs of the clock:
// the mean milliseconds a pass took.
double meanPass(FakeTickSource& clock, int passes, int renderMs) {
  const uint32_t start = clock.now;
  for (int pass = 0; pass < passes; ++pass) {
    DIR_PaceWait();
    clock.pause(renderMs);
  }
  return static_cast<double>(clock.now - start) / passes;
}

class DirectorPacingTest : public ::testing::Test {
 protected:
  void TearDown() override { DIR_SetPacing(DIR_PACE_REAL_TIME); }
  FakeTickSource clock;
};

TEST_F(DirectorPacingTest, AWindowPassWaitsOnlyForWhatIsLeftOfTheStep) {
  struct Row {
    int renderMs;
    double lowest, highest;
  };
  // An instant render is paced to the step; a render of a step or more is
  // never slowed further.
  const Row rows[] = {{0, DIR_STEP_MS - 1, DIR_STEP_MS + 2}, {10, DIR_STEP_MS - 1, DIR_STEP_MS + 2},
                      {DIR_STEP_MS, DIR_STEP_MS, DIR_STEP_MS}, {40, 40, 40}, {200, 200, 200}};
  for (const Row& row : rows) {
    DIR_SetPacing(DIR_PACE_REAL_TIME);
    const double mean = meanPass(clock, 100, row.renderMs);
    EXPECT_GE(mean, row.lowest) << "render " << row.renderMs;
    EXPECT_LE(mean, row.highest) << "render " << row.renderMs;
  }
}

TEST_F(DirectorPacingTest, ASlowPassIsNotMadeUpByShortWaitsAfterAStall) {
  DIR_SetPacing(DIR_PACE_REAL_TIME);
  EXPECT_EQ(DIR_PaceWait(), 0);
  EXPECT_EQ(DIR_PaceWait(), DIR_STEP_MS);
  clock.stall(DIR_PACE_STALL_MS + 100);  // the process was not scheduled
  EXPECT_EQ(DIR_PaceWait(), 0);
  EXPECT_EQ(DIR_PaceWait(), DIR_STEP_MS) << "the schedule starts again from the stalled pass";
  clock.pause(DIR_STEP_MS + 5);  // a pass a little late is caught up without waiting
  EXPECT_EQ(DIR_PaceWait(), 0);
  EXPECT_EQ(DIR_PaceWait(), DIR_STEP_MS - 5);
}

TEST_F(DirectorPacingTest, WithoutAWindowAPassNeverWaitsUnlessANetworkMatchPacesIt) {
  DIR_SetPacing(DIR_PACE_FREE);
  EXPECT_TRUE(INPUTPACE_isunpaced());
  EXPECT_EQ(meanPass(clock, 1000, 0), 0.0);
  DIR_PaceWait(true);
  EXPECT_EQ(DIR_PaceWait(true), DIR_STEP_MS) << "network peers step together in real time";
  DIR_SetPacing(DIR_PACE_REAL_TIME);
  EXPECT_FALSE(INPUTPACE_isunpaced());
}

TEST_F(DirectorPacingTest, WithoutAWindowOnePassInAHundredIsRendered) {
  DIR_SetPacing(DIR_PACE_REAL_TIME);
  for (int pass = 0; pass < 3; ++pass) EXPECT_TRUE(DIR_PassIsRendered()) << "with a window every pass";
  DIR_SetPacing(DIR_PACE_FREE);
  int rendered = 0;
  for (int pass = 0; pass < 10 * DIR_FREE_PASSES_PER_RENDER; ++pass) rendered += DIR_PassIsRendered();
  EXPECT_EQ(rendered, 10);
}

// Every call of the frame finds a frame, as the unpaced input pacing gives one.
int alwaysAFrame(uint8_t* frame) {
  std::memset(frame, 0, INPUT_FRAME_BYTES);
  return 1;
}

TEST_F(DirectorPacingTest, WithoutAWindowAThousandStepsTakeNoWait) {
  INPUTPACE_install(noStart, noStop, alwaysAFrame, noTime);
  DIR_SetPacing(DIR_PACE_FREE);
  const int stepsBefore = DIR_StepCount();
  const uint32_t start = clock.now;
  for (int pass = 0; pass < 1000; ++pass) DIR_GameFrame();
  EXPECT_EQ(DIR_StepCount() - stepsBefore, 1000) << "one step a pass";
  EXPECT_EQ(clock.now, start) << "no time was let pass";
  INPUTPACE_install();
}

// With a window the input pacing hands out a frame when its step is due:
// here one every other call, so that each pass of the frame runs one step.
bool frameDue = false;
int oneFramePerPass(uint8_t* frame) {
  frameDue = !frameDue;
  if (frameDue) std::memset(frame, 0, INPUT_FRAME_BYTES);
  return frameDue ? 1 : 0;
}

TEST_F(DirectorPacingTest, TheFramePacesItsPassesToTheStepWithAWindow) {
  INPUTPACE_install(noStart, noStop, oneFramePerPass, noTime);
  DIR_SetPacing(DIR_PACE_REAL_TIME);
  frameDue = false;
  const int stepsBefore = DIR_StepCount();
  const uint32_t start = clock.now;
  for (int pass = 0; pass < 100; ++pass) DIR_GameFrame();
  EXPECT_EQ(DIR_StepCount() - stepsBefore, 100);
  const double mean = static_cast<double>(clock.now - start) / 100;
  EXPECT_GE(mean, DIR_STEP_MS - 1) << "an instant render is paced to the step";
  EXPECT_LE(mean, DIR_STEP_MS + 2);
  INPUTPACE_install();
}

// Which pacing a run starts with: free without a display, real time with one
// or when the run setting asks for it.
TEST_F(DirectorPacingTest, TheRunSettingRestoresTheRealTimePaceWithoutAWindow) {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const std::string savedDisplay = display ? display : "", savedWayland = wayland ? wayland : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  struct Row {
    const char* setting;
    DirectorPacing pacing;
  };
  for (const Row& row : {Row{nullptr, DIR_PACE_FREE}, Row{"0", DIR_PACE_FREE}, Row{"1", DIR_PACE_REAL_TIME}}) {
    if (row.setting) setenv("GELVARO_REAL_TIME", row.setting, 1);
    else unsetenv("GELVARO_REAL_TIME");
    EXPECT_EQ(DIR_DefaultPacing(), row.pacing) << (row.setting ? row.setting : "unset");
  }
  unsetenv("GELVARO_REAL_TIME");
  setenv("DISPLAY", ":99", 1);
  EXPECT_EQ(DIR_DefaultPacing(), DIR_PACE_REAL_TIME);
  if (display) setenv("DISPLAY", savedDisplay.c_str(), 1);
  else unsetenv("DISPLAY");
  if (wayland) setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
}

}  // namespace
