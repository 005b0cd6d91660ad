/*
 * Checks the order in which an EventManager calls its handlers, how posts move through its queue,
 * and what happens when handlers change the list while it runs. A post with true goes straight to
 * the handlers and returns null, while one with false waits in a fixed pool of events until
 * ProcessEvents drains it. The test handlers append a letter to handlersRun, so a whole pass can
 * be compared as one string. That string and the list of received events are shared globals, so a
 * test clears them just before the calls it measures.
 */
#include "platform/events/event_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "captured_errors.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"

namespace {

std::string handlersRun;
std::vector<EventNode> received;

// Each letter makes a separate function with its own address. The callbacks get nothing but the
// event, so the letter has to be part of the function, and RemoveHandler can tell the handlers
// apart.
template <char Name>
void handler(EventNode* event) {
  handlersRun += Name;
  // Stored by value, since the node belongs to the manager's pool and the tests look at the
  // contents after the drain.
  received.push_back(*event);
}

struct Registration {
  EventCallback callback;
  uint32_t priority;
};

TEST(EventManager, HandlersRunInTheOrderOfTheInsertionRule) {
  struct Case {
    std::vector<Registration> added;
    const char* order;
  };
  const EventCallback A = handler<'A'>, B = handler<'B'>, C = handler<'C'>;
  // A new handler goes before the first one with a greater priority, counted from the front, or to
  // the very front when none is greater. In the last row A(1) is alone, B(9) finds nothing greater
  // and goes first, and C(5) stops at B, which gives C, B, A. The list is therefore not sorted by
  // priority in general.
  const Case cases[] = {
      {{{A, 5}, {B, 5}}, "BA"},           // equal priorities: newest first
      {{{A, 5}, {B, 3}}, "BA"},           // lower than every handler: first
      {{{A, 5}, {B, 7}}, "BA"},           // none greater: first as well
      {{{A, 3}, {B, 5}, {C, 4}}, "CBA"},  // before the first greater one from the front
      {{{A, 5}, {B, 1}, {C, 3}}, "BCA"},
      {{{A, 1}, {B, 9}, {C, 5}}, "CBA"},
  };
  for (const Case& c : cases) {
    EventManager manager(4, 0);
    for (const Registration& registration : c.added)
      EXPECT_TRUE(manager.AddHandler(registration.callback, registration.priority));
    handlersRun.clear();
    EXPECT_EQ(manager.PostEvent(1, true), nullptr);
    EXPECT_EQ(handlersRun, c.order);
    EXPECT_EQ(manager.QueuedCount(), 0);
  }
}

// Posts only for type 1. The follow-up event has type 2, so handling it queues nothing more and
// the chain ends after two drains.
void postWhileHandling(EventNode* event) {
  handlersRun += 'P';
  if (event->type == 1) EVMGR_post(2, false);
}

TEST(EventManager, APostDuringADrainWaitsForTheNextDrain) {
  ASSERT_TRUE(CNSMem::Init());
  CNSMem::Get(0);
  EVMGR_create();
  ASSERT_NE(EVMGR_get(), nullptr);
  EVMGR_get()->AddHandler(postWhileHandling, 5);
  // Equal priority puts the newer handler in front, so A runs before P in each pass.
  EVMGR_get()->AddHandler(handler<'A'>, 5);
  EVMGR_post(1, false);
  handlersRun.clear();
  received.clear();
  EVMGR_processall();
  EXPECT_EQ(handlersRun, "AP");
  // The type 2 event was queued during the drain and is still waiting. A drain that ran until the
  // queue was empty would have given "APAP" here.
  EXPECT_EQ(EVMGR_get()->QueuedCount(), 1);
  EVMGR_processall();
  EXPECT_EQ(handlersRun, "APAP");
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1].type, 2);
  EVMGR_destroy();
  EXPECT_EQ(EVMGR_get(), nullptr);
  // With the manager destroyed, posting returns null and processing does nothing, so callers need
  // no check of their own.
  EXPECT_EQ(EVMGR_post(3, false), nullptr);
  EVMGR_processall();
}

TEST(EventManager, QueuedDataReachesTheHandlersUpToSixtyBytes) {
  captureErrors();
  EventManager manager(32, 0);
  manager.AddHandler(handler<'A'>, 5);
  uint8_t bytes[61];
  for (int i = 0; i < 61; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
  EventNode* full = manager.PostEvent(7, false);
  ASSERT_NE(full, nullptr);
  EXPECT_TRUE(full->SetData(bytes, 60));
  EventNode* tooLong = manager.PostEvent(8, false);
  EXPECT_TRUE(tooLong->SetData(bytes, 3));
  // One byte over the limit of 60. The call must fail as a whole, without cutting the data to fit,
  // and keep the 3 bytes set before.
  EXPECT_FALSE(tooLong->SetData(bytes, 61));
  EXPECT_NE(capturedErrors().find("EventNode::SetData"), std::string::npos);
  received.clear();
  manager.ProcessEvents();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].type, 7);
  EXPECT_EQ(received[0].length, 60);
  EXPECT_EQ(std::memcmp(received[0].data, bytes, 60), 0);
  EXPECT_EQ(received[1].length, 3) << "the refused data left the earlier data";
}

