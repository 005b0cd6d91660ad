/*
 * Checks the task scheduler and the work-queue list that runs on it as one task. Time comes from a
 * hand-moved counter, and plain callbacks write names and steps into two shared vectors, so a test
 * compares the exact run order after some ticks. The clock has to be installed before a scheduler
 * is built, because ticks are measured from it. The queue tests also bring up memory and the event
 * manager, and see the list running empty as an event rather than a return value.
 */
#include "cmn/ai/task_scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "captured_errors.h"
#include "host/system/processor.h"
#include "platform/events/event_manager.h"
#include "platform/memory/memory.h"

namespace {

// A performance counter that moves only when the test says, 1000 counts a second.
class StillClock final : public host::Processor {
 public:
  // Installs itself on construction and uninstalls on destruction, so a scheduler must live inside
  // this object's lifetime to see the still counter.
  StillClock() { host::setProcessor(this); }
  ~StillClock() override { host::setProcessor(nullptr); }
  bool hasCpuid() override { return false; }
  host::CpuidRegisters cpuid(uint32_t) override { return {}; }
  bool divisionKeepsFlags() override { return false; }
  int processorCount() override { return 1; }
  uint32_t nominalMhz() override { return 0; }
  uint64_t readTimeStamp() override { return 0; }
  uint64_t readCounter() override { return counter; }
  uint64_t counterFrequency() override { return 1000; }

