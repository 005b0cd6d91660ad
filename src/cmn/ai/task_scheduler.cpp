/*
 * Runs registered callbacks once a tick in order of priority. Tasks live in a fixed array of slots
 * and sit in the active or the inactive list, depending on whether their group mask shares a bit
 * with the scheduler's; a tick walks the active list alone. Removals and mask changes asked for in
 * a tick wait until the walk is over, since it follows the tasks' own links. One such task can
 * serve a list of work queues, each of which steps its items one after another and is deleted when
 * done.
 */
#include "cmn/ai/task_scheduler.h"

#include <cstdio>
#include <initializer_list>
#include <new>

#include "platform/runtime/cpu.h"
#include "platform/events/event_manager.h"
#include "platform/runtime/print.h"

namespace {

CTaskScheduler* instance = nullptr;
CTaskQueueList* queueList = nullptr;

constexpr float kMinimumStepAtMaskOne = 0.0001f;
constexpr float kMinimumStep = 1.0f / 120.0f;

float secondsSince(uint64_t start) {
  uint64_t frequency = CPU_counterfrequency();
  if (frequency == 0) return 0;
  uint64_t now = CPU_readcounter();
  // A counter that has not moved or has gone back gives 0 instead of a huge unsigned difference.
  return now > start ? static_cast<float>(static_cast<double>(now - start) / static_cast<double>(frequency)) : 0;
}

void record(float seconds, uint32_t count, float* total, float* shortest, float* longest,
            float* sumOfSquares) {
  *total += seconds;
  // The count already includes this run; at 1 the time replaces the zero both fields start from,
  // or shortest would stay 0.
  if (count == 1 || seconds < *shortest) *shortest = seconds;
  if (count == 1 || seconds > *longest) *longest = seconds;
  *sumOfSquares += seconds * seconds;
}

}  // namespace

void CStopwatch::Reset() {
  start = CPU_readcounter();
  lastTotal = 0;
  total = 0;
  paused = 1;
}

void CStopwatch::Start() {
  paused = 0;
  // Moving the start leaves the paused time out, but on a running stopwatch it also drops what has
  // passed since the last Update.
  start = CPU_readcounter();
}

void CStopwatch::Stop() {
  Update();
  paused = 1;
}

void CStopwatch::Update() {
  lastTotal = total;
  if (paused) return;
  total += secondsSince(start);
  start = CPU_readcounter();
}

CTaskScheduler::CTaskScheduler(uint32_t groupMask) {
  // Slot 0 is taken first.
  for (int i = 0; i < TASK_SLOTS; ++i) freeSlots[i] = TASK_SLOTS - 1 - i;
  freeDepth = TASK_SLOTS;
  clock.Reset();
  for (CStopwatch& group : groupClocks) group.Reset();
  activeMask = requestedMask = groupMask;
  clock.Start();
  for (int bit = 0; bit < TASK_GROUPS; ++bit)
    if (groupMask & (1u << bit)) groupClocks[bit].Start();
  instance = this;
}

CTaskScheduler::~CTaskScheduler() {
  if (instance == this) instance = nullptr;
}

CTaskScheduler* CTaskScheduler::Get() { return instance; }

TaskSlot* CTaskScheduler::AddTask(TaskCallback callback, const char* name, int32_t priority,
                                  uint32_t groupMask) {
  if (freeDepth == 0) {
    PRINT_error("CTaskScheduler::AddTask - no free slot for %s\n", name ? name : "");
    return nullptr;
  }
  TaskSlot* task = &slots[freeSlots[--freeDepth]];
  *task = TaskSlot{};
  std::snprintf(task->name, sizeof(task->name), "%s", name ? name : "");
  task->priority = priority;
  task->callback = callback;
  task->groupMask = groupMask;
  task->enabled = 1;
  task->alive = 1;
  if (groupMask & activeMask)
    InsertByPriority(task);
  else
    PushInactive(task);
  task->lastRun = clock.Total();
  return task;
}

void CTaskScheduler::RemoveTask(TaskSlot* task) {
  // Null, foreign pointers and tasks already removed are ignored. In a tick the task is only
  // marked dead, because the walk may stand on it and still needs its next link; Tick frees it
  // afterwards.
  if (!task || task < slots || task >= slots + TASK_SLOTS || !task->alive) return;
  task->alive = 0;
  if (!inTick) FreeSlot(task);
}

