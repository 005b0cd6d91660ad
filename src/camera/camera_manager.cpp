/*
 * Runs the camera slots, whose kind (coverage, shot, two-shot, scripted or idle) decides how each
 * is set up and updated. Kind changes go through CM_SelectKind, which undoes the old kind, sets up
 * the new one and then calls the listeners. CM_Update advances the slots by the camera clock, and
 * CM_GetCameraMatrix reads the result from a slot's row or, for a scripted slot, from its path.
 * CM_SaveState and CM_RestoreState carry the picture across pause and replay. The shared state is
 * in m and savedLights, and CM_Init has to come first.
 */
#include "camera/camera_manager.h"

#include <cmath>
#include <cstring>

#include "camera/camera_hilights.h"
#include "camera/camera_path.h"
#include "camera/camera_rows.h"
#include "camera/camera_system.h"
#include "camera/scene_detail.h"
#include "camera/screen_transitions.h"
#include "camera/script_tour.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/render_qxgl/crowd.h"
#include "cmn/render_qxgl/crowd_bulbs.h"
#include "cmn/render_qxgl/depth_of_field.h"
#include "cmn/render_qxgl/hr_interface.h"
#include "cmn/render_qxgl/render_scene.h"
#include "cmn/render_qxgl/render_trajectory.h"
#include "platform/events/event_dispatcher.h"
#include "platform/math/math_constants.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/print.h"
#include "platform/settings/settings.h"

