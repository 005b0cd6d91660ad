// Least camera set-up: the reverse flag follows the settings and the coverage
// request is kept; no gameplay camera is chosen, none moves and no behaviour runs yet.
#include "camera/camera_system.h"

#include "camera/camera_manager.h"
#include "platform/settings/settings.h"

namespace {

bool gameplayCoverage = false;
KorundCameraSystem* behaviourSystem = nullptr;

}  // namespace

void CM_SetCamSettings() {
  bool reversed = (CM_GetCameraFlags(0) & CAMERA_REVERSE_FLAG) != 0;
  if (reversed != (g_Settings.cameras.reverseCam != 0)) CM_ToggleReverse(0);
}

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
