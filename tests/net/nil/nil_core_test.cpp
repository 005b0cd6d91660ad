// The layer's start-up and shutdown with the real transport, the idle run
// driven by the NIL clock, and the NIL lock across threads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <future>
#include <string>

#include "captured_prints.h"
#include "debug_breaks.h"
#include "fake_tick_source.h"
#include "net/nil/idle.h"
#include "net/nil/net_config.h"
#include "net/nil/nil.h"
#include "net/nil/nil_alloc.h"
#include "net/nil/session.h"
#include "net/socket/sootwire.h"
#include "nil_test_session.h"
#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"

namespace {

class NILCore : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("GELVARO_NET_ROUTE_PROBE", "127.0.0.1", 1);
    // Socket records closed by earlier tests are freed at the next pass.
    sootwire::SocketIdlePass();
    capturePrints(PRINT_CONNECTION);
  }
  void TearDown() override {
    NILShutDown();
    PRINT_setdevice(5, false);
  }
};

struct CountingItem final : NILIdleItem {
  explicit CountingItem(uint32_t period) : NILIdleItem(period) {}
  void Tick() override { ++ticks; }
  int ticks = 0;
};

}  // namespace

TEST_F(NILCore, StartsOnceAndShutsDownToTheCountsItStartedFrom) {
  const int32_t count = NILAllocCount.load();
  const int32_t bytes = NILAllocBytes.load();
  NILStartUp();
  ASSERT_TRUE(NILIsStarted());
  NILNetConfig* config = NILConfig;
  NILIdleTask* task = NILIdleTaskObject;
  EXPECT_TRUE(sootwire::SootwireIsStarted()) << "the transport starts with the layer";
  const int32_t startedCount = NILAllocCount.load();
  NILStartUp();
  EXPECT_EQ(NILConfig, config);
  EXPECT_EQ(NILIdleTaskObject, task);
  EXPECT_EQ(NILAllocCount.load(), startedCount) << "the second start-up builds nothing";

  EXPECT_EQ(config->GetLocalAddress(), 0x7F000001u);
  char text[16];
  config->GetLocalAddressText(text);
  EXPECT_STREQ(text, "127.0.0.1");
  EXPECT_TRUE(printedLine("NIL - started: local address 127.0.0.1\n")) << capturedPrints();
  EXPECT_EQ(NILTicksPerSecond(), 1000);
  ASSERT_NE(GetEventManager(), nullptr);
  EXPECT_EQ(GetEventManager()->Capacity(), 10);

  NILShutDown();
  EXPECT_FALSE(NILIsStarted());
  EXPECT_FALSE(sootwire::SootwireIsStarted()) << "the transport's idle thread has ended";
  EXPECT_EQ(NILAllocCount.load(), count);
  EXPECT_EQ(NILAllocBytes.load(), bytes);
  EXPECT_EQ(NILMutex, nullptr);
  EXPECT_EQ(NILTimer, nullptr);
  EXPECT_EQ(NILEventManager, nullptr);
  EXPECT_TRUE(printedLine("NIL - shut down: 0 live allocations, peak ")) << capturedPrints();
  NILShutDown();
}

TEST_F(NILCore, EventTypesAboveTwelveAreRefused) {
  NILStartUp();
  DebugBreakCapture breaks;
  EXPECT_EQ(GetEventManager()->PostEvent(13, false), nullptr);
  ASSERT_EQ(debugBreaks().size(), 1u);
  EXPECT_EQ(GetEventManager()->QueuedCount(), 0);
  EXPECT_NE(GetEventManager()->PostEvent(12, false), nullptr);
  EXPECT_EQ(GetEventManager()->QueuedCount(), 1);
  GetEventManager()->Reset();
}

// The NIL clock follows the platform's tick source: a late item catches up
// one period a tick until its due time passes now.
TEST_F(NILCore, ALateItemCatchesUpOnePeriodATick) {
  FakeTickSource clock;
  NILStartUp();
  CountingItem item(10);
  NILIdleTaskObject->AddIdleItem(&item);
  EXPECT_EQ(item.due, NILTime() + 10);
  clock.now += 45;  // due 10 ms after adding: 35 ms late
  PollIdle();
  EXPECT_EQ(item.ticks, 4);
  EXPECT_EQ(item.due, NILTime() + 5);
  PollIdle();
  EXPECT_EQ(item.ticks, 4) << "not due again before its period";
  NILIdleTaskObject->RemoveIdleItem(&item);
  NILShutDown();
}

// The idle run is the periodic task the platform runs on every pass.
TEST_F(NILCore, ThePeriodicTaskRunnerDrivesTheIdleRun) {
  NILStartUp();
  CountingItem item(0);
  NILIdleTaskObject->AddIdleItem(&item);
  SYNCTASK_run(0);
  SYNCTASK_run(0);
  EXPECT_GE(item.ticks, 1);
  NILIdleTaskObject->RemoveIdleItem(&item);
}

// GetUsers leaves the lock on every path: another thread takes it afterwards.
TEST_F(NILCore, GetUsersLeavesTheLockOnEveryPath) {
  NILStartUp();
  NilTestSession session(3);
  NILAddress* users[4] = {};
  EXPECT_EQ(session.session.GetUsers(users, 0), 0);
  EXPECT_EQ(session.session.GetUsers(users, 4), 3);
  EXPECT_EQ(users[2]->id, 2);
  session.entries[1].state = 0;
  EXPECT_EQ(session.session.GetUsers(users, 2), 2);
  EXPECT_EQ(users[1]->id, 2) << "absent users are skipped";
  auto other = std::async(std::launch::async, [] {
    NILLockHold hold;
    return true;
  });
  ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(other.get());
}
