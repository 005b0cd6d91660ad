#pragma once
// The front end's task scheduler: 16 named tasks kept in priority order, each
// called with the scheduler's clock and the time since its last run, filtered
// by a group mask; and the work queues that one of those tasks advances a
// step each tick (a day of simulated games, the calendar step, the jobs of a
// new league year). Main thread only.

#include <cstdint>

// Elapsed seconds on the platform's performance counter.
class CStopwatch {
 public:
  // Start = now, both totals 0, paused.
  void Reset();
  void Start();
  // Counts the time up to now, then pauses.
  void Stop();
  // Adds the time since the start unless paused; the previous total becomes
  // the last total; a running stopwatch restarts from now.
  void Update();
  float Total() const { return total; }
  float LastTotal() const { return lastTotal; }
  bool Paused() const { return paused != 0; }

 private:
  uint8_t paused = 1;
  uint64_t start = 0;  // full counter value: the low 32 bits would wrap within seconds
  float lastTotal = 0;
  float total = 0;
};

struct TaskSlot;
using TaskCallback = void (*)(TaskSlot* task, float now, float step);

constexpr int TASK_SLOTS = 16;
constexpr int TASK_NAME_BYTES = 36;
constexpr int TASK_GROUPS = 11;
constexpr int TASKQUEUE_EMPTY_EVENT = 39;

struct TaskSlot {
  TaskSlot* next;
  TaskSlot* previous;
  int32_t enabled;
  int32_t priority;
  TaskCallback callback;
  uint32_t groupMask;
  float lastRun;
  uint32_t runCount;
  float totalTime;
  float shortestTime;
  float longestTime;
  float lastTime;
  float timeInSlowestTick;
  float sumOfSquares;
  char name[TASK_NAME_BYTES];
  uint8_t alive;
  uint8_t inActiveList;
};

class CTaskScheduler {
 public:
  explicit CTaskScheduler(uint32_t groupMask);
  ~CTaskScheduler();
  CTaskScheduler(const CTaskScheduler&) = delete;
  CTaskScheduler& operator=(const CTaskScheduler&) = delete;

  // The instance, or null.
  static CTaskScheduler* Get();

  // Null (reported) when all 16 slots are taken.
  TaskSlot* AddTask(TaskCallback callback, const char* name, int32_t priority, uint32_t groupMask);
  // Inside a tick the task is unlinked once the tick's callbacks have run.
  void RemoveTask(TaskSlot* task);
  // Applies a new active mask; asked from a task's callback, the end of the
  // tick applies it, so that the lists do not change under the tick.
  void SetGroupMask(uint32_t mask);
  void Tick();

  void SetProfiling(bool on) { profiling = on; }
  uint32_t ActiveMask() const { return activeMask; }
  int ActiveCount() const { return active.count; }
  int InactiveCount() const { return inactive.count; }
  TaskSlot* FirstActive() const { return active.head; }
  TaskSlot* FirstInactive() const { return inactive.head; }
  float Now() const { return clock.Total(); }

 private:
  struct TaskList {
    int count = 0;
    TaskSlot* head = nullptr;
    TaskSlot* tail = nullptr;
  };
  struct TickProfile {
    uint32_t count = 0;
    float total = 0;
    float shortest = 0;
    float longest = 0;
    float sumOfSquares = 0;
  };

  void ApplyGroupMask(uint32_t mask);
  void InsertByPriority(TaskSlot* task);
  void PushInactive(TaskSlot* task);
  void Unlink(TaskSlot* task);
  void FreeSlot(TaskSlot* task);
  void RunTask(TaskSlot* task, float now);

  TaskList active;
  TaskList inactive;
  TaskSlot slots[TASK_SLOTS] = {};
  int freeSlots[TASK_SLOTS] = {};
  int freeDepth = 0;
  CStopwatch clock;
  CStopwatch groupClocks[TASK_GROUPS];
  bool inTick = false;
  bool profiling = false;
  uint32_t activeMask = 0;
  uint32_t requestedMask = 0;
  uint32_t tickCount = 0;
  TickProfile tickProfile;
};

// One step of league work; deleted by its queue once done.
class CWorkItem {
 public:
  virtual ~CWorkItem() = default;
  virtual void Step(float step) = 0;
  // 1 or more: done.
  virtual int Done() = 0;
};

// A fixed number of item places, zeroed, run one item after another.
class CWorkQueue {
 public:
  explicit CWorkQueue(int places);
  ~CWorkQueue();
  CWorkQueue(const CWorkQueue&) = delete;
  CWorkQueue& operator=(const CWorkQueue&) = delete;

  // Puts the item (owned from now on) into the next place; its index, or -1
  // (reported, the item deleted) when every place is filled.
  int AddItem(CWorkItem* item);
  // Steps the current item, passing over empty places; a done item is
  // deleted and the next one becomes current.
  void Step(float step);
  bool IsDone() const { return current >= size; }

  CWorkQueue* next = nullptr;
  CWorkQueue* previous = nullptr;

 private:
  void SkipEmptyPlaces();

  CWorkItem** items = nullptr;
  int size = 0;
  int filled = 0;
  int current = 0;
};

class CTaskQueueList {
 public:
  // Creates the list and its task "TASKSCHEDULER" (priority 12, every group)
  // on the scheduler; false without a scheduler or when the list exists.
  static bool RegisterTask();
  // Appends the queue (owned from now on); its index in the list, or -1
  // (reported, the queue deleted) without a list.
  static int AddQueue(CWorkQueue* queue);
  // Deletes every queue and its items, removes the task and frees the list.
  static void Unregister();
  static CTaskQueueList* Get();

  int Count() const { return count; }

 private:
  CTaskQueueList() = default;
  static void Run(TaskSlot* task, float now, float step);

  int count = 0;
  CWorkQueue* head = nullptr;
  CWorkQueue* tail = nullptr;
  TaskSlot* task = nullptr;
};
