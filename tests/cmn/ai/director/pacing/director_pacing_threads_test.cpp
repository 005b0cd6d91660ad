// Scripted menu commands travel through the menus' queue, the input thread's
// frames and the frame step to the services they change.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "cmn/ai/director/director.h"
#include "cmn/ai/director/director_pacing.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/lines/line_change.h"
#include "cmn/ai/match_teams.h"
#include "cmn/feng_support/ingame_menus.h"
#include "cmn/feng_support/scripted_commands.h"
#include "platform/runtime/exit_handlers.h"
#include "platform/input/input_pace.h"
#include "platform/runtime/timer.h"
#include "fake_tick_source.h"
#include "queue_heap.h"

namespace {

TEST(DirectorPacing, ScriptedCommandsTakeEffectThroughTheInputFrames) {
  makeQueueHeap();
  TIMER_init(120);
  INPUTPACE_install();
  CLOCK_SetStopped(false);
  GMInitMENU();
  ASSERT_TRUE(GMStartScriptedCommands("0:4:0,1:9:1,2:21:0:0x409"));
  g_InputPace.start();
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool done = false;
  while (!done && std::chrono::steady_clock::now() < limit) {
    DIR_GameFrame();
    done = LINECHG_CurrentLine(0) == 2 && MATCH_GetCoach(1).Tactics().defenceLevel == 1 &&
           g_GameSetup.data.teamSettings[0] == 0x409;
  }
  EXPECT_TRUE(done) << "after " << DIR_FrameCount() << " frames and " << DIR_StepCount() << " steps";
  EXPECT_GT(DIR_StepCount(), 0);
  g_InputPace.stop();
  INPUTPACE_reset();
  GMShutdownMENU();
  runexithandlers();
}


// With a window, passes and steps part: a pass may find no step due, or two.
// A scripted command goes out at its step of the match, whatever the passes'
// pacing, or two runs of one seed would differ with the machine's speed.
int pacedFrames = 0;
int handOutPacedFrame(uint8_t* frame) {
  if (pacedFrames <= 0) return 0;
  --pacedFrames;
  std::memset(frame, 0, INPUT_FRAME_BYTES);
  return 1;
}

TEST(DirectorPacing, AScriptedCommandGoesOutAtItsStepHoweverThePassesArePaced) {
  makeQueueHeap();
  FakeTickSource clock;
  INPUTPACE_install([] {}, [] {}, handOutPacedFrame, [] { return int32_t{0}; });
  DIR_SetPacing(DIR_PACE_REAL_TIME);
  GMInitMENU();
  const int firstStep = DIR_PlayStepCount();
  const std::string commands = std::to_string(firstStep + 2) + ":4:0";
  ASSERT_TRUE(GMStartScriptedCommands(commands.c_str()));
  for (int pass = 0; pass < 5; ++pass) DIR_GameFrame();
  EXPECT_EQ(DIR_PlayStepCount(), firstStep);
  EXPECT_FALSE(GMHasPendingMessage()) << "five passes with no step due post nothing";
  pacedFrames = 1;
  DIR_GameFrame();
  DIR_GameFrame();
  EXPECT_FALSE(GMHasPendingMessage()) << "one step run of the two";
  pacedFrames = 2;
  DIR_GameFrame();  // a late pass runs both steps due
  DIR_GameFrame();
  EXPECT_EQ(DIR_PlayStepCount(), firstStep + 3);
  EXPECT_TRUE(GMHasPendingMessage()) << "posted once its two steps have run";
  GMStopScriptedCommands();
  INPUTPACE_install();
  GMShutdownMENU();
  runexithandlers();
}

}  // namespace
