/*
 * Runs menu pages frame by frame: GMFrameUpdate gathers pointer and command input, routes it to
 * items, then runs each page's callbacks. Commands and pointer requests go through the dispatcher
 * of page 0, normally GMDispatchCommand, even when they concern page 1. A page stacks its screen
 * in layer 0 with popups above it, and items form trees drawn first to last and hit-tested last to
 * first. Callbacks may add or remove callbacks while they run, because such changes wait in a
 * queue. A screen is opened before it gets its 2D slot, since opening clears the slot.
 */
#include "gamemenu/menu_toolkit.h"

#include <cstring>

#include "cmn/feng_support/ingame_menus.h"
#include "cmn/render_qxgl/screen_2d.h"
#include "gamemenu/menu_graphics.h"
#include "gamemenu/menu_pointer.h"
#include "platform/input/input.h"
#include "platform/input/input_pace.h"
#include "platform/memory/heap.h"
#include "platform/runtime/print.h"
#include "platform/runtime/timer.h"
#include "platform/window/display.h"

namespace {

// Layer 0 is the screen and the higher layers are popups, so GM_MOST_POPUPS has to stay below this
// count.
constexpr int kLayers = 7;
// Bounds followLink when the links form a ring that does not lead back to the starting item.
constexpr int kMostLinkSteps = 1024;
constexpr int kPlatformTicksPerSecond = 120;
// Adds and removes made while the callback table is busy wait here.
constexpr int kPendingOps = 2 * GM_PAGE_CALLBACKS;

// A null function marks a free slot. block[0] is the key, and a callback receives a pointer to the
// block inside the table, so values it writes there last until its next run.
struct CallbackSlot {
  GMPageCallback function;
  int32_t block[4];
};

// kRemove ignores the block, kRemoveKey reads just block[0], and kAdd stores the whole slot.
struct PendingOp {
  enum Kind : uint8_t { kAdd, kRemove, kRemoveKey } kind;
  CallbackSlot slot;
};

// On page 0, hover is the pointer's item and focus the one that commands act on. Page 1 uses hover
// for both purposes.
struct Page {
  GMItem* hover;
  GMItem* focus;
  GMItem layers[kLayers];
  // Index of the top layer, so 0 means that the screen has no popup over it.
  int16_t popupDepth;
  uint8_t closeRequested;
  uint8_t deferredPending;
  bool screenOpen;
  CallbackSlot callbacks[GM_PAGE_CALLBACKS];
  PendingOp pending[kPendingOps];
  int pendingCount;
  // Input reads this from page 0 alone; the copy in page 1 is merely cleared.
  GMDispatcher dispatcher;
  GMPageCallback closeCallback;
  int32_t closeBlock[4];
  GMDeferredFn deferred;
  int32_t deferredArgs[3];
};

// enabled permits pointer input, while pointerMode says that the pointer rather than the commands
// currently drives the highlight. The two differ whenever a command was the latest input.
struct PointerState {
  bool enabled;
  bool pointerMode;
  bool captured;
  bool idleHidden;
  // Zero turns idle hiding off.
  uint32_t idleTicks;
  GMIdleCallback idleCallback;
  // Hit positions are in page coordinates, last positions in mouse coordinates.
  int hitX, hitY;
  int lastX, lastY, lastButtons;
  uint32_t lastActivity;
  int originX, originY;
  int motionX, motionY;
};

Page pages[GM_PAGES];
PointerState pointer;
// The callback tables' re-entrancy flag: set while the frame runs a page's callbacks.
bool callbacksBusy = false;
// Called just before a page's deferred action runs.
void (*layoutReader)() = nullptr;
uint32_t (*tickClock)() = TIMER_getticks;

bool validPage(int page) { return page == 0 || page == 1; }

// A null item counts as page 0.
int pageOf(const GMItem* item) { return item && (item->flags & GM_PAGE1) ? 1 : 0; }

// Forgets the layers' items without releasing them. The slot must be set to -1 by hand because 0
// is a valid 2D slot.
void clearLayers(Page& p) {
  for (GMItem& layer : p.layers) {
    layer = GMItem{};
    layer.data.slot = -1;
  }
  p.popupDepth = 0;
}

void clearPage(Page& p) {
  p = Page{};
  clearLayers(p);
}

void redraw(GMItem* item) {
  if (item) item->flags |= GM_REDRAW;
}

void setState(GMItem* item, int state) {
  if (item) item->state = static_cast<uint8_t>(state);
}

void playKindSound(const GMItem* item, int column) {
  if (item) GMPlayMenuSound(GMItemKindSound(item->soundRow, column));
}

// Without a mouse state this reports the last known position and no buttons, so pollPointer sees
// no movement. Buttons are packed as bits: the first gives 1, the second 2, both together 3.
void mousePosition(int* x, int* y, int* buttons) {
  const auto* state = reinterpret_cast<const MouseStateRecord*>(MOUSE_getstate(INPUT_STATE_READ));
  if (!state) {
    *x = pointer.lastX;
    *y = pointer.lastY;
    if (buttons) *buttons = 0;
    return;
  }
  *x = state->x;
  *y = state->y;
  if (buttons) *buttons = (state->buttons[0] ? 1 : 0) | (state->buttons[1] ? 2 : 0);
}

void moveMouse(int x, int y) {
  MOUSE_setstate(INPUT_STATE_X, x);
  MOUSE_setstate(INPUT_STATE_Y, y);
}

void dispatch(const GMRequest& command) {
  if (pages[0].dispatcher) pages[0].dispatcher(&command);
}

// Item search under a point, children before their parent, last to first.
GMItem* hitItems(GMItem* array, int count, int originX, int originY, int x, int y) {
  // Later items are drawn over earlier ones, so searching backwards finds the topmost first.
  for (int i = count - 1; i >= 0; --i) {
    GMItem& item = array[i];
    if (!(item.flags & GM_VISIBLE)) continue;
    const int ox = originX + item.x, oy = originY + item.y;
    // Children are searched even if the point lies outside the parent's graphics or the parent is
    // not selectable. An invisible parent, however, hides its whole subtree from the search.
    if (item.childCount > 0)
      if (GMItem* child = hitItems(item.children, item.childCount, ox, oy, x, y)) return child;
    if ((item.flags & GM_SELECTABLE) && GMHitTestGraphics(ox, oy, item.graphics, item.graphicCount, x, y))
      return &item;
  }
  return nullptr;
}

// Draws each visible item whether or not it is marked for redraw, the parent before its children,
// and clears the mark. Child positions are relative to the parent, so the origin accumulates on
// the way down.
void drawItems(GMItem* array, int count, int originX, int originY) {
  for (int i = 0; i < count; ++i) {
    GMItem& item = array[i];
    if (!(item.flags & GM_VISIBLE)) continue;
    const int ox = originX + item.x, oy = originY + item.y;
    GMDrawGraphics(ox, oy, item.graphics, item.graphicCount, item.state);
    item.flags &= ~GM_REDRAW;
    if (item.childCount > 0) drawItems(item.children, item.childCount, ox, oy);
  }
}

// Screen point to the page's coordinates through the screen's 2D slot.
void toScreen(int page, int* x, int* y) {
  const int slot = pages[page].layers[0].data.slot;
  // Without a 2D slot the point is used unchanged.
  if (slot < 0) return;
  int ox = -1, oy = -1;
  RENDER_ScreenTo2DItem(slot, static_cast<float>(*x), static_cast<float>(*y), &ox, &oy);
  *x = ox;
  *y = oy;
}

void showPointerObject(bool shown) {
  GMPointerArtShow(shown);
  if (shown)
    GMShowSystemCursor();
  else
    GMHideSystemCursor();
}

// Pointer input after commands: the focus loses its highlight to the hover item.
void enterPointerModeKeepingHover() {
  Page& p = pages[0];
  pointer.pointerMode = true;
  // When focus and hover are the same item it keeps its highlight, so it needs no reset here.
  if (p.focus && p.focus != p.hover) {
    setState(p.focus, GM_STATE_NORMAL);
    redraw(p.focus);
  }
  showPointerObject(true);
  setState(p.hover, GM_STATE_HIGHLIGHTED);
  redraw(p.hover);
}

void pointerMove(int x, int y) {
  Page& p = pages[0];
  // An item holding the capture flag gets every move, wherever the pointer is, and hover cannot
  // change until the flag is gone.
  if (p.hover && (p.hover->flags & GM_CAPTURED)) {
    GMSendEventBoth(p.hover, GM_EV_POINTER_MOVED);
    return;
  }
  GMItem* under = GMHitTestPage(0, x, y);
  if (under != p.hover) {
    // The old item is reset and told before the new one is highlighted. Hover is then null, which
    // is also the final result when the pointer is over nothing.
    if (p.hover) {
      setState(p.hover, GM_STATE_NORMAL);
      GMSendEventBoth(p.hover, GM_EV_UNHIGHLIGHT);
      p.hover = nullptr;
    }
    if (!under) return;
    // An item that is already highlighted, such as the current focus, makes no sound when the
    // pointer reaches it.
    if (under->state == GM_STATE_NORMAL) GMMenuAudioEvent(72);
    p.hover = under;
    setState(under, GM_STATE_HIGHLIGHTED);
    const bool linked = under->links[0] || under->links[1] || under->links[2] || under->links[3];
    // Focus follows the pointer just to items with links, so that later direction commands start
    // from an item they can leave.
    if (linked && !(under->flags & GM_HOVER_ONLY)) p.focus = under;
    GMSendEventBoth(under, GM_EV_HIGHLIGHT);
    return;
  }
  // Moving on a pressed item drops the press unless its kind handler claims the move. The later
  // release then finds the item highlighted rather than pressed and does not activate it.
  if (under && under->state == GM_STATE_PRESSED) {
    const int handled = under->kindHandler ? under->kindHandler(under, GM_EV_POINTER_MOVED) : 0;
    if (!handled) {
      setState(under, GM_STATE_HIGHLIGHTED);
      redraw(under);
    }
  }
}

// Code 57 is a press, other codes are treated as a release. Both act on the current hover item,
// and button 2 takes the secondary path.
void pointerButton(int code, int button, int x, int y) {
  GMItem* item = pages[0].hover;
  if (!item) return;
  if (button == 2) {
    // The secondary button counts only while the point is still over the hover item.
    if (GMHitTestPage(0, x, y) != item) return;
    const int event = code == 57 ? GM_EV_SECONDARY_PRESSED : GM_EV_SECONDARY_RELEASED;
    if (!GMSendEventBoth(item, event)) GMPlayMenuSound(2);
    return;
  }
  if (code == 57) {
    playKindSound(item, 1);
    setState(item, GM_STATE_PRESSED);
    if (!GMSendEventBoth(item, GM_EV_POINTER_PRESSED)) redraw(item);
    return;
  }
  playKindSound(item, 2);
  // Read before the state changes, because a release activates the item only if it was still
  // pressed.
  const bool wasPressed = item->state == GM_STATE_PRESSED;
  setState(item, GM_STATE_HIGHLIGHTED);
  if (wasPressed && !GMSendEventBoth(item, GM_EV_ACTIVATE)) redraw(item);
}

// Appends after the last used slot so that callbacks keep their order, and leaves holes for
// compact. With slots 0 and 2 in use, the new one goes to 3. A used last slot means full, even if
// there are holes, and the add is dropped. A repeat of the same function and key is ignored,
// keeping the old block.
void applyAdd(Page& p, const CallbackSlot& slot) {
  if (p.callbacks[GM_PAGE_CALLBACKS - 1].function) return;
  int last = -1;
  for (int i = 0; i < GM_PAGE_CALLBACKS; ++i) {
    const CallbackSlot& s = p.callbacks[i];
    if (!s.function) continue;
    if (s.function == slot.function && s.block[0] == slot.block[0]) return;
    last = i;
  }
  p.callbacks[last + 1] = slot;
}

// Without a key this clears every slot of the function. With a key it stops at the first match,
// since applyAdd refuses a second slot with the same function and key.
void applyRemove(Page& p, GMPageCallback function, bool byKey, int32_t key) {
  for (CallbackSlot& s : p.callbacks) {
    if (s.function != function || (byKey && s.block[0] != key)) continue;
    s = CallbackSlot{};
    if (byKey) return;
  }
}

// One busy flag covers both pages. A change to page 0 made by a page 1 callback therefore waits
// until page 0 has run in the next frame, while a change to page 1 made from page 0 is applied in
// the same frame.
void queueOrApply(int page, PendingOp::Kind kind, const CallbackSlot& slot) {
  Page& p = pages[page];
  if (!callbacksBusy) {
    if (kind == PendingOp::kAdd)
      applyAdd(p, slot);
    else
      applyRemove(p, slot.function, kind == PendingOp::kRemoveKey, slot.block[0]);
    return;
  }
  if (p.pendingCount >= kPendingOps) {
    PRINT_print(PRINT_INPUT, "GMAddPageCallback - page %d: too many changes in one frame, one dropped\n", page);
    return;
  }
  p.pending[p.pendingCount++] = PendingOp{kind, slot};
}

// Order matters: an add followed by a remove leaves nothing, whereas a remove followed by an add
// leaves the callback in place.
void applyPending(Page& p) {
  for (int i = 0; i < p.pendingCount; ++i) {
    const PendingOp& op = p.pending[i];
    if (op.kind == PendingOp::kAdd)
      applyAdd(p, op.slot);
    else
      applyRemove(p, op.slot.function, op.kind == PendingOp::kRemoveKey, op.slot.block[0]);
  }
  p.pendingCount = 0;
}

// Closes the holes left by removals without changing the order, so that applyAdd can use the free
// slots at the end.
void compact(Page& p) {
  int to = 0;
  for (int from = 0; from < GM_PAGE_CALLBACKS; ++from) {
    if (!p.callbacks[from].function) continue;
    if (to != from) {
      p.callbacks[to] = p.callbacks[from];
      p.callbacks[from] = CallbackSlot{};
    }
    ++to;
  }
}

void runPageCallbacks(int page) {
  Page& p = pages[page];
  callbacksBusy = true;
  for (CallbackSlot& slot : p.callbacks) {
    // Tested before each slot, so a callback that requests a close keeps the callbacks after it
    // from running.
    if (p.closeRequested) break;
    if (slot.function) slot.function(slot.block);
  }
  // Cleared before the queue is applied, so changes made by the close callback or the deferred
  // action below take effect at once.
  callbacksBusy = false;
  applyPending(p);
  if (p.closeRequested) {
    if (GMPageCallback close = p.closeCallback) {
      // Cleared before the call, so it runs once and may install a successor. That successor waits
      // for another request, because the current one is cleared after the call.
      p.closeCallback = nullptr;
      close(p.closeBlock);
    }
    p.closeRequested = 0;
  }
  if (p.deferredPending && p.deferred) {
    if (layoutReader) layoutReader();
    const GMDeferredFn action = p.deferred;
    // The action and its arguments are copied and the fields cleared first, so the action can set
    // and request a new one for a later frame without it being overwritten here.
    const int32_t a = p.deferredArgs[0], b = p.deferredArgs[1], c = p.deferredArgs[2];
    p.deferred = nullptr;
    p.deferredPending = 0;
    action(a, b, c);
  }
}

// Step 4: every queued pointer request; true when one was dispatched.
bool takePointerRequests() {
  bool dispatched = false;
  GMRequest request;
  while (GMPopRequest(&request)) {
    // A request that wakes a hidden pointer is used up by the waking and is not dispatched.
    if (!GMPointerWake() && pages[0].dispatcher) {
      if (pointer.pointerMode) {
        dispatch(request);
        dispatched = true;
      } else {
        // The first request after commands merely switches modes. If it was a press, the hover
        // item becomes highlighted but not pressed, so the matching release does not activate it.
        enterPointerModeKeepingHover();
      }
    }
    // Recorded for undispatched requests too, so that pollPointer does not take the same position
    // for a new move.
    pointer.lastX = request.x;
    pointer.lastY = request.y;
    pointer.lastButtons = request.button;
  }
  return dispatched;
}

// Step 5: capture motion, else the polled mouse.
void pollPointer() {
  // While captured, the mouse is put back to the origin after each move and its offset is added up
  // until GMTakeCaptureDelta. With the origin at 320,240 and the mouse at 325,238, motion grows by
  // 5 and -2.
  if (pointer.captured) {
    int x = 0, y = 0;
    mousePosition(&x, &y, nullptr);
    if (x != pointer.originX || y != pointer.originY) {
      pointer.motionX += x - pointer.originX;
      pointer.motionY += y - pointer.originY;
      moveMouse(pointer.originX, pointer.originY);
      GMSendEventBoth(pages[0].hover, GM_EV_CAPTURE_MOTION);
    }
  } else {
    int x = 0, y = 0, buttons = 0;
    mousePosition(&x, &y, &buttons);
    if (x != pointer.lastX || y != pointer.lastY) {
      if (!GMPointerWake()) {
        Page& p = pages[0];
        // Hover is dropped here so that the move dispatched below finds its item afresh and sends
        // it the highlight event.
        if (!pointer.pointerMode) {
          pointer.pointerMode = true;
          if (p.focus && p.focus != p.hover) setState(p.focus, GM_STATE_NORMAL);
          setState(p.hover, GM_STATE_NORMAL);
          p.hover = nullptr;
          showPointerObject(true);
        }
        dispatch(GMRequest{GM_CMD_POINTER_MOVED, buttons, x, y});
      }
      pointer.lastX = x;
      pointer.lastY = y;
      pointer.lastButtons = buttons;
    }
  }
  if (pointer.pointerMode && !pointer.idleHidden) GMPointerArtMove(pointer.lastX, pointer.lastY);
}

// Step 6: one command.
void takeCommand(bool pointerDispatched) {
  int code = 0;
  if (!GMPopCommand(&code)) return;
  // The command has already left the queue, so one that wakes the pointer has no other effect.
  if (GMPointerWake()) return;
  const GMRequest command{code, 0, 0, 0};
  // A command in pointer mode hands the highlight back to the focus. It is also carried out at
  // once, unless there is no focus or a queued pointer request was dispatched in this frame.
  if (pointer.enabled && pointer.pointerMode) {
    Page& p = pages[0];
    pointer.pointerMode = false;
    if (p.hover) {
      setState(p.hover, GM_STATE_NORMAL);
      if (pointer.captured) GMSendEventBoth(p.hover, GM_EV_CAPTURE_LOST);
      redraw(p.hover);
    }
    showPointerObject(false);
    setState(p.focus, GM_STATE_HIGHLIGHTED);
    redraw(p.focus);
    if (p.focus && !pointerDispatched) dispatch(command);
    return;
  }
  dispatch(command);
}

// Skips items that are not selectable: if A links to a hidden B and B to C, the result is C.
// Returns null when the chain ends, comes back to the start or exceeds the step limit.
GMItem* followLink(GMItem* from, int direction) {
  GMItem* next = from->links[direction];
  for (int steps = 0; next && steps < kMostLinkSteps; ++steps) {
    if (next == from) return nullptr;
    if (next->flags & GM_SELECTABLE) return next;
    next = next->links[direction];
  }
  return nullptr;
}

}  // namespace

