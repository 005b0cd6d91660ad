#include "platform/runtime/synctask.h"

#include <atomic>
#include <cstdint>

#include "platform/runtime/print.h"
#include "platform/runtime/timer.h"

namespace {

// A registration writes the function word first; a removal clears only it.
struct TaskSlot {
  std::atomic<SyncTask> function{nullptr};
  std::atomic<int32_t> period{0};
  std::atomic<uint32_t> due{0};
  std::atomic<int32_t> busy{0};
};

TaskSlot slots[SYNCTASK_SLOTS];
// Registrations in progress: each passes over as many free slots as others
// were in progress when it began, so that concurrent ones aim at different slots.
std::atomic<int> addsInProgress{0};

// The slot holding task, else the free slot left after passing over skip free
// ones; -1 when there is none. Sets isFree for a free slot.
int chooseSlot(SyncTask task, int skip, bool* isFree) {
  int chosen = -1;
  for (int i = 0; i < SYNCTASK_SLOTS; ++i) {
    SyncTask held = slots[i].function;
    if (held == task) {
      chosen = i;
      *isFree = false;
    } else if (!held && chosen < 0) {
      if (skip == 0) {
        chosen = i;
        *isFree = true;
      } else {
        --skip;
      }
    }
  }
  return chosen;
}

}  // namespace

int SYNCTASK_add(SyncTask task, int period, int delay) {
  if (period == -1)
    period = 0;
  else if (period == 0)
    period = 1;
  int skip = addsInProgress.fetch_add(1);
  int chosen;
  for (;;) {
    bool isFree = false;
    chosen = chooseSlot(task, skip, &isFree);
    // Passing over free slots only spreads registrations: a list with a free
    // slot is never full.
    if (chosen < 0 && skip > 0) {
      skip = 0;
      continue;
    }
    if (chosen < 0) break;
    TaskSlot& slot = slots[chosen];
    if (isFree) {
      // Claimed only if still free: two registrations never share a slot.
      SyncTask expected = nullptr;
      if (!slot.function.compare_exchange_strong(expected, task)) continue;
    } else {
      slot.function = task;
    }
    slot.period = period;
    slot.due = TIMER_gettaskclock() + static_cast<uint32_t>(delay);
    slot.busy = 0;
    break;
  }
  --addsInProgress;
  if (chosen < 0) {
    PRINT_error("SYNCTASK_add - LIST FULL\n");
    return 0;
  }
  return 1;
}

void SYNCTASK_remove(SyncTask task) {
  for (TaskSlot& slot : slots) {
    SyncTask expected = task;
    if (slot.function.compare_exchange_strong(expected, nullptr)) return;
  }
}

bool SYNCTASK_has(SyncTask task) {
  for (const TaskSlot& slot : slots)
    if (task && slot.function == task) return true;
  return false;
}

int SYNCTASK_run(int argument) {
  int result = 0;
  for (TaskSlot& slot : slots) {
    SyncTask task = slot.function;
    if (!task) continue;
    uint32_t now = TIMER_gettaskclock();
    int32_t late = static_cast<int32_t>(now - slot.due);
    if (late < 0 || slot.busy) continue;
    slot.busy = 1;
    result |= task(argument, late);
    slot.due = TIMER_gettaskclock() + static_cast<uint32_t>(slot.period.load());
    slot.busy = 0;
  }
  return result;
}