  uint64_t counter = 1000000;
};

// At file scope because task callbacks are plain functions with no place for a test's own data.
// Items write here too, so steps and deletions share one order.
std::vector<std::string> ran;
std::vector<float> steps;

void recordTask(TaskSlot* task, float, float step) {
  ran.push_back(task->name);
  steps.push_back(step);
}

// Reads the name again after RemoveTask, so the slot has to stay intact until the callback has
// returned.
void removeSelf(TaskSlot* task, float, float) {
  ran.push_back(std::string(task->name) + " removes itself");
  CTaskScheduler::Get()->RemoveTask(task);
  ran.push_back(std::string(task->name) + " still runs");
}

class Scheduler : public ::testing::Test {
 protected:
  void SetUp() override {
    // The logs outlive a test, so each one has to start by emptying them.
    ran.clear();
    steps.clear();
  }
  StillClock clock;
  ErrorCapture errors;
};

// A task is active when its mask shares a bit with the scheduler's. With mask 1, 0xFFFFFFF9 still
// has bit 0 and runs, while mask 2 shares nothing, so "other group" waits on the inactive list
// despite priority 0.
TEST_F(Scheduler, TasksRunByPriorityAndEqualPrioritiesInTheOrderAdded) {
  CTaskScheduler scheduler(1);
  EXPECT_EQ(CTaskScheduler::Get(), &scheduler);
  scheduler.AddTask(recordTask, "Event Manager", 15, 0xFFFFFFFF);
  scheduler.AddTask(recordTask, "FE DrawEnd", 11, 0xFFFFFFF9);
  scheduler.AddTask(recordTask, "TASKSCHEDULER", 12, 0xFFFFFFFF);
  scheduler.AddTask(recordTask, "second at 11", 11, 1);
  scheduler.AddTask(recordTask, "FE DrawBegin", 0, 0xFFFFFFF9);
  scheduler.AddTask(recordTask, "other group", 0, 2);
  scheduler.Tick();
  EXPECT_EQ(ran, (std::vector<std::string>{"FE DrawBegin", "FE DrawEnd", "second at 11", "TASKSCHEDULER",
                                           "Event Manager"}));
  EXPECT_EQ(scheduler.InactiveCount(), 1);
  EXPECT_STREQ(scheduler.FirstInactive()->name, "other group");
}

// Removal during a tick is deferred: the callback finishes, the walk goes on to "after", and the
// count has dropped to 1 once Tick returns.
TEST_F(Scheduler, ATaskRemovingItselfFinishesItsCallbackAndIsUnlinkedAfterTheTick) {
  CTaskScheduler scheduler(1);
  scheduler.AddTask(removeSelf, "self", 1, 1);
  scheduler.AddTask(recordTask, "after", 2, 1);
  scheduler.Tick();
  EXPECT_EQ(ran, (std::vector<std::string>{"self removes itself", "self still runs", "after"}));
  EXPECT_EQ(scheduler.ActiveCount(), 1);
  ran.clear();
  scheduler.Tick();
  EXPECT_EQ(ran, std::vector<std::string>{"after"});
  // Its slot is free again: all 16 can be taken once more, not 17.
  for (int i = 0; i < TASK_SLOTS - 1; ++i) EXPECT_NE(scheduler.AddTask(recordTask, "filler", 5, 1), nullptr) << i;
  EXPECT_EQ(scheduler.AddTask(recordTask, "too many", 5, 1), nullptr);
  // "after" holds one slot and the fillers the other 15, so the next AddTask returns null and
  // reports the refused task by name.
  EXPECT_EQ(capturedErrors(), "CTaskScheduler::AddTask - no free slot for too many\n");
}

TEST_F(Scheduler, ASecondTickInTheSameInstantGetsTheSmallestStepOfItsMask) {
  struct Row {
    uint32_t mask;
    float step;
  };
  // A mask containing bit 1 takes the larger minimum: 3 gives 1/120 like 2, not 0.0001 like 1.
  const Row rows[] = {{1, 0.0001f}, {512, 0.0001f}, {2, 1.0f / 120.0f}, {3, 1.0f / 120.0f}};
  for (const Row& row : rows) {
    steps.clear();
    CTaskScheduler scheduler(row.mask);
    scheduler.AddTask(recordTask, "task", 0, 0xFFFFFFFF);
    scheduler.Tick();
    scheduler.Tick();
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_FLOAT_EQ(steps[0], row.step) << row.mask;
    EXPECT_FLOAT_EQ(steps[1], row.step) << row.mask;
  }
  // Time that passed is the step.
  CTaskScheduler scheduler(2);
  scheduler.AddTask(recordTask, "task", 0, 0xFFFFFFFF);
  // Moved after the scheduler is built: 250 counts at 1000 a second are 0.25 s, well above the
  // 1/120 minimum. Now() is 0.25 too, so the counter's starting value does not enter the
  // scheduler's time.
  clock.counter += 250;
  steps.clear();
  scheduler.Tick();
  EXPECT_FLOAT_EQ(steps[0], 0.25f);
  EXPECT_FLOAT_EQ(scheduler.Now(), 0.25f);
}

TEST_F(Scheduler, AGroupMaskChangeMovesTasksBetweenTheListsInPriorityOrder) {
  CTaskScheduler scheduler(1);
  scheduler.AddTask(recordTask, "b", 5, 2);
  scheduler.AddTask(recordTask, "a", 1, 2);
  scheduler.AddTask(recordTask, "always", 3, 0xFFFFFFFF);
  scheduler.AddTask(recordTask, "front end", 4, 1);
  // Outside a tick the new mask applies at once: "front end" drops out, and "a" and "b" merge
  // around "always" by priority 1, 3, 5.
  scheduler.SetGroupMask(2);
  scheduler.Tick();
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "always", "b"}));
  // A change asked for by a task waits for the end of the tick.
  ran.clear();
  // Runs first at priority 0, yet "a" and "b" still follow in this tick under the old mask. It
  // writes nothing to the log, and with mask 2 it goes inactive itself afterwards.
  scheduler.AddTask([](TaskSlot*, float, float) { CTaskScheduler::Get()->SetGroupMask(1); }, "switch", 0, 2);
  scheduler.Tick();
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "always", "b"}));
  EXPECT_EQ(scheduler.ActiveMask(), 1u);
  ran.clear();
  scheduler.Tick();
  EXPECT_EQ(ran, (std::vector<std::string>{"always", "front end"}));
}

TEST_F(Scheduler, ProfilingTimesEachCallback) {
  CTaskScheduler scheduler(1);
  scheduler.SetProfiling(true);
  // A lambda used as a plain function pointer cannot capture, so the clock is reached through a
  // static, set again here because every test has its own clock.
  static StillClock* still;
  still = &clock;
  TaskSlot* task = scheduler.AddTask([](TaskSlot*, float, float) { still->counter += 20; }, "slow", 0, 1);
  scheduler.Tick();
  // Makes the second tick 20 + 5 = 25 counts against 20 for the first, so it becomes the slowest;
  // "slow" still accounts for only 20 ms of it.
  scheduler.AddTask([](TaskSlot*, float, float) { still->counter += 5; }, "quick", 1, 1);
  scheduler.Tick();
  EXPECT_EQ(task->runCount, 2u);
  EXPECT_FLOAT_EQ(task->totalTime, 0.04f);
  EXPECT_FLOAT_EQ(task->longestTime, 0.02f);
  EXPECT_FLOAT_EQ(task->timeInSlowestTick, 0.02f);  // the second tick took 25 ms
}

int emptyEvents = 0;
void countEmptyList(EventNode* event) {
  if (event->type == TASKQUEUE_EMPTY_EVENT) ++emptyEvents;
}