// Forgets all page and pointer state without releasing any items, so screens have to be released
// beforehand.
void GMStartToolkit() {
  for (Page& p : pages) clearPage(p);
  pointer = PointerState{};
  callbacksBusy = false;
}

// Clears the pages like GMStartToolkit but keeps the pointer's mode, idle settings and position.
void GMResetToolkit() {
  for (Page& p : pages) clearPage(p);
  pointer.captured = false;
}

bool GMEnterMenuInput() {
  GMSetMenuMode(2, 1);
  GMResetRequestRings();
  return INPUTPACE_isstopped();
}

void GMOpenScreen(GMItem* items, int count, int page) {
  if (!validPage(page)) return;
  Page& p = pages[page];
  // Drops the old items and the 2D slot without releasing them. Release a previous screen first,
  // and assign the slot after this call.
  clearLayers(p);
  GMItem& layer = p.layers[0];
  layer.flags = GM_VISIBLE | GM_SELECTABLE;
  layer.children = items;
  layer.childCount = static_cast<int16_t>(items ? count : 0);
  p.hover = p.focus = nullptr;
  p.screenOpen = true;
  p.dispatcher = nullptr;
  // Opening either page puts the default dispatcher back on page 0, replacing a custom one.
  pages[0].dispatcher = GMDispatchCommand;
  // Queued input is kept when the other page is open, since it may be meant for that page.
  if (!pages[1 - page].screenOpen) GMResetRequestRings();
  // This queues a request, so it has to follow the reset above or it would be thrown away.
  if (pointer.enabled && pointer.pointerMode) GMRefreshHover();
}