namespace {

constexpr float kLetterboxRate = 40.0f / 0.7f;
constexpr int kLetterboxScripted = 40;
constexpr float kSettleStep = 4.0f;
constexpr float kTwoShotLook = 100.0f;
constexpr int kCoverageTarget = 0;
constexpr int kRestartTarget = 8;
constexpr float kRestartGlide = 120.0f;
constexpr int kHilightHold = 6;
constexpr int kLightRig = 5;
constexpr int kEulerCamera = 12;
constexpr int kEulerPath = 0;
constexpr int kMostHeldCrowd = 60;

struct TintRecord {
  uint8_t on = 0;
  int32_t mode = 0;
  uint32_t colourA = 0, colourB = 0;
};

struct SavedSlot {
  int16_t kind;
  uint8_t players[2];
  int32_t letterbox;
  uint32_t effects;
  TintRecord tint;
};

struct Settings {
  int32_t* view = nullptr;
  const int32_t* hilights = nullptr;
  const int32_t* forceWide = nullptr;
  const int32_t* reverse = nullptr;
};

struct Manager {
  CameraSlot slots[CM_SLOTS] = {};
  int mode = CM_MODE_LIVE;
  int savedMode = CM_MODE_LIVE;
  int pendingView = -1;
  CClock* clock = nullptr;
  Settings settings;
  TintRecord tint;
  void (*listeners[CM_KIND_LISTENERS])() = {};
  int listenerCount = 0;
  SavedSlot saved[CM_SLOTS] = {};
  CLightRigController* savedControllers[kLightRig] = {};
};
Manager m;

// The light rig's trajectories as saved for pause and replay: they live for
// the whole run of the program, not per match.
CRenderTrajectoryColour savedLights[kLightRig];

int32_t ClockNow() { return m.clock ? m.clock->Now() : 0; }

// The camera clock's rate in ticks per second.
int32_t ClockRate() { return m.clock ? m.clock->rateB : 0; }

bool ValidSlot(int slot) { return slot >= 0 && slot < CM_SLOTS; }

CameraRow* RowOf(int slot) { return CM_GetRow(slot); }

// The view coverage shows: null 5, 0 means 4; always wide means 5.
int ChosenView() {
  if (m.settings.forceWide && *m.settings.forceWide) return 5;
  if (!m.settings.view) return 5;
  return *m.settings.view == 0 ? 4 : *m.settings.view;
}

bool HilightsOff() { return m.settings.hilights && *m.settings.hilights == 0; }

// The camera's render modes: 0 live coverage and 1 scripted scenes draw as
// live play, 2 (replay shots, replays) as a replay.
void SetRenderMode(int cameraMode) { RENDER_Mode(cameraMode == 2 ? 0 : 1); }

// The slot's pointer is cleared before the delete because the destructor runs the caller's
// callback, which may look at the slot; CAMSHOT_HoldFlag, for one, then already reads 0.
void DestroyHilight(CameraSlot& slot) {
  CamHilight* hilight = slot.hilight;
  slot.hilight = nullptr;
  delete hilight;
}

bool ShowsChosenView(int slot) {
  const CameraRow* row = RowOf(slot);
  return m.slots[slot].kind == CM_KIND_COVERAGE && row && CM_ViewType(*row) == ChosenView();
}

// Kind handlers.
void EnterGameplay(int slot) {
  CameraRow* row = RowOf(slot);
  CM_SetViewAndTarget(row, ChosenView(), kCoverageTarget, 0);
  CM_SetDamping(row, true);
  if (slot == 0) {
    SetRenderMode(0);
    RENDER_SetCrowdFlashRate(0);
  }
  CM_SetLiveEffects(slot);
}

void EnterShot(int slot) {
  CameraRow* row = RowOf(slot);
  CM_ResetRow(row);
  CM_SetZoom(row, 50.0f);
  CM_ClearEffects(slot);
  if (slot == 0) SetRenderMode(2);
}

void EnterScripted(int slot) {
  CameraRow* row = RowOf(slot);
  CM_ResetRow(row);
  CM_SetZoom(row, 50.0f);
  CM_ClearEffects(slot);
  CM_SetEffects(slot, CM_EFFECT_SCOREBOARD);
  RENDER_SetLetterboxTarget(kLetterboxScripted, kLetterboxRate);
  if (slot == 0) SetRenderMode(1);
}

// Sets the row up twice: first standing at slot 0's present eye and looking at a point ahead of
// it, then aimed at the two players stored in the slot. The players must be stored before this
// kind is selected.
void EnterTwoShot(int slot) {
  CameraRow* row = RowOf(slot);
  if (!row) return;
  CameraRecord current;
  // slot.kind is already the two-shot here, so for slot 0 the record is filled from its row, even
  // when a scripted path was showing before.
  CM_GetCameraMatrix(0, &current);
  // The camera's backward axis is row 2 of its placement.
  const Vector3 ahead = {current.eye.x - current.view(2, 0) * kTwoShotLook,
                         current.eye.y - current.view(2, 1) * kTwoShotLook,
                         current.eye.z - current.view(2, 2) * kTwoShotLook};
  CM_SetViewAndTarget(row, 0, 3, 0);
  // With the eye at (0, 0, 500) and a backward axis of (0, 0, 1), the fixed point is (0, 0, 400).
  row->fixedPoint = ahead;
  FLT_UpdatePosition(row->filter, 0.0f, current.eye, FLT_MODE_SNAP);
  CM_SetFov(row, current.fov);
  row->fovWide = row->fovTight = current.fov;
  CM_UpdateRow(row, kSettleStep);
  CM_ResetRow(row);
  CM_SetTargetMode(*row, 2);
  const CameraSlot& s = m.slots[slot];
  row->target = s.players[0] + CM_FIRST_PLAYER_TARGET;
  row->target2 = s.players[1] + CM_FIRST_PLAYER_TARGET;
  CM_SetModes(*row, 1, 5, CM_AngleMode(*row), 0, 5);
  row->fovWide = row->fovTight = kPi / 6;
  FLT_SetPositionParams(row->filter, 14.0f, 0.2f, 17.0f);
  FLT_SetAngleParams(row->filter, 7.0f, 0.2f, 0.5f);
  FLT_SetFovParams(row->filter, 20.0f, 0.2f, 0.01f);
  // Channel 4, the yaw, gets its own values; this must follow FLT_SetAngleParams, which covers the
  // yaw too.
  FLT_SetChannelParams(row->filter, 4, 1.0f, 0.7f, 100.0f);
  SetRenderMode(0);
}

void Enter(int slot, int kind) {
  switch (kind) {
    case CM_KIND_COVERAGE: EnterGameplay(slot); break;
    case CM_KIND_SHOT: EnterShot(slot); break;
    case CM_KIND_TWO_SHOT: EnterTwoShot(slot); break;
    case CM_KIND_SCRIPTED: EnterScripted(slot); break;
    default: break;
  }
}

void Leave(int kind) {
  if (kind != CM_KIND_SCRIPTED) CM_ResetAimBone();
}

// Returns the elapsed clock ticks since the slot's last update.
int32_t Tick(CameraSlot& slot, int index) {
  // This sits ahead of the callers' frozen test, so a slot restored under pause still gets one
  // step of 4 units and then stands still.
  if (slot.flags & CM_SLOT_RESTART) {
    CM_UpdateRow(RowOf(index), kSettleStep);
    slot.flags &= ~CM_SLOT_RESTART;
  }
  const int32_t now = ClockNow();
  const int32_t elapsed = now - slot.time;
  slot.time = now;
  return elapsed;
}

void GenericUpdate(int index) {
  CameraSlot& slot = m.slots[index];
  // Tick runs even while frozen, so slot.time keeps up with the clock and the first frame after a
  // resume does not leap by the length of the pause.
  const int32_t elapsed = Tick(slot, index);
  if (m.mode != CM_MODE_FROZEN) CM_UpdateRow(RowOf(index), static_cast<float>(elapsed) * CM_CAMERA_UNITS_PER_TICK);
}

void GameplayUpdate(int index) {
  CameraSlot& slot = m.slots[index];
  const int32_t elapsed = Tick(slot, index);
  if (m.mode == CM_MODE_FROZEN) return;
  // The countdown stops while frozen. It comes before the row update so that the zoom back starts
  // in the same frame in which the time runs out.
  if (slot.hilight && slot.hilight->Advance(elapsed)) DestroyHilight(slot);
  CM_UpdateRow(RowOf(index), static_cast<float>(elapsed) * CM_CAMERA_UNITS_PER_TICK);
}

void ScriptedUpdate(int index) {
  CameraSlot& slot = m.slots[index];
  slot.time = ClockNow();
  if (m.mode == CM_MODE_FROZEN || !slot.path || !slot.path->controller) return;
  slot.path->controller->EvaluatePath();
}

void UpdateSlot(int index) {
  switch (m.slots[index].kind) {
    case CM_KIND_COVERAGE: GameplayUpdate(index); break;
    case CM_KIND_SCRIPTED: ScriptedUpdate(index); break;
    default: GenericUpdate(index); break;
  }
}

void Stop(int slot) {
  if (m.slots[slot].kind != CM_KIND_IDLE) CM_SelectKind(slot, CM_KIND_IDLE);
}

void RestartCoverageUnlessShown(int slot) {
  if (!ShowsChosenView(slot)) CM_SelectKind(slot, CM_KIND_COVERAGE);
}

// Needs a slot that has a row. record.view becomes the camera's placement in the world, with the
// eye in row 3, not the world-to-camera matrix.
void FillFromRow(int slot, CameraRecord& record) {
  const CameraRow* row = RowOf(slot);
  record.eye = row->camPos;
  std::memcpy(record.angles, row->camAngles, sizeof record.angles);
  record.fov = row->fov;
  // Must come before the matrix is built, so that an eye or angles changed here end up in
  // record.view too.
  KORUND_OverrideCamera(&record.eye, record.angles, &record.fov);
  const EulerAngles euler = {record.angles[1], record.angles[0], record.angles[2], kEulerCamera};
  Matrix4 rotation;
  euler.ToMatrix(rotation);
  record.view.Transpose(rotation);
  record.view(3, 0) = record.eye.x;
  record.view(3, 1) = record.eye.y;
  record.view(3, 2) = record.eye.z;
  record.view(3, 3) = 1.0f;
  record.farBlurOn = record.nearBlurOn = 0;
  record.focusDistance = record.farBlurDistance = record.nearBlurDistance = record.blurStrength = 0.0f;
}

void FillFromPath(const CCamTrajectory& path, CameraRecord& record) {
  record.view = path.world;
  record.eye = {path.world(3, 0), path.world(3, 1), path.world(3, 2)};
  record.fov = path.fov;
  record.focusDistance = path.focusDistance;
  record.farBlurDistance = path.farBlurDistance;
  record.nearBlurDistance = path.nearBlurDistance;
  record.farBlurOn = path.farBlurOn;
  record.nearBlurOn = path.nearBlurOn;
  record.blurStrength = path.blurStrength;
  EulerAngles euler;
  euler.FromMatrix(path.world, kEulerPath);
  record.angles[0] = euler.x;
  record.angles[1] = euler.y;
  record.angles[2] = euler.z;
}

}  // namespace

