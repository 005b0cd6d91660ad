#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "cmn/ai/director/director.h"
#include "cmn/ai/director/director_pacing.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/lines/line_change.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/feng_support/ingame_menus.h"
#include "gamemenu/pause_menu.h"
#include "camera/camera_manager.h"
#include "cmn/feng_support/overlay_clock.h"
#include "platform/runtime/cpu.h"
#include "platform/app/ctrl.h"
#include "platform/runtime/fpu.h"
#include "platform/runtime/game_timer.h"
#include "platform/input/input_pace.h"
#include "director_fixture.h"
#include "camera/camera_manager.h"
#include "camera/camera_memory.h"
#include "camera/camera_path.h"
#include "cmn/render_qxgl/render_scene.h"
#include "cmn/render_qxgl/render_trajectory.h"
#include "platform/memory/memory.h"
#include "replay/data_provider.h"
#include "replay/replay_manager.h"
#include "cmn/ai/director/director_state.h"
#include "replay/auto_replay_manager.h"
#include "replay/auto_replay_shot.h"

namespace {

std::deque<std::vector<uint8_t>> waitingFrames;

int handOut(uint8_t* frame) {
  if (waitingFrames.empty()) return 0;
  std::memcpy(frame, waitingFrames.front().data(), INPUT_FRAME_BYTES);
  waitingFrames.pop_front();
  return 1;
}

// A frame with the controllers' head and one command of team 0 or 1.
void queueFrame(int team, int kind) {
  std::vector<uint8_t> frame(INPUT_FRAME_BYTES, 0);
  frame[0] = GM_FRAME_HEAD_BYTES;
  frame[1] = CHUNK_MORE;
  frame[GM_FRAME_HEAD_BYTES] = CHUNK_HEADER_BYTES;
  frame[GM_FRAME_HEAD_BYTES + 1] = team == 0 ? 1 : 2;
  frame[GM_FRAME_HEAD_BYTES + 2] = static_cast<uint8_t>(kind);
  waitingFrames.push_back(frame);
}

TEST(DirectorFrame, RunsOneStepPerInputFrameAndRestoresTheFloatingPointMode) {
  CPU_detect();
  INPUTPACE_install(noStart, noStop, handOut, noTime);
  DIR_SetPacing(DIR_PACE_REAL_TIME);  // every due frame in one pass, as with a window
  CLOCK_SetStopped(false);
  GAME_SetPeriod(0);  // line changes are refused in the shootout
  MATCH_GetCoach(1).CopyTacticBytes(0);  // team 1's offence from level 0, whatever earlier tests left
  queueFrame(0, 4);
  queueFrame(1, 8);
  _mm_setcsr(0x1F80);
  // The counters run for the whole process: count from what earlier tests left.
  const int stepsBefore = DIR_StepCount(), framesBefore = DIR_FrameCount();
  DIR_GameFrame();
  // The mode, not the exception flags the step's arithmetic leaves.
  const uint32_t mode = FPU_getmode() & ~0x3Fu;
  EXPECT_TRUE(mode == FPU_MXCSR_FLUSH || mode == FPU_MXCSR_FLUSH_DAZ);
  EXPECT_EQ(DIR_StepCount() - stepsBefore, 2);
  EXPECT_EQ(DIR_FrameCount() - framesBefore, 1);
  EXPECT_EQ(LINECHG_CurrentLine(0), 2);
  EXPECT_EQ(MATCH_GetCoach(1).Tactics().offenceLevel, 1);
  DIR_GameFrame();
  EXPECT_EQ(DIR_StepCount() - stepsBefore, 2) << "no frame, no step";
  INPUTPACE_install();
}

// The pause menu holds play: the frame that opened it, and each frame while
// it is up, has its commands applied, and no step runs until it closes.
TEST(DirectorFrame, ThePauseMenuHoldsTheStepsWhileTheFramesCommandsApply) {
  INPUTPACE_install(noStart, noStop, handOut, noTime);
  DIR_SetPacing(DIR_PACE_REAL_TIME);
  CLOCK_SetStopped(false);
  GAME_SetPeriod(0);
  GMResetPauseState();
  GMPauseRequest(GM_PAUSE_KEY);
  ASSERT_TRUE(GMIsPlayPaused());
  queueFrame(0, 5);
  queueFrame(0, 4);
  const int stepsBefore = DIR_StepCount();
  DIR_GameFrame();
  EXPECT_EQ(DIR_StepCount(), stepsBefore) << "no step while paused";
  EXPECT_EQ(LINECHG_CurrentLine(0), 3) << "the frame's line change applied";
  EXPECT_EQ(waitingFrames.size(), 1u) << "the loop stops after a frame while paused";
  GMCloseAllMenus();
  DIR_GameFrame();
  EXPECT_EQ(DIR_StepCount() - stepsBefore, 1);
  EXPECT_EQ(LINECHG_CurrentLine(0), 2);
  waitingFrames.clear();
  // The menu left the cameras frozen and the clock held; the next test starts live.
  CM_LeaveMenuState();
  CLOCK_OverlayState().menuHold = false;
  GMResetPauseState();
  INPUTPACE_install();
}

TEST(DirectorFrame, CountsDownTheMenuRequestOncePerFrame) {
  INPUTPACE_install(noStart, noStop, handOut, noTime);
  CTRL_request(3);
  queueFrame(0, CTRL_CMD_RESUME);
  DIR_GameFrame();
  DIR_GameFrame();
  EXPECT_EQ(GAMEFLOW_MenuRequestsApplied(), 0);
  DIR_GameFrame();
  EXPECT_EQ(GAMEFLOW_MenuRequestsApplied(), 1);
  EXPECT_EQ(GAMEFLOW_GetAppliedMenuRequest(), 3);
  INPUTPACE_install();
}

// The game flow ends the match: its match-over state ends the loop, and an
// intermission menu, whose page does not exist yet, is answered with continue.
TEST(DirectorFrame, TheFlowsMatchOverEndsTheLoopAndTheIntermissionIsAnswered) {
  INPUTPACE_install(noStart, noStop, handOut, noTime);
  g_MatchOver = 0;
  g_GameFlow.intermissionState = 1;
  g_GameFlow.intermissionLatch = 1;
  DIR_GameFrame();
  EXPECT_EQ(g_GameFlow.intermissionLatch, 0);
  EXPECT_EQ(g_GameFlow.intermissionState, 2);
  EXPECT_EQ(g_MatchOver, 0);
  GAMEFLOW_SetState(GAMEFLOW_MATCH_OVER_STATE);
  DIR_GameFrame();
  EXPECT_EQ(g_MatchOver, 2);
  g_MatchOver = 0;
  GAMEFLOW_Reset();
  INPUTPACE_install();
}

// The AI frame counter is a signed word of AD; a restored stream may hold
// its largest value, and the count wraps instead of overflowing.
TEST(DirectorFrame, TheAIFrameCounterWrapsInUnsignedArithmetic) {
  for (int32_t before : {0, 41, INT32_MAX, -1, INT32_MIN}) {
    g_AD.aiFrame = before;
    DIR_AIFrame();
    EXPECT_EQ(static_cast<uint32_t>(g_AD.aiFrame), static_cast<uint32_t>(before) + 1u) << before;
  }
  g_AD.aiFrame = 0;
}

// A simulation step is 330 units of the simulation clock; the frame step runs
// one per input frame.
TEST(DirectorFrame, EachStepAdvancesTheSimulationClockByOneStep) {
  INPUTPACE_install(noStart, noStop, handOut, noTime);
  DIR_SetPacing(DIR_PACE_REAL_TIME);
  g_ZYVTimer.simClock.SetTime(1000);
  for (int i = 0; i < 3; ++i) queueFrame(0, 12);
  DIR_GameFrame();
  EXPECT_EQ(g_ZYVTimer.simClock.Now(), 1000 + 3 * 330);
  EXPECT_EQ(g_ZYVTimer.interpolatedClock.Now(), g_ZYVTimer.simClock.Now());
  EXPECT_EQ(g_ZYVTimer.simClock.justSet, 0) << "advanced, not set";
  DIR_GameFrame();
  EXPECT_EQ(g_ZYVTimer.simClock.Now(), 1000 + 3 * 330) << "no frame, no step";
  g_ZYVTimer.simClock.SetTime(0);
  INPUTPACE_install();
}

}  // namespace