void GMSetScreenSlot(int page, int slot) {
  if (validPage(page)) pages[page].layers[0].data.slot = slot;
}

void GMCloseScreen(int page) {
  if (!validPage(page)) return;
  Page& p = pages[page];
  if (p.screenOpen) {
    p.screenOpen = false;
    const int slot = p.layers[0].data.slot;
    // Cleared before the removal because GMPageSlotNotify may release the screen during it, and
    // GMReleaseScreen carries over whatever slot it finds.
    p.layers[0].data.slot = -1;
    if (slot >= 0) RENDER_Remove2DItem(slot);
    GMMenuAudioEvent(71);
  }
  if (!pages[1 - page].screenOpen) {
    // A custom dispatcher outlives the screen and must be cleared by its owner.
    if (pages[0].dispatcher == GMDispatchCommand) pages[0].dispatcher = nullptr;
    GMResetRequestRings();
  }
}

// Releases the layers from the top popup down without calling their pop callbacks. The page still
// counts as open and keeps its 2D slot.
void GMReleaseScreen(int page) {
  if (!validPage(page)) return;
  Page& p = pages[page];
  for (int depth = p.popupDepth; depth >= 0; --depth) {
    GMItem& layer = p.layers[depth];
    GMReleaseItems(layer.children, layer.childCount);
    layer.children = nullptr;
    layer.childCount = 0;
  }
  // GMReleaseItems has already nulled a hover or focus inside the released arrays, so these calls
  // touch just items that lie outside them.
  setState(p.hover, GM_STATE_NORMAL);
  setState(p.focus, GM_STATE_NORMAL);
  const int slot = p.layers[0].data.slot;
  clearLayers(p);
  p.layers[0].data.slot = slot;
  p.hover = p.focus = nullptr;
}

