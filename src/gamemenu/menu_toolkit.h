#pragma once
// The in-game menu toolkit: trees of menu items on two pages (one per
// controller side; page 1 has no pointer), each a screen (layer 0) with up
// to five popups over it, drawn through the 2D layer. Commands from the
// command ring and pointer requests from the request ring move the focus,
// press and release items; per-page callbacks run once a frame; closes and
// screen changes made from handlers wait for the end of the frame's
// callbacks. Handlers return nonzero when they handled an event; an item's
// id sits in the low byte of its flags. Main thread only.

#include <cstdint>

#include "gamemenu/ingame_input.h"

struct GMGraphic;
struct GMItem;
struct Screen2DItem;

// Item states.
constexpr uint8_t GM_STATE_NORMAL = 1;
constexpr uint8_t GM_STATE_HIGHLIGHTED = 2;
constexpr uint8_t GM_STATE_PRESSED = 4;

// Item flags (bits 0-7 the id).
constexpr uint32_t GM_ID_MASK = 0xFF;
constexpr uint32_t GM_VISIBLE = 0x100;
constexpr uint32_t GM_SELECTABLE = 0x200;
constexpr uint32_t GM_REDRAW = 0x400;
constexpr uint32_t GM_PAGE1 = 0x800;
constexpr uint32_t GM_OWNS_ARRAY = 0x1000;
constexpr uint32_t GM_POPUP = 0x2000;
constexpr uint32_t GM_VERTICAL = 0x4000;
constexpr uint32_t GM_CAPTURED = 0x20000;
constexpr uint32_t GM_HOVER_ONLY = 0x40000;
constexpr uint32_t GM_OUT_OF_VIEW = 0x80000;
constexpr uint32_t GM_SELECTABLE_IN_VIEW = 0x100000;

// Item events.
enum GMEvent : int {
  GM_EV_UP = 0,
  GM_EV_RIGHT = 1,
  GM_EV_DOWN = 2,
  GM_EV_LEFT = 3,
  GM_EV_ACTIVATE = 12,
  GM_EV_HIGHLIGHT = 14,
  GM_EV_UNHIGHLIGHT = 15,
  GM_EV_POINTER_MOVED = 16,
  GM_EV_BACK = 18,
  GM_EV_SECONDARY_RELEASED = 19,
  GM_EV_PRESSED = 20,
  GM_EV_SECONDARY_PRESSED = 21,
  GM_EV_POINTER_PRESSED = 57,
  GM_EV_CAPTURE_LOST = 61,
  GM_EV_CAPTURE_MOTION = 62,
};

// Pointer commands of the request ring.
constexpr int GM_CMD_POINTER_MOVED = 56;

constexpr int GM_PAGES = 2;
constexpr int GM_MOST_POPUPS = 5;
constexpr int GM_PAGE_CALLBACKS = 20;
constexpr int GM_MENU_SOUNDS = 23;
constexpr int GM_SOUND_ROWS = 28;

using GMHandler = int (*)(GMItem* item, int event);
using GMReleaseFn = void (*)(GMItem* item);
// Per-page callbacks and close callbacks get their four-word block {key, a, b, c}.
using GMPageCallback = void (*)(int32_t* block);
using GMPopCallback = void (*)(intptr_t userValue, int32_t* block);
using GMDeferredFn = void (*)(int32_t a, int32_t b, int32_t c);
using GMDispatcher = int (*)(const GMRequest* command);
using GMIdleCallback = void (*)(int shown);
using GMValueCallback = void (*)(GMItem* item, int direction);

// The words the widgets and the layer headers keep in an item.
struct GMWidgetData {
  // Spinner.
  const char* const* options;
  int16_t optionCount;
  int16_t index;
  GMValueCallback valueCallback;
  // Slider.
  int16_t highest;
  int16_t travel;
  int16_t value;
  // Scrolling list.
  int16_t visibleRows;
  int16_t totalRows;
  int16_t highestFirst;
  int16_t firstRow;
  int32_t focusedRow;
  intptr_t callerA;
  intptr_t callerB;
  // Layer headers: the screen's 2D slot (-1 none), the focus saved by a
  // popup, its user value and pop callback.
  int32_t slot;
  GMItem* savedFocus;
  intptr_t userValue;
  GMPopCallback popCallback;
  // Anything else an item keeps (chat window, timed-message key).
  void* owned;
};

struct GMItem {
  char tag[4];
  uint8_t state;
  uint8_t soundRow;
  uint8_t pointerShape;
  uint32_t flags;
  int16_t graphicCount;
  GMGraphic* graphics;
  int16_t childCount;
  GMItem* children;
  int16_t dirtyX, dirtyY, dirtyHeight, dirtyWidth;
  int16_t x, y;
  GMHandler kindHandler;
  GMHandler userHandler;
  GMHandler windowHandler;
  GMReleaseFn releaseHandler;
  GMItem* links[4];  // up, right, down, left
  GMItem* parent;
  GMWidgetData data;
};

