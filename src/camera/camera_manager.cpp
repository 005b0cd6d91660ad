// Least camera system: keeps the pending camera and each camera's flags; no
// camera moves until the camera system exists.
#include "camera/camera_manager.h"

namespace {

int pendingCamera = CAMERA_NONE;
unsigned cameraFlags[CAMERA_COUNT];

}  // namespace

void CM_SetPendingCamera(int type) { pendingCamera = type; }

int CM_GetPendingCamera() { return pendingCamera; }

void CM_ToggleReverse(int camera) {
  if (camera >= 0 && camera < CAMERA_COUNT) cameraFlags[camera] ^= CAMERA_REVERSE_FLAG;
}

unsigned CM_GetCameraFlags(int camera) {
  return (camera >= 0 && camera < CAMERA_COUNT) ? cameraFlags[camera] : 0;
}
