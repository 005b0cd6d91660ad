/*
 * Holds the state of the single page and changes it for the screen and its widgets. Each frame
 * GMWinServiceFrame runs the periodic slots, drains the event ring through the input handlers and
 * then walks the keyed callbacks. Popups form a stack of layers over the root: a push saves the
 * hover item and takes over the items, a pop restores the one and releases the other. Callback
 * changes made during the walk are queued and replayed after it.
 */
#include "gamemenu/window/window_page.h"

#include <iterator>

#include "gamemenu/window/dirty_tiles.h"
#include "platform/runtime/print.h"

namespace {

// A null function marks a free slot; block[0] is the key, which together with the function
// identifies the entry.
struct KeyedCallback {
  GMPageCallback function;
  int32_t block[4];
};

enum class PendingKind { Add, RemoveAll, RemoveKey };

struct PendingChange {
  PendingKind kind;
  KeyedCallback callback;
};

struct PeriodicSlot {
  GMWinPeriodic function;
  intptr_t userValue;
};

// Layer 0 is the root and popupDepth is the index of the top layer. Top-level items point to their
// layer as parent, so the layers must keep their addresses; a reset assigns over them in place.
struct WindowPage {
  GMItem* hover = nullptr;
  GMItem layers[GM_MOST_POPUPS + 1] = {};
  GMItem* captured = nullptr;
  int16_t popupDepth = 0;
  KeyedCallback callbacks[GM_WIN_CALLBACKS] = {};
  // Nonzero while the callback table is walked.
  int busy = 0;
  PendingChange pending[GM_WIN_CALLBACKS * 2] = {};
  int pendingCount = 0;
  GMWinInputHandler inputHandlers[GM_WIN_INPUT_HANDLERS] = {};
  PeriodicSlot periodic[GM_WIN_PERIODIC_SLOTS] = {};
  GMItem* dialog = nullptr;
  GMItem* dialogParent = nullptr;
  GMWinEvent ring[GM_WIN_EVENT_RING] = {};
  // Index of the oldest queued event; the next one is written ringCount entries further on,
  // wrapping round.
  int ringHead = 0;
  int ringCount = 0;
  int pendingSound = -1;
};

WindowPage page;

void setState(GMItem* item, int state) {
  if (item) GMSetItemState(item, state);
}

// True means the change is queued, not that it will succeed: a queued add can still be refused as
// a duplicate or for lack of a slot when it is replayed.
bool deferChange(PendingKind kind, GMPageCallback function, int32_t key, int32_t a, int32_t b, int32_t c) {
  if (page.pendingCount == static_cast<int>(std::size(page.pending))) {
    PRINT_print(PRINT_GENERAL, "GMAddGlobalCallback - too many changes during the callbacks\n");
    return false;
  }
  page.pending[page.pendingCount++] = {kind, {function, {key, a, b, c}}};
  return true;
}

}  // namespace

// The pops must come before the assignment, which would otherwise drop the last pointers to the
// popups' items without releasing them. Pop callbacks still run during a reset.
void GMWinResetPage() {
  // Pushed popups own their items.
  while (page.popupDepth > 0) GMWinPopPopup(nullptr);
  page = WindowPage{};
}

GMItem* GMWinRootLayer() { return &page.layers[0]; }

// Null items or a count below 1 leave the root with no children and no flags, so it is neither
// visible nor selectable.
void GMWinSetRootItems(GMItem* items, int count) {
  GMItem& root = page.layers[0];
  root.children = items && count > 0 ? items : nullptr;
  root.childCount = static_cast<int16_t>(root.children ? count : 0);
  root.flags = root.children ? GM_VISIBLE | GM_SELECTABLE : 0;
  GMSetParents(root.children, root.childCount, &root);
  GMWinMarkAllDirty();
}
GMItem* GMWinHoverItem() { return page.hover; }
void GMWinSetHoverItem(GMItem* item) { page.hover = item; }
GMItem* GMWinCapturedItem() { return page.captured; }

// Keeps the flag and the pointer in step. The previous item is written to, so it must still exist
// when the capture moves or is cleared.
void GMWinSetCapturedItem(GMItem* item) {
  if (page.captured) page.captured->flags &= ~GM_CAPTURED;
  page.captured = item;
  if (item) item->flags |= GM_CAPTURED;
}

void GMWinSetDialogItem(GMItem* item, GMItem* parent) {
  page.dialog = item;
  page.dialogParent = parent;
}

GMItem* GMWinDialogItem() { return page.dialog; }

int GMWinPopupDepth() { return page.popupDepth; }

GMItem* GMWinPopupFocus() {
  return page.popupDepth > 0 ? page.layers[page.popupDepth].data.savedFocus : nullptr;
}