// An item done after a number of steps, writing its steps to the log.
class Item final : public CWorkItem {
 public:
  Item(const char* name, int steps) : name(name), stepsLeft(steps) {}
  // Logging the deletion lets a test see when ownership ends, including for items that never ran.
  ~Item() override { ran.push_back(std::string(name) + " deleted"); }
  void Step(float) override {
    ran.push_back(name);
    --stepsLeft;
  }
  int Done() override { return stepsLeft <= 0 ? 1 : 0; }

 private:
  const char* name;
  int stepsLeft;
};

class WorkQueues : public Scheduler {
 protected:
  void SetUp() override {
    Scheduler::SetUp();
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
    EVMGR_create();
    EVMGR_get()->AddHandler(countEmptyList, 0);
    emptyEvents = 0;
    ASSERT_TRUE(CTaskQueueList::RegisterTask());
    // A second registration is refused while the first stands.
    EXPECT_FALSE(CTaskQueueList::RegisterTask());
  }
  void TearDown() override {
    // Goes before the event manager is destroyed, while the scheduler member still exists. One
    // test has already unregistered by then, so a repeated call must do nothing.
    CTaskQueueList::Unregister();
    EVMGR_destroy();
  }
  CTaskScheduler scheduler{1};
};

TEST_F(WorkQueues, AQueueOfEmptyPlacesIsDoneAndDeletedInTheSameTick) {
  EXPECT_STREQ(scheduler.FirstActive()->name, "TASKSCHEDULER");
  EXPECT_EQ(scheduler.FirstActive()->priority, 12);
  EXPECT_EQ(CTaskQueueList::AddQueue(new CWorkQueue(3)), 0);
  scheduler.Tick();
  EXPECT_EQ(CTaskQueueList::Get()->Count(), 0);
  // The event is looked for only after the event manager has processed its queue.
  EVMGR_processall();
  EXPECT_EQ(emptyEvents, 1);
  // An empty list stays quiet.
  scheduler.Tick();
  EVMGR_processall();
  EXPECT_EQ(emptyEvents, 1);
}

TEST_F(WorkQueues, ItemsRunInTurnAndTheEmptyListIsAnnounced) {
  auto* first = new CWorkQueue(3);
  EXPECT_EQ(first->AddItem(new Item("day 1", 2)), 0);
  EXPECT_EQ(first->AddItem(new Item("day 2", 1)), 1);  // the third place stays empty
  auto* second = new CWorkQueue(1);
  second->AddItem(new Item("calendar", 1));
  // The queue owns an item from the call on: a refused one is deleted at once, which is why
  // "refused deleted" heads the log.
  EXPECT_EQ(second->AddItem(new Item("refused", 1)), -1);
  EXPECT_EQ(capturedErrors(), "CWorkQueue::AddItem - all 1 places are filled\n");
  EXPECT_EQ(CTaskQueueList::AddQueue(first), 0);
  EXPECT_EQ(CTaskQueueList::AddQueue(second), 1);
  // The queues take turns, so "calendar" falls between the two steps of "day 1". The first queue
  // needs 2 + 1 = 3 steps, and its empty third place costs no further tick.
  for (int tick = 0; tick < 3; ++tick) scheduler.Tick();
  EXPECT_EQ(ran, (std::vector<std::string>{"refused deleted", "day 1", "calendar", "calendar deleted", "day 1",
                                           "day 1 deleted", "day 2", "day 2 deleted"}));
  EXPECT_EQ(CTaskQueueList::Get()->Count(), 0);
  EVMGR_processall();
  EXPECT_EQ(emptyEvents, 1);
}

TEST_F(WorkQueues, UnregisteringDeletesWhatIsLeftAndTheTask) {
  auto* queue = new CWorkQueue(2);
  queue->AddItem(new Item("left over", 5));
  CTaskQueueList::AddQueue(queue);
  // The item still has all 5 steps to go: it is deleted through its queue without being stepped,
  // and the task leaves the scheduler immediately because no tick is running.
  CTaskQueueList::Unregister();
  EXPECT_EQ(ran, std::vector<std::string>{"left over deleted"});
  EXPECT_EQ(CTaskQueueList::Get(), nullptr);
  EXPECT_EQ(scheduler.ActiveCount(), 0);
  EXPECT_EQ(CTaskQueueList::AddQueue(new CWorkQueue(1)), -1);
  EXPECT_EQ(capturedErrors(), "CTaskQueueList::AddQueue - no queue list\n");
}

}  // namespace
