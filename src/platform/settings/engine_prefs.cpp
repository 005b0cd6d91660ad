/*
 * Carries the loaded settings and the match set-up into the globals that the engine and the
 * renderer read, and turns hot keys into camera changes. ENGINE_GetGamePrefs copies values as they
 * stand at the call, so the settings must be loaded and the match set up before it runs. The key
 * handlers act later, when a key arrives, and the reverse key also writes back into g_Settings.
 */
#include "platform/settings/engine_prefs.h"

#include <cstring>

#include "camera/camera_manager.h"
#include "cmn/ai/fights/fight.h"
#include "cmn/ai/game_setup.h"
#include "cmn/feng_support/key_table.h"
#include "cmn/render_qxgl/render_options.h"
#include "platform/settings/settings.h"
#include "replay/replay_manager.h"

namespace {

constexpr int32_t kDefaultEnginePrefs[ENGINE_PREFS_WORDS] = {4, 0, 1, -1, -1, 0, 1, 2, 0, 0, 0};
constexpr int kKeptWord = 7;         // the eighth word
constexpr int kTwoBitOptionWord = 8;  // the ninth word
constexpr int kMatchStartedWord = 3;

constexpr int kCameraKeyFirst = 0x5E00;  // Ctrl+F1
constexpr int kCameraKeyLast = 0x6300;   // Ctrl+F6
constexpr int kCameraKeyIgnored = 0x6400;  // Ctrl+F7
constexpr int kTabKey = 9;
constexpr int kReplayStateBlocksCameras = 4;

// The key number sits in the high byte: 0x6000 - 0x5E00 is 0x200, shifted right by 8 gives index
// 2, which CameraIndexToType turns into type 2.
void onCameraKey(int code) {
  if (code < kCameraKeyFirst || code > kCameraKeyLast) return;
  if (FIGHT_IsActive() || ReplayManager::State() == kReplayStateBlocksCameras) return;
  CM_SetPendingCamera(CameraIndexToType((code - kCameraKeyFirst) >> 8));
}

// Flips the camera and the setting together to keep them in step; a stored 2 or 3 counts as on and
// becomes 0.
void onReverseKey(int) {
  CM_ToggleReverse(0);
  g_Settings.cameras.reverseCam = g_Settings.cameras.reverseCam ? 0 : 1;
}

}  // namespace

void ENGINE_GetGamePrefs() {
  // This word outlives the reset: it is saved before the copy and put back after it, so its entry
  // in the default table never takes effect here.
  int32_t kept = g_EnginePrefs[kKeptWord];
  std::memcpy(g_EnginePrefs, kDefaultEnginePrefs, sizeof(g_EnginePrefs));
  g_EnginePrefs[kKeptWord] = kept;
  if (GAMESETUP_TwoBitOption()) g_EnginePrefs[kTwoBitOptionWord] = 1;
  g_Settings.matchWord = kMatchStartedWord;
  int32_t spare;
  GAMESETUP_GetUniformIds(0, &g_EnginePrefs[1], &spare);
  GAMESETUP_GetUniformIds(1, &g_EnginePrefs[2], &spare);
  g_EnginePrefs[5] = GAMESETUP_Value();
  const DetailSettings& details = g_Settings.details;
  // The values are matched by position, so their order must follow the members of g_RenderOptions.
  g_RenderOptions = {details.reflectionsEnable, details.iceTexture,  details.puckShadow,
                     details.offplayArena,      details.offplayPlayer, details.onplayArena,
                     details.onplayPlayer,      details.lightingEnable};
}

void APP_registercamerakeys() {
  // The loop takes in Ctrl+F7 as well, but onCameraKey returns at once for that code.
  for (int code = kCameraKeyFirst; code <= kCameraKeyIgnored; code += 0x100) GMSetKeyHandler(code, onCameraKey, 1);
  GMSetKeyHandler(kTabKey, onReverseKey, 1);
}