// The pointers are kept, not the values, so a changed setting counts the next time it is read.
// CM_Init drops them, so call this after it.
void CM_SetCamSettings(int32_t* view, const int32_t* hilights, const int32_t* forceWide,
                       const int32_t* reverse) {
  m.settings = Settings{view, hilights, forceWide, reverse};
  CM_SetReverseSetting(reverse);
}

void CM_SetCamSettings() {
  CameraSettings& cameras = g_Settings.cameras;
  CM_SetCamSettings(&cameras.camera, &cameras.onPlayCams, nullptr, &cameras.reverseCam);
}

// The old paths are deleted before m is wiped, and the clock is set before ClockNow is first used.
// Listeners are dropped as well and have to be added again after this.
void CM_Init(CClock* clock) {
  for (CameraSlot& slot : m.slots) delete slot.path;
  m = Manager{};
  m.clock = clock;
  CM_SetReverseSetting(nullptr);
  KORUND_Reset();
  for (int index = 0; index < CM_SLOTS; ++index) {
    CameraSlot& slot = m.slots[index];
    slot.time = ClockNow();
    slot.flags = index == 1 ? CM_SLOT_ROW_BIT : 0;
    slot.path = CCamTrajectory::Create(sizeof(CCamTrajectory));
  }
  TRANS_Init(RENDER_GetHockeyRenderScene());
  CM_SaveState();
  EVAddHandler(CM_SCENE_COMMAND_EVENT, CM_SceneCommand);
  CM_InstallEventHandlers();
}