// The old items are reset before the new one is highlighted, so passing the current item leaves it
// highlighted. No events are sent.
void GMSetPageFocus(GMItem* item, int page) {
  if (!validPage(page)) return;
  Page& p = pages[page];
  setState(p.hover, GM_STATE_NORMAL);
  if (page == 0) setState(p.focus, GM_STATE_NORMAL);
  p.hover = item;
  if (page == 0) p.focus = item;
  setState(item, GM_STATE_HIGHLIGHTED);
}

// Changes the pointer alone and leaves the states of both items as they are.
void GMSetFocusItem(GMItem* item, int page) {
  if (page == 0)
    pages[0].focus = item;
  else if (page == 1)
    pages[1].hover = item;
}

// Gives the screen's own items even while a popup is on top.
GMItem* GMPageItems(int page) {
  return validPage(page) && pages[page].screenOpen ? pages[page].layers[0].children : nullptr;
}

int GMPageItemCount(int page) {
  return validPage(page) && pages[page].screenOpen ? pages[page].layers[0].childCount : 0;
}

GMItem* GMPageHover(int page) { return validPage(page) ? pages[page].hover : nullptr; }

GMItem* GMPageFocus(int page) {
  if (!validPage(page)) return nullptr;
  return page == 0 ? pages[0].focus : pages[1].hover;
}

