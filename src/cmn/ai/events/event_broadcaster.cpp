/*
 * Calls the listeners registered for an event's kind in ascending order of priority. Init sizes
 * one list per kind and a fixed pool of nodes that the lists share; they link nodes by pool index,
 * with kNone as the end. AddListener takes a node and appends it, then moves it if another
 * priority was asked for, and RemoveListener unlinks a node before giving it back. After Shutdown
 * there are no kinds, so calls find no list.
 */
#include "cmn/ai/events/event_broadcaster.h"

#include <cstddef>
#include <new>

#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"

void* EventBroadcaster::Allocate(std::size_t size) {
  if (size > static_cast<std::size_t>(INT32_MAX)) return nullptr;
  // Without the memory system (not startable, or ended) blocks come from the
  // C library, as every operator new's do then.
  if (!NSMEM_ensureinit()) return ::operator new(size, std::nothrow);
  const auto bytes = static_cast<int32_t>(size);
  if (void* block = NSMEM_alloc("EventBroadcaster", bytes, kPoolFlags)) return block;
  // With the match AI category active a failed pool allocation is final and the caller gets null;
  // only without it is heap 0 tried.
  if (CNSMem::IsCategoryActive(MEMCAT_AI)) {
    PRINT_alert("EventBroadcaster::Allocate - no room for %d bytes\n", bytes);
    return nullptr;
  }
  PRINT_print(PRINT_MEMORY, "EventBroadcaster::Allocate - no match AI memory, %d bytes from heap 0\n", bytes);
  return NSMEM_alloc("EventBroadcaster", bytes, 0);
}

void EventBroadcaster::operator delete(void* block) noexcept {
  // Allocate may have taken the block from either source, so the heap has to be asked which one
  // frees it.
  if (MEM_isheapmemory(block))
    MEM_free(block);
  else
    ::operator delete(block);
}

void EventBroadcaster::Init(int kinds, int poolEntries) {
  if (IsInitialised() || kinds <= 0 || poolEntries < 0) return;
  kinds_ = kinds;
  used_ = 0;
  searchStart_ = 0;
  broadcasts_ = 0;
  lists_.assign(static_cast<size_t>(kinds), List{});
  pool_.assign(static_cast<size_t>(poolEntries), Node{});
}

EventBroadcaster::List* EventBroadcaster::ListOf(int kind) {
  return kind >= 0 && kind < kinds_ ? &lists_[static_cast<size_t>(kind)] : nullptr;
}

int EventBroadcaster::TakeNode() {
  const int capacity = static_cast<int>(pool_.size());
  if (used_ >= capacity) return kNone;
  for (int step = 0; step < capacity; ++step) {
    int slot = (searchStart_ + step) % capacity;
    if (pool_[static_cast<size_t>(slot)].inUse) continue;
    pool_[static_cast<size_t>(slot)] = Node{};
    pool_[static_cast<size_t>(slot)].inUse = true;
    // The next search starts at the slot just taken and wraps round: with 4 slots and a start of 3
    // it tries 3, 0, 1, 2.
    searchStart_ = slot;
    ++used_;
    return slot;
  }
  return kNone;
}

// The node has to be unlinked first: its slot can be handed out again, and a list still holding it
// would run into another list.
void EventBroadcaster::ReturnNode(int node) {
  pool_[static_cast<size_t>(node)].inUse = false;
  --used_;
}

// Walks from the head because nodes link forward only. kNone means that node is the head; a node
// outside the list would yield the tail.
int EventBroadcaster::Predecessor(const List& list, int node) const {
  int before = kNone;
  for (int at = list.head; at != kNone && at != node; at = pool_[static_cast<size_t>(at)].next) before = at;
  return before;
}

// The same listener can be registered twice for a kind; this finds the one called first.
int EventBroadcaster::Find(const List& list, GameEventListener listener) const {
  for (int at = list.head; at != kNone; at = pool_[static_cast<size_t>(at)].next)
    if (pool_[static_cast<size_t>(at)].listener == listener) return at;
  return kNone;
}

void EventBroadcaster::Unlink(List& list, int node) {
  int before = Predecessor(list, node);
  int after = pool_[static_cast<size_t>(node)].next;
  if (before == kNone)
    list.head = after;
  else
    pool_[static_cast<size_t>(before)].next = after;
  if (list.tail == node) list.tail = before;
  pool_[static_cast<size_t>(node)].next = kNone;
  --list.count;
}

void EventBroadcaster::Append(List& list, int node) {
  Node& added = pool_[static_cast<size_t>(node)];
  // One above the tail keeps the order ascending; the first listener of a list gets 0.
  added.SetPriority(list.tail == kNone ? 0 : pool_[static_cast<size_t>(list.tail)].Priority() + 1);
  added.next = kNone;
  if (list.tail == kNone)
    list.head = node;
  else
    pool_[static_cast<size_t>(list.tail)].next = node;
  list.tail = node;
  ++list.count;
}

