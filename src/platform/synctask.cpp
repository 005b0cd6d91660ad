// Least periodic tasks: a plain slot list on the task clock; the busy guard and
// the lock-free add for other threads come with the timer thread.
#include "platform/synctask.h"

#include <cstdint>

#include "platform/print.h"
#include "platform/timer.h"

namespace {

struct TaskSlot {
  SyncTask task;
  int period;
  uint32_t due;
  int busy;
};

TaskSlot slots[SYNCTASK_SLOTS];

}  // namespace

int SYNCTASK_add(SyncTask task, int period, int delay) {
  if (period == -1)
    period = 0;
  else if (period == 0)
    period = 1;
  TaskSlot* free = nullptr;
  for (TaskSlot& slot : slots) {
    if (slot.task == task) {
      free = &slot;
      break;
    }
    if (!slot.task && !free) free = &slot;
  }
  if (!free) {
    PRINT_error("SYNCTASK_add - LIST FULL\n");
    return 0;
  }
  *free = {task, period, TIMER_gettaskclock() + static_cast<uint32_t>(delay), 0};
  return 1;
}

void SYNCTASK_remove(SyncTask task) {
  for (TaskSlot& slot : slots)
    if (slot.task == task) {
      slot.task = nullptr;
      return;
    }
}

int SYNCTASK_run(int argument) {
  int result = 0;
  for (TaskSlot& slot : slots) {
    if (!slot.task || slot.busy) continue;
    uint32_t now = TIMER_gettaskclock();
    int late = static_cast<int>(now - slot.due);
    if (late < 0) continue;
    slot.busy = 1;
    slot.due = now + static_cast<uint32_t>(slot.period);
    result |= slot.task(argument, late);
    slot.busy = 0;
  }
  return result;
}