void CM_Shutdown() {
  // Hilight callbacks still run here, while the slots exist. Wiping m afterwards nulls the path
  // pointers, so the deletes in CM_Init cannot free them twice.
  for (CameraSlot& slot : m.slots) {
    DestroyHilight(slot);
    delete slot.path;
  }
  // The next match starts from the cameras' first state.
  m = Manager{};
  TRANS_Shutdown();
  EVENTS_SetGroupHandler(EVENT_GROUP_CAMERA, nullptr);
  GF11_Uninstall();
}

CClock* CM_GetCameraClock() { return m.clock; }

void CM_SelectKind(int index, int kind) {
  if (!ValidSlot(index) || kind < 0 || kind >= CM_KINDS) {
    PRINT_print(PRINT_GENERAL, "CM_SelectKind - slot %d or kind %d does not exist\n", index, kind);
    return;
  }
  CameraSlot& slot = m.slots[index];
  // Any switch of slot 0 away from a non-idle kind clears the list, so highlights meant for the
  // new kind must be set after CM_SelectKind.
  if (slot.kind != CM_KIND_IDLE && index == 0) CM_ClearPlayerHighlights();
  Leave(slot.kind);
  if (index == 0) {
    RENDER_SetLightRigPreset(0);
    RENDER_SetLetterboxTarget(0, kLetterboxRate);
  }
  CameraRow* row = RowOf(index);
  CM_CancelMoves(row);
  CM_SetAttackLead(row, 0);
  if (kind == CM_KIND_IDLE) {
    KORUND_SetIdle();
    KORUND_Restart();
  } else if (kind == CM_KIND_TWO_SHOT) {
    TRANS_Stop();
  } else if (kind == CM_KIND_COVERAGE) {
    KORUND_ClearIdle();
    KORUND_Restart();
  }
  // The callback of a hilight cut short runs here, while slot.kind is still the old one. Its zoom
  // back on row 0 starts after CM_CancelMoves and before Enter sets the row up again.
  DestroyHilight(slot);
  slot.kind = kind;
  // Dated one second back: if the rate were 1000, the first Tick would return at least 1000. The
  // row thus starts with a second's worth of movement, and a hilight started right after the
  // switch loses that second from its countdown.
  slot.time = ClockNow() - ClockRate();
  Enter(index, kind);
  CM_SelectDetail();
  PRINT_print(PRINT_GENERAL, "CM_SelectKind - slot %d, kind %d, view %d\n", index, kind, row ? CM_ViewType(*row) : -1);
  for (int i = 0; i < m.listenerCount; ++i) m.listeners[i]();
}