namespace director_auto_replay_test {

// A running automatic replay takes the presentation's delay away and the
// frame runs the replay's step (its first step at the first update).
TEST(DirectorFrame, AnAutomaticReplayIsPresentedAndStepsEveryFrame) {
  INPUTPACE_install(noStart, noStop, handOut, noTime);
  DIR_SetPacing(DIR_PACE_REAL_TIME);  // the replay's time is the wall clock's
  CAMTEST_OpenCameraCategories();  // the manager's category, which the match opens
  CAutoReplayManager::Init();
  CAutoReplayManager* manager = CAutoReplayManager::Get();
  ASSERT_NE(manager, nullptr);
  CValueClock wall;
  wall.rateA = wall.rateB = 1000;
  ASSERT_TRUE(manager->SetClock(&wall));
  // A stoppage shot of an empty recording: its clip ends at time 0 and plays nothing.
  CAutoReplayShot* shot = CAutoReplayShot::Create(AUTOREPLAY_STOPPAGE, 0, 1, -1, -1);
  ASSERT_TRUE(manager->StartShot(shot));
  g_Director.presentDelay = 3;
  DIR_GameFrame();
  EXPECT_EQ(g_Director.presentDelay, 0);
  EXPECT_EQ(shot->stepCounter, 0) << "the frame ran the shot's first step";
  wall.Advance(4000);
  DIR_GameFrame();
  EXPECT_FALSE(manager->HoldsReplay()) << "its four seconds are over";
  g_Director.presentDelay = 3;
  DIR_GameFrame();
  EXPECT_EQ(g_Director.presentDelay, 3) << "no replay, no forced presentation";
  g_Director.presentDelay = 0;
  delete shot;
  // Without a window the frame counts the match's step length, whatever the
  // wall clock does: the four seconds end after 4,000 / 33 passes.
  DIR_SetPacing(DIR_PACE_FREE);
  shot = CAutoReplayShot::Create(AUTOREPLAY_STOPPAGE, 0, 1, -1, -1);
  ASSERT_TRUE(manager->StartShot(shot));
  int passes = 0;
  for (; manager->HoldsReplay() && passes < 1000; ++passes) DIR_GameFrame();
  EXPECT_EQ(manager->FramePace(), DIR_STEP_MS);
  EXPECT_NEAR(passes, 4000 / DIR_STEP_MS, 2);
  DIR_SetPacing(DIR_PACE_REAL_TIME);
  delete shot;
  CAutoReplayManager::Destroy();
  INPUTPACE_install();
}

}  // namespace director_auto_replay_test

