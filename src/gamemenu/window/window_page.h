#pragma once
// The window toolkit's one page: menu items drawn into a software surface
// rather than the 2D layer. The page keeps the hover item, five popup layers
// over a root layer, the item holding the pointer capture, 32 keyed
// callbacks, 4 input handlers, 8 periodic task slots, a 16-entry event ring
// and the shown dialog item. Nothing in the game services the page: the
// screen that uses it calls GMWinServiceFrame once a frame and redraws the
// dirty tiles. Main thread only.

#include <cstdint>

#include "gamemenu/menu_toolkit.h"

// Item flag of the window toolkit: the item also takes auto-repeat presses.
constexpr uint32_t GM_AUTO_REPEAT = 0x8000;
// Events of the window toolkit's widgets.
constexpr int GM_EV_SWITCHED = 17;
constexpr int GM_EV_REPEAT = 63;

constexpr int GM_WIN_CALLBACKS = 32;
constexpr int GM_WIN_INPUT_HANDLERS = 4;
constexpr int GM_WIN_PERIODIC_SLOTS = 8;
constexpr int GM_WIN_EVENT_RING = 16;

struct GMWinEvent {
  int32_t kind, a, b, c, d;
};
// An input handler sees each event of the ring; nonzero when it took it.
using GMWinInputHandler = int (*)(const GMWinEvent* event);
using GMWinPeriodic = void (*)(intptr_t userValue);

// Empties the page, its callbacks, handlers and ring; pushed popups are popped
// and their items released (the root layer's items are the caller's).
void GMWinResetPage();

// The root layer (index 0) and the popup layers above it, depth + 1 in all.
GMItem* GMWinRootLayer();
// The screen's items on the root layer (their parents set to it); null empties it.
void GMWinSetRootItems(GMItem* items, int count);
GMItem* GMWinHoverItem();
void GMWinSetHoverItem(GMItem* item);
GMItem* GMWinCapturedItem();
void GMWinSetCapturedItem(GMItem* item);
void GMWinSetDialogItem(GMItem* item, GMItem* parent);
GMItem* GMWinDialogItem();

// Popups.
int GMWinPopupDepth();
// The hover item saved by the top popup, null without popups.
GMItem* GMWinPopupFocus();
// Refused (false) at depth 5, for no items or while the page has no root.
bool GMWinPushPopup(GMItem* items, int count, GMItem* focus, intptr_t userValue, GMPopCallback popCallback);
// The top popup's callback hears {key, ., ., 0} before and {..., 1} after;
// its items are released and the saved hover item comes back.
void GMWinPopPopup(int32_t* block);
// A menu sound that plays when the next popup opens (-1 none).
void GMWinSetPendingSound(int sound);

// Keyed callbacks: function and four-word block {key, a, b, c}. Changes
// made while the table is walked wait until the walk ends.
bool GMAddGlobalCallback(GMPageCallback function, int32_t key, int32_t a, int32_t b, int32_t c);
void GMRemoveGlobalCallback(GMPageCallback function);
void GMRemoveGlobalCallbackKey(GMPageCallback function, int32_t key);
int GMWinCallbackCount();
void GMWinRunCallbacks();

bool GMAddInputHandler(GMWinInputHandler function);
void GMRemoveInputHandler(GMWinInputHandler function);

bool GMWinAddPeriodic(GMWinPeriodic function, intptr_t userValue);
void GMWinRemovePeriodic(GMWinPeriodic function);

// The event ring: false when full.
bool GMQueueWinEvent(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d);
bool GMWinNextEvent(GMWinEvent* event);
int GMWinQueuedEvents();

// One frame: the periodic slots, each queued event offered to the input
// handlers in order until one takes it, then the keyed callbacks.
void GMWinServiceFrame();
