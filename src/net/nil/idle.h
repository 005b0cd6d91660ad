#pragma once
// The idle task that drives all polling of the layer: a list of items, each
// ticked once its due time (NIL milliseconds) has come, as many times as it
// has periods to catch up. The periodic task runner runs the list on every
// pass under the NIL lock.

#include <cstdint>

#include "net/nil/nil_alloc.h"
#include "platform/runtime/intrusive_list.h"

class NILIdleItem {
 public:
  explicit NILIdleItem(uint32_t periodMs = 0) : period(periodMs) {}
  virtual ~NILIdleItem() = default;
  virtual void Tick() = 0;

  NILIdleItem* next = nullptr;
  NILIdleItem* previous = nullptr;
  uint32_t period;
  uint32_t due = 0;
};

class NILIdleTask : public NILCounted<NILIdleTask> {
 public:
  static constexpr const char* kTag = "NILIdleTask";

  // Due time := now + period; appended at the end.
  void AddIdleItem(NILIdleItem* item);
  // Unlinks the item; an item that is not in the list is refused (assertion).
  // The run in progress goes on with the item's successor.
  void RemoveIdleItem(NILIdleItem* item);
  // One run at NIL time now (see idle.cpp).
  void RunIdleItems(uint32_t now);
  bool Contains(const NILIdleItem* item) const;
  int32_t Count() const { return items.count; }

  bool registered = false;

 private:
  NILIdleItem* current = nullptr;
  NILIdleItem* nextItem = nullptr;
  IntrusiveList<NILIdleItem> items;
};