// Toolkit life.
void GMStartToolkit();
void GMResetToolkit();
// Routes all pads to page 0's menus and empties the rings; true when the input pacing is stopped.
bool GMEnterMenuInput();

// Screens.
void GMOpenScreen(GMItem* items, int count, int page);
void GMSetScreenSlot(int page, int slot);
void GMCloseScreen(int page);
void GMReleaseScreen(int page);
void GMSetPageFocus(GMItem* item, int page);
void GMSetFocusItem(GMItem* item, int page);
GMItem* GMPageItems(int page);
int GMPageItemCount(int page);
GMItem* GMPageHover(int page);
GMItem* GMPageFocus(int page);
bool GMPageHasScreen(int page);
int GMPopupDepth(int page);
void GMDrawPage(int page);
// The 2D layer's draw function and close notification for a page's screen
// (user data: the page number).
void GMDrawPageItem(Screen2DItem* slot, void* page);
void GMPageSlotNotify(Screen2DItem* slot, int removed);
// Registers a screen's 2D slot drawing the page; -1 when the layer has no room.
int GMAddScreenSlot(int page, int x, int y, int width, int height);

// Items.
GMItem* GMAllocItems(int count, uint32_t memoryFlags, int pageBit);
void GMReleaseItems(GMItem* array, int count);
void GMMarkItem(GMItem* item);
void GMMarkItemsRecursive(GMItem* array, int count);
void GMShowItem(GMItem* item);
void GMHideItem(GMItem* item);
// point[0], point[1] gain the offsets of the item's ancestors.
void GMItemAbsolutePosition(const GMItem* item, int* point);
void GMSetParents(GMItem* array, int count, GMItem* parent);
void GMLinkVertical(GMItem* array, int count, bool wrap);
void GMSendEvent(GMItem* item, int event);
// Both handlers' results or-ed.
int GMSendEventBoth(GMItem* item, int event);
void GMSetItemState(GMItem* item, int state);

// Focus and commands.
int GMDispatchCommand(const GMRequest* command);
void GMNavigate(GMItem* item, int direction);
void GMKeyPress(GMItem* item);
void GMKeyRelease(GMItem* item);
// The item under a point in screen (2D slot) coordinates, null when none.
GMItem* GMHitTestPage(int page, int x, int y);

// Popups (page 0).
bool GMPushPopup(GMItem* items, int count, GMItem* focus, intptr_t userValue, GMPopCallback popCallback);
void GMPopPopup(int32_t* block);

// Per-page callbacks.
void GMAddPageCallback(int page, GMPageCallback function, int32_t key, int32_t a, int32_t b, int32_t c);
void GMRegisterHandler(GMPageCallback function, int32_t key, int32_t a, int32_t b, int page);
void GMRemovePageCallback(int page, GMPageCallback function);
void GMRemovePageCallbackKey(int page, GMPageCallback function, int32_t key);
// Occupied slots of a page (adds and removes made during the callback loop count once applied).
int GMPageCallbackCount(int page);
void GMSetCloseCallback(GMPageCallback function, const int32_t* block);
void GMClearCloseCallback(int page);
void GMRequestClose(int page);
void GMSetDeferredAction(GMDeferredFn function, int32_t a, int32_t b, int32_t c, int page);
void GMRequestDeferredAction(int page);
void GMSetDispatcher(GMDispatcher function);
void GMClearDispatcher(GMDispatcher function);
// Run before a deferred action: reads the pause-menu layout again.
void GMSetLayoutReader(void (*reader)());

// Pointer.
void GMCentreCursor();
void GMHideCursor();
bool GMPointerActive();
bool GMGetPointerPos(int* x, int* y);
void GMGetHitPos(int* x, int* y);
void GMRefreshHover();
void GMBeginCapture();
void GMEndCapture();
void GMTakeCaptureDelta(int* dx, int* dy);
void GMSetIdleTimeout(int milliseconds);
void GMSetIdleCallback(GMIdleCallback function);
void GMPointerIdleHide();
bool GMPointerWake();
bool GMPointerShown();

// Sounds: table 1 in game, 0 in the front end, others none.
void GMSelectTable(int table);
void GMPlayMenuSound(int n);
void GMPlayMenuSoundParam(int n, int parameter);
// The sound row's menu sound for a column (0 highlight, 1 press, 2
// release, 3 and 4 secondary), -1 for silence or a row outside the table.
int GMItemKindSound(int row, int column);
// Where the menu sounds go (AUDIO_Event unless replaced; null restores it).
using GMSoundSink = void (*)(int id, int count, int parameter);
void GMSetSoundSink(GMSoundSink sink);
// An audio event of its own (72 the pointer entering an item, 71 a menu closing).
void GMMenuAudioEvent(int id);

// The toolkit's clock in timer ticks (TIMER_getticks unless replaced; null restores it).
uint32_t GMTicks();
void GMSetTickClock(uint32_t (*clock)());

// Frame.
void GMFrameUpdate();
// A screen is open on either page.
bool GMAnyPageOpen();
