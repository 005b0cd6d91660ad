#pragma once
// The camera system's requests from the rest of the game.

constexpr int CAMERA_NONE = -1;
constexpr int CAMERA_COUNT = 16;
constexpr unsigned CAMERA_REVERSE_FLAG = 1u << 21;

// Stores a camera type to switch to at the next camera update (-1 none).
void CM_SetPendingCamera(int type);
int CM_GetPendingCamera();
// Flips the reverse flag of camera n and applies the camera again.
void CM_ToggleReverse(int camera);
unsigned CM_GetCameraFlags(int camera);
