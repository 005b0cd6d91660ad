/*
 * Queues numbered events in a fixed pool and passes them to a doubly linked list of handlers.
 * PostEvent either dispatches a local event at once or appends a pool event, which ProcessEvents
 * later copies, releases and dispatches. Both ways go through Dispatch, whose nesting counter
 * decides whether RemoveHandler frees a node at once or only marks it for SweepRemoved. The EVMGR
 * functions wrap one global manager and do nothing or return null while it does not exist.
 */
#include "platform/events/event_manager.h"

#include <cstring>
#include <new>

#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"

namespace {

constexpr uint16_t kGlobalCapacity = 32;
constexpr char kPoolTag[] = "EventManager Constructor";

EventManager* globalManager = nullptr;

}  // namespace

void EventNode::Init(uint16_t eventType) {
  next = previous = nullptr;
  type = eventType;
  length = 0;
}

bool EventNode::SetData(const void* bytes, uint16_t count) {
  if (count > kDataBytes) {
    PRINT_error("EventNode::SetData - %u bytes for event %u, at most %u fit\n", count, type, kDataBytes);
    return false;
  }
  std::memcpy(data, bytes, count);
  length = count;
  return true;
}

// The flags are kept because AddHandler later allocates its nodes with them too.
EventManager::EventManager(uint16_t initialCapacity, uint32_t flags) : poolFlags(flags) {
  SetCapacity(initialCapacity);
}

EventManager::~EventManager() {
  queue = {};
  while (handlers.first) {
    Handler* handler = handlers.first;
    // Unlink moves handlers.first on, which is what ends this loop.
    Unlink(handler);
    ::operator delete(handler);
  }
  FreePool();
}

// The blocks come from NSMEM_alloc and go back through the global operator delete, so the two must
// stay matched. Clearing the pointers allows a repeated call.
void EventManager::FreePool() {
  ::operator delete(freeStack);
  ::operator delete(pool);
  freeStack = nullptr;
  pool = nullptr;
}

void EventManager::SetCapacity(uint16_t count) {
  FreePool();
  capacity = count;
  inUse = 0;
  // A count of 0 allocates nothing, and queued posts are then refused. With 64-bit pointers an
  // event takes 80 bytes, so the global 32 need 2560 for the pool and 64 for the index stack. No
  // constructor runs on this memory; PostEvent sets up each event through Init.
  if (count > 0) {
    freeStack = static_cast<uint16_t*>(NSMEM_alloc(kPoolTag, count * sizeof(uint16_t), poolFlags));
    pool = static_cast<EventNode*>(NSMEM_alloc(kPoolTag, count * sizeof(EventNode), poolFlags | MEM_SECOND_ALIGN));
    if (!freeStack || !pool) {
      PRINT_error("EventManager::SetCapacity - no room for %u events\n", count);
      FreePool();
      capacity = 0;
    }
  }
  Reset();
}

void EventManager::Reset() {
  queue = {};
  // The stack holds every pool index again, and inUse counts how many have been handed out from
  // its start.
  for (uint16_t i = 0; i < capacity; ++i) freeStack[i] = i;
  inUse = 0;
}

bool EventManager::AddHandler(EventCallback callback, uint32_t priority) {
  auto* handler = static_cast<Handler*>(NSMEM_alloc("EventHandler", sizeof(Handler), poolFlags));
  if (!handler) {
    PRINT_error("EventManager::AddHandler - no room for a handler\n");
    return false;
  }
  *handler = {nullptr, nullptr, priority, callback};
  // Equal priorities are passed, so they keep their order of arrival: with 10 and 20 in the list,
  // another 10 goes between them, while another 20 finds nothing greater and goes first. Marked
  // nodes still take part in this search.
  Handler* before = handlers.first;
  while (before && before->priority <= priority) before = before->next;
  // No handler of greater priority: the new one goes first.
  if (!before) before = handlers.first;
  handler->next = before;
  // Before is null only for an empty list; handlers.last is then null as well, and the new node
  // becomes both first and last.
  handler->previous = before ? before->previous : handlers.last;
  if (handler->previous)
    handler->previous->next = handler;
  else
    handlers.first = handler;
  if (before)
    before->previous = handler;
  else
    handlers.last = handler;
  ++handlers.count;
  return true;
}