bool GMPageHasScreen(int page) { return validPage(page) && pages[page].screenOpen; }

int GMPopupDepth(int page) { return validPage(page) ? pages[page].popupDepth : 0; }

void GMDrawPage(int page) {
  if (!validPage(page)) return;
  Page& p = pages[page];
  GMPushMenuRenderStates();
  for (int depth = 0; depth <= p.popupDepth; ++depth) {
    GMItem& layer = p.layers[depth];
    if (layer.flags & GM_VISIBLE) drawItems(layer.children, layer.childCount, 0, 0);
  }
  GMPopMenuRenderStates();
}

// The page number travels in the user pointer set by GMAddScreenSlot.
void GMDrawPageItem(Screen2DItem*, void* page) { GMDrawPage(static_cast<int>(reinterpret_cast<intptr_t>(page))); }

void GMPageSlotNotify(Screen2DItem* slot, int removed) {
  if (removed == 1 && slot) GMReleaseScreen(static_cast<int>(reinterpret_cast<intptr_t>(slot->userData)));
}

// On failure the negative result is returned and the page keeps its previous slot value.
int GMAddScreenSlot(int page, int x, int y, int width, int height) {
  if (!validPage(page)) return -1;
  const int slot = RENDER_Add2DItem(x, y, width, height, GMDrawPageItem, GMPageSlotNotify, -1,
                                    reinterpret_cast<void*>(static_cast<intptr_t>(page)), SCREEN2D_CLASS_GENERAL, 0);
  if (slot >= 0) GMSetScreenSlot(page, slot);
  return slot;
}

GMItem* GMAllocItems(int count, uint32_t memoryFlags, int pageBit) {
  if (count < 1) return nullptr;
  auto* items = static_cast<GMItem*>(GMMenuAlloc("GMItems", sizeof(GMItem) * static_cast<size_t>(count), memoryFlags));
  if (!items) {
    PRINT_print(PRINT_INPUT, "GMAllocItems - no room for %d items\n", count);
    return nullptr;
  }
  for (int i = 0; i < count; ++i) {
    items[i] = GMItem{};
    items[i].data.slot = -1;
    if (pageBit == 1) items[i].flags |= GM_PAGE1;
  }
  // The first item alone carries ownership, so the array is freed only when GMReleaseItems gets
  // its start, not a pointer into its middle.
  items[0].flags |= GM_OWNS_ARRAY;
  return items;
}

// Releases children first, then calls the item's handler, then frees its graphics, so the handler
// can still use the graphics but finds no children. Arrays without the ownership flag are emptied
// but not freed.
void GMReleaseItems(GMItem* array, int count) {
  if (!array) return;
  for (int i = 0; i < count; ++i) {
    GMItem& item = array[i];
    if (&item == pages[0].hover || &item == pages[0].focus) {
      item.state = GM_STATE_NORMAL;
      // Hover and focus of page 0 are dropped together even if just one of them is this item,
      // before the memory behind it can go away.
      pages[0].hover = pages[0].focus = nullptr;
    } else if (&item == pages[1].hover) {
      item.state = GM_STATE_NORMAL;
      pages[1].hover = nullptr;
    }
    if (item.children) {
      GMReleaseItems(item.children, item.childCount);
      item.children = nullptr;
      item.childCount = 0;
    }
    if (item.releaseHandler) item.releaseHandler(&item);
    if (item.graphics) {
      GMReleaseGraphics(item.graphics, item.graphicCount);
      item.graphics = nullptr;
      item.graphicCount = 0;
    }
  }
  if (array[0].flags & GM_OWNS_ARRAY) {
    array[0].flags &= ~GM_OWNS_ARRAY;
    MEM_free(array);
  }
}

void GMMarkItem(GMItem* item) { redraw(item); }

void GMMarkItemsRecursive(GMItem* array, int count) {
  if (!array) return;
  for (int i = 0; i < count; ++i) {
    array[i].flags |= GM_REDRAW;
    GMMarkItemsRecursive(array[i].children, array[i].childCount);
  }
}

void GMShowItem(GMItem* item) {
  if (item) item->flags |= GM_VISIBLE | GM_SELECTABLE;
}

// Clearing both flags also makes direction commands step over the item, because followLink looks
// for selectable ones.
void GMHideItem(GMItem* item) {
  if (item) item->flags &= ~(GM_VISIBLE | GM_SELECTABLE);
}

