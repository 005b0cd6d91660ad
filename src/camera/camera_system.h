#pragma once
// The match's camera set-up: the settings' camera choices, gameplay coverage
// on camera row 0, and the camera behaviour system.

// Takes the reverse flag of camera 0 from the settings.
void CM_SetCamSettings();
// Puts camera row 0 on gameplay coverage with the flag given.
void CM_GameplayCoverage(int flag);
// True once camera row 0 is on gameplay coverage.
bool CM_IsGameplayCoverage();

// The camera behaviour system of the match.
class KorundCameraSystem {
 public:
  // Creates the one system (a second call keeps it).
  static KorundCameraSystem* Create();
  static KorundCameraSystem* Get();
  static void Destroy();

 private:
  KorundCameraSystem() = default;
};