void CTaskScheduler::SetGroupMask(uint32_t mask) {
  if (inTick)
    requestedMask = mask;
  else
    ApplyGroupMask(mask);
}

void CTaskScheduler::ApplyGroupMask(uint32_t mask) {
  activeMask = requestedMask = mask;
  for (int bit = 0; bit < TASK_GROUPS; ++bit) {
    if (mask & (1u << bit)) {
      // Only a paused clock is started, as Start would cost a running one its time since the last
      // Update.
      if (groupClocks[bit].Paused()) groupClocks[bit].Start();
    } else if (!groupClocks[bit].Paused()) {
      groupClocks[bit].Stop();
    }
  }
  for (TaskSlot* task = active.head; task;) {
    TaskSlot* following = task->next;
    if (!(task->groupMask & mask)) {
      Unlink(task);
      PushInactive(task);
    }
    task = following;
  }
  for (TaskSlot* task = inactive.head; task;) {
    TaskSlot* following = task->next;
    if (task->groupMask & mask) {
      Unlink(task);
      InsertByPriority(task);
    }
    task = following;
  }
}

void CTaskScheduler::Tick() {
  inTick = true;
  ++tickCount;
  clock.Update();
  for (CStopwatch& group : groupClocks) group.Update();
  float now = clock.Total();
  uint64_t tickStart = CPU_readcounter();
  for (TaskSlot* task = active.head; task; task = task->next)
    if (task->enabled && task->alive) RunTask(task, now);
  if (profiling) {
    float seconds = secondsSince(tickStart);
    ++tickProfile.count;
    bool slowest = tickProfile.count == 1 || seconds > tickProfile.longest;
    record(seconds, tickProfile.count, &tickProfile.total, &tickProfile.shortest, &tickProfile.longest,
           &tickProfile.sumOfSquares);
    if (slowest)
      for (TaskSlot& task : slots) task.timeInSlowestTick = task.lastTime;
  }
  for (TaskList* list : {&active, &inactive}) {
    for (TaskSlot* task = list->head; task;) {
      TaskSlot* following = task->next;
      if (!task->alive) FreeSlot(task);
      task = following;
    }
  }
  // Comes after the sweep, so that dead tasks are not moved between the lists.
  if (requestedMask != activeMask) ApplyGroupMask(requestedMask);
  inTick = false;
}

void CTaskScheduler::RunTask(TaskSlot* task, float now) {
  float step = now - task->lastRun;
  // With mask 1 or 512 only a step of 0 or less is raised; otherwise 1/120 is the floor, so 0.004
  // becomes about 0.0083. lastRun still takes the true time, so a task's steps can add up to more
  // than the clock.
  if (activeMask == 1 || activeMask == 512) {
    if (step <= 0) step = kMinimumStepAtMaskOne;
  } else if (step <= kMinimumStep) {
    step = kMinimumStep;
  }
  task->lastRun = now;
  if (!profiling) {
    task->callback(task, now, step);
    return;
  }
  uint64_t start = CPU_readcounter();
  task->callback(task, now, step);
  float seconds = secondsSince(start);
  task->lastTime = seconds;
  ++task->runCount;
  record(seconds, task->runCount, &task->totalTime, &task->shortestTime, &task->longestTime,
         &task->sumOfSquares);
}

// After every task of equal priority; first before a greater priority value.
void CTaskScheduler::InsertByPriority(TaskSlot* task) {
  // Among priorities 5, 10 and 20 a new 10 lands just before the 20. With nothing greater, before
  // is null and the task becomes the tail.
  TaskSlot* before = active.head;
  while (before && before->priority <= task->priority) before = before->next;
  task->next = before;
  task->previous = before ? before->previous : active.tail;
  if (task->previous)
    task->previous->next = task;
  else
    active.head = task;
  if (before)
    before->previous = task;
  else
    active.tail = task;
  task->inActiveList = 1;
  ++active.count;
}

void CTaskScheduler::PushInactive(TaskSlot* task) {
  task->previous = nullptr;
  task->next = inactive.head;
  if (inactive.head)
    inactive.head->previous = task;
  else
    inactive.tail = task;
  inactive.head = task;
  task->inActiveList = 0;
  ++inactive.count;
}