TEST(EventManager, AFullQueueRefusesThePostUntilTheNextDrain) {
  captureErrors();
  EventManager manager(32, 0);
  for (int i = 0; i < 32; ++i) EXPECT_NE(manager.PostEvent(static_cast<uint16_t>(i), false), nullptr) << i;
  EXPECT_EQ(manager.PostEvent(32, false), nullptr);
  EXPECT_NE(capturedErrors().find("EventManager::PostEvent"), std::string::npos);
  EXPECT_EQ(manager.QueuedCount(), 32);
  // Added after the posts were queued, yet it receives all 32 events: handlers are looked up when
  // the queue is drained, not when an event is posted.
  manager.AddHandler(handler<'A'>, 5);
  handlersRun.clear();
  manager.ProcessEvents();
  EXPECT_EQ(handlersRun.size(), 32u);
  EXPECT_NE(manager.PostEvent(33, false), nullptr);
}

TEST(EventManager, EventsWithoutHandlersAndUnknownRemovalsChangeNothing) {
  EventManager manager(4, 0);
  EXPECT_EQ(manager.PostEvent(1, true), nullptr);
  manager.PostEvent(2, false);
  // Draining without a handler still takes the event off the queue, otherwise unheard events would
  // fill the pool.
  manager.ProcessEvents();
  EXPECT_EQ(manager.QueuedCount(), 0);
  manager.AddHandler(handler<'A'>, 5);
  manager.AddHandler(handler<'B'>, 6);
  manager.RemoveHandler(handler<'C'>);
  EXPECT_EQ(manager.HandlerCount(), 2u);
  manager.RemoveHandler(handler<'B'>);
  handlersRun.clear();
  manager.PostEvent(3, true);
  EXPECT_EQ(handlersRun, "A");
}

// Handlers that change the list they are called from.
EventManager* changing = nullptr;
void removeB(EventNode*) {
  handlersRun += 'a';
  changing->RemoveHandler(handler<'B'>);
}
void removeSelf(EventNode*) {
  handlersRun += 'a';
  changing->RemoveHandler(removeSelf);
}
// Removes itself first, or the second pass would add another D. That leaves B(2) and C(3), and
// D(2) goes before C, the first greater one, so the running pass still meets it: a, B, D, C.
void addD(EventNode*) {
  handlersRun += 'a';
  changing->RemoveHandler(addD);
  changing->AddHandler(handler<'D'>, 2);
}
// Takes out the handlers still to come and then itself, so the pass has to end without touching a
// node that is gone.
void removeAll(EventNode*) {
  handlersRun += 'a';
  changing->RemoveHandler(handler<'C'>);
  changing->RemoveHandler(handler<'B'>);
  changing->RemoveHandler(removeAll);
}

TEST(EventManager, HandlersMayRemoveAndAddHandlersWhileCalled) {
  struct Case {
    EventCallback first;
    const char* firstPass;
    const char* secondPass;
    uint32_t countAfter;
  };
  const Case cases[] = {
      {removeB, "aC", "aC", 2},       // its neighbour: never called again
      {removeSelf, "aBC", "BC", 2},   // itself
      {addD, "aBDC", "BDC", 3},       // itself, and a new one later in the list
      {removeAll, "a", "", 0},        // everything
  };
  for (const Case& c : cases) {
    EventManager manager(4, 0);
    changing = &manager;
    // Added from the highest priority down: the list runs first, B, C.
    manager.AddHandler(handler<'C'>, 3);
    manager.AddHandler(handler<'B'>, 2);
    manager.AddHandler(c.first, 1);
    handlersRun.clear();
    manager.PostEvent(1, true);
    EXPECT_EQ(handlersRun, c.firstPass) << c.firstPass;
    EXPECT_EQ(manager.HandlerCount(), c.countAfter) << c.firstPass;
    handlersRun.clear();
    // The first pass used an immediate post and this one uses the queue, so both ways of
    // delivering are checked against the changed list.
    manager.PostEvent(2, false);
    manager.ProcessEvents();
    EXPECT_EQ(handlersRun, c.secondPass) << c.firstPass;
  }
  changing = nullptr;
}

// The inner scope destroys the manager before the last check, which then shows that the pool and
// the handler nodes all went back to the heap.
TEST(EventManager, ThePoolAndHandlersLiveInTheManagersCategory) {
  ASSERT_TRUE(CNSMem::Init());
  CNSMem::Get(0);
  const int32_t freeBefore = MEM_totalfree(0);
  {
    EventManager manager(32, MEMCAT_MENUS);
    manager.AddHandler(handler<'A'>, 5);
    EventNode* event = manager.PostEvent(1, false);
    EXPECT_EQ(MEM_flags(event), MEMCAT_MENUS | MEM_SECOND_ALIGN) << "the first pool event starts the pool";
    EXPECT_LT(MEM_totalfree(0), freeBefore - 32 * static_cast<int32_t>(sizeof(EventNode)));
  }
  EXPECT_EQ(MEM_totalfree(0), freeBefore);
}

}  // namespace
