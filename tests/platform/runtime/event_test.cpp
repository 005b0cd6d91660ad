/*
 * Exercises the event and the critical section with real threads. Three waiters block on one
 * shared event and raise an atomic count when their wait succeeds, while the test thread signals,
 * polls or closes the event and compares that count.
 */
#include "platform/runtime/event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/runtime/critical_section.h"

namespace {

constexpr int kWaiters = 3;

// Waiters that count how many of them the event has let through.
struct Waiters {
  PlatformEvent event;
  std::atomic<int> woken{0};
  std::vector<std::thread> threads;

  void start() {
    for (int i = 0; i < kWaiters; ++i)
      threads.emplace_back([this] {
        // A wait that ends because the event was closed returns false and leaves the count alone.
        if (EVENT_wait(&event)) ++woken;
      });
  }
  // Returns silently when the ten seconds run out; the caller's expectation on woken tells that
  // apart from success.
  void waitFor(int count) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (woken < count && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
  }
  // The threads use this object's event and count, so they must end first. A join returns only
  // once every waiter has been signalled or refused.
  ~Waiters() {
    for (auto& thread : threads) thread.join();
  }
};

TEST(Event, AutomaticResetWakesOneWaiterPerSignal) {
  Waiters waiters;
  ASSERT_TRUE(EVENT_create(&waiters.event));
  waiters.start();
  for (int signal = 1; signal <= kWaiters; ++signal) {
    EVENT_set(&waiters.event);
    waiters.waitFor(signal);
    // Gives a second waiter time to slip through, which an immediate look at the count could miss.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(waiters.woken, signal);
    EXPECT_FALSE(EVENT_poll(&waiters.event)) << "the waiter took the signal";
  }
}

TEST(Event, ManualResetWakesEveryWaiterAndStaysSignalled) {
  Waiters waiters;
  ASSERT_TRUE(EVENT_createmanual(&waiters.event));
  waiters.start();
  EVENT_set(&waiters.event);
  waiters.waitFor(kWaiters);
  EXPECT_EQ(waiters.woken, kWaiters);
  EXPECT_TRUE(EVENT_poll(&waiters.event));
  EXPECT_TRUE(EVENT_poll(&waiters.event));
  EVENT_reset(&waiters.event);
  EXPECT_FALSE(EVENT_poll(&waiters.event));
}

TEST(Event, PollTakesAnAutomaticSignal) {
  PlatformEvent event;
  EVENT_create(&event);
  EXPECT_FALSE(EVENT_poll(&event));
  EVENT_set(&event);
  EXPECT_TRUE(EVENT_poll(&event));
  EXPECT_FALSE(EVENT_poll(&event));
  EVENT_set(&event);
  // The pending signal satisfies this wait and is used up by it, so the next wait finds nothing.
  EXPECT_TRUE(EVENT_waitticks(&event, 1));
  EXPECT_FALSE(EVENT_waitticks(&event, 1000)) << "with the timer stopped it does not wait";
}

TEST(Event, ClosedEventsAreRefusedAndReleaseTheirWaiters) {
  PlatformEvent never;
  EXPECT_FALSE(EVENT_set(&never));
  EXPECT_FALSE(EVENT_wait(&never));
  Waiters waiters;
  EVENT_create(&waiters.event);
  waiters.start();
  EVENT_close(&waiters.event);
  // Joined here so that the count is final before it is read. The vector is then emptied because
  // the destructor would join the same threads again.
  for (auto& thread : waiters.threads) thread.join();
  waiters.threads.clear();
  EXPECT_EQ(waiters.woken, 0);
  EXPECT_FALSE(EVENT_poll(&waiters.event));
}

TEST(CriticalSection, TheHolderEntersAgainAndOthersWait) {
  PlatformCS cs;
  ASSERT_EQ(CS_init(&cs), 0);
  ASSERT_TRUE(CS_enter(&cs));
  ASSERT_TRUE(CS_enter(&cs));
  std::atomic<bool> otherIn{false};
  std::thread other([&] {
    CS_enter(&cs);
    otherIn = true;
    CS_leave(&cs);
  });
  CS_leave(&cs);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(otherIn) << "still held once";
  // Two enters need two leaves; only this second one lets the other thread in.
  CS_leave(&cs);
  other.join();
  EXPECT_TRUE(otherIn);
}

TEST(CriticalSection, DeletedSectionsAreMarkedAndRefused) {
  PlatformCS cs;
  EXPECT_FALSE(CS_enter(&cs)) << "never initialised";
  CS_init(&cs);
  CS_delete(&cs);
  EXPECT_EQ(cs.tag, CS_DEAD_TAG);
  uint32_t tag = cs.tag;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&tag), 4), "Ftum");
  EXPECT_FALSE(CS_enter(&cs));
  EXPECT_FALSE(CS_leave(&cs));
}

}  // namespace