void CM_Update() {
  if (m.pendingView != -1) {
    if (m.settings.view) *m.settings.view = m.pendingView;
    if (m.slots[0].kind == CM_KIND_COVERAGE) {
      // Going idle first makes ShowsChosenView false, so coverage restarts even when the picked
      // view is the one already shown. The listeners are called for both switches.
      CM_SelectKind(0, CM_KIND_IDLE);
      CM_GameplayCoverage(0);
      m.slots[0].flags |= CM_SLOT_RESTART;
    }
    m.pendingView = -1;
  }
  for (int index = 0; index < CM_SLOTS; ++index) UpdateSlot(index);
}

void CM_SetPendingCamera(int view) { m.pendingView = view; }

int CM_GetPendingCamera() { return m.pendingView; }

void CM_GameplayCoverage(int slot) {
  if (!ValidSlot(slot) || ShowsChosenView(slot)) return;
  CM_SelectKind(slot, CM_KIND_COVERAGE);
  KORUND_Step(0.0f);
}

bool CM_IsGameplayCoverage() { return m.slots[0].kind == CM_KIND_COVERAGE; }

void CM_SetIdle(int slot) {
  if (ValidSlot(slot)) Stop(slot);
}

void CM_StartShot(int slot) {
  if (!ValidSlot(slot)) return;
  Stop(1);
  CM_SelectKind(slot, CM_KIND_SHOT);
}

void CM_StartScripted(int slot) { CM_SelectKind(slot, CM_KIND_SCRIPTED); }

// The players go in before CM_SelectKind because EnterTwoShot reads them, and the highlights after
// it because it may clear them. Each player number is kept in a byte, so it must lie in 0..255.
void CM_StartTwoShot(int slot, int player1, int player2) {
  if (!ValidSlot(slot)) return;
  m.slots[slot].players[0] = static_cast<uint8_t>(player1);
  m.slots[slot].players[1] = static_cast<uint8_t>(player2);
  CM_SelectKind(slot, CM_KIND_TWO_SHOT);
  if (CameraRow* row = RowOf(slot)) row->snap = 1;
  CM_SetPlayerHighlight(player1, 1.0f);
  CM_SetPlayerHighlight(player2, 1.0f);
  KORUND_TwoShot() = KorundTwoShot{2, player1, player2};
  KORUND_RequestMode(6, 0);
}

