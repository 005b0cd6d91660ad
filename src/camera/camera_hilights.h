#pragma once
// Camera hilights: the short zoom-ins of gameplay coverage on notable
// moments, each holding for its table time and zooming back when it ends;
// the player highlight list (a glow per player, kept across pause and
// replay); and the camera's game-event handlers.

#include <cstddef>
#include <cstdint>

constexpr int CM_HILIGHT_KINDS = 8;
constexpr int CM_HIGHLIGHTS = 20;
constexpr int CM_HIGHLIGHT_PLAYERS = 65;
// Clock ticks to camera units, as whole units.
constexpr int32_t CM_TICKS_PER_UNIT = 83;

struct HilightEntry {
  int32_t hold, zoomIn, zoomOut;  // clock ticks
  float factor;
  int32_t optional;  // 1: suppressed while the user's hilight setting is 0
};

// The table entry of a kind; kind 0's (nothing) outside 0..7.
const HilightEntry& CM_GetHilightEntry(int kind);
bool CM_IsHilightOptional(int kind);

using HilightCallback = void (*)(void* data);

class CamHilight {
 public:
  static constexpr uint32_t kHeapFlags = 1292;

  // Zooms row 0 in from baseFov at once or over the zoom-in time.
  CamHilight(int kind, float baseFov, HilightCallback callback, void* data);
  // The finish step: the callback, then row 0 zooms back to the base field of view.
  virtual ~CamHilight();
  CamHilight(const CamHilight&) = delete;
  CamHilight& operator=(const CamHilight&) = delete;

  // From the game heap, tagged "CamHilight"; null when there is no room.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block);

  // Counts the ticks down; true once the time has run out.
  bool Advance(int32_t ticks);

  int32_t kind;
  HilightCallback callback;
  void* data;
  int32_t remaining;  // -1 once finished
  float baseFov;
};

// The player's glow (players 0..64); listed while fewer than 20 are.
void CM_SetPlayerHighlight(int player, float value);
float CM_GetPlayerHighlight(int player);
void CM_ClearPlayerHighlights();
// The i-th listed player; -1 outside the list.
int CM_GetHighlightedPlayer(int i);
void CM_SaveHighlights();
// Clears every glow, then re-applies each saved entry.
void CM_RestoreHighlights();

// Installs the camera's handler of the game events (0, 1, 22, 25, 48, 49).
void CM_InstallEventHandlers();
// The shot's zoom flag and reference point the game events set.
bool CM_GetShotZoomFlag();
const float* CM_GetShotReference();
