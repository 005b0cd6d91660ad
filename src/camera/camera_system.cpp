// Least camera set-up: the settings' choices and the coverage request are
// kept; no camera moves and no behaviour runs yet.
#include "camera/camera_system.h"

#include "camera/camera_manager.h"
#include "platform/settings.h"

namespace {

int gameplayCameraType = CAMERA_NONE;
bool gameplayCoverage = false;
KorundCameraSystem* behaviourSystem = nullptr;

}  // namespace

void CM_SetCamSettings() {
  gameplayCameraType = CameraIndexToType(g_Settings.cameras.camera);
  bool reversed = (CM_GetCameraFlags(0) & CAMERA_REVERSE_FLAG) != 0;
  if (reversed != (g_Settings.cameras.reverseCam != 0)) CM_ToggleReverse(0);
}

int CM_GameplayCameraType() { return gameplayCameraType; }

void CM_GameplayCoverage(int) { gameplayCoverage = true; }

bool CM_IsGameplayCoverage() { return gameplayCoverage; }

KorundCameraSystem* KorundCameraSystem::Create() {
  // One system for the process's life: nothing to free when the match ends.
  static KorundCameraSystem system;
  behaviourSystem = &system;
  return behaviourSystem;
}

KorundCameraSystem* KorundCameraSystem::Get() { return behaviourSystem; }

void KorundCameraSystem::Destroy() { behaviourSystem = nullptr; }