void EventManager::Unlink(Handler* handler) {
  if (handler->previous)
    handler->previous->next = handler->next;
  else
    handlers.first = handler->next;
  if (handler->next)
    handler->next->previous = handler->previous;
  else
    handlers.last = handler->previous;
  --handlers.count;
}

void EventManager::RemoveHandler(EventCallback callback) {
  for (Handler* handler = handlers.first; handler; handler = handler->next) {
    // A marked node has a null callback, so a second removal of the same callback passes over it
    // and finds the next duplicate, if there is one.
    if (handler->callback != callback) continue;
    if (dispatching > 0) {
      // A dispatch may be standing on this node or the one before it: mark
      // it, and free it once the outermost dispatch has finished.
      handler->callback = nullptr;
      ++markedCount;
    } else {
      Unlink(handler);
      ::operator delete(handler);
    }
    return;
  }
}

void EventManager::SweepRemoved() {
  for (Handler* handler = handlers.first; handler;) {
    // Read first, because the node may be freed below.
    Handler* next = handler->next;
    if (!handler->callback) {
      Unlink(handler);
      ::operator delete(handler);
    }
    handler = next;
  }
  markedCount = 0;
}

void EventManager::Dispatch(EventNode* argument) {
  // Handlers may add and remove handlers, themselves included: removed ones
  // stay linked (marked) until the sweep, so the next node is read after the
  // call from a node that is still alive.
  ++dispatching;
  // The live list is walked, so a handler added during the dispatch is called in the same pass
  // when it lands after the current node, and not when it lands before it.
  for (Handler* handler = handlers.first; handler; handler = handler->next)
    if (handler->callback) handler->callback(argument);
  // A handler that posts an immediate event takes the counter from 1 to 2 and back to 1, so
  // nothing is swept while the outer walk still stands on a node. Only the return to 0 frees the
  // marked ones.
  if (--dispatching == 0 && markedCount > 0) SweepRemoved();
}

EventNode* EventManager::PostEvent(uint16_t type, bool immediate) {
  if (immediate) {
    EventNode local;
    local.Init(type);
    Dispatch(&local);
    return nullptr;
  }
  if (inUse >= capacity) {
    PRINT_error("EventManager::PostEvent - all %u events are queued, event %u refused\n", capacity, type);
    return nullptr;
  }
  // The pool event stays the manager's; the pointer holds good only until the next drain, Reset or
  // SetCapacity.
  EventNode* event = &pool[freeStack[inUse++]];
  event->Init(type);
  event->previous = queue.newest;
  if (queue.newest)
    queue.newest->next = event;
  else
    queue.oldest = event;
  queue.newest = event;
  ++queue.count;
  return event;
}

void EventManager::ProcessEvents() {
  EventNode* copies = nullptr;
  EventNode* lastCopy = nullptr;
  for (EventNode* event = queue.oldest; event; event = event->next) {
    auto* copy = new (std::nothrow) EventNode;
    if (copy) {
      // Init clears the links copied from nowhere else, and the copies form a list of their own,
      // oldest first, that no longer depends on the pool.
      copy->Init(event->type);
      copy->SetData(event->data, event->length);
      copy->previous = lastCopy;
      if (lastCopy)
        lastCopy->next = copy;
      else
        copies = copy;
      lastCopy = copy;
    } else {
      PRINT_error("EventManager::ProcessEvents - no room to deliver event %u\n", event->type);
    }
    // The distance from the start of the pool is the event's index. It is given back even when no
    // copy could be made, so that event is reported and dropped.
    freeStack[--inUse] = static_cast<uint16_t>(event - pool);
  }
  // The queue is emptied before any handler runs, so handlers can post up to the full capacity for
  // the next drain.
  Reset();
  while (copies) {
    EventNode* copy = copies;
    Dispatch(copy);
    copies = copy->next;
    delete copy;
  }
}

void EVMGR_create() {
  if (!globalManager) globalManager = new (std::nothrow) EventManager(kGlobalCapacity, MEMCAT_MENUS);
}

EventManager* EVMGR_get() { return globalManager; }

void EVMGR_processall() {
  if (globalManager) globalManager->ProcessEvents();
}

void EVMGR_destroy() {
  delete globalManager;
  // Cleared so that the wrappers see no manager and EVMGR_create can make a new one.
  globalManager = nullptr;
}

EventNode* EVMGR_post(uint16_t type, bool immediate) {
  return globalManager ? globalManager->PostEvent(type, immediate) : nullptr;
}