// On refusal nothing changes and the items stay with the caller; on success the page releases them
// at the pop.
bool GMWinPushPopup(GMItem* items, int count, GMItem* focus, intptr_t userValue, GMPopCallback popCallback) {
  if (!items || count < 1 || page.popupDepth >= GM_MOST_POPUPS) {
    PRINT_print(PRINT_GENERAL, "GMWinPushPopup - refused at depth %d\n", page.popupDepth);
    return false;
  }
  // The layer beneath stops being selectable while the popup covers it; the pop gives the flag
  // back.
  page.layers[page.popupDepth].flags &= ~GM_SELECTABLE;
  ++page.popupDepth;
  GMItem& layer = page.layers[page.popupDepth];
  layer = GMItem{};
  layer.flags = GM_POPUP | GM_VISIBLE | GM_SELECTABLE;
  layer.children = items;
  layer.childCount = static_cast<int16_t>(count);
  // Saved before the hover moves to focus below, because the pop returns to this item.
  layer.data.savedFocus = page.hover;
  layer.data.userValue = userValue;
  layer.data.popCallback = popCallback;
  GMSetParents(items, count, &layer);
  setState(page.hover, GM_STATE_NORMAL);
  // The old hover item goes to normal first, so if focus is the same item it still ends up
  // highlighted.
  page.hover = focus;
  setState(focus, GM_STATE_HIGHLIGHTED);
  GMWinMarkAllDirty();
  // Played once and then reset to -1, so later popups open silently until another sound is set.
  if (page.pendingSound >= 0) {
    GMPlayMenuSound(page.pendingSound);
    page.pendingSound = -1;
  }
  return true;
}

// The callback runs twice with the same block: with b[3] = 0 while the popup and its items still
// exist, and with b[3] = 1 once they are gone. A caller that passes a block can read there what
// the callback wrote.
void GMWinPopPopup(int32_t* block) {
  if (page.popupDepth == 0) return;
  int32_t own[4] = {};
  int32_t* b = block ? block : own;
  GMItem& layer = page.layers[page.popupDepth];
  // Copied out because the layer is cleared before the second callback and the release need these
  // values.
  const GMPopCallback pop = layer.data.popCallback;
  const intptr_t userValue = layer.data.userValue;
  GMItem* saved = layer.data.savedFocus;
  GMItem* items = layer.children;
  const int count = layer.childCount;
  b[3] = 0;
  if (pop) pop(userValue, b);
  --page.popupDepth;
  // Any capture is dropped, whichever layer its item is on, and before the release because this
  // writes to the item.
  if (page.captured) GMWinSetCapturedItem(nullptr);
  layer = GMItem{};
  // The hover leaves the popup's items before they are released, so it does not point at freed
  // memory.
  page.hover = saved;
  setState(saved, GM_STATE_HIGHLIGHTED);
  GMReleaseItems(items, count);
  GMItem& below = page.layers[page.popupDepth];
  // An empty root stays unselectable.
  if (below.childCount > 0) below.flags |= GM_SELECTABLE;
  GMWinMarkAllDirty();
  b[3] = 1;
  if (pop) pop(userValue, b);
}

void GMWinSetPendingSound(int sound) { page.pendingSound = sound; }

// A function may be registered several times under different keys, but each pair of function and
// key just once.
bool GMAddGlobalCallback(GMPageCallback function, int32_t key, int32_t a, int32_t b, int32_t c) {
  if (!function) return false;
  if (page.busy) return deferChange(PendingKind::Add, function, key, a, b, c);
  int next = 0;
  for (int i = 0; i < GM_WIN_CALLBACKS; ++i) {
    const KeyedCallback& slot = page.callbacks[i];
    if (!slot.function) continue;
    if (slot.function == function && slot.block[0] == key) {
      PRINT_print(PRINT_GENERAL, "GMAddGlobalCallback - key %d already registered\n", key);
      return false;
    }
    // The new entry goes behind the last used slot, so callbacks run in the order they were added.
    // With slots 0, 1 and 2 used, removing 1 still puts the next in 3; removing 2 as well puts it
    // in 1.
    next = i + 1;
  }
  if (next >= GM_WIN_CALLBACKS) {
    PRINT_print(PRINT_GENERAL, "GMAddGlobalCallback - no free slot for key %d\n", key);
    return false;
  }
  page.callbacks[next] = {function, {key, a, b, c}};
  return true;
}

void GMRemoveGlobalCallback(GMPageCallback function) {
  if (page.busy) {
    deferChange(PendingKind::RemoveAll, function, 0, 0, 0, 0);
    return;
  }
  for (KeyedCallback& slot : page.callbacks)
    if (slot.function == function) slot = KeyedCallback{};
}

