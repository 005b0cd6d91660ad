#include "net/nil/idle.h"

#include "net/nil/nil.h"
#include "platform/runtime/debug_break.h"

void NILIdleTask::AddIdleItem(NILIdleItem* item) {
  if (!item || Contains(item)) {
    DebugBreakIfDebugged("NILIdleTask::AddIdleItem - item null or listed already\n");
    return;
  }
  item->due = NILTime() + item->period;
  items.PushBack(item);
}

bool NILIdleTask::Contains(const NILIdleItem* item) const {
  for (const NILIdleItem* walk = items.head; walk; walk = walk->next)
    if (walk == item) return true;
  return false;
}

void NILIdleTask::RemoveIdleItem(NILIdleItem* item) {
  if (items.count <= 0 || !Contains(item)) {
    DebugBreakIfDebugged("NILIdleTask::RemoveIdleItem - item not in the list\n");
    return;
  }
  if (item == nextItem) nextItem = item->next;
  if (item == current) current = nullptr;
  items.Unlink(item);
}

// An item runs while its due time is not after now (unsigned distance, so the
// 32-bit clock may wrap), one period per tick; a tick may remove any item,
// itself or the saved successor included.
void NILIdleTask::RunIdleItems(uint32_t now) {
  for (NILIdleItem* item = items.head; item; item = nextItem) {
    nextItem = item->next;
    current = item;
    while (static_cast<int32_t>(item->due - now) <= 0) {
      item->due += item->period;
      item->Tick();
      if (current != item || item->period == 0) break;
    }
  }
  current = nullptr;
  nextItem = nullptr;
}