void CTaskScheduler::Unlink(TaskSlot* task) {
  // inActiveList must still name the list the task is leaving; the inserting methods change it
  // afterwards.
  TaskList& list = task->inActiveList ? active : inactive;
  if (task->previous)
    task->previous->next = task->next;
  else
    list.head = task->next;
  if (task->next)
    task->next->previous = task->previous;
  else
    list.tail = task->previous;
  task->next = task->previous = nullptr;
  --list.count;
}

void CTaskScheduler::FreeSlot(TaskSlot* task) {
  Unlink(task);
  task->enabled = 0;
  // The slot goes on top of the stack and is the next to be handed out, so a pointer kept to a
  // removed task may soon mean another one.
  freeSlots[freeDepth++] = static_cast<int>(task - slots);
}

CWorkQueue::CWorkQueue(int places) {
  if (places > 0) items = new (std::nothrow) CWorkItem*[places]();
  size = items ? places : 0;
}

CWorkQueue::~CWorkQueue() {
  for (int i = 0; i < size; ++i) delete items[i];
  delete[] items;
}

// The queue owns the item from the call on, even when it refuses it: a full queue deletes it and
// returns -1.
int CWorkQueue::AddItem(CWorkItem* item) {
  if (filled >= size) {
    PRINT_error("CWorkQueue::AddItem - all %d places are filled\n", size);
    delete item;
    return -1;
  }
  items[filled] = item;
  return filled++;
}

// Places not yet filled are null too, so current runs past them to the end once the items are
// done; an item has to be added before that to be stepped.
void CWorkQueue::SkipEmptyPlaces() {
  while (current < size && !items[current]) ++current;
}

void CWorkQueue::Step(float step) {
  SkipEmptyPlaces();
  if (current >= size) return;
  CWorkItem* item = items[current];
  item->Step(step);
  if (item->Done() >= 1) {
    delete item;
    items[current++] = nullptr;
    SkipEmptyPlaces();
  }
}

bool CTaskQueueList::RegisterTask() {
  CTaskScheduler* scheduler = CTaskScheduler::Get();
  if (!scheduler || queueList) return false;
  queueList = new (std::nothrow) CTaskQueueList();
  if (!queueList) return false;
  // All bits are set, so the queues run under any mask that is not 0.
  queueList->task = scheduler->AddTask(Run, "TASKSCHEDULER", 12, 0xFFFFFFFFu);
  return true;
}

int CTaskQueueList::AddQueue(CWorkQueue* queue) {
  if (!queue) return -1;
  if (!queueList) {
    PRINT_error("CTaskQueueList::AddQueue - no queue list\n");
    delete queue;
    return -1;
  }
  queue->next = nullptr;
  queue->previous = queueList->tail;
  if (queueList->tail)
    queueList->tail->next = queue;
  else
    queueList->head = queue;
  queueList->tail = queue;
  return queueList->count++;
}

void CTaskQueueList::Unregister() {
  if (!queueList) return;
  for (CWorkQueue* queue = queueList->head; queue;) {
    CWorkQueue* following = queue->next;
    delete queue;
    queue = following;
  }
  if (CTaskScheduler* scheduler = CTaskScheduler::Get()) scheduler->RemoveTask(queueList->task);
  delete queueList;
  queueList = nullptr;
}

CTaskQueueList* CTaskQueueList::Get() { return queueList; }

void CTaskQueueList::Run(TaskSlot*, float, float step) {
  if (!queueList) return;
  bool removed = false;
  for (CWorkQueue* queue = queueList->head; queue;) {
    // Read before the step, so a queue that an item adds behind the last one waits for the next
    // tick.
    CWorkQueue* following = queue->next;
    queue->Step(step);
    if (queue->IsDone()) {
      if (queue->previous)
        queue->previous->next = queue->next;
      else
        queueList->head = queue->next;
      if (queue->next)
        queue->next->previous = queue->previous;
      else
        queueList->tail = queue->previous;
      --queueList->count;
      delete queue;
      removed = true;
    }
    queue = following;
  }
  // Posted only in a tick that finished a queue, so an empty list does not repeat the event.
  if (removed && queueList->count == 0) EVMGR_post(TASKQUEUE_EMPTY_EVENT, false);
}
