// Least behaviour system: it records what the camera asks of it and never
// runs a behaviour, so it never overrides the camera manager's own values.
#include "camera/camera_system.h"

namespace {

KorundCameraSystem* behaviourSystem = nullptr;

struct Requests {
  int mode = 0;
  bool idle = false;
  int subMode = 0;
  int subject = -1;
  int32_t lastTargetCode = 0;
  KorundTwoShot twoShot = {0, -1, -1};
};
Requests requests;

}  // namespace

KorundCameraSystem* KorundCameraSystem::Create() {
  // One system for the process's life: nothing to free when the match ends.
  static KorundCameraSystem system;
  behaviourSystem = &system;
  return behaviourSystem;
}

KorundCameraSystem* KorundCameraSystem::Get() { return behaviourSystem; }

void KorundCameraSystem::Destroy() { behaviourSystem = nullptr; }

void KORUND_RequestMode(int mode, int) { requests.mode = mode; }

int KORUND_GetRequestedMode() { return requests.mode; }

void KORUND_Step(float) {}

bool KORUND_IsActive() { return false; }

void KORUND_SetIdle() { requests.idle = true; }

void KORUND_ClearIdle() { requests.idle = false; }

bool KORUND_IsIdle() { return requests.idle; }

void KORUND_Restart() {}

void KORUND_SetSubMode(int mode) { requests.subMode = mode; }

int KORUND_GetSubMode() { return requests.subMode; }

bool KORUND_OverrideCamera(Vector3*, float*, float*) { return false; }

KorundTwoShot& KORUND_TwoShot() { return requests.twoShot; }

void KORUND_SetSubject(int subject) { requests.subject = subject; }

int KORUND_GetSubject() { return requests.subject; }

int32_t& KORUND_LastTargetCode() { return requests.lastTargetCode; }

void KORUND_Reset() { requests = Requests{}; }
