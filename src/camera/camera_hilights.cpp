/*
 * Runs timed zooms on camera row 0, keeps a glow value per player with a short list of who was
 * given one, and turns game events into camera state. A CamHilight zooms in as it is constructed,
 * is counted down by its owner through Advance and zooms back as it is destroyed, so its lifetime
 * is the effect. The lists and the event state are globals of this file, read elsewhere through
 * getters. CM_InstallEventHandlers has to run before events arrive here, and it clears what
 * earlier events left.
 */
#include "camera/camera_hilights.h"

#include <algorithm>
#include <cmath>

#include "anim/trajectory/trajectory.h"
#include "camera/camera_rows.h"
#include "camera/camera_system.h"
#include "camera/script_tour.h"
#include "cmn/ai/actions/collisions.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/render_qxgl/render_scene.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"

namespace {

// Kind 2 lasts 20000 + 16600 = 36600 ticks and zooms each way over 16600 / 83 = 200 camera units.
// Kind 1 has no zoom-in, so it cuts straight to half the base angle and later takes 20000 / 83 =
// 240 whole units to zoom back.
constexpr HilightEntry kHilights[CM_HILIGHT_KINDS] = {
    {0, 0, 0, 0.0f, 0},           {1, 0, 20000, 2.0f, 1},          {20000, 16600, 16600, 1.45f, 1},
    {20000, 16600, 16600, 1.45f, 1}, {20000, 16600, 16600, 1.32f, 1}, {6833, 16600, 16600, 1.32f, 1},
    {999999, 16600, 16600, 1.32f, 0}, {50000, 16600, 16600, 1.15f, 1},
};

struct Highlight {
  int32_t player;
  float value;
};

struct HighlightList {
  Highlight entries[CM_HIGHLIGHTS];
  int count = 0;
};

// Stand-in: the glow lives here until the player render table holds it.
float glow[CM_HIGHLIGHT_PLAYERS] = {};
HighlightList highlights, savedHighlights;

struct EventState {
  bool zoom = false;
  float reference[3] = {0, 0, 0};
};
EventState events;

constexpr float kReferenceRange = 720.0f;
constexpr float kFarTarget = 3000.0f;
constexpr int kSubjectByte = 33;
constexpr int kUnchangedTargetWord = 10;

const int32_t* Words(const GameEvent& event) { return static_cast<const int32_t*>(event.payload); }

void OnGameEvent(const GameEvent& event) {
  switch (event.kind) {
    case 0:
      events.zoom = true;
      KORUND_ClearIdle();
      KORUND_Restart();
      KORUND_SetSubMode(3);
      break;
    case 1:
      events.zoom = false;
      KORUND_SetSubMode(2);
      break;
    case 22: {
      const CTrajectory* puck = RENDER_GetPuckObject();
      if (!puck) break;
      const CFVector3 at = {puck->keys[0].x, puck->keys[0].y, puck->keys[0].z};
      // The last reference point stays when there is no puck, or no net within 720 of it.
      if (const CAIObject* net = AI_NetWithinRange(at, kReferenceRange)) {
        const CFVector3 spot = net->Position();
        events.reference[0] = spot.x;
        events.reference[1] = spot.y;
        events.reference[2] = spot.z;
      }
      break;
    }
    case 25: {
      events.zoom = true;
      KORUND_SetSubMode(4);
      const int32_t* words = Words(event);
      // A word 2 of 10 leaves the stored target code alone; a null payload does not, and goes on
      // to the distance check.
      if (words && words[2] == kUnchangedTargetWord) break;
      const CTrajectory* puck = RENDER_GetPuckObject();
      Vector3 code = {0, 0, 0};
      int32_t& last = KORUND_LastTargetCode();
      if (!puck || !CM_GetTargetPosition(last, &code)) break;
      const Vector3 gap = code - Vector3{puck->keys[0].x, puck->keys[0].y, puck->keys[0].z};
      if (std::sqrt(Dot(gap, gap)) > kFarTarget) last = 0;
      break;
    }
    case 48:
      if (const int32_t* words = Words(event)) KORUND_SetSubject(words[0]);
      break;
    case 49:
      if (event.payload) KORUND_SetSubject(static_cast<const int8_t*>(event.payload)[kSubjectByte]);
      break;
    default:
      break;
  }
}

}  // namespace