namespace director_replay_controllers_test {

// Records the sweep operations it is given.
class RecordingController final : public CTrajectoryController {
 public:
  std::string calls;
  void OnDetach() override {}
  void StorePrevious() override { calls += 'S'; }
  void Evaluate() override { calls += 'E'; }
  void Advance() override { calls += 'A'; }
};

// A live step sweeps the controllers of the render world's tables (the first
// step after a reset stores the previous keys first, then evaluates and
// advances); replay playback sweeps the light rig's only, every frame. A
// trajectory without a controller is passed over.
TEST(DirectorFrame, LiveStepsSweepTheRenderTablesAndPlaybackTheLightRigOnly) {
  ASSERT_TRUE(CNSMem::Init());
  CNSMem::Get(0);
  DataProviderManager::Init();
  RENDER_PreInit(RenderSetup{});
  INPUTPACE_install(noStart, noStop, handOut, noTime);
  DIR_SetPacing(DIR_PACE_REAL_TIME);
  waitingFrames.clear();  // one step a queued frame, whatever earlier tests left
  CTrajectory* moved = RENDER_GetLightTrajectory(1);
  CTrajectory* detached = RENDER_GetLightTrajectory(2);
  ASSERT_NE(moved, nullptr);
  ASSERT_NE(detached, nullptr);
  detached->DetachController();
  detached->keys[0] = {1.0f, 2.0f, 3.0f, 1.0f};
  for (int i = 0; i < LIGHTRIG_LIGHTS; ++i)
    if (CLightRigController* controller = RENDER_GetLightController(i)) controller->presetRow = 2;
  moved->timeStep = 330;
  const Vector4 rowZero = moved->keys[0];
  const LightRigPreset& rowTwo = LIGHTRIG_Preset(2, 1);
  ASSERT_NE(rowZero.y, rowTwo.y) << "the rows place light 1 apart";
  struct Row {
    const char* table;
    CTrajectory* path;
  };
  CAMTEST_OpenCameraCategories();
  CM_Init(nullptr);
  const Row rows[] = {{"camera slot 1", CM_GetSlotTrajectory(1)},
                      {"light effect 0", RENDER_GetColour3Trajectory(0)},
                      {"prop slot 37", RENDER_GetPropTrajectory(RENDER_PROP_SLOTS - 1)},
                      {"firework 5", RENDER_GetColour1Trajectory(RENDER_COLOUR1_TRAJECTORIES - 1)}};
  RecordingController recorders[4];
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(rows[i].path, nullptr) << rows[i].table;
    recorders[i].Attach(rows[i].path);
  }

  g_Director.firstFrame = 1;
  queueFrame(0, 12);
  DIR_GameFrame();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(recorders[i].calls, "SEA") << rows[i].table;
  EXPECT_EQ(moved->keys[0].y, rowTwo.y) << "live play evaluates the light rig too";
  EXPECT_GT(moved->time, 0) << "and advances it";
  queueFrame(0, 12);
  DIR_GameFrame();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(recorders[i].calls, "SEAEA") << rows[i].table;

  ReplayManager::SetMode(2);
  const int32_t liveTime = moved->time;
  DIR_GameFrame();
  EXPECT_EQ(moved->keys[0].x, rowTwo.x);
  EXPECT_EQ(moved->previousKeys[0].y, rowTwo.y);
  EXPECT_EQ(moved->time, liveTime + 330) << "advanced one step";
  DIR_GameFrame();
  ReplayManager::SetMode(1);
  EXPECT_EQ(moved->time, liveTime + 660);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(recorders[i].calls, "SEAEA") << rows[i].table << ": not in playback";
  EXPECT_EQ(detached->keys[0].x, 1.0f) << "no controller, nothing moved";
  for (const Row& row : rows) row.path->DetachController();
  CM_Shutdown();
  INPUTPACE_install();
  RENDER_Shutdown();
  DataProviderManager::Init();
}

}  // namespace director_replay_controllers_test
