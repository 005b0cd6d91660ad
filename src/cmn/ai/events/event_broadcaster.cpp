#include "cmn/ai/events/event_broadcaster.h"

#include <cstddef>

#include "platform/runtime/print.h"

void EventBroadcaster::Init(int kinds, int poolEntries) {
  if (IsInitialised() || kinds <= 0 || poolEntries < 0) return;
  kinds_ = kinds;
  poolEntries_ = poolEntries;
  used_ = 0;
  broadcasts_ = 0;
  lists_.assign(static_cast<size_t>(kinds), {});
}

bool EventBroadcaster::AddListener(int kind, GameEventListener listener, int priority) {
  if (!listener || priority > kHighestPriority || kind < 0 || kind >= kinds_) return false;
  if (used_ >= poolEntries_) {
    PRINT_alert("EventBroadcaster::AddListener - listener pool of %d entries is full\n", poolEntries_);
    return false;
  }
  std::vector<Entry>& list = lists_[static_cast<size_t>(kind)];
  auto at = list.end();
  if (priority >= 0) {
    for (at = list.begin(); at != list.end(); ++at)
      if (at->priority < 0 || at->priority > priority) break;
  }
  list.insert(at, {listener, priority < 0 ? -1 : priority});
  ++used_;
  return true;
}

int EventBroadcaster::Broadcast(const GameEvent& event) {
  if (event.kind >= 0 && event.kind < kinds_) {
    // Copied first: a listener may not change the list it runs from.
    const std::vector<Entry> list = lists_[static_cast<size_t>(event.kind)];
    for (const Entry& entry : list) entry.listener(event);
  }
  return ++broadcasts_;
}

void EventBroadcaster::Clear() {
  lists_.clear();
  kinds_ = 0;
  poolEntries_ = 0;
  used_ = 0;
}

std::vector<GameEventListener> EventBroadcaster::Listeners(int kind) const {
  std::vector<GameEventListener> listeners;
  if (kind < 0 || kind >= kinds_) return listeners;
  for (const Entry& entry : lists_[static_cast<size_t>(kind)]) listeners.push_back(entry.listener);
  return listeners;
}