void GMRemoveGlobalCallbackKey(GMPageCallback function, int32_t key) {
  if (page.busy) {
    deferChange(PendingKind::RemoveKey, function, key, 0, 0, 0);
    return;
  }
  // The first match is enough, since adding refuses a second entry with the same function and key.
  for (KeyedCallback& slot : page.callbacks) {
    if (slot.function == function && slot.block[0] == key) {
      slot = KeyedCallback{};
      return;
    }
  }
}

int GMWinCallbackCount() {
  int count = 0;
  for (const KeyedCallback& slot : page.callbacks) count += slot.function != nullptr;
  return count;
}

// A call from inside a callback returns at once. Because changes wait, a callback added during the
// walk first runs in the next one, and one removed during it may still run this time.
void GMWinRunCallbacks() {
  if (page.busy) return;
  page.busy = 1;
  for (KeyedCallback& slot : page.callbacks) {
    // The callback gets a copy: a deferred change may not reach the slot it runs from.
    if (!slot.function) continue;
    int32_t block[4] = {slot.block[0], slot.block[1], slot.block[2], slot.block[3]};
    slot.function(block);
  }
  // Must be cleared before the replay, or the add and remove calls below would queue themselves
  // again.
  page.busy = 0;
  // Applied in order; a change applied here may not queue another.
  const int count = page.pendingCount;
  page.pendingCount = 0;
  for (int i = 0; i < count; ++i) {
    const PendingChange change = page.pending[i];
    const KeyedCallback& cb = change.callback;
    switch (change.kind) {
      case PendingKind::Add:
        GMAddGlobalCallback(cb.function, cb.block[0], cb.block[1], cb.block[2], cb.block[3]);
        break;
      case PendingKind::RemoveAll:
        GMRemoveGlobalCallback(cb.function);
        break;
      case PendingKind::RemoveKey:
        GMRemoveGlobalCallbackKey(cb.function, cb.block[0]);
        break;
    }
  }
}

bool GMAddInputHandler(GMWinInputHandler function) {
  if (!function) return false;
  // The whole table is checked before a slot is filled: the function may sit behind a gap left by
  // a removed handler.
  for (GMWinInputHandler& slot : page.inputHandlers) {
    if (slot == function) return false;
  }
  for (GMWinInputHandler& slot : page.inputHandlers) {
    if (!slot) {
      slot = function;
      return true;
    }
  }
  PRINT_print(PRINT_GENERAL, "GMAddInputHandler - all %d slots taken\n", GM_WIN_INPUT_HANDLERS);
  return false;
}

void GMRemoveInputHandler(GMWinInputHandler function) {
  for (GMWinInputHandler& slot : page.inputHandlers)
    if (slot == function) slot = nullptr;
}

// Duplicates are allowed, so one function can serve several user values; removing it clears all
// its slots.
bool GMWinAddPeriodic(GMWinPeriodic function, intptr_t userValue) {
  if (!function) return false;
  for (PeriodicSlot& slot : page.periodic) {
    if (!slot.function) {
      slot = {function, userValue};
      return true;
    }
  }
  PRINT_print(PRINT_GENERAL, "GMWinAddPeriodic - all %d slots taken\n", GM_WIN_PERIODIC_SLOTS);
  return false;
}

void GMWinRemovePeriodic(GMWinPeriodic function) {
  for (PeriodicSlot& slot : page.periodic)
    if (slot.function == function) slot = PeriodicSlot{};
}

bool GMQueueWinEvent(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d) {
  if (page.ringCount == GM_WIN_EVENT_RING) {
    PRINT_print(PRINT_GENERAL, "GMQueueWinEvent - ring full, event %d dropped\n", kind);
    return false;
  }
  // With 16 entries, head 14 and 3 queued, the event goes to (14 + 3) % 16 = 1.
  page.ring[(page.ringHead + page.ringCount) % GM_WIN_EVENT_RING] = {kind, a, b, c, d};
  ++page.ringCount;
  return true;
}

// A null event discards the oldest entry.
bool GMWinNextEvent(GMWinEvent* event) {
  if (page.ringCount == 0) return false;
  if (event) *event = page.ring[page.ringHead];
  page.ringHead = (page.ringHead + 1) % GM_WIN_EVENT_RING;
  --page.ringCount;
  return true;
}

int GMWinQueuedEvents() { return page.ringCount; }

void GMWinServiceFrame() {
  for (const PeriodicSlot& slot : page.periodic) {
    // Copied so that a function may remove its own slot while it runs.
    const PeriodicSlot copy = slot;
    if (copy.function) copy.function(copy.userValue);
  }
  GMWinEvent event;
  // Runs until the ring is empty, so events queued by periodic functions or by handlers are
  // delivered in the same frame, while those queued by keyed callbacks wait for the next. An event
  // no handler takes is dropped.
  while (GMWinNextEvent(&event)) {
    for (GMWinInputHandler handler : page.inputHandlers) {
      if (handler && handler(&event)) break;
    }
  }
  GMWinRunCallbacks();
}
