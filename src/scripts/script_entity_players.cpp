/*
 * Plays animation scripts onto the match's objects: the script player asks its selector for entity
 * players, and each of these feeds the segment player that moves its object. A track start stores
 * the script's placement, the next segment start turns it into the segment player's base matrix,
 * and a stop hands the object to its return controller. Timing comes from two clocks that the
 * script player owns and lends to its entities. The hooks and the running count are shared by
 * every script player.
 */
#include "scripts/script_entity_players.h"

#include <cstring>

#include "camera/camera_hilights.h"
#include "camera/camera_manager.h"
#include "camera/camera_path.h"
#include "cmn/render_qxgl/depth_of_field.h"
#include "cmn/render_qxgl/player_objects.h"
#include "cmn/render_qxgl/render_scene.h"
#include "platform/events/event_dispatcher.h"
#include "platform/math/math_constants.h"
#include "scripts/script_entity_db.h"

namespace {

constexpr float kEntityDegrees = kPi / 180.0f;
constexpr int kArenaDoors = 6;
constexpr float kGoalZone = 3000.0f;

ScriptPlaceHook placeHook = nullptr;
ScriptPickTrackHook pickHook = nullptr;
// Raised in OnStarted and lowered in OnStopped by all script players together, so one script
// ending does not hide another that still runs.
int runningScripts = 0;

// Rotation from Euler angles x, y, z in degrees, then the translation.
Matrix4 PlacementMatrix(const float* placement) {
  Matrix4 m;
  EulerAngles{placement[3] * kEntityDegrees, placement[4] * kEntityDegrees, placement[5] * kEntityDegrees, 0}
      .ToMatrix(m);
  m(3, 0) = placement[0];
  m(3, 1) = placement[1];
  m(3, 2) = placement[2];
  return m;
}

}  // namespace

float SCRIPT_LargeRinkX(float x) { return x >= 0 ? x + SCRIPT_LARGE_RINK_SHIFT : x - SCRIPT_LARGE_RINK_SHIFT; }

// The side lines are tested before the goal zones, so a corner takes a side row. With halfWidth
// 1000, x 1300 gives row 2 and x -1300 row 1, both mirrored by mirrorBits; x 0 with z -3200 gives
// row 3, always mirrored. Values exactly on a limit count as inside.
int SCRIPT_LightRigRow(float x, float z, float halfWidth, bool mirrorBits, bool* mirrored) {
  if (x > halfWidth || x < -halfWidth) {
    *mirrored = mirrorBits;
    return x > halfWidth ? 2 : 1;
  }
  if (z > kGoalZone || z < -kGoalZone) {
    *mirrored = true;
    return 3;
  }
  *mirrored = false;
  return 0;
}

// The common entity player.

void CZYVAnimScriptEntityPlayer::OnTrackStarted(ANIMSCRIPT_ENTITY_REQUEST* request, ANIMSCRIPT_TRACK*) {
  entity_ = request->entity;
  std::memcpy(placement_, request->placement, sizeof placement_);
  result_ = request->result;
  placementPending_ = true;
}

// The pending flag limits this to the first segment after a track start, and later segments keep
// that base matrix. The matrix combines the entity record's own placement with the script's.
void CZYVAnimScriptEntityPlayer::OnSegmentStarted(CControlSegmentPlayer* player) {
  CScriptSegmentController* own = GetControlPlayer();
  if (placementPending_ && player == own && entity_) {
    const Matrix4 e = PlacementMatrix(entity_->placement);
    const Matrix4 s = PlacementMatrix(placement_);
    Matrix4 base;
    e.Multiply(base, s);
    own->SetBaseMatrix(base);
  }
  placementPending_ = false;
}

void CZYVAnimScriptEntityPlayer::OnStopped() {
  if (return_ && bound_) return_->Attach(bound_);
  // With no entity record, Kind() reads -1 and Selector() 0, which marks the player as idle.
  entity_ = nullptr;
}

// Match players.

CAnimScriptSkeletonPlayer::CAnimScriptSkeletonPlayer(CTrajectory* bound, int player, PlayerRenderEntry* entry)
    : CZYVAnimScriptEntityPlayer(bound), segment_(this, this), player_(player), entry_(entry) {}

int CAnimScriptSkeletonPlayer::PlayerKind() const { return entry_ ? entry_->kindWord & 0xF : -1; }

void CAnimScriptSkeletonPlayer::OnTracksRead(ByteCursor& cursor) {
  const uint32_t word = cursor.le32();
  // A trailer cut short leaves 0 instead of a partly read word.
  trailer_ = cursor.ok() ? word : 0;
}

void CAnimScriptSkeletonPlayer::OnSegmentStarted(CControlSegmentPlayer* player) {
  CZYVAnimScriptEntityPlayer::OnSegmentStarted(player);
  // SetBankIndex only stores the index; the segment player receives it here, at a segment start.
  segment_.SetBankIndex(bankIndex_);
}

void CAnimScriptSkeletonPlayer::OnStopped() {
  bankIndex_ = 0;
  segment_.SetBankIndex(0);
  CZYVAnimScriptEntityPlayer::OnStopped();
}

// Camera slots.

CAnimScriptCameraPlayer::CAnimScriptCameraPlayer(CZYVAnimScriptPlayer* owner, int slot)
    : CZYVAnimScriptEntityPlayer(CM_GetSlotTrajectory(slot)), owner_(owner), segment_(this, slot), slot_(slot) {}

