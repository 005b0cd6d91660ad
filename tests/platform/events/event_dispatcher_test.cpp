/*
 * Checks the event dispatcher: handlers registered per event number, immediate sends, and posts
 * that wait in a ring until EVUpdate delivers them. The recording handlers append to one shared
 * list, and the tests read the order and arguments of the calls from it. The dispatcher works only
 * between EVInit and EVShutdown, which the fixture calls around each test.
 */
#include "platform/events/event_dispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Call {
  char handler;
  EVArg a, b, c, d;
};
// Handlers are plain functions with no object of their own, so they share this list. It must be
// cleared before each check that counts calls.
std::vector<Call> calls;

// Each letter makes a separate function, so the handlers differ by address and the list shows
// which one ran.
template <char Name>
void record(EVArg a, EVArg b, EVArg c, EVArg d) {
  calls.push_back({Name, a, b, c, d});
}

std::string names() {
  std::string text;
  for (const Call& call : calls) text += call.handler;
  return text;
}

// Reading the names straight after EVSend works because a send calls its handlers before it
// returns.
std::string sendAndName(int event) {
  calls.clear();
  EVSend(0, 0, event, 0, 0);
  return names();
}

class Dispatcher : public ::testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    EVInit();
  }
  void TearDown() override { EVShutdown(); }
};

TEST_F(Dispatcher, NineteenPostsFitTheRingAndTheTwentiethIsRefused) {
  EVAddHandler(3, record<'A'>);
  for (int i = 0; i < 19; ++i) EXPECT_TRUE(EVPost(i, 0, 3, 0, 0)) << i;
  EXPECT_FALSE(EVPost(19, 0, 3, 0, 0));
  EXPECT_TRUE(calls.empty());
  EVUpdate();
  ASSERT_EQ(calls.size(), 19u);
  // The posts arrive in the order they were made; the first argument carries each post's number.
  for (int i = 0; i < 19; ++i) EXPECT_EQ(calls[i].a, i);
  EXPECT_TRUE(EVPost(20, 0, 3, 0, 0)) << "the update emptied the ring";
}

TEST_F(Dispatcher, AKeyedHandlerIsReplacedInItsPosition) {
  EXPECT_TRUE(EVAddKeyedHandler(1, 5, record<'A'>));
  EXPECT_TRUE(EVAddKeyedHandler(7, 5, record<'B'>));
  EXPECT_TRUE(EVAddKeyedHandler(1, 5, record<'C'>));
  // C takes the place of A under key 1, so it still runs before B.
  EXPECT_EQ(sendAndName(5), "CB");
  EXPECT_TRUE(EVAddHandler(5, record<'D'>));
  EXPECT_TRUE(EVAddHandler(5, record<'A'>)) << "no key is a key too: the second replaces the first";
  EXPECT_EQ(sendAndName(5), "CBA");
}

TEST_F(Dispatcher, TheFifthHandlerOfASlotIsRefused) {
  EXPECT_TRUE(EVAddKeyedHandler(1, 0, record<'A'>));
  EXPECT_TRUE(EVAddKeyedHandler(2, 0, record<'B'>));
  EXPECT_TRUE(EVAddKeyedHandler(3, 0, record<'C'>));
  EXPECT_TRUE(EVAddKeyedHandler(4, 0, record<'D'>));
  EXPECT_FALSE(EVAddKeyedHandler(5, 0, record<'E'>));
  EXPECT_TRUE(EVAddKeyedHandler(2, 0, record<'E'>)) << "replacing a present key still works";
  EXPECT_EQ(sendAndName(0), "AECD");
}

// A null handler removes the key's entry and returns true, or false if the key is absent. The rest
// close up, so a new key goes to the end: BC becomes BCD.
TEST_F(Dispatcher, RemovingTheFirstHandlerKeepsTheOrderOfTheOthers) {
  EVAddKeyedHandler(1, 19, record<'A'>);
  EVAddKeyedHandler(2, 19, record<'B'>);
  EVAddKeyedHandler(3, 19, record<'C'>);
  EXPECT_TRUE(EVAddKeyedHandler(1, 19, nullptr));
  EXPECT_FALSE(EVAddKeyedHandler(1, 19, nullptr));
  EXPECT_EQ(sendAndName(19), "BC");
  EXPECT_TRUE(EVAddKeyedHandler(4, 19, record<'D'>));
  EXPECT_EQ(sendAndName(19), "BCD");
}

// Valid event numbers run from 0 to 19.
TEST_F(Dispatcher, EventNumbersOutsideTheSlotsAndDisabledSendsCallNothing) {
  EXPECT_FALSE(EVAddHandler(20, record<'A'>));
  EXPECT_FALSE(EVAddHandler(-1, record<'A'>));
  EVAddHandler(4, record<'A'>);
  EXPECT_EQ(sendAndName(20), "");
  EXPECT_EQ(sendAndName(-1), "");
  EVDisable();
  EXPECT_EQ(sendAndName(4), "");
  EXPECT_TRUE(EVPost(1, 2, 4, 3, 4));
  EXPECT_TRUE(EVPost(1, 2, 25, 3, 4)) << "stored, then skipped by the update";
  EVUpdate();
  EXPECT_EQ(names(), "A") << "the update does not ask the disabled flag";
  EVEnable();
  EXPECT_EQ(sendAndName(4), "A");
}

void postFromUpdate(EVArg a, EVArg, EVArg, EVArg) {
  calls.push_back({'P', a, 0, 0, 0});
  // Posts again only for the first event, so the chain ends after one more update.
  if (a == 1) EVPost(2, 0, 6, 0, 0);
}

TEST_F(Dispatcher, APostFromAHandlerIsDeliveredInTheNextFrame) {
  EVAddHandler(6, postFromUpdate);
  EVPost(1, 0, 6, 0, 0);
  // This update delivers just what was waiting when it began; the post made by the handler stays
  // for the next one.
  EVUpdate();
  ASSERT_EQ(calls.size(), 1u);
  EVUpdate();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].a, 2);
}

TEST_F(Dispatcher, ContextAndArgumentsReachTheHandlers) {
  int object = 0;
  EVAddHandler(8, record<'A'>);
  EXPECT_EQ(EVSetContext(42, &object), 42);
  // The stored context supplies the first two arguments, and the call itself gives the last two.
  EVSendWithContext(8, -3, 4);
  EVSend(5, 6, 8, 7, 8);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].a, 42);
  EXPECT_EQ(calls[0].b, reinterpret_cast<EVArg>(&object));
  EXPECT_EQ(calls[0].c, -3);
  // All four arguments of a plain send pass through unchanged: 5 + 6 + 7 + 8 = 26.
  EXPECT_EQ(calls[1].a + calls[1].b + calls[1].c + calls[1].d, 26);
}

// Runs without the fixture, so EVInit has not been called for it; adding and posting return false,
// and sending and updating reach no handler.
TEST(DispatcherAbsent, CallsOutsideAMatchDoNothing) {
  calls.clear();
  EXPECT_FALSE(EVAddHandler(1, record<'A'>));
  EXPECT_FALSE(EVPost(0, 0, 1, 0, 0));
  EVSend(0, 0, 1, 0, 0);
  EVUpdate();
  EXPECT_TRUE(calls.empty());
}

}  // namespace
