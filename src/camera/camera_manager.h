#pragma once
// The camera manager: the two match cameras (slots) the render scene draws
// from, slot 0 the main viewport and slot 1 the secondary. Each slot runs one
// camera kind (idle, gameplay coverage, replay shot, two-player shot,
// scripted path) over its camera row, converts clock ticks into camera units
// (x 0.012), and fills the camera record the renderer asks for. It keeps the
// camera state across pause and replay, carries the tint and the letterbox
// request of the main camera, and answers the dispatcher's scene commands.

#include <cstdint>

#include "platform/math/vecmath.h"

class CClock;
class CCamTrajectory;
class CamHilight;
class CHRInterface;

constexpr int CM_SLOTS = 2;
constexpr int CM_KIND_LISTENERS = 5;
constexpr int CM_SCENE_COMMAND_EVENT = 16;
constexpr float CM_CAMERA_UNITS_PER_TICK = 0.012f;
// No pending view; the row flag the reverse key turns (the row's end bit).
constexpr int CAMERA_NONE = -1;
constexpr unsigned CAMERA_REVERSE_FLAG = 1u << 21;

enum CameraKind { CM_KIND_IDLE, CM_KIND_COVERAGE, CM_KIND_SHOT, CM_KIND_TWO_SHOT, CM_KIND_SCRIPTED, CM_KINDS };
enum CameraMode { CM_MODE_LIVE, CM_MODE_FROZEN, CM_MODE_REPLAY };

constexpr uint32_t CM_SLOT_RESTART = 1u << 0;
constexpr uint32_t CM_SLOT_ROW_BIT = 1u << 1;

struct CameraSlot {
  int32_t time;  // clock ticks at the slot's last update
  int32_t kind;
  uint8_t players[2];
  CCamTrajectory* path;
  CamHilight* hilight;
  uint32_t flags;
};

// What the renderer draws a slot's camera with. view is the camera's
// placement in the world (rows: its right, up and backward axes, then the eye).
struct CameraRecord {
  Matrix4 view;
  Vector3 eye;
  float angles[3];  // pitch, yaw, roll
  float fov;
  uint8_t farBlurOn, nearBlurOn;
  float focusDistance, farBlurDistance, nearBlurDistance;
  float blurStrength;
};

// The four settings (any may be null): the chosen view (0 means 4, null 5;
// a pending view is stored through it), hilights on, always wide, reverse.
void CM_SetCamSettings(int32_t* view, const int32_t* hilights, const int32_t* forceWide, const int32_t* reverse);
// The match's settings: "Camera", "OnPlay Cams", "Reverse Cam"; no always-wide setting.
void CM_SetCamSettings();
void CM_Init(CClock* clock);
void CM_Shutdown();
CClock* CM_GetCameraClock();
// The single place where a slot changes kind.
void CM_SelectKind(int slot, int kind);
void CM_Update();
void CM_SetPendingCamera(int view);
int CM_GetPendingCamera();
void CM_GameplayCoverage(int slot);
// Slot 0 runs gameplay coverage.
bool CM_IsGameplayCoverage();
void CM_SetIdle(int slot);
void CM_StartShot(int slot);
void CM_StartScripted(int slot);
void CM_StartTwoShot(int slot, int player1, int player2);
using CM_HilightCallback = void (*)(void* data);
// Null while a hilight runs, outside coverage, when not live or out of room.
CamHilight* CM_StartHilight(int slot, int hilightKind, CM_HilightCallback callback, void* data);
// On slot 0; null without starting for an optional kind while hilights are off.
CamHilight* CM_TryHilight(int hilightKind, CM_HilightCallback callback, void* data);
void CM_RestartCoverage();
void CM_Freeze();
void CM_Resume();
bool CM_IsFrozen();
int CM_GetMode();
// The names the front end's menus use: a menu over the match freezes the
// cameras and its close lets them go on; the camera state word is the mode.
inline void CM_EnterMenuState() { CM_Freeze(); }
inline void CM_LeaveMenuState() { CM_Resume(); }
inline int CameraStateWord() { return CM_GetMode(); }
void CM_EnterReplay();
void CM_LeaveReplay();
void CM_SaveState();
void CM_RestoreState();
// The slot's camera record (slot 0's for another slot).
void CM_GetCameraMatrix(int slot, CameraRecord* record);
// The world-to-camera matrix of the slot's camera (the camera looks down its -z).
Matrix4 CM_GetCameraMatrix(int slot);
// Half the slot's field of view, in radians.
float CM_GetHalfAngle(int slot);
CCamTrajectory* CM_GetSlotTrajectory(int slot);
// Slot 0 runs kind 2, 4 or 0.
bool CM_IsShotActive();
bool CM_IsScriptedActive();
bool CM_IsIdle();
// Called after every kind change, in order; false (and a debug print) for a sixth.
bool CM_AddKindListener(void (*listener)());
void CM_SetCoverageAttackLead(int side);
// The tint record: on, the value (0 vignette, 1 texture) and the colours
// handed to the renderer's two colour slots; off at start.
void CM_SetTint(bool on, int mode, uint32_t colourA, uint32_t colourB);
void CM_ApplyTint(CHRInterface* target);
// The handler of dispatcher event 16: tint, crowd and depth-of-field commands.
void CM_SceneCommand(intptr_t contextValue, intptr_t contextPointer, intptr_t command, intptr_t argument);
// Slot 0 or 1, null for another.
const CameraSlot* CM_GetSlot(int slot);

// Names the match core calls.
void CM_ShowPair(int slot, int player1, int player2);
bool CM_RowIsIdle();
// The match core's camera shot: shot 1 is gameplay coverage on slot 0; no other shot exists.
void CM_StartShot(int shot, int first, int second);
bool CM_AddSwitchCallback(void (*listener)());
void CM_ReleaseRow(int slot);
void CM_SetPuckSide(int side);
Vector3 CM_GetCameraPosition(int slot);
// 1 while slot 0 holds a hilight.
int CAMSHOT_HoldFlag();
// Slot n's camera kind for n = 0 or 1, else -1.
int CM_Lookup(int n);
// Row n's end turned around (the reverse key), and its mode flags.
void CM_ToggleReverse(int row);
unsigned CM_GetCameraFlags(int row);