void EventBroadcaster::Place(List& list, int node, int priority) {
  Node& placed = pool_[static_cast<size_t>(node)];
  if (list.count == 1) {
    placed.SetPriority(priority);
    return;
  }
  Unlink(list, node);
  placed.SetPriority(priority);
  int before = kNone;
  int at = list.head;
  // Stopping at an equal priority puts the moved node ahead of the one that had it.
  while (at != kNone && pool_[static_cast<size_t>(at)].Priority() < priority) {
    before = at;
    at = pool_[static_cast<size_t>(at)].next;
  }
  placed.next = at;
  if (before == kNone)
    list.head = node;
  else
    pool_[static_cast<size_t>(before)].next = node;
  if (at == kNone) list.tail = node;
  ++list.count;
  // Priorities stay strictly ascending: equal followers move up one.
  for (int previous = node, next = placed.next; next != kNone;
       previous = next, next = pool_[static_cast<size_t>(next)].next) {
    // Placing a node at 1 among 0, 1, 2, 5 gives 0, 1, 2, 3, 5: old 1 becomes 2, old 2 becomes 3,
    // and the gap before 5 ends the shift.
    Node& follower = pool_[static_cast<size_t>(next)];
    if (follower.Priority() != pool_[static_cast<size_t>(previous)].Priority()) break;
    follower.SetPriority(follower.Priority() + 1);
  }
}

bool EventBroadcaster::AddListener(int kind, GameEventListener listener, int priority) {
  List* list = ListOf(kind);
  if (!listener || priority > kHighestPriority || !list) return false;
  int node = TakeNode();
  if (node == kNone) {
    PRINT_alert("EventBroadcaster::AddListener - listener pool of %zu nodes is full\n", pool_.size());
    return false;
  }
  pool_[static_cast<size_t>(node)].listener = listener;
  pool_[static_cast<size_t>(node)].flags = kEnabled;
  Append(*list, node);
  // A negative priority keeps the place at the end.
  if (priority >= 0 && pool_[static_cast<size_t>(node)].Priority() != priority) Place(*list, node, priority);
  return true;
}

bool EventBroadcaster::SetPriority(int kind, GameEventListener listener, int priority) {
  List* list = ListOf(kind);
  if (!list || list->count == 0) return false;
  int node = Find(*list, listener);
  if (node == kNone) return false;
  const Node& found = pool_[static_cast<size_t>(node)];
  // A disabled listener, or one already at the priority, counts as no change.
  if ((found.flags & kEnabled) == 0 || found.Priority() == priority) return false;
  if (priority < 0) {
    // Unlinking first makes Append number the node from the remaining tail.
    Unlink(*list, node);
    Append(*list, node);
  } else {
    Place(*list, node, priority);
  }
  return true;
}

void EventBroadcaster::RemoveListener(int kind, GameEventListener listener) {
  List* list = ListOf(kind);
  if (!list || !listener) return;
  int node = Find(*list, listener);
  if (node == kNone) return;
  Unlink(*list, node);
  ReturnNode(node);
}

int EventBroadcaster::Broadcast(const GameEvent& event) {
  const List* list = ListOf(event.kind);
  // An unknown kind leaves the count as it is; a known kind is counted even with nobody listening.
  if (!list) return broadcasts_;
  for (int at = list->head; at != kNone;) {
    const Node& node = pool_[static_cast<size_t>(at)];
    // Read before the call: a listener may take itself out of the list.
    int next = node.next;
    if (node.flags & kEnabled) node.listener(event);
    // A next node freed during the call ends the walk, since Unlink has reset its own link.
    at = next != kNone && pool_[static_cast<size_t>(next)].inUse ? next : kNone;
  }
  return ++broadcasts_;
}

// broadcasts_ is left standing, so Broadcast still returns the old count until Init sets it to 0.
void EventBroadcaster::Shutdown() {
  lists_.clear();
  lists_.shrink_to_fit();
  pool_.clear();
  pool_.shrink_to_fit();
  kinds_ = 0;
  used_ = 0;
  searchStart_ = 0;
}

// Includes disabled listeners, in list order, so entry i belongs with entry i of Priorities.
std::vector<GameEventListener> EventBroadcaster::Listeners(int kind) const {
  std::vector<GameEventListener> listeners;
  if (kind < 0 || kind >= kinds_) return listeners;
  for (int at = lists_[static_cast<size_t>(kind)].head; at != kNone; at = pool_[static_cast<size_t>(at)].next)
    listeners.push_back(pool_[static_cast<size_t>(at)].listener);
  return listeners;
}

std::vector<int> EventBroadcaster::Priorities(int kind) const {
  std::vector<int> priorities;
  if (kind < 0 || kind >= kinds_) return priorities;
  for (int at = lists_[static_cast<size_t>(kind)].head; at != kNone; at = pool_[static_cast<size_t>(at)].next)
    priorities.push_back(pool_[static_cast<size_t>(at)].Priority());
  return priorities;
}