// A null return means that nothing started and the callback will not be called. Otherwise the slot
// owns the hilight and deletes it when its time runs out or the kind changes, so callers must not
// delete it.
CamHilight* CM_StartHilight(int slot, int hilightKind, CM_HilightCallback callback, void* data) {
  if (!ValidSlot(slot) || m.slots[slot].hilight || m.slots[slot].kind != CM_KIND_COVERAGE ||
      m.mode != CM_MODE_LIVE)
    return nullptr;
  const CameraRow* row = RowOf(slot);
  m.slots[slot].hilight = new CamHilight(hilightKind, row->fovWide, callback, data);
  return m.slots[slot].hilight;
}

CamHilight* CM_TryHilight(int hilightKind, CM_HilightCallback callback, void* data) {
  if (CM_IsHilightOptional(hilightKind) && HilightsOff()) return nullptr;
  return CM_StartHilight(0, hilightKind, callback, data);
}

void CM_RestartCoverage() {
  RestartCoverageUnlessShown(0);
  // Kind 6 is not optional in the table, so this hilight starts even when the hilight setting is
  // 0. It lasts 999999 + 16600 = 1016599 ticks unless a kind change ends it sooner.
  if (!(CM_IsHilightOptional(kHilightHold) && HilightsOff())) CM_StartHilight(0, kHilightHold, nullptr, nullptr);
  CM_StartTargetMove(RowOf(0), kRestartTarget, kRestartGlide, 0);
}

void CM_Freeze() {
  if (m.mode != CM_MODE_LIVE) return;
  // Slot 1 is stopped before the save, so it is recorded as idle and CM_RestoreState leaves it
  // alone.
  Stop(1);
  CM_SaveState();
  m.mode = CM_MODE_FROZEN;
  TRANS_SetPreload(0);
}

void CM_Resume() {
  if (m.mode == CM_MODE_LIVE) return;
  m.mode = m.savedMode = CM_MODE_LIVE;
  CM_SelectDetail();
}

// Also true during a replay, when the rows do keep moving; only CM_MODE_FROZEN stops the updates.
bool CM_IsFrozen() { return m.mode != CM_MODE_LIVE; }

int CM_GetMode() { return m.mode; }

// Saves no slot state itself: CM_LeaveReplay puts back what the last CM_SaveState recorded, such
// as the one in CM_Freeze. Calls must be paired, since a second entry would record replay as the
// mode to return to.
void CM_EnterReplay() {
  Stop(1);
  Stop(0);
  CM_SetReplayEffects(0);
  RENDER_SetLetterboxTarget(0, kLetterboxRate);
  RENDER_SetCrowdFlashRate(0);
  RENDER_ClearLightShow();
  for (int i = 0; i < kLightRig; ++i)
    if (CLightRigController* controller = RENDER_GetLightController(i))
      controller->Bind(static_cast<CRenderTrajectoryColour*>(RENDER_GetLightTrajectory(i)));
  m.savedMode = m.mode;
  m.mode = CM_MODE_REPLAY;
  CM_SetReplayFlag(true);
  SetRenderMode(2);
}

void CM_LeaveReplay() {
  m.mode = m.savedMode;
  CM_RestoreState();
  CM_SetReplayFlag(false);
}

void CM_SaveState() {
  for (int index = 0; index < CM_SLOTS; ++index) {
    const CameraSlot& slot = m.slots[index];
    m.saved[index] = SavedSlot{static_cast<int16_t>(slot.kind), {slot.players[0], slot.players[1]},
                               RENDER_GetWideScreenTarget(), CM_GetEffects(index), m.tint};
  }
  for (int i = 0; i < kLightRig; ++i) {
    m.savedControllers[i] = RENDER_GetLightController(i);
    if (const CTrajectory* lights = RENDER_GetLightTrajectory(i)) savedLights[i].CopyFrom(*lights);
  }
  CM_SaveHighlights();
}

