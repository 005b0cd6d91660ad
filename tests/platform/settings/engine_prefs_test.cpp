/*
 * Checks how the game set-up and the settings become the engine's preference words and render
 * options, and how key codes reach the camera and key handlers. The tests write process-wide
 * globals, run one call and read the globals back, so each sets the inputs it depends on first.
 */
#include "platform/settings/engine_prefs.h"

#include <gtest/gtest.h>

#include "camera/camera_manager.h"
#include "cmn/ai/game_setup.h"
#include "cmn/feng_support/key_table.h"
#include "cmn/render_qxgl/render_options.h"
#include "platform/settings/settings.h"

namespace {

TEST(EnginePrefs, DefaultsWithTheSetUpAndTheEighthWordKept) {
  // The two seeds are opposites: index 7 must keep its 77, while index 9 must be overwritten, its
  // 5 becoming 0.
  g_EnginePrefs[7] = 77;
  g_EnginePrefs[9] = 5;
  g_GameSetup.data.teams[0].option8 = 12;
  g_GameSetup.data.teams[1].option8 = 34;
  g_GameSetup.data.option16 = -2;
  ENGINE_GetGamePrefs();
  // Words 2 and 3: each team's uniform, ten times its uniform number plus the jersey variant (0).
  const int32_t expected[ENGINE_PREFS_WORDS] = {4, 120, 340, -1, -1, -2, 1, 77, 0, 0, 0};
  for (int i = 0; i < ENGINE_PREFS_WORDS; ++i) EXPECT_EQ(g_EnginePrefs[i], expected[i]) << "word " << i + 1;
  EXPECT_EQ(g_Settings.matchWord, 3);
}

TEST(EnginePrefs, TheTwoBitOptionSetsTheNinthWord) {
  struct Row {
    int option;
    int ninth;
  };
  const Row rows[] = {{0, 0}, {1, 1}, {2, 1}, {3, 0}};
  for (const Row& row : rows) {
    // The option sits in bits 17 and 18, so option 2 sets bit 18 alone; bit 11 is set in every
    // row.
    g_GameSetup.data.rulesWord = row.option << 17 | 1 << 11;
    ENGINE_GetGamePrefs();
    EXPECT_EQ(g_EnginePrefs[8], row.ninth) << row.option;
  }
}

TEST(EnginePrefs, DetailsReachTheRenderOptions) {
  g_Settings.details = {};
  g_Settings.details.reflectionsEnable = 1;
  g_Settings.details.puckShadow = 1;
  g_Settings.details.offplayArena = 10;
  g_Settings.details.offplayPlayer = 20;
  g_Settings.details.onplayArena = 30;
  g_Settings.details.onplayPlayer = 40;
  g_Settings.details.lightingEnable = 1;
  ENGINE_GetGamePrefs();
  EXPECT_EQ(g_RenderOptions.reflections, 1);
  EXPECT_EQ(g_RenderOptions.iceTexture, 0);
  EXPECT_EQ(g_RenderOptions.puckShadow, 1);
  EXPECT_EQ(g_RenderOptions.offplayArena, 10);
  EXPECT_EQ(g_RenderOptions.offplayPlayer, 20);
  EXPECT_EQ(g_RenderOptions.onplayArena, 30);
  EXPECT_EQ(g_RenderOptions.onplayPlayer, 40);
  EXPECT_EQ(g_RenderOptions.lighting, 1);
}

TEST(CameraKeys, CtrlF1ToF6ChooseTheCameraOfTheirIndex) {
  APP_registercamerakeys();
  const int types[] = {5, 4, 2, 3, 11, 9};
  for (int index = 0; index < 6; ++index) {
    // Cleared on each pass, so a handler that does nothing cannot pass on the camera left by the
    // index before.
    CM_SetPendingCamera(CAMERA_NONE);
    // Codes lie 0x100 apart: index 0 is 0x5E00 and index 5 is 0x6300.
    ASSERT_TRUE(GMCallKeyHandler(0x5E00 + (index << 8)));
    EXPECT_EQ(CM_GetPendingCamera(), types[index]) << index;
  }
  CM_SetPendingCamera(CAMERA_NONE);
  EXPECT_TRUE(GMCallKeyHandler(0x6400));  // Ctrl+F7 is installed and ignored
  EXPECT_EQ(CM_GetPendingCamera(), CAMERA_NONE);
}

TEST(CameraKeys, TabReversesCameraZeroAndFlipsTheSetting) {
  APP_registercamerakeys();
  struct Row {
    int before;
    int after;
  };
  // The row with 2 shows that any non-zero setting tested here turns to 0, not just 1.
  const Row rows[] = {{0, 1}, {1, 0}, {2, 0}};
  for (const Row& row : rows) {
    g_Settings.cameras.reverseCam = row.before;
    unsigned flags = CM_GetCameraFlags(0);
    ASSERT_TRUE(GMCallKeyHandler(9));
    EXPECT_EQ(g_Settings.cameras.reverseCam, row.after) << row.before;
    // The exclusive or leaves only the bits that changed, so this also fails if another flag
    // moves.
    EXPECT_EQ(CM_GetCameraFlags(0) ^ flags, CAMERA_REVERSE_FLAG);
  }
}

TEST(KeyTable, CodesAboveAByteFoldAndThePreviousHandlerComesBack) {
  GMKeyHandler first = [](int) {};
  GMKeyHandler second = [](int) {};
  // The key table is process-wide: the slot is emptied first and given back.
  GMEnableAllKeys();
  // Setting a handler returns the one it replaces, which is how the old one is kept for the end.
  GMKeyHandler kept = GMSetKeyHandler(222, nullptr, 1);
  EXPECT_EQ(GMSetKeyHandler(0x5E00, first, 1), nullptr);
  // 0x5E00 folds to 0x5E + 128 = 222, the slot of code 222 itself.
  EXPECT_EQ(GMSetKeyHandler(222, second, 0), first);
  EXPECT_FALSE(GMCallKeyHandler(-1));
  GMEnableAllKeys();
  GMSetKeyHandler(222, kept, 1);
}

}  // namespace
