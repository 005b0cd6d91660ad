// Scripted menu commands travel through the menus' queue, the input thread's
// frames and the frame step to the services they change.
#include <gtest/gtest.h>

#include <chrono>

#include "cmn/ai/director/director.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/lines/line_change.h"
#include "cmn/ai/match_teams.h"
#include "cmn/feng_support/ingame_menus.h"
#include "cmn/feng_support/scripted_commands.h"
#include "platform/runtime/exit_handlers.h"
#include "platform/input/input_pace.h"
#include "platform/runtime/timer.h"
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

}  // namespace