void CM_RestoreState() {
  for (int i = 0; i < kLightRig; ++i) {
    CLightRigController* controller = m.savedControllers[i];
    auto* lights = static_cast<CRenderTrajectoryColour*>(RENDER_GetLightTrajectory(i));
    // A light still on its saved controller is left alone. For the others the trajectory is copied
    // back before Bind, so the controller is bound to the saved data.
    if (!controller || !lights || RENDER_GetLightController(i) == controller) continue;
    lights->CopyFrom(savedLights[i]);
    controller->Bind(lights);
  }
  for (int index = 0; index < CM_SLOTS; ++index) {
    const SavedSlot saved = m.saved[index];
    CameraSlot& slot = m.slots[index];
    // Stopping first forces a fresh start even if the kind is unchanged. Coverage comes back in
    // the view chosen now, not the one shown at the save. A slot saved as idle or as a shot is
    // left as it is.
    switch (saved.kind) {
      case CM_KIND_COVERAGE:
        Stop(index);
        RestartCoverageUnlessShown(index);
        slot.flags |= CM_SLOT_RESTART;
        break;
      case CM_KIND_TWO_SHOT:
        Stop(index);
        CM_StartTwoShot(index, saved.players[0], saved.players[1]);
        slot.flags |= CM_SLOT_RESTART;
        break;
      case CM_KIND_SCRIPTED:
        Stop(index);
        CM_SelectKind(index, CM_KIND_SCRIPTED);
        break;
      default:
        break;
    }
    if (index == 0) {
      // Set after the slot's switch, which sends the letterbox to 0. For a saved 40 the rate is
      // 4000, against about 57 for a normal change, so it is back far sooner.
      RENDER_SetLetterboxTarget(saved.letterbox, static_cast<float>(saved.letterbox) * 100.0f);
      m.tint = saved.tint;
    }
    CM_SetEffects(index, saved.effects);
  }
  // Comes last, since the switches above clear and add highlights.
  CM_RestoreHighlights();
}

// A slot out of range gives slot 0's camera, and a scripted slot with no path falls back to its
// row.
void CM_GetCameraMatrix(int slot, CameraRecord* record) {
  if (!record) return;
  if (!ValidSlot(slot)) slot = 0;
  const CameraSlot& s = m.slots[slot];
  if (s.kind == CM_KIND_SCRIPTED && s.path) FillFromPath(*s.path, *record);
  else FillFromRow(slot, *record);
}

// Inverts the placement to get the world-to-camera matrix; a placement that cannot be inverted
// gives the identity.
Matrix4 CM_GetCameraMatrix(int slot) {
  CameraRecord record;
  CM_GetCameraMatrix(slot, &record);
  Matrix4 view = record.view;
  if (!view.Invert()) return g_IdentityMatrix4;
  return view;
}

float CM_GetHalfAngle(int slot) {
  CameraRecord record;
  CM_GetCameraMatrix(slot, &record);
  return record.fov * 0.5f;
}

// The slot keeps ownership; the pointer holds until CM_Shutdown or the next CM_Init.
CCamTrajectory* CM_GetSlotTrajectory(int slot) { return ValidSlot(slot) ? m.slots[slot].path : nullptr; }

bool CM_IsShotActive() { return m.slots[0].kind == CM_KIND_SHOT; }

bool CM_IsScriptedActive() { return m.slots[0].kind == CM_KIND_SCRIPTED; }

bool CM_IsIdle() { return m.slots[0].kind == CM_KIND_IDLE; }

// Repeats are not checked for, so a listener added twice is called twice per switch. The list is
// emptied by CM_Init and CM_Shutdown.
bool CM_AddKindListener(void (*listener)()) {
  if (!listener) return false;
  if (m.listenerCount >= CM_KIND_LISTENERS) {
    PRINT_print(PRINT_GENERAL, "CM_AddKindListener - the table of %d listeners is full\n", CM_KIND_LISTENERS);
    return false;
  }
  m.listeners[m.listenerCount++] = listener;
  return true;
}

// CM_SelectKind sets the lead back to 0, so it has to be given again after a switch.
void CM_SetCoverageAttackLead(int side) {
  for (int index = 0; index < CM_SLOTS; ++index)
    if (m.slots[index].kind == CM_KIND_COVERAGE) CM_SetAttackLead(RowOf(index), side);
}