// Adds just the ancestors' offsets, so the caller fills in the starting point, and GMSetParents
// must have set the parents. From 5,5 with a parent at 10,20 and its parent at 100,0 the result is
// 115,25.
void GMItemAbsolutePosition(const GMItem* item, int* point) {
  if (!item || !point) return;
  for (const GMItem* a = item->parent; a; a = a->parent) {
    point[0] += a->x;
    point[1] += a->y;
  }
}

void GMSetParents(GMItem* array, int count, GMItem* parent) {
  if (!array) return;
  for (int i = 0; i < count; ++i) {
    array[i].parent = parent;
    GMSetParents(array[i].children, array[i].childCount, &array[i]);
  }
}

// Links neighbours in both directions. Without wrap the two outer links stay as they were. A
// single wrapped item links to itself, which followLink treats as having nowhere to go.
void GMLinkVertical(GMItem* array, int count, bool wrap) {
  if (!array || count < 1) return;
  for (int i = 0; i + 1 < count; ++i) {
    array[i].links[GM_EV_DOWN] = &array[i + 1];
    array[i + 1].links[GM_EV_UP] = &array[i];
  }
  if (wrap) {
    array[count - 1].links[GM_EV_DOWN] = &array[0];
    array[0].links[GM_EV_UP] = &array[count - 1];
  }
}

void GMSendEvent(GMItem* item, int event) { GMSendEventBoth(item, event); }

// Both handlers get the event, and the result is nonzero if either handled it. GMNavigate differs
// in asking the user handler just when the kind handler declined.
int GMSendEventBoth(GMItem* item, int event) {
  if (!item) return 0;
  // A kind handler may release the item (a message box popping itself).
  const GMHandler user = item->userHandler;
  int handled = item->kindHandler ? item->kindHandler(item, event) : 0;
  if (user) handled |= user(item, event);
  return handled;
}

void GMSetItemState(GMItem* item, int state) { setState(item, state); }

// Handlers can take over a direction, for instance to change a value, and the links are followed
// only if none did.
void GMNavigate(GMItem* item, int direction) {
  if (!item || direction < 0 || direction > 3) return;
  int handled = item->kindHandler ? item->kindHandler(item, direction) : 0;
  if (!handled && item->userHandler) handled = item->userHandler(item, direction);
  if (handled) return;
  GMItem* next = followLink(item, direction);
  if (!next) return;
  playKindSound(next, 0);
  setState(item, GM_STATE_NORMAL);
  if (!GMSendEventBoth(item, GM_EV_UNHIGHLIGHT)) redraw(item);
  setState(next, GM_STATE_HIGHLIGHTED);
  if (!GMSendEventBoth(next, GM_EV_HIGHLIGHT)) redraw(next);
  // Updated after the events, so handlers called above still see the old focus. The page is taken
  // from the item being left.
  if (pageOf(item) == 0)
    pages[0].focus = next;
  else
    pages[1].hover = next;
}

void GMKeyPress(GMItem* item) {
  if (!item) return;
  playKindSound(item, 1);
  setState(item, GM_STATE_PRESSED);
  if (!GMSendEventBoth(item, GM_EV_PRESSED)) redraw(item);
}

// Unlike pointerButton, this activates the item without checking that it was pressed.
void GMKeyRelease(GMItem* item) {
  if (!item) return;
  playKindSound(item, 2);
  setState(item, GM_STATE_HIGHLIGHTED);
  if (!GMSendEventBoth(item, GM_EV_ACTIVATE)) redraw(item);
}

GMItem* GMHitTestPage(int page, int x, int y) {
  if (!validPage(page)) return nullptr;
  Page& p = pages[page];
  // Searches from the top layer down. GMPushPopup clears the selectable flag of the layer beneath,
  // so items under a popup cannot be hit.
  for (int depth = p.popupDepth; depth >= 0; --depth) {
    GMItem& layer = p.layers[depth];
    if (!(layer.flags & GM_SELECTABLE)) continue;
    if (GMItem* hit = hitItems(layer.children, layer.childCount, 0, 0, x, y)) return hit;
  }
  return nullptr;
}

// Returns 1 for a known code even if there is no item to receive it. Pointer codes return 0
// outside pointer mode.
int GMDispatchCommand(const GMRequest* command) {
  if (!command) return 0;
  const int code = command->code;
  Page& p0 = pages[0];
  Page& p1 = pages[1];
  if (code >= 0 && code <= 3) {
    GMNavigate(p0.focus, code);
  } else if ((code >= 4 && code <= 11) || code == GM_CMD_BACK0) {
    GMSendEvent(p0.focus, code);
  } else if (code == 12) {
    GMKeyPress(p0.focus);
  } else if (code == GM_CMD_CONFIRM_RELEASE0) {
    GMKeyRelease(p0.focus);
  } else if (code >= 26 && code <= 29) {
    // Page 1 directions are offset by 26, so code 27 becomes direction 1.
    GMNavigate(p1.hover, code - 26);
  } else if (code == 30) {
    GMKeyPress(p1.hover);
  } else if (code == GM_CMD_CONFIRM_RELEASE1) {
    GMKeyRelease(p1.hover);
  } else if (code == GM_CMD_BACK1) {
    GMSendEvent(p1.hover, GM_EV_BACK);
  } else if (code == GM_CMD_LINE_CHANGE0) {
    GMNavigate(p0.focus, GM_EV_DOWN);
  } else if (code == GM_CMD_LINE_CHANGE1) {
    GMNavigate(p1.hover, GM_EV_DOWN);
  } else if (code >= 35 && code <= 44) {
    GMPlayMenuSound(21);
    GMSendEvent(p0.hover, code);
    GMSendEvent(p0.focus, code);
  } else if (code >= 45 && code <= 54) {
    GMPlayMenuSound(21);
    GMSendEvent(p1.hover, code);
  } else if (code >= GM_CMD_POINTER_MOVED && code <= GM_REQUEST_BUTTON_UP) {
    if (!pointer.enabled || !pointer.pointerMode) return 0;
    int x = command->x, y = command->y;
    toScreen(0, &x, &y);
    pointer.hitX = x;
    pointer.hitY = y;
    if (code == GM_CMD_POINTER_MOVED)
      pointerMove(x, y);
    else
      pointerButton(code, command->button, x, y);
  } else {
    return 0;
  }
  return 1;
}

