#pragma once
// The Korund camera system: the match camera computed by behaviours. It
// loads the behaviour libraries and the camera graphs from "KORUND.VIV",
// runs the engine with the native libraries and the camera natives, maps a
// camera mode to a top behaviour, steps it once per camera step and hands
// the camera entity's seven values (eye, three angles, field of view) to the
// camera manager in place of its own.

#include <cstdint>

#include "camera/camera_manager.h"



// The initialisation step of the match (the last one, "KorundCameraSystem").
class KorundCameraSystem {
 public:
  // activeMode = 0, KORUND_Start, the mirror policy from the user's
  // camera-end setting, KORUND_Step(0.001). A second call keeps the system.
  static KorundCameraSystem* Create();
  static KorundCameraSystem* Get();
  // KORUND_End.
  static void Destroy();

 private:
  KorundCameraSystem() = default;
};

// The two-player record a two-player shot fills.
struct KorundTwoShot {
  int32_t kind, first, second;
};

// The camera modes of the system: 1-5 gameplay views, 6 the two-player
// shot, 7-16 replay shots. The top behaviour id of a mode (0 for none).
uint32_t KORUND_TopBehaviour(int mode);

void KORUND_Start();
// KORUND_Start on an archive image the caller holds (copied), in place of the file.
void KORUND_StartWithArchive(const uint8_t* bytes, int32_t size);
// dt: the camera time since the last step, in the camera manager's units.
void KORUND_Step(float dt);
// Stores the mode and the delay before the switch; returns mode.
int KORUND_RequestMode(int mode, float delay);
void KORUND_RequestModeFor(int mode, int subject);
int KORUND_GetRequestedMode();
int KORUND_GetActiveMode();
bool KORUND_IsActive();
bool KORUND_IsRunning();
// Replaces the eye, the angles and the field of view when a mode is active
// and a step has computed them; true when it did.
bool KORUND_OverrideCamera(Vector3* eye, float* angles, float* fov);
void KORUND_SetIdle();
void KORUND_ClearIdle();
bool KORUND_IsIdle();
void KORUND_SetSubMode(int mode);
int KORUND_GetSubMode();
// Stops the running top behaviour now; it starts afresh at the next step.
void KORUND_Restart();
// 0 mirrors every gameplay view, 1 all but those with the ends flag set, 2
// only those with it set.
void KORUND_SetMirrorPolicy(int policy);
int KORUND_GetMirrorPolicy();
bool KORUND_GetMirror();
void KORUND_End();
void KORUND_Shutdown();

KorundTwoShot& KORUND_TwoShot();
// The subject a mode request names (a player or point index).
void KORUND_SetSubject(int subject);
int KORUND_GetSubject();
// Set by every mode-6 request, consumed by the camera natives.
bool KORUND_TakeAlternateStart();
// The time step of the step in progress.
float KORUND_GetStepTime();
// The eye last handed to the camera manager.
Vector3 KORUND_GetLastEye();
// The camera entity's handle (0 when none).
uint32_t KORUND_CameraHandle();
// The host's counters.
int32_t KORUND_LiveBlocks();
int32_t KORUND_AllocatedBytes();
// The camera natives' last target code.
int32_t& KORUND_LastTargetCode();
// Clears the requests and the records above (a new camera manager).
void KORUND_Reset();

// The camera screen's third setting (the camera end, 0 to 2): stored in the
// settings and applied at once as the mirror policy.
void CM_SetCameraOption(int value);