void CM_SetTint(bool on, int mode, uint32_t colourA, uint32_t colourB) {
  m.tint = TintRecord{static_cast<uint8_t>(on ? 1 : 0), mode, colourA, colourB};
}

void CM_ApplyTint(CHRInterface* target) {
  if (!target) return;
  target->tintOn = m.tint.on;
  target->tintMode = m.tint.mode;
  std::memcpy(target->tintColourA, &m.tint.colourA, 4);
  std::memcpy(target->tintColourB, &m.tint.colourB, 4);
}

// Commands 6 to 9 write depth-of-field parameters 0 to 3 from argument, while 10 writes the last
// one from contextValue. The crowd commands are dropped while the crowd is not initialised.
void CM_SceneCommand(intptr_t contextValue, intptr_t, intptr_t command, intptr_t argument) {
  // The default tint colour, bytes 0x62 0x01 0x01 0x01; the second slot's last byte is 36.
  constexpr uint32_t kTintColour = 0x01010162u, kTintSecond = 0x24010162u;
  const bool crowd = CrowdControl::IsInitialised();
  switch (command) {
    case 0:
      CM_SetTint(true, 1, kTintColour, kTintSecond);
      break;
    case 1:
      CM_SetTint(false, 1, m.tint.colourA, m.tint.colourB);
      break;
    case 2:
      if (crowd) CrowdControl::SetExcitement(static_cast<float>(argument) * 0.01f);
      break;
    case 3:
      if (crowd) CrowdControl::SetWave(argument != 0);
      break;
    case 4:
    case 5:
      DepthOfField_ResetParams();
      break;
    case 6:
    case 7:
    case 8:
    case 9:
      DepthOfField_Params()[command - 6] = static_cast<float>(static_cast<int32_t>(argument));
      break;
    case 10:
      DepthOfField_Params()[DOF_PARAMS - 1] = static_cast<float>(static_cast<int32_t>(contextValue));
      break;
    case 11:
      // Capped before the narrowing to int: 75 becomes 60, and a negative count is ignored.
      if (crowd && argument >= 0) CrowdControl::Hold(static_cast<int>(std::min<intptr_t>(argument, kMostHeldCrowd)));
      break;
    default:
      break;
  }
}

const CameraSlot* CM_GetSlot(int slot) { return ValidSlot(slot) ? &m.slots[slot] : nullptr; }

void CM_ShowPair(int slot, int player1, int player2) { CM_StartTwoShot(slot, player1, player2); }

bool CM_RowIsIdle() { return CM_IsIdle(); }

// Unlike the one-argument overload, this takes a shot number, not a slot: 1 means coverage on slot
// 0, and other numbers are only logged.
void CM_StartShot(int shot, int, int) {
  if (shot == 1) CM_GameplayCoverage(0);
  else PRINT_print(PRINT_GENERAL, "CM_StartShot - there is no camera shot %d\n", shot);
}

bool CM_AddSwitchCallback(void (*listener)()) { return CM_AddKindListener(listener); }

void CM_ReleaseRow(int slot) { CM_SetIdle(slot); }

void CM_SetPuckSide(int side) { CM_SetCoverageAttackLead(side); }

Vector3 CM_GetCameraPosition(int slot) {
  CameraRecord record;
  CM_GetCameraMatrix(slot, &record);
  return record.eye;
}

// Set by a hilight of any kind in slot 0, not just the long hold of kind 6.
int CAMSHOT_HoldFlag() { return m.slots[0].hilight ? 1 : 0; }

int CM_Lookup(int n) { return ValidSlot(n) ? m.slots[n].kind : -1; }

void CM_ToggleReverse(int row) { CM_ToggleEnd(CM_GetRow(row)); }

unsigned CM_GetCameraFlags(int row) {
  const CameraRow* r = CM_GetRow(row);
  return r ? r->modeFlags : 0;
}