// Popups exist on page 0 only. On false nothing has changed and the caller still has to release
// the items; on success GMPopPopup releases them.
bool GMPushPopup(GMItem* items, int count, GMItem* focus, intptr_t userValue, GMPopCallback popCallback) {
  Page& p = pages[0];
  if (!items || count < 1 || p.popupDepth >= GM_MOST_POPUPS) return false;
  p.layers[p.popupDepth].flags &= ~GM_SELECTABLE;
  ++p.popupDepth;
  GMItem& layer = p.layers[p.popupDepth];
  layer.flags |= GM_POPUP | GM_VISIBLE | GM_SELECTABLE;
  layer.children = items;
  layer.childCount = static_cast<int16_t>(count);
  // Restored by GMPopPopup, so the saved item must outlive the popup.
  layer.data.savedFocus = p.focus;
  layer.data.userValue = userValue;
  layer.data.popCallback = popCallback;
  setState(p.hover, GM_STATE_NORMAL);
  setState(p.focus, GM_STATE_NORMAL);
  p.hover = p.focus = focus;
  setState(focus, GM_STATE_HIGHLIGHTED);
  GMMarkItemsRecursive(items, count);
  return true;
}

// Also usable as a page callback, with the key in block[0]. The pop callback runs twice: with b[3]
// at 0 while the popup still exists, and with 1 after its items are gone.
void GMPopPopup(int32_t* block) {
  Page& p = pages[0];
  if (p.popupDepth == 0) return;
  int32_t own[4] = {};
  int32_t* b = block ? block : own;
  GMItem& layer = p.layers[p.popupDepth];
  // Copied because the layer is wiped before the second call.
  const GMPopCallback pop = layer.data.popCallback;
  const intptr_t userValue = layer.data.userValue;
  GMItem* saved = layer.data.savedFocus;
  b[3] = 0;
  if (pop) pop(userValue, b);
  --p.popupDepth;
  setState(p.hover, GM_STATE_NORMAL);
  setState(p.focus, GM_STATE_NORMAL);
  p.hover = p.focus = saved;
  setState(saved, GM_STATE_HIGHLIGHTED);
  GMItem* items = layer.children;
  const int count = layer.childCount;
  layer = GMItem{};
  layer.data.slot = -1;
  // Hover and focus already point at the saved item here, so the release does not null them.
  GMReleaseItems(items, count);
  GMItem& below = p.layers[p.popupDepth];
  if (below.childCount > 0) below.flags |= GM_SELECTABLE;
  // Takes this function off page 0's callbacks, or it would pop the next popup in a later frame.
  // During a callback run the removal is queued.
  GMRemovePageCallbackKey(0, GMPopPopup, b[0]);
  for (int depth = 0; depth <= p.popupDepth; ++depth) GMMarkItemsRecursive(p.layers[depth].children, p.layers[depth].childCount);
  b[3] = 1;
  if (pop) pop(userValue, b);
  GMRefreshHover();
}

void GMAddPageCallback(int page, GMPageCallback function, int32_t key, int32_t a, int32_t b, int32_t c) {
  if (!validPage(page) || !function) return;
  queueOrApply(page, PendingOp::kAdd, CallbackSlot{function, {key, a, b, c}});
}

// Places the page number in block[3], where GMSetCloseCallback also expects it.
void GMRegisterHandler(GMPageCallback function, int32_t key, int32_t a, int32_t b, int page) {
  GMAddPageCallback(page, function, key, a, b, page);
}

void GMRemovePageCallback(int page, GMPageCallback function) {
  if (validPage(page)) queueOrApply(page, PendingOp::kRemove, CallbackSlot{function, {}});
}

void GMRemovePageCallbackKey(int page, GMPageCallback function, int32_t key) {
  if (validPage(page)) queueOrApply(page, PendingOp::kRemoveKey, CallbackSlot{function, {key, 0, 0, 0}});
}

int GMPageCallbackCount(int page) {
  if (!validPage(page)) return 0;
  int count = 0;
  for (const CallbackSlot& s : pages[page].callbacks) count += s.function ? 1 : 0;
  return count;
}

void GMSetCloseCallback(GMPageCallback function, const int32_t* block) {
  // The page comes from block[3], so a block is required even when a null function is passed to
  // clear the callback.
  if (!block || !validPage(block[3])) return;
  Page& p = pages[block[3]];
  p.closeCallback = function;
  std::memcpy(p.closeBlock, block, sizeof(p.closeBlock));
}

void GMClearCloseCallback(int page) {
  if (validPage(page)) pages[page].closeCallback = nullptr;
}

void GMRequestClose(int page) {
  if (validPage(page)) pages[page].closeRequested = 1;
}

// Replaces any earlier action of the page. It does not run until GMRequestDeferredAction is
// called.
void GMSetDeferredAction(GMDeferredFn function, int32_t a, int32_t b, int32_t c, int page) {
  if (!validPage(page)) return;
  Page& p = pages[page];
  p.deferred = function;
  p.deferredArgs[0] = a;
  p.deferredArgs[1] = b;
  p.deferredArgs[2] = c;
}

