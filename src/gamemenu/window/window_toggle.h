#pragma once
// Toggles of the window toolkit: an item (tag "STG") with two parts (tag
// "STS"), off and on, one shown. Each part has a switch animation (7 ticks
// a frame, shown only in item state 64) and a highlight animation (5 ticks a
// frame, shown in states 1 to 4). Activating swaps the parts: the incoming
// one plays its switch animation from frame 0 and, when it ends, returns to
// state 1 while the toggle's user handler hears event 17.

#include <cstdint>

#include "gamemenu/menu_toolkit.h"

struct Shape;

constexpr uint8_t GM_STATE_SWITCHING = 64;
constexpr int GM_TOGGLE_SWITCH_TICKS = 7;
constexpr int GM_TOGGLE_HIGHLIGHT_TICKS = 5;

// The pictures of one part: its switch and highlight animations.
struct GMTogglePictures {
  Shape* const* switchFrames;
  int switchCount;
  Shape* const* highlightFrames;
  int highlightCount;
};

// False without pictures or memory. The toggle's state (0 off, 1 on) is in data.index.
bool GMInitToggle(GMItem* item, const GMTogglePictures* off, const GMTogglePictures* on, int state, int x, int y,
                  GMHandler handler);
// Swaps to the part of state (0 or 1); nothing when it is shown already.
void GMSetToggle(GMItem* toggle, int state);
int GMToggleState(const GMItem* toggle);

// Steps every animation of the items and their children at a tick,
// refreshing the items whose pictures changed.
void GMWinStepAnimations(GMItem* array, int count, uint32_t tick);
