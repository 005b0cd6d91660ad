/*
 * Exercises the broadcaster's per-kind listener lists: order by priority, moving and removing
 * listeners, the shared pool of nodes, and where the object itself is allocated. The listeners are
 * plain functions that append a number to a shared vector, so the result of Send is the exact call
 * order. Init has to come before registration, and after Shutdown a registration is refused.
 */
#include "cmn/ai/events/event_broadcaster.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/memory/heap.h"
#include "platform/memory/memory.h"

namespace {

std::vector<int> calls;

void A(const GameEvent&) { calls.push_back(1); }
void B(const GameEvent&) { calls.push_back(2); }
void C(const GameEvent&) { calls.push_back(3); }

class Broadcaster : public ::testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    // 111 kinds, numbered 0 to 110, share a pool of 235 registrations.
    broadcaster.Init(111, 235);
  }
  std::vector<int> Send(int kind) {
    calls.clear();
    broadcaster.Broadcast({kind, 0, 0, nullptr});
    return calls;
  }
  EventBroadcaster broadcaster;
};

TEST_F(Broadcaster, AppendedListenersRunInOrderAndPriorityZeroRunsFirst) {
  ASSERT_TRUE(broadcaster.AddListener(7, A, -1));
  ASSERT_TRUE(broadcaster.AddListener(7, B, -1));
  EXPECT_EQ(Send(7), (std::vector<int>{1, 2}));
  EXPECT_EQ(broadcaster.Priorities(7), (std::vector<int>{0, 1}));
  ASSERT_TRUE(broadcaster.AddListener(7, C, 0));
  // C takes priority 0 from A, which pushes A from 0 to 1 and B from 1 to 2 rather than leaving
  // two holders of one priority.
  EXPECT_EQ(Send(7), (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(broadcaster.Priorities(7), (std::vector<int>{0, 1, 2}));
  // Appending after a placed listener takes the tail's priority + 1.
  ASSERT_TRUE(broadcaster.AddListener(7, A, -1));
  EXPECT_EQ(broadcaster.Priorities(7), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(Broadcaster, SetPriorityMovesAndReportsWhatItDid) {
  broadcaster.AddListener(3, A, -1);
  broadcaster.AddListener(3, B, -1);
  broadcaster.AddListener(3, C, -1);
  struct Row {
    GameEventListener listener;
    int priority;
    bool moved;
    std::vector<int> order, priorities;
  };
  // The rows build on each other, so their order matters. After the third row the list is A 0, C
  // 1, B 2; moving A to 9 leaves C 1, B 2, A 9, with no renumbering to close the gap at 0.
  // Appending A then gives it the tail's 2 + 1 = 3.
  const Row rows[] = {
      {C, 2, false, {1, 2, 3}, {0, 1, 2}},   // already there
      {nullptr, 0, false, {1, 2, 3}, {0, 1, 2}},
      {C, 1, true, {1, 3, 2}, {0, 1, 2}},    // before the holder, which moves up
      {A, 9, true, {3, 2, 1}, {1, 2, 9}},
      {A, -1, true, {3, 2, 1}, {1, 2, 3}},   // taken out and appended
  };
  for (const Row& row : rows) {
    EXPECT_EQ(broadcaster.SetPriority(3, row.listener, row.priority), row.moved) << row.priority;
    EXPECT_EQ(Send(3), row.order) << row.priority;
    EXPECT_EQ(broadcaster.Priorities(3), row.priorities) << row.priority;
  }
  EXPECT_FALSE(broadcaster.SetPriority(4, A, 0)) << "empty list";
  // A lone listener just takes the priority.
  broadcaster.AddListener(4, A, -1);
  EXPECT_TRUE(broadcaster.SetPriority(4, A, 40));
  EXPECT_EQ(broadcaster.Priorities(4), (std::vector<int>{40}));
}

TEST_F(Broadcaster, RefusedRegistrationsChangeNothing) {
  // 255 is the highest priority accepted, as the registration of B below shows.
  EXPECT_FALSE(broadcaster.AddListener(5, A, 256));
  EXPECT_FALSE(broadcaster.AddListener(5, nullptr, -1));
  EXPECT_FALSE(broadcaster.AddListener(111, A, -1));
  EXPECT_FALSE(broadcaster.AddListener(-1, A, -1));
  EXPECT_TRUE(broadcaster.AddListener(5, B, 255));
  EXPECT_EQ(broadcaster.Registrations(), 1);
  EXPECT_EQ(Send(5), (std::vector<int>{2}));
}

TEST_F(Broadcaster, FullPoolDropsAndARemovalFreesTheNodeForReuse) {
  // 235 is 2 * 111 + 13, so kinds 0 to 12 get a third listener. The same function may be
  // registered repeatedly for one kind.
  for (int n = 0; n < 235; ++n) ASSERT_TRUE(broadcaster.AddListener(n % 111, A, -1)) << n;
  // Kinds 13 and up hold two listeners each.
  EXPECT_FALSE(broadcaster.AddListener(20, B, -1));
  EXPECT_EQ(Send(20), (std::vector<int>{1, 1}));
  // One call takes out a single registration, although A is in this list twice.
  broadcaster.RemoveListener(20, A);
  EXPECT_EQ(broadcaster.Registrations(), 234);
  EXPECT_TRUE(broadcaster.AddListener(20, B, -1));
  EXPECT_EQ(Send(20), (std::vector<int>{1, 2}));
  // The freed node went to kind 20, so the pool is full again for other kinds too.
  EXPECT_FALSE(broadcaster.AddListener(10, B, -1));
}

TEST_F(Broadcaster, RemovalOfHeadTailAndUnknownListeners) {
  broadcaster.AddListener(2, A, -1);
  broadcaster.AddListener(2, B, -1);
  broadcaster.AddListener(2, C, -1);
  broadcaster.RemoveListener(2, C);
  broadcaster.RemoveListener(2, nullptr);
  broadcaster.RemoveListener(3, A);
  EXPECT_EQ(Send(2), (std::vector<int>{1, 2}));
  broadcaster.AddListener(2, C, -1);
  EXPECT_EQ(broadcaster.Priorities(2), (std::vector<int>{0, 1, 2})) << "the new tail was found";
  broadcaster.RemoveListener(2, A);
  EXPECT_EQ(Send(2), (std::vector<int>{2, 3}));
}

TEST_F(Broadcaster, OutOfRangeKindCallsNothingAndIsNotCounted) {
  for (int kind = 0; kind < 111; ++kind) broadcaster.AddListener(kind, A, -1);
  EXPECT_EQ(broadcaster.Broadcast({110, 0, 0, nullptr}), 1);
  calls.clear();
  // Broadcast returns the running count of broadcasts, not the number of listeners called; a kind
  // outside the range leaves it at 1.
  EXPECT_EQ(broadcaster.Broadcast({111, 0, 0, nullptr}), 1);
  EXPECT_EQ(broadcaster.Broadcast({-1, 0, 0, nullptr}), 1);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(broadcaster.Broadcasts(), 1);
}

void RemovesItself(const GameEvent&);
// A listener receives nothing but the event, so it reaches its broadcaster through this pointer,
// which has to be set before sending.
EventBroadcaster* removing = nullptr;
void RemovesItself(const GameEvent& event) {
  calls.push_back(9);
  removing->RemoveListener(event.kind, RemovesItself);
}

TEST_F(Broadcaster, AListenerMayTakeItselfOutDuringTheBroadcast) {
  removing = &broadcaster;
  broadcaster.AddListener(1, RemovesItself, -1);
  broadcaster.AddListener(1, A, -1);
  // A still runs after the node ahead of it is removed, so the walk must not depend on a node that
  // its listener has just freed.
  EXPECT_EQ(Send(1), (std::vector<int>{9, 1}));
  EXPECT_EQ(Send(1), (std::vector<int>{1}));
}

TEST_F(Broadcaster, SecondInitIsIgnoredAndShutdownEmptiesEverything) {
  broadcaster.AddListener(1, A, -1);
  broadcaster.Init(4, 4);
  EXPECT_EQ(broadcaster.Kinds(), 111);
  broadcaster.Shutdown();
  EXPECT_FALSE(broadcaster.IsInitialised());
  EXPECT_EQ(broadcaster.Registrations(), 0);
  EXPECT_TRUE(Send(1).empty());
  EXPECT_FALSE(broadcaster.AddListener(1, A, -1));
}

// The broadcaster lives in the match AI's memory category while it is
// taken, and in heap 0 otherwise; either way in the game heap, freed by delete.
TEST(BroadcasterAllocation, TakesTheMatchAiCategoryWhenItIsThere) {
  // The memory manager is shared by the whole program: this test creates and destroys it just when
  // none was there.
  const bool ownManager = CNSMem::Instance() == nullptr;
  if (ownManager) {
    ASSERT_TRUE(CNSMem::Init());
  }
  ASSERT_FALSE(CNSMem::IsCategoryActive(MEMCAT_AI));
  // Allocated before the category exists, so it has to come from heap 0.
  auto* outside = new EventBroadcaster();
  ASSERT_NE(outside, nullptr);
  EXPECT_TRUE(MEM_isheapmemory(outside));
  EXPECT_EQ(MEM_flags(outside) & MEM_HEAP_MASK, 0u);
  CNSMem::CreateCategory(MEMCAT_AI, 0, "MP_AI", 0, 0);
  auto* inside = new EventBroadcaster();
  ASSERT_NE(inside, nullptr);
  EXPECT_EQ(MEM_flags(inside) & MEM_HEAP_MASK, EventBroadcaster::kPoolFlags);
  EXPECT_GE(MEM_size(inside), static_cast<int32_t>(sizeof(EventBroadcaster)));
  inside->Init(111, 235);
  EXPECT_TRUE(inside->AddListener(3, A, -1));
  inside->Shutdown();
  delete inside;
  // Both objects are deleted while the category and the manager that hold their memory still
  // exist.
  delete outside;
  CNSMem::FreeCategory(MEMCAT_AI);
  if (ownManager) CNSMem::Destroy();
}

}  // namespace