void GMRequestDeferredAction(int page) {
  if (validPage(page) && pages[page].deferred) pages[page].deferredPending = 1;
}

void GMSetDispatcher(GMDispatcher function) { pages[0].dispatcher = function; }

// Clears only the caller's own dispatcher, so a newer one stays in place.
void GMClearDispatcher(GMDispatcher function) {
  if (pages[0].dispatcher == function) pages[0].dispatcher = nullptr;
}

void GMSetLayoutReader(void (*reader)()) { layoutReader = reader; }

// Enables the pointer but leaves pointer mode off, so it appears with the first mouse input. The
// origin becomes the display centre, for example 320,240 at 640 by 480; the mouse itself is not
// moved.
void GMCentreCursor() {
  pointer.pointerMode = false;
  pointer.idleHidden = false;
  pointer.idleTicks = 0;
  pointer.idleCallback = nullptr;
  const DisplayState display = APP_displaystate();
  pointer.originX = display.width / 2;
  pointer.originY = display.height / 2;
  pointer.enabled = true;
  pointer.lastActivity = GMTicks();
}

void GMHideCursor() {
  pointer.enabled = false;
  pointer.idleTicks = 0;
  pointer.idleCallback = nullptr;
  pointer.pointerMode = false;
  showPointerObject(false);
}

bool GMPointerActive() { return pointer.enabled && pointer.pointerMode; }

bool GMGetPointerPos(int* x, int* y) {
  // On false the outputs are left untouched.
  if (!pointer.enabled || !pointer.pointerMode || pointer.idleHidden) return false;
  if (pointer.captured) {
    *x = pointer.lastX;
    *y = pointer.lastY;
  } else {
    mousePosition(x, y, nullptr);
  }
  return true;
}

void GMGetHitPos(int* x, int* y) {
  *x = pointer.hitX;
  *y = pointer.hitY;
}

// Queues a move at the current position, so hover changes when a later GMFrameUpdate takes the
// request.
void GMRefreshHover() {
  int x = 0, y = 0;
  mousePosition(&x, &y, nullptr);
  GMPushRequest(GM_CMD_POINTER_MOVED, 0, x, y);
}

// Needs active pointer mode. The mouse is moved to the last known position so that the first
// offset is measured from there.
void GMBeginCapture() {
  if (!pointer.enabled || !pointer.pointerMode || pointer.captured) return;
  pointer.motionX = pointer.motionY = 0;
  pointer.originX = pointer.lastX;
  pointer.originY = pointer.lastY;
  moveMouse(pointer.originX, pointer.originY);
  pointer.captured = true;
}

void GMEndCapture() {
  if (!pointer.captured) return;
  moveMouse(pointer.originX, pointer.originY);
  pointer.captured = false;
}

void GMTakeCaptureDelta(int* dx, int* dy) {
  *dx = pointer.motionX;
  *dy = pointer.motionY;
  // Clearing after the read makes each bit of motion count once.
  pointer.motionX = pointer.motionY = 0;
}

void GMSetIdleTimeout(int milliseconds) {
  // Before the timer runs its rate is the platform's.
  const int rate = TIMER_getfrequency() > 0 ? TIMER_getfrequency() : kPlatformTicksPerSecond;
  // Calculated in 64 bits so that a long timeout cannot overflow. At 120 ticks per second, 5000 ms
  // gives 600 ticks; zero or less turns hiding off.
  const int64_t ticks = static_cast<int64_t>(milliseconds > 0 ? milliseconds : 0) * rate / 1000;
  pointer.idleTicks = static_cast<uint32_t>(ticks);
}

void GMSetIdleCallback(GMIdleCallback function) {
  if (!pointer.captured) pointer.idleCallback = function;
}

// Hides the picture but keeps pointer mode, so GMPointerWake knows whether to show it again. The
// idle callback gets 0 here and 1 on waking.
void GMPointerIdleHide() {
  if (pointer.captured || pointer.idleHidden) return;
  pointer.idleHidden = true;
  if (pointer.pointerMode) showPointerObject(false);
  if (pointer.idleCallback) pointer.idleCallback(0);
}

// Restarts the idle time on every call. True means the input served to wake the pointer, and the
// callers then drop it.
bool GMPointerWake() {
  pointer.lastActivity = GMTicks();
  if (!pointer.idleHidden) return false;
  pointer.idleHidden = false;
  if (pointer.pointerMode) showPointerObject(true);
  if (pointer.idleCallback) pointer.idleCallback(1);
  return true;
}

bool GMPointerShown() { return GMPointerArtVisible(); }

void GMFrameUpdate() {
  // The unsigned difference stays right when the tick counter wraps around.
  if (!pointer.idleHidden && pointer.idleTicks > 0 && GMTicks() - pointer.lastActivity > pointer.idleTicks)
    GMPointerIdleHide();
  bool pointerDispatched = false;
  if (pointer.enabled) {
    pointerDispatched = takePointerRequests();
    pollPointer();
  }
  // Taken after the pointer input, and even when the pointer is disabled. Just one command is
  // handled per frame.
  takeCommand(pointerDispatched);
  for (int page = 0; page < GM_PAGES; ++page) runPageCallbacks(page);
  // Done after both pages have run, so no slot moves while a callback is using its block.
  for (Page& p : pages) compact(p);
}

uint32_t GMTicks() { return tickClock(); }

// Null restores the platform timer.
void GMSetTickClock(uint32_t (*clock)()) { tickClock = clock ? clock : TIMER_getticks; }

bool GMAnyPageOpen() { return pages[0].screenOpen || pages[1].screenOpen; }
