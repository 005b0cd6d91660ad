/*
 * Tests the periodic tasks on a fake tick source, so time moves only when a test calls ticks.
 * Tasks are registered with a period and a first delay, SYNCTASK_run calls those that are due, and
 * the tests compare run counts, lateness and the combined return value. Each counting task returns
 * a bit of its own, so that value shows which tasks ran.
 */
#include "platform/runtime/synctask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "captured_errors.h"
#include "fake_tick_source.h"

namespace {

// Tasks that count their runs and keep how late the last one was.
int runs[SYNCTASK_SLOTS + 1];
int lastLate[SYNCTASK_SLOTS + 1];

// Tasks are told apart by function pointer, so each number needs a function of its own.
template <int N>
int countingTask(int, int ticksLate) {
  ++runs[N];
  lastLate[N] = ticksLate;
  return 1 << N;
}

// One task more than there are slots, to test a full list.
const SyncTask kTasks[SYNCTASK_SLOTS + 1] = {
    countingTask<0>,  countingTask<1>,  countingTask<2>,  countingTask<3>,  countingTask<4>,  countingTask<5>,
    countingTask<6>,  countingTask<7>,  countingTask<8>,  countingTask<9>,  countingTask<10>, countingTask<11>,
    countingTask<12>, countingTask<13>, countingTask<14>, countingTask<15>, countingTask<16>,
};

class SyncTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::fill(std::begin(runs), std::end(runs), 0);
    std::fill(std::begin(lastLate), std::end(lastLate), 0);
    captureErrors();
    ASSERT_EQ(TIMER_init(120), 120);
  }
  // Registrations outlive the fixture. Removing a task that was never added does nothing, so the
  // whole table can be passed.
  void TearDown() override {
    for (SyncTask task : kTasks) SYNCTASK_remove(task);
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) source.tickOnce();
  }
  FakeTickSource source;
};

TEST_F(SyncTaskTest, PeriodsDecideHowOftenATaskRuns) {
  struct Case {
    int period;
    // Runs over three rounds on one tick, then one round on each of the next four ticks.
    int sameTickRuns;
    int laterRuns;
  };
  // Period -1 runs on every call, while 0 and 1 run once per tick. After the first run at tick 0,
  // period 2 is due at ticks 2 and 4, and period 3 only at tick 3.
  const Case cases[] = {{-1, 3, 4}, {0, 1, 4}, {1, 1, 4}, {2, 1, 2}, {3, 1, 1}};
  for (const Case& c : cases) {
    runs[0] = 0;
    SYNCTASK_add(kTasks[0], c.period, 0);
    for (int round = 0; round < 3; ++round) SYNCTASK_run(0);
    EXPECT_EQ(runs[0], c.sameTickRuns) << "period " << c.period;
    for (int tick = 0; tick < 4; ++tick) {
      ticks(1);
      SYNCTASK_run(0);
    }
    EXPECT_EQ(runs[0], c.sameTickRuns + c.laterRuns) << "period " << c.period;
    SYNCTASK_remove(kTasks[0]);
  }
}

TEST_F(SyncTaskTest, FirstDelayAndLateness) {
  SYNCTASK_add(kTasks[0], 1, 50);
  ticks(49);
  SYNCTASK_run(0);
  EXPECT_EQ(runs[0], 0);
  // That makes 53 ticks for a task due at 50, hence a lateness of 3.
  ticks(4);
  EXPECT_EQ(SYNCTASK_run(0), 1);
  EXPECT_EQ(runs[0], 1);
  EXPECT_EQ(lastLate[0], 3);
}

TEST_F(SyncTaskTest, RegisteringAgainKeepsOneSlotWithTheNewTiming) {
  SYNCTASK_add(kTasks[0], 1, 0);
  SYNCTASK_add(kTasks[0], 5, 10);
  // Fills the other 15 slots; had the second call taken a slot of its own, the last of these would
  // report a full list.
  for (int i = 1; i < SYNCTASK_SLOTS; ++i) SYNCTASK_add(kTasks[i], -1, 0);
  EXPECT_EQ(capturedErrors(), "");
  SYNCTASK_run(0);
  EXPECT_EQ(runs[0], 0);
  ticks(10);
  SYNCTASK_run(0);
  EXPECT_EQ(runs[0], 1);
}

TEST_F(SyncTaskTest, SeventeenthTaskIsRefusedAndAFreedSlotIsReused) {
  for (int i = 0; i < SYNCTASK_SLOTS; ++i) ASSERT_EQ(SYNCTASK_add(kTasks[i], -1, 0), 1);
  EXPECT_EQ(SYNCTASK_add(kTasks[16], -1, 0), 0);
  EXPECT_EQ(capturedErrors(), "SYNCTASK_add - LIST FULL\n");
  EXPECT_EQ(SYNCTASK_run(0), 0xFFFF);
  EXPECT_EQ(runs[16], 0);
  SYNCTASK_remove(kTasks[3]);
  // A second removal must not free a slot that belongs to another task.
  SYNCTASK_remove(kTasks[3]);
  capturedErrors().clear();
  EXPECT_EQ(SYNCTASK_add(kTasks[16], -1, 0), 1);
  EXPECT_EQ(capturedErrors(), "");
  // Bit 3 is gone and bit 16 is new: 0xFFF7 plus 0x10000 gives 0x1FFF7.
  EXPECT_EQ(SYNCTASK_run(0), (0xFFFF & ~(1 << 3)) | (1 << 16));
}

TEST_F(SyncTaskTest, ConcurrentRegistrationsTakeSeparateSlots) {
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < SYNCTASK_SLOTS; ++i)
    threads.emplace_back([i, &ready] {
      // Every thread waits here until all 16 have started, so that the registrations really
      // overlap.
      ++ready;
      while (ready < SYNCTASK_SLOTS) std::this_thread::yield();
      SYNCTASK_add(kTasks[i], -1, 0);
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(capturedErrors(), "");
  EXPECT_EQ(SYNCTASK_run(0), 0xFFFF) << "every task holds a slot of its own";
}

int waitingTaskEntries = 0;
// A task that waits in a loop which runs the periodic tasks.
int waitingTask(int, int) {
  ++waitingTaskEntries;
  for (int round = 0; round < 3; ++round) SYNCTASK_run(0);
  return 0;
}

TEST_F(SyncTaskTest, ATaskThatWaitsIsNotEnteredAgain) {
  SYNCTASK_add(waitingTask, -1, 0);
  SYNCTASK_add(kTasks[1], -1, 0);
  SYNCTASK_run(0);
  EXPECT_EQ(waitingTaskEntries, 1);
  // Three runs come from the rounds inside the waiting task and one from the outer round.
  EXPECT_EQ(runs[1], 4);
  // This task is not in kTasks, so TearDown would leave it registered.
  SYNCTASK_remove(waitingTask);
}

}  // namespace