const HilightEntry& CM_GetHilightEntry(int kind) {
  return kHilights[kind >= 0 && kind < CM_HILIGHT_KINDS ? kind : 0];
}

bool CM_IsHilightOptional(int kind) { return CM_GetHilightEntry(kind).optional != 0; }

CamHilight::CamHilight(int hilightKind, float fov, HilightCallback cb, void* userData)
    : kind(hilightKind), callback(cb), data(userData), baseFov(fov) {
  const HilightEntry& entry = CM_GetHilightEntry(kind);
  remaining = entry.hold + entry.zoomIn;
  // A larger factor gives a narrower view: at 1.45 a base of 0.58 becomes 0.4. Factor 0 keeps the
  // base, as kind 0 needs.
  const float target = entry.factor > 0.0f ? baseFov / entry.factor : baseFov;
  CameraRow* row = CM_GetRow(0);
  if (entry.zoomIn != 0) CM_ZoomTo(row, target, static_cast<float>(entry.zoomIn / CM_TICKS_PER_UNIT));
  else CM_SetFov(row, target);
}

// The kind is cleared last because the callback may still read it and the zoom-out time is looked
// up by it.
CamHilight::~CamHilight() {
  if (callback) callback(data);
  CM_ZoomTo(CM_GetRow(0), baseFov,
            static_cast<float>(CM_GetHilightEntry(kind).zoomOut / CM_TICKS_PER_UNIT));
  kind = 0;
  remaining = -1;
}

// When this returns null, noexcept makes the new expression skip the constructor and yield null,
// so no zoom starts.
void* CamHilight::operator new(size_t size) noexcept {
  return NSMEM_alloc("CamHilight", static_cast<int32_t>(size), kHeapFlags);
}

void CamHilight::operator delete(void* block) { MEM_free(block); }

bool CamHilight::Advance(int32_t ticks) {
  if (remaining <= 0) return true;
  remaining -= ticks;
  return remaining <= 0;
}

void CM_SetPlayerHighlight(int player, float value) {
  if (player < 0 || player >= CM_HIGHLIGHT_PLAYERS) return;
  glow[player] = value;
  // The glow is set even when the list is full, but a player left out of the list loses it on
  // restore. A player may be listed twice; on restore the later entry wins.
  if (highlights.count < CM_HIGHLIGHTS) highlights.entries[highlights.count++] = Highlight{player, value};
}

float CM_GetPlayerHighlight(int player) {
  return player >= 0 && player < CM_HIGHLIGHT_PLAYERS ? glow[player] : 0.0f;
}

void CM_ClearPlayerHighlights() {
  std::fill(std::begin(glow), std::end(glow), 0.0f);
  highlights.count = 0;
}

int CM_GetHighlightedPlayer(int i) { return i >= 0 && i < highlights.count ? highlights.entries[i].player : -1; }

void CM_SaveHighlights() { savedHighlights = highlights; }

void CM_RestoreHighlights() {
  CM_ClearPlayerHighlights();
  for (int i = 0; i < savedHighlights.count && i < CM_HIGHLIGHTS; ++i)
    CM_SetPlayerHighlight(savedHighlights.entries[i].player, savedHighlights.entries[i].value);
}

void CM_InstallEventHandlers() {
  events = EventState{};
  EVENTS_SetGroupHandler(EVENT_GROUP_CAMERA, OnGameEvent);
  GF11_Install();
}

bool CM_GetShotZoomFlag() { return events.zoom; }

const float* CM_GetShotReference() { return events.reference; }
