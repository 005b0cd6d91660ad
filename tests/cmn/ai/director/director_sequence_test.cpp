// The director's fixed orders: the set-up, the AI frame, and the counts that
// a new match starts afresh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmn/ai/director/director.h"
#include "cmn/ai/director/director_pacing.h"
#include "cmn/ai/director/director_init.h"
#include "cmn/ai/director/director_state.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/state/match_state.h"
#include "director_fixture.h"
#include "platform/input/input_pace.h"
#include "platform/math/runtime_rand.h"

namespace {

const std::vector<std::string> kResetWorld = {
    "AITRAJ_ResetSharedTables", "AI_ResetObjects", "SKATER_EmptyOnIceList", "MOMENTUM_Clear",
    "SKATER_ResetAll",          "GOALIE_CreateCollisionGroups", "CStoryTeller::Init", "ACTOR_ResetAll",
    "GAMEFLOW_StartGame"};

std::vector<std::string> resetAI() {
  std::vector<std::string> steps = {"GAME_SetEndsFlag",     "LESSON_CreateObject",   "SKATERUTIL_SetEndZones",
                                    "DEKETREE_Load",        "SKATER_CreateRecords",  "EVENTS_Init",
                                    "GAME_ResetState",      "SHOOT_CreateSetup",     "USERASS_Init",
                                    "FIGHT_Create",         "COACH_CreateTeams",     "PRACTICE_Create",
                                    "LESSON_CreateNarrator", "LINECHG_RestAll",      "AI_SetWhistleFlag",
                                    "DIR_ResetWorld"};
  steps.insert(steps.end(), kResetWorld.begin(), kResetWorld.end());
  for (const char* step : {"CHECK_LoadData", "AUDIO_ResetGameCues", "DIR_SetFirstFrame", "DIR_ClearQuitWord"})
    steps.push_back(step);
  return steps;
}

std::vector<std::string> initTrace() {
  std::vector<std::string> steps = {"DIR_ClearGameplayCalled", "DIR_StartMatch", "SLIDERS_ApplyMatchTuning",
                                    "PCLD_CreatePairs", "DIR_ResetAI"};
  std::vector<std::string> reset = resetAI();
  steps.insert(steps.end(), reset.begin(), reset.end());
  for (const char* step : {"CTRL_clearrequests", "CPuckReceive::Reset", "GMSaveScreenshot", "APP_registercamerakeys",
                           "PRACTICE_UpdateEnabled", "GAMEFLOW_SetPeriodProgress", "DIR_CopyGoalieBias",
                           "DIR_ClearRestoredPlay", "EVAddKeyedHandler", "DIR_UpdateScoreboard", "RUNTIME_srand"})
    steps.push_back(step);
  return steps;
}

TEST(DirectorSetUp, InitRunsStartMatchResetAIAndResetWorldInTheirOrder) {
  g_GameSetup = {};
  StepTrace trace;
  DIR_Init();
  EXPECT_EQ(trace.steps(), initTrace());
  EXPECT_EQ(resetAI().size(), static_cast<size_t>(DIR_RESET_AI_STEPS + DIR_RESET_WORLD_STEPS));
  EXPECT_EQ(kResetWorld.size(), static_cast<size_t>(DIR_RESET_WORLD_STEPS));
}

// A restored match past period 0 keeps its world: only the referee comes
// back. In period 0 the world is reset (and the flow started) only while the
// flow has not started: a restore forces it into the faceoff set-up first.
TEST(DirectorSetUp, RestoreWorldResetsTheWorldOnlyInPeriodZeroBeforeTheFlowStarts) {
  DIR_Init();
  g_AD.period = 1;
  {
    StepTrace trace;
    DIR_RestoreWorld();
    EXPECT_TRUE(trace.steps().empty());
  }
  g_AD.period = 0;
  GAMEFLOW_ForceFaceoffState();
  {
    StepTrace trace;
    DIR_RestoreWorld();
    EXPECT_TRUE(trace.steps().empty());
    EXPECT_EQ(g_GameFlow.state, GAMEFLOW_FACEOFF_SETUP);
  }
  g_GameFlow.state = GAMEFLOW_NONE;
  StepTrace trace;
  DIR_RestoreWorld();
  EXPECT_EQ(trace.steps(), kResetWorld);
}

// The runtime generator of the director scripts starts from the set-up's seed.
TEST(DirectorSetUp, InitSeedsTheRuntimeGeneratorFromTheSetUpSeed) {
  g_GameSetup = {};
  g_GameSetup.data.matchSeed = 1;
  DIR_Init();
  EXPECT_EQ(RUNTIME_rand(), 41);
  g_GameSetup.data.matchSeed = 99;
  DIR_Init();
  int first = RUNTIME_rand();
  DIR_Init();
  EXPECT_EQ(RUNTIME_rand(), first);
}

TEST(DirectorSetUp, SetsTheEndsFlagKeepsTheSeedAndCopiesTheGoalieBias) {
  g_GameSetup = {};
  g_GameSetup.data.matchSeed = 0x12345678;
  g_GameSetup.data.teamSettings[0] = 0x000000A0;  // bias 10
  g_GameSetup.data.teamSettings[1] = 0xFFFFFF3F;  // bias 3
  DIR_Init();
  EXPECT_EQ(g_AD.endsFlag, 1);
  EXPECT_EQ(g_AD.directorStart[0], 10);
  EXPECT_EQ(g_AD.directorStart[1], 3);
  EXPECT_EQ(g_Director.firstFrame, 1);
  EXPECT_EQ(g_MatchOver, 0);
  EXPECT_EQ(GAMEFLOW_GetState(), GAMEFLOW_MATCH_START) << "the flow started by the world reset stays started";
  g_GameSetup = {};
}

TEST(DirectorFrameOrder, TheAIFrameRunsItsNineteenStepsWithThePhysicsStepEleventh) {
  const std::vector<std::string> expected = {
      "AD.aiFrame",         "CPuckPredictor::Update", "USER_CheckSkipRequest",       "USERASS_UpdateSlots",
      "CLOCK_Tick",         "MOMENTUM_Update",        "PRACTICE_Update",             "DIR_UpdateEvents",
      "FIGHT_Update",       "ACTOR_UpdateCollisionGroups", "tPhysicsEngine::Step",   "SKATER_Update",
      "DIR_UpdatePlayers",  "USERASS_Update",         "GAMEFLOW_Update",             "RULES_Update",
      "TEAMS_EndFrame",     "DIR_UpdateMoves",        "CROWD_UpdateExcitement"};
  StepTrace trace;
  DIR_AIFrame();
  EXPECT_EQ(trace.steps(), expected);
  ASSERT_EQ(expected.size(), static_cast<size_t>(DIR_AI_FRAME_STEPS));
}

int handOutOne(uint8_t* frame) {
  static int left = 0;
  if (frame == nullptr) return left = 3;
  if (left == 0) return 0;
  --left;
  for (int i = 0; i < INPUT_FRAME_BYTES; ++i) frame[i] = 0;
  return 1;
}

// The frame and step counts behind the safety limit start from 0 at every
// match set-up, so a second match in one process gets its whole allowance.
TEST(DirectorFrameOrder, EveryMatchSetUpCountsFramesAndStepsFromZero) {
  INPUTPACE_install(noStart, noStop, handOutOne, noTime);
  for (int match = 0; match < 2; ++match) {
    DIR_Init();
    DIR_SetPacing(DIR_PACE_REAL_TIME);  // every frame handed out runs in the pass, as with a window
    EXPECT_EQ(DIR_FrameCount(), 0) << match;
    EXPECT_EQ(DIR_StepCount(), 0) << match;
    handOutOne(nullptr);
    DIR_GameFrame();
    DIR_GameFrame();
    EXPECT_EQ(DIR_FrameCount(), 2) << match;
    EXPECT_EQ(DIR_StepCount(), 3) << match;
  }
  INPUTPACE_install();
}

}  // namespace
