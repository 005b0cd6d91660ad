// Least event manager: the pool, the ordered handlers and the drain work; the
// pool and the handler nodes come from the C library until the game heap exists.
#include "platform/event_manager.h"

#include <cstring>
#include <new>

#include "platform/print.h"

void EventNode::Init(uint16_t eventType) {
  next = previous = nullptr;
  type = eventType;
  length = 0;
}

void EventNode::SetData(const void* bytes, uint16_t count) {
  // A longer argument is cut to the 60 bytes of the array, so length never exceeds what was
  // copied: a count of 100 stores 60.
  if (count > sizeof(data)) count = sizeof(data);
  std::memcpy(data, bytes, count);
  length = count;
}

EventManager::EventManager(uint16_t initialCapacity, uint32_t flags) : poolFlags(flags) {
  SetCapacity(initialCapacity);
}

EventManager::~EventManager() {
  while (handlers) {
    Handler* next = handlers->next;
    delete handlers;
    handlers = next;
  }
  delete[] freeStack;
  delete[] pool;
}

// Both arrays are replaced together, and queued events are lost with the old pool. When either
// allocation fails both are given up and the capacity becomes 0, so the loop in Reset never
// touches a null stack and PostEvent refuses queued events.
void EventManager::SetCapacity(uint16_t count) {
  delete[] freeStack;
  delete[] pool;
  capacity = count;
  freeStack = new (std::nothrow) uint16_t[count];
  pool = new (std::nothrow) EventNode[count];
  if (!freeStack || !pool) {
    PRINT_error("EventManager::SetCapacity - out of memory\n");
    delete[] freeStack;
    delete[] pool;
    freeStack = nullptr;
    pool = nullptr;
    capacity = 0;
  }
  Reset();
}

void EventManager::Reset() {
  queueCount = 0;
  oldest = newest = nullptr;
  // The stack of free pool indices starts as 0, 1, 2 and so on, and inUse is its top. Events are
  // not given back one by one; they all return here.
  for (uint16_t i = 0; i < capacity; ++i) freeStack[i] = i;
  inUse = 0;
}

bool EventManager::AddHandler(EventCallback callback, uint32_t priority) {
  Handler* node = new (std::nothrow) Handler{nullptr, priority, callback};
  if (!node) return true;
  // Link is the address of the pointer to change, so the head needs no special case. Equal
  // priorities are passed, which keeps them in order of arrival: with 10 and 20 in the list,
  // another 10 goes between them, while a 30 finds nothing greater and goes first.
  Handler** link = &handlers;
  while (*link && (*link)->priority <= priority) link = &(*link)->next;
  // No handler of greater priority: the new one goes first.
  if (!*link) link = &handlers;
  node->next = *link;
  *link = node;
  return true;
}

void EventManager::RemoveHandler(EventCallback callback) {
  for (Handler** link = &handlers; *link; link = &(*link)->next) {
    if ((*link)->callback == callback) {
      Handler* gone = *link;
      *link = gone->next;
      delete gone;
      return;
    }
  }
}

void EventManager::Dispatch(EventNode* argument) {
  for (Handler* handler = handlers; handler;) {
    // Read before the call, because a handler may remove itself and its node is then freed.
    Handler* next = handler->next;
    handler->callback(argument);
    handler = next;
  }
}

EventNode* EventManager::PostEvent(uint16_t type, bool immediate) {
  if (immediate) {
    EventNode local;
    local.Init(type);
    Dispatch(&local);
    return nullptr;
  }
  if (inUse >= capacity) {
    PRINT_error("EventManager::PostEvent - queue full, event %u dropped\n", type);
    return nullptr;
  }
  // Takes the next free index and appends the event at the newest end. The pointer leads into the
  // pool, so the sender must fill in its data before the next drain or Reset.
  EventNode* event = &pool[freeStack[inUse++]];
  event->Init(type);
  event->previous = newest;
  if (newest)
    newest->next = event;
  else
    oldest = event;
  newest = event;
  ++queueCount;
  return event;
}

void EventManager::ProcessEvents() {
  uint16_t count = queueCount;
  if (count == 0) return;
  // Copies, so that handlers may post into the fresh queue while these are delivered.
  EventNode* copies = new (std::nothrow) EventNode[count];
  if (!copies) {
    PRINT_error("EventManager::ProcessEvents - out of memory\n");
    // Returning before Reset leaves the events queued for a later drain.
    return;
  }
  uint16_t taken = 0;
  for (EventNode* event = oldest; event && taken < count; event = event->next) copies[taken++] = *event;
  // The pool is emptied before the first handler runs, so posts made during delivery find the full
  // capacity and join the next drain.
  Reset();
  for (uint16_t i = 0; i < taken; ++i) Dispatch(&copies[i]);
  delete[] copies;
}

namespace {

EventManager* globalManager = nullptr;

}  // namespace

void EVMGR_create() {
  if (!globalManager) globalManager = new (std::nothrow) EventManager(32, 8);
}

EventManager* EVMGR_get() { return globalManager; }

void EVMGR_processall() {
  if (globalManager) globalManager->ProcessEvents();
}

void EVMGR_destroy() {
  delete globalManager;
  globalManager = nullptr;
}

EventNode* EVMGR_post(uint16_t type, bool immediate) {
  return globalManager ? globalManager->PostEvent(type, immediate) : nullptr;
}
