#pragma once
// The match's camera behaviour system, and the camera manager's operations
// the match set-up and the match core call.

#include <cstdint>

#include "camera/camera_manager.h"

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

// The two-player record a two-player shot fills.
struct KorundTwoShot {
  int32_t kind, first, second;
};

// What the camera asks of the behaviour system.
void KORUND_RequestMode(int mode, int delay);
int KORUND_GetRequestedMode();
void KORUND_Step(float dt);
// True while a behaviour computes the camera (the row then stands still).
bool KORUND_IsActive();
void KORUND_SetIdle();
void KORUND_ClearIdle();
bool KORUND_IsIdle();
void KORUND_Restart();
void KORUND_SetSubMode(int mode);
int KORUND_GetSubMode();
// May replace the eye, the angles and the field of view; true when it did.
bool KORUND_OverrideCamera(Vector3* eye, float* angles, float* fov);
KorundTwoShot& KORUND_TwoShot();
// The camera subject the game events name.
void KORUND_SetSubject(int subject);
int KORUND_GetSubject();
// The camera natives' last target code.
int32_t& KORUND_LastTargetCode();
// Clears the requests and the records above.
void KORUND_Reset();
