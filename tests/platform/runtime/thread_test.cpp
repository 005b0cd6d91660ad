/*
 * Exercises the platform's thread calls on records that the tests own: starting, waiting,
 * priorities, early exit, refusal of empty records and the lock taken around a start. Thread
 * bodies report through file-level variables, which the tests read after THREAD_wait. Where a test
 * needs a thread that is still running, its body blocks on the shared event until the test sets
 * it.
 */
#include "platform/runtime/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "in_child.h"
#include "platform/runtime/event.h"

namespace {

// Starts at -100, outside the codes -3 to 3, so a body that never ran cannot pass for a recorded
// priority.
std::atomic<int> ranWithPriority{-100};
void reportPriority() { ranWithPriority = THREAD_getpriority(THREAD_CALLER); }

TEST(Thread, ThreadsRunAtEveryPriorityCode) {
  struct Case {
    int code;
    int recorded;
  };
  // The last row passes 7, outside -3 to 3: the start still succeeds, and the thread runs and
  // reads back as 0.
  const Case cases[] = {{3, 3}, {2, 2}, {1, 1}, {0, 0}, {-1, -1}, {-2, -2}, {-3, -3}, {7, 0}};
  for (const Case& c : cases) {
    PlatformThread thread{};
    ranWithPriority = -100;
    ASSERT_TRUE(THREAD_start(&thread, reportPriority, 0, 0, c.code)) << c.code;
    EXPECT_TRUE(THREAD_wait(&thread, 0));
    EXPECT_TRUE(THREAD_hasended(&thread));
    EXPECT_EQ(ranWithPriority, c.recorded) << c.code;
    EXPECT_EQ(THREAD_getpriority(&thread), c.recorded) << c.code;
    THREAD_close(&thread);
    EXPECT_EQ(thread.handle, nullptr);
  }
}

PlatformThread* startedRecord = nullptr;
std::atomic<bool> sawOwnRecord{false};
void checkOwnRecord(void* argument) {
  sawOwnRecord = THREAD_iscurrent(startedRecord) && !THREAD_iscurrent(nullptr) &&
                 THREAD_iscurrent(THREAD_CALLER) && argument == startedRecord;
}

TEST(Thread, ARecordIsCompleteBeforeItsFunctionRuns) {
  THREAD_setmain();
  EXPECT_TRUE(THREAD_iscurrent(nullptr));
  PlatformThread thread{};
  // Set before the start, because the new thread reads this plain pointer as soon as it runs.
  startedRecord = &thread;
  ASSERT_TRUE(THREAD_startdevice(&thread, checkOwnRecord, &thread, 0, 64 * 1024, THREAD_ABOVE_NORMAL));
  EXPECT_NE(thread.id, 0u);
  EXPECT_FALSE(THREAD_iscurrent(&thread));
  ASSERT_TRUE(THREAD_wait(&thread, 0));
  EXPECT_TRUE(sawOwnRecord);
  THREAD_close(&thread);
}

std::atomic<bool> passedExit{false};
void endEarly() {
  THREAD_exit();
  passedExit = true;
}

TEST(Thread, ExitEndsTheThreadAtOnce) {
  PlatformThread thread{};
  ASSERT_TRUE(THREAD_start(&thread, endEarly, 0, 0, THREAD_NORMAL));
  EXPECT_TRUE(THREAD_wait(&thread, 0));
  // THREAD_exit does not return to its caller, so the line after it never sets the flag.
  EXPECT_FALSE(passedExit);
  EXPECT_TRUE(THREAD_kill(&thread));
}

PlatformEvent release;
void waitForRelease() { EVENT_wait(&release); }

TEST(Thread, WaitingForARunningThreadGivesUpAfterItsTicks) {
  EVENT_create(&release);
  PlatformThread thread{};
  ASSERT_TRUE(THREAD_start(&thread, waitForRelease, 0, 0, THREAD_NORMAL));
  EXPECT_FALSE(THREAD_hasended(&thread));
  EXPECT_FALSE(THREAD_wait(&thread, 2));
  EVENT_set(&release);
  EXPECT_TRUE(THREAD_wait(&thread, 0));
  THREAD_close(&thread);
}

// The main thread is recorded once per process: the body runs in a child.
TEST(Thread, MissingHandlesAreRefused) {
  RunInChild([] {
    PlatformThread empty{};
    EXPECT_FALSE(THREAD_wait(&empty, 0));
    EXPECT_FALSE(THREAD_hasended(&empty));
    EXPECT_FALSE(THREAD_setpriority(&empty, THREAD_HIGHEST));
    EXPECT_FALSE(THREAD_kill(&empty));
    EXPECT_FALSE(THREAD_iscurrent(nullptr)) << "no main thread was recorded";
  });
}

TEST(Thread, ARunningThreadCannotBeKilledButIsReleased) {
  EVENT_create(&release);
  PlatformThread thread{};
  ASSERT_TRUE(THREAD_start(&thread, waitForRelease, 0, 0, THREAD_NORMAL));
  // The kill reports failure for a running thread yet still clears the handle, so the test can
  // only set the event and cannot wait afterwards.
  EXPECT_FALSE(THREAD_kill(&thread));
  EXPECT_EQ(thread.handle, nullptr);
  EVENT_set(&release);
}

std::vector<int> lockCalls;
void recordLock(int take) { lockCalls.push_back(take); }
void doNothing() {}

TEST(Thread, StartingTakesAndReleasesThePlatformLock) {
  PlatformLockHook previous = PLATFORM_setlockhook(recordLock);
  PlatformThread thread{};
  ASSERT_TRUE(THREAD_start(&thread, doNothing, 0, 0, THREAD_NORMAL));
  // One start gives exactly one take (1) followed by one release (0).
  EXPECT_EQ(lockCalls, (std::vector<int>{1, 0}));
  EXPECT_EQ(PLATFORM_setlockhook(previous), recordLock);
  THREAD_wait(&thread, 0);
  THREAD_close(&thread);
  PLATFORM_initlock();
  // This thread already holds the lock when it starts another, so a lock that could not be
  // re-entered would hang here.
  PLATFORM_lock(1);
  ASSERT_TRUE(THREAD_start(&thread, doNothing, 0, 0, THREAD_NORMAL)) << "the section lets its holder in again";
  PLATFORM_lock(0);
  THREAD_wait(&thread, 0);
  THREAD_close(&thread);
  PLATFORM_droplock();
}

}  // namespace
