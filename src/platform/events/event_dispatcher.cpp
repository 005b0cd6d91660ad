/*
 * Delivers four-argument events to the handlers of a numbered slot, either at once or from a ring
 * on the next EVUpdate. One heap object holds the slots and the ring; without it, adding and
 * posting return false while sending and updating do nothing. EVSend and EVUpdate both end in
 * callHandlers, but only EVSend looks at the disabled flag. That flag and the context pair live
 * outside the object, and EVInit resets them.
 */
#include "platform/events/event_dispatcher.h"

#include <atomic>
#include <new>
#include <thread>

namespace {

struct EventSlot {
  int32_t count = 0;
  int32_t keys[EV_HANDLERS_PER_EVENT] = {EV_NO_KEY, EV_NO_KEY, EV_NO_KEY, EV_NO_KEY};
  EVHandler handlers[EV_HANDLERS_PER_EVENT] = {};
};

struct DeferredEvent {
  EVArg a;
  EVArg b;
  int32_t event;
  EVArg c;
  EVArg d;
};

struct Dispatcher {
  int32_t slotCount = 0;
  EventSlot* slots = nullptr;
  // Empty when write equals read; an event goes in at write + 1.
  int32_t write = 0;
  int32_t read = 0;
  std::atomic<bool> busy{false};
  DeferredEvent ring[EV_RING_SLOTS] = {};
};

Dispatcher* dispatcher = nullptr;
EVArg contextValue = 0;
void* contextPointer = nullptr;
bool disabled = false;

// The common gate for event numbers: null for a number out of range, without a dispatcher, or when
// the slot array could not be allocated, since slotCount then stays 0.
EventSlot* slotOf(int event) {
  if (!dispatcher || event < 0 || event >= dispatcher->slotCount) return nullptr;
  return &dispatcher->slots[event];
}

// The count is read again after each call: a handler may remove itself or add another.
void callHandlers(EventSlot& slot, EVArg a, EVArg b, EVArg c, EVArg d) {
  for (int32_t i = 0; i < slot.count; ++i) slot.handlers[i](a, b, c, d);
}

bool removeKey(EventSlot& slot, int32_t key) {
  for (int32_t i = 0; i < slot.count; ++i) {
    if (slot.keys[i] != key) continue;
    // Closes the gap so that the used entries stay together and in order: removing key 8 from 7,
    // 8, 9 leaves 7, 9 and an emptied third entry.
    for (int32_t j = i; j + 1 < slot.count; ++j) {
      slot.keys[j] = slot.keys[j + 1];
      slot.handlers[j] = slot.handlers[j + 1];
    }
    --slot.count;
    slot.keys[slot.count] = EV_NO_KEY;
    slot.handlers[slot.count] = nullptr;
    return true;
  }
  return false;
}

int32_t nextInRing(int32_t index) { return (index + 1) % EV_RING_SLOTS; }

}  // namespace

void EVInit() {
  // A repeated call starts afresh instead of leaking the old object; its handlers and undelivered
  // events are dropped.
  EVShutdown();
  dispatcher = new (std::nothrow) Dispatcher;
  contextValue = 0;
  contextPointer = nullptr;
  disabled = false;
  if (!dispatcher) return;
  dispatcher->slots = new (std::nothrow) EventSlot[EV_EVENT_SLOTS];
  if (dispatcher->slots) dispatcher->slotCount = EV_EVENT_SLOTS;
}

void EVShutdown() {
  if (!dispatcher) return;
  delete[] dispatcher->slots;
  delete dispatcher;
  dispatcher = nullptr;
}

void EVEnable() { disabled = false; }

void EVDisable() { disabled = true; }

EVArg EVSetContext(EVArg value, void* pointer) {
  contextValue = value;
  contextPointer = pointer;
  return value;
}

bool EVAddKeyedHandler(int32_t key, int event, EVHandler handler) {
  EventSlot* slot = slotOf(event);
  if (!slot) return false;
  if (!handler) return removeKey(*slot, key);
  // The key is looked for before the slot is checked for room, so a handler can still be replaced
  // when all four places are taken.
  for (int32_t i = 0; i < slot->count; ++i) {
    if (slot->keys[i] == key) {
      slot->handlers[i] = handler;
      return true;
    }
  }
  if (slot->count >= EV_HANDLERS_PER_EVENT) return false;
  slot->keys[slot->count] = key;
  slot->handlers[slot->count] = handler;
  ++slot->count;
  return true;
}

bool EVAddHandler(int event, EVHandler handler) { return EVAddKeyedHandler(EV_NO_KEY, event, handler); }

void EVSend(EVArg a, EVArg b, int event, EVArg c, EVArg d) {
  if (disabled) return;
  if (EventSlot* slot = slotOf(event)) callHandlers(*slot, a, b, c, d);
}

void EVSendWithContext(int event, EVArg c, EVArg d) {
  EVSend(contextValue, reinterpret_cast<EVArg>(contextPointer), event, c, d);
}

bool EVPost(EVArg a, EVArg b, int event, EVArg c, EVArg d) {
  if (!dispatcher) return false;
  while (dispatcher->busy.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
  // From write = read = 0 the first event lands at 1 and the nineteenth at 19. The next position
  // would wrap to 0, which equals read, so the event is refused; storing it would make a full ring
  // look empty. The busy flag keeps two posting threads from taking the same position.
  int32_t position = nextInRing(dispatcher->write);
  bool stored = position != dispatcher->read;
  if (stored) {
    dispatcher->ring[position] = {a, b, event, c, d};
    dispatcher->write = position;
  }
  dispatcher->busy.store(false, std::memory_order_release);
  return stored;
}

void EVUpdate() {
  if (!dispatcher) return;
  // Fixing the end here leaves events posted by handlers for the next call.
  const int32_t end = dispatcher->write;
  for (int32_t i = dispatcher->read; i != end;) {
    i = nextInRing(i);
    const DeferredEvent event = dispatcher->ring[i];
    if (EventSlot* slot = slotOf(event.event)) callHandlers(*slot, event.a, event.b, event.c, event.d);
  }
  // Moved only after the last delivery, so the positions being delivered still count as occupied
  // and a handler's post cannot overwrite them.
  dispatcher->read = end;
}