void CAnimScriptCameraPlayer::OnTracksRead(ByteCursor&) {
  if (takeTheSlot_) CM_StartScripted(slot_);
  SetBoundObject(CM_GetSlotTrajectory(slot_));
  if (CTrajectory* path = BoundObject()) path->Reset();
}

void CAnimScriptCameraPlayer::OnTrackStarted(ANIMSCRIPT_ENTITY_REQUEST* request, ANIMSCRIPT_TRACK* track) {
  // Must run first, because Placement() and Mirrored() below read what it copies from the request.
  CZYVAnimScriptEntityPlayer::OnTrackStarted(request, track);
  // Only slot 0 drives the script's frame range and the light rig; other slots just move their
  // path.
  if (slot_ != 0) return;
  if (setTheRange_ && owner_)
    owner_->SetRange(static_cast<int16_t>(track->firstFrame), static_cast<int16_t>(track->lastFrame));
  bool mirrored = false;
  const int row = SCRIPT_LightRigRow(Placement()[0], Placement()[2], RENDER_GetRinkHalfWidth(), Mirrored(), &mirrored);
  RENDER_SetLightRigPresetMirrored(row, mirrored);
}

void CAnimScriptCameraPlayer::OnStopped() {
  CZYVAnimScriptEntityPlayer::OnStopped();
  if (takeTheSlot_ && CM_IsScriptedActive()) CM_SetIdle(slot_);
}

// The animation-script player.

CZYVAnimScriptPlayer::CZYVAnimScriptPlayer(CScriptEntitySelector* selector, int capacity)
    : CAnimScriptPlayer(capacity), selector_(selector) {
  stepClock_.SetRate(9900, kFrameUnits);
  frameClock_.SetRate(9900, kFrameUnits);
}

void CZYVAnimScriptPlayer::SetHooks(ScriptPlaceHook place, ScriptPickTrackHook pick) {
  placeHook = place;
  pickHook = pick;
}

bool CZYVAnimScriptPlayer::ScriptAnimationRunning() { return runningScripts > 0; }

CAnimScriptEntityPlayer* CZYVAnimScriptPlayer::FindEntityPlayer(ANIMSCRIPT_ENTITY_REQUEST* request) {
  return selector_ ? selector_->FindEntityPlayer(request) : nullptr;
}

void CZYVAnimScriptPlayer::ReadTrailer(ByteCursor& cursor) {
  const uint32_t flags = cursor.le32();
  flags_ = cursor.ok() ? flags : 0;
  stepClock_.SetTime(0);
  frameClock_.SetTime(0);
}

void CZYVAnimScriptPlayer::OnStarted(ANIMSCRIPT_HEADER* script) {
  for (int e = 0; e < GetEntityCount(); ++e) {
    auto* player = dynamic_cast<CAnimScriptSkeletonPlayer*>(GetEntityPlayer(e));
    // Kind() is -1 for a player without an entity record, so idle players are passed over along
    // with other kinds.
    if (player && player->Kind() == 0) player->SetBankIndex(script->animationIndex);
  }
  RENDER_PlaceNets();
  ++runningScripts;
}

void CZYVAnimScriptPlayer::OnFrame() {
  stepClock_.Advance(kFrameUnits);
  // Copied from the step clock rather than advanced by itself, so the two cannot drift apart.
  frameClock_.SetTime(stepClock_.Now());
}

void CZYVAnimScriptPlayer::OnStopped() {
  DepthOfField_ResetParams();
  RENDER_DetachProp(-1);
  for (int door = 0; door < kArenaDoors; ++door) RENDER_TriggerArenaEffect(door, 0, 0);
  for (int i = 0; i < RENDER_PLAYER_RECORDS; ++i)
    if (RENDER_GetPlayerObject(i)) EVSend(i, 0, RENDER_COMMAND_EVENT, 0, 0);
  CM_ClearPlayerHighlights();
  // The guard keeps the count from going negative when a stop arrives without a matching start.
  if (runningScripts > 0) --runningScripts;
}

void CZYVAnimScriptPlayer::BeforeEntityStart(CAnimScriptEntityPlayer* player, ANIMSCRIPT_ENTITY_REQUEST*) {
  auto* entity = dynamic_cast<CZYVAnimScriptEntityPlayer*>(player);
  // The entity gets pointers to this player's clocks, not copies, so it follows each OnFrame step.
  if (entity) entity->GetControlPlayer()->SetScriptClocks(&stepClock_, &frameClock_);
}

int CZYVAnimScriptPlayer::PickTrack(const ANIMSCRIPT_ENTITY* entity) {
  return pickHook ? pickHook(entity) : CAnimScriptPlayer::PickTrack(entity);
}

void CZYVAnimScriptPlayer::Place(float* placement, uint32_t* result, uint32_t value,
                                 CAnimScriptEntityPlayer** entities) {
  // The hook runs before the large-rink shift, so the shift applies to the x it leaves behind: 100
  // becomes 460 and -100 becomes -460, away from the centre.
  if (placeHook) placeHook(CurrentScript(), placement, result, value, entities);
  if (RENDER_IsLargeRink() && (flags_ & SCRIPT_FLAG_LARGE_RINK)) placement[0] = SCRIPT_LargeRinkX(placement[0]);
}
