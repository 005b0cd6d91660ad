// The chat ring, the start barrier and the polling receiver over a session of
// up to four users in one process.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/nil/chat.h"
#include "net/nil/nil_alloc.h"
#include "net/nil/polling_receiver.h"
#include "net/nil/sync.h"
#include "captured_prints.h"
#include "nil_test_session.h"

namespace {


// Keeps each completion in order, so a test can see that a cycle ended once and whether it was
// released or cancelled.
struct Recorded final : NILXSyncCallback {
  void Done(int32_t type) override { types.push_back(type); }
  std::vector<int32_t> types;
};

// The release messages the host sent to a user.
int sentOfType(NilTestSession& session, int user, int32_t type) {
  int count = 0;
  // Counts only what the session recorded for this user. Tests compare the count before and after
  // a step to catch a release that comes early or twice.
  for (const NilTestSession::Sent& sent : session.sent[user]) count += sent.type == type;
  return count;
}

// Plays a client's ready: an empty message from the user to the host's address on the barrier
// channel. The result is that of the delivery, not whether the server counted it.
int32_t ready(NilTestSession& session, int user) {
  return session.Deliver(kBarrierChannel, user, session.address(0), NILXUtilSyncClient::kReady, nullptr, 0);
}

}  // namespace

TEST(NilChat, TheRingKeepsTheLastMessagesOldestFirst) {
  NilTestSession session(2);
  // 80 is the longest text of one entry and 16 the number of entries kept.
  NILXUtilChat chat(&session.table, kChatChannel, 0, 80, 16);
  ASSERT_TRUE(chat.Valid());
  for (int i = 1; i <= 20; ++i) {
    const std::string text = "message " + std::to_string(i);
    // The terminator is sent along, hence size() + 1.
    ASSERT_EQ(session.Deliver(kChatChannel, 1, session.address(0), 0, text.c_str(), int32_t(text.size() + 1)), 0);
  }
  ASSERT_EQ(chat.MessageCount(), 16);
  // 20 messages into 16 entries push out the first 4, so index 0 is message 5 and index 15 is
  // message 20.
  EXPECT_STREQ(chat.GetMessage(0)->text, "message 5");
  EXPECT_STREQ(chat.GetMessage(15)->text, "message 20");
  EXPECT_EQ(chat.GetMessage(0)->sender, 1);
}

// The host's own text comes back through its loopback and goes to every user.
TEST(NilChat, SentTextsReachThePeersAndTheHostsOwnRing) {
  NilTestSession session(3);
  NILXUtilChat chat(&session.table, kChatChannel, 0, 80, 4);
  EXPECT_TRUE(chat.SendText(NILAll(), 6, "Hello"));
  ASSERT_EQ(chat.MessageCount(), 1);
  EXPECT_STREQ(chat.GetMessage(0)->text, "Hello");
  EXPECT_EQ(chat.GetMessage(0)->type, 6);
  for (int user : {1, 2}) {
    ASSERT_EQ(session.sent[user].size(), 1u);
    // Six bytes: the terminator crosses with the five letters.
    EXPECT_EQ(session.sent[user][0].bytes, std::string("Hello", 6));
  }
}

// A long message runs over several entries, each terminated.
TEST(NilChat, AMessageLongerThanTheMaximumFillsSeveralEntries) {
  NilTestSession session(2);
  NILXUtilChat chat(&session.table, kChatChannel, 0, 80, 16);
  // A stream made by hand brings the chat 100 bytes at once, which SendText on a chat with a
  // maximum of 80 would refuse.
  auto* stream = new NILXStream(kChatChannel, 0, NILXStreamBufferPassThrough::Shared(), 4, 1);
  stream->CreateReader(session.address(0), &chat);
  std::string text(99, 'x');
  // Marks the 80th character, so the test can see that the split falls right after it.
  text[79] = 'y';
  ASSERT_EQ(stream->Send(session.address(1), session.address(0), 2, text.c_str(), 100, 100, nullptr), 0);
  ASSERT_EQ(chat.MessageCount(), 2);
  // 99 characters and the terminator make 100 bytes, split 80 + 20. The first entry holds 80
  // characters with a terminator added after them.
  EXPECT_EQ(std::strlen(chat.GetMessage(0)->text), 80u);
  EXPECT_EQ(chat.GetMessage(0)->text[79], 'y');
  EXPECT_EQ(std::strlen(chat.GetMessage(1)->text), 19u) << "20 bytes: 19 characters and the terminator";
  EXPECT_EQ(chat.GetMessage(1)->type, 2);
  // The stream goes while the chat that its reader calls still exists.
  delete stream;
}

TEST(NilChat, ASendAnswersFalseOnEveryStreamRefusal) {
  // Taken before the inner block, whose end destroys sessions and chats, so the last check
  // compares like with like.
  const int32_t liveBefore = NILAllocCount.load();
  {
    NilTestSession lonely(1);
    // With no entries to keep, the chat has no reader of its own, so in a session of one nobody is
    // left to receive.
    NILXUtilChat sendOnly(&lonely.table, kChatChannel, 0, 16, 0);
    EXPECT_FALSE(sendOnly.SendText(NILAll(), 0, "nobody reads")) << "no readers";

    NilTestSession session(2);
    NILXUtilChat chat(&session.table, kChatChannel, 0, 16, 0);
    EXPECT_FALSE(chat.SendText(NILAll(), 0, "longer than sixteen")) << "above the block size";
    NILXStream* stream = session.channels[kChatChannel].stream;
    // The peer's reader sends at once; one that never reads fills the queue of 8.
    session.peer(1)->DetachReaders(stream);
    EXPECT_FALSE(chat.SendText(NILAll(), 0, "hi")) << "no readers left";
    // This reader has no callback, so messages stay queued until Next is called. Eight fit and the
    // ninth is refused; one Next makes room for one more.
    NILXStreamReader* stuck = stream->CreateReader(session.address(1));
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(chat.SendText(NILAll(), 0, "hi")) << i;
    EXPECT_FALSE(chat.SendText(NILAll(), 0, "hi")) << "queue full";
    stuck->Next();
    EXPECT_TRUE(chat.SendText(NILAll(), 0, "hi"));
    stream->Close();
    EXPECT_FALSE(chat.SendText(NILAll(), 0, "hi")) << "closed";
  }
  EXPECT_EQ(NILAllocCount.load(), liveBefore) << "a closed stream is still deleted with its chat";
}

TEST(NilChat, ATypeMinusFourFromAPeerIsDropped) {
  capturePrints(PRINT_CONNECTION);
  NilTestSession session(2);
  NILXUtilChat chat(&session.table, kChatChannel, 0, 80, 4);
  // Deliver still answers 0: the stream carried the message, and it is the chat that dropped it.
  ASSERT_EQ(session.Deliver(kChatChannel, 1, session.address(0), -4, "bad", 4), 0);
  EXPECT_EQ(chat.MessageCount(), 0);
  EXPECT_TRUE(printedLine("dropped"));
  // A good message afterwards shows that the drop did not upset the ring or the stream.
  ASSERT_EQ(session.Deliver(kChatChannel, 1, session.address(0), 0, "good", 5), 0);
  ASSERT_EQ(chat.MessageCount(), 1);
  EXPECT_STREQ(chat.GetMessage(0)->text, "good");
}

TEST(NilBarrier, ReleasesWhenEveryUserIsReady) {
  struct Row {
    bool includeHost;
    int hostBegins;
    int readiesBeforeRelease;
  };
  // With the host included, its own ready counts: the fourth distinct ready
  // releases; without it, the three clients release.
  for (Row row : {Row{true, 1, 3}, Row{false, 0, 3}}) {
    NilTestSession session(4);
    NILXUtilSyncServer server(&session.table, kBarrierChannel, 0, row.includeHost);
    Recorded hostDone;
    if (row.hostBegins) {
      EXPECT_EQ(server.Begin(&hostDone), 0);
    }
    for (int user = 1; user <= row.readiesBeforeRelease; ++user) {
      // Checked before each ready, so a release that comes one user too soon is caught at that
      // user.
      EXPECT_EQ(sentOfType(session, 1, NILXUtilSyncClient::kReleased), 0) << user;
      ASSERT_EQ(ready(session, user), 0);
    }
    EXPECT_EQ(sentOfType(session, 1, NILXUtilSyncClient::kReleased), 1) << row.includeHost;
    EXPECT_EQ(sentOfType(session, 3, NILXUtilSyncClient::kReleased), 1);
    // The release clears the marks, so the next cycle starts from zero.
    EXPECT_EQ(server.ReadyCount(), 0);
    if (row.hostBegins) {
      EXPECT_EQ(hostDone.types, std::vector<int32_t>{NILXUtilSyncClient::kReleased});
      EXPECT_EQ(server.State(), NILXUtilSyncClient::kIdle);
    }
  }
}

TEST(NilBarrier, ARepeatedReadyCountsOnce) {
  capturePrints(PRINT_CONNECTION);
  NilTestSession session(4);
  // The host is not included, so the three clients must be ready. User 1's second ready leaves the
  // count at 1, and the release waits for user 3.
  NILXUtilSyncServer server(&session.table, kBarrierChannel, 0, false);
  ready(session, 1);
  ready(session, 1);
  EXPECT_TRUE(printedLine("Why is this client synching again\n"));
  EXPECT_EQ(server.ReadyCount(), 1);
  ready(session, 2);
  EXPECT_EQ(sentOfType(session, 1, NILXUtilSyncClient::kReleased), 0);
  ready(session, 3);
  EXPECT_EQ(sentOfType(session, 1, NILXUtilSyncClient::kReleased), 1);
}

TEST(NilBarrier, AReadyUserLeavingIsUnmarkedAndTheRestAreReleased) {
  NilTestSession session(4);
  NILXUtilSyncServer server(&session.table, kBarrierChannel, 0, false);
  ready(session, 1);
  ready(session, 3);
  session.RemoveUser(3);
  // User 3's bit is gone and user 1's remains: 1 << 1, which is 2.
  EXPECT_EQ(server.ReadyBits(), 1u << 1);
  EXPECT_EQ(server.ReadyCount(), 1);
  EXPECT_EQ(sentOfType(session, 1, NILXUtilSyncClient::kReleased), 0);
  // Users 0 and 1 are left, and the host does not count, so one ready is now enough. The departure
  // itself brings the release; no further ready arrives.
  session.RemoveUser(2);
  EXPECT_EQ(sentOfType(session, 1, NILXUtilSyncClient::kReleased), 1) << "the rest were ready: released at once";
}

TEST(NilBarrier, TheExpectedCountOverridesTheUserCount) {
  NilTestSession session(4);
  NILXUtilSyncServer server(&session.table, kBarrierChannel, 0, true);
  // Two readies release although the session has four users and the host, which is included, has
  // not begun.
  server.SetExpectedCount(2);
  ready(session, 1);
  EXPECT_EQ(sentOfType(session, 1, NILXUtilSyncClient::kReleased), 0);
  ready(session, 2);
  EXPECT_EQ(sentOfType(session, 1, NILXUtilSyncClient::kReleased), 1);
}

TEST(NilBarrier, ACancelIsToldToEveryoneAndEndsWaitingCycles) {
  NilTestSession session(3);
  NILXUtilSyncServer server(&session.table, kBarrierChannel, 0, true);
  Recorded hostDone;
  // The host's own begin counts as one ready, so user 1 makes it two of three and the barrier
  // still waits.
  server.Begin(&hostDone);
  ready(session, 1);
  ASSERT_EQ(server.ReadyCount(), 2);
  session.Deliver(kBarrierChannel, 1, session.address(0), NILXUtilSyncClient::kCancel, nullptr, 0);
  // Only the sender's mark is taken back; the host's stays in the count although its cycle has
  // ended.
  EXPECT_EQ(server.ReadyCount(), 1);
  EXPECT_EQ(sentOfType(session, 1, NILXUtilSyncClient::kCancelled), 1);
  EXPECT_EQ(sentOfType(session, 2, NILXUtilSyncClient::kCancelled), 1);
  EXPECT_EQ(hostDone.types, std::vector<int32_t>{NILXUtilSyncClient::kCancelled});
  EXPECT_EQ(server.Begin(&hostDone), 0) << "a new cycle may begin";
  server.Cancel();
  EXPECT_EQ(server.State(), NILXUtilSyncClient::kIdle) << "its own cancel came back as type 2";
}

TEST(NilBarrier, SenderIdsOutsideTheBitSetAreDropped) {
  capturePrints(PRINT_CONNECTION);
  NilTestSession session(2);
  NILXUtilSyncServer server(&session.table, kBarrierChannel, 0, false);
  // Ready users are kept as bits of a 32-bit set, so 0 to 31 are the ids that fit. 32 is the first
  // above and -1, tried below, the first under; a shift by either would be undefined.
  session.entries[1].address.id = 32;
  EXPECT_EQ(ready(session, 1), 0);
  EXPECT_EQ(server.ReadyCount(), 0);
  EXPECT_EQ(server.ReadyBits(), 0u);
  EXPECT_TRUE(printedLine("outside 0-31"));
  session.entries[1].address.id = -1;
  ready(session, 1);
  EXPECT_EQ(server.ReadyCount(), 0);
  // Gives the entry its own id back before the session is destroyed.
  session.entries[1].address.id = 1;
}

TEST(NilBarrier, AClientWaitsForTheReleaseOrTheCancel) {
  NilTestSession session(2, 1);
  NILXUtilSyncClient client(&session.table, kBarrierChannel, 0);
  Recorded done;
  EXPECT_EQ(client.Begin(&done), 0);
  // A second begin during a cycle answers with the state instead of 0 and sends nothing, which is
  // why one message is counted below.
  EXPECT_EQ(client.Begin(&done), NILXUtilSyncClient::kWaiting);
  ASSERT_EQ(session.sent[1].size(), 1u) << "the ready went to the host";
  EXPECT_EQ(session.sent[1][0].type, NILXUtilSyncClient::kReady);
  EXPECT_EQ(session.sent[1][0].destination, 1);
  ASSERT_EQ(session.Deliver(kBarrierChannel, 1, NILAll(), NILXUtilSyncClient::kReleased, nullptr, 0), 0);
  EXPECT_EQ(done.types, std::vector<int32_t>{NILXUtilSyncClient::kReleased});
  EXPECT_EQ(client.State(), NILXUtilSyncClient::kIdle);
  ASSERT_EQ(client.Begin(&done), 0);
  // A cancel is only a request: the client stays in the cancelling state until the host's answer
  // arrives, and only then is the callback run and the state idle again.
  client.Cancel();
  EXPECT_EQ(client.State(), NILXUtilSyncClient::kCancelling);
  EXPECT_EQ(session.sent[1].back().type, NILXUtilSyncClient::kCancel);
  session.Deliver(kBarrierChannel, 1, NILAll(), NILXUtilSyncClient::kCancelled, nullptr, 0);
  // The list runs over both cycles, so each of them completed exactly once.
  EXPECT_EQ(done.types, (std::vector<int32_t>{NILXUtilSyncClient::kReleased, NILXUtilSyncClient::kCancelled}));
  EXPECT_EQ(client.State(), NILXUtilSyncClient::kIdle);
}

namespace {

// Refuses as many offers as refusals says and then takes messages. A refusal returns 1 and must
// leave the reader untouched, so that the same message can be offered again; 0 means it was read.
struct Reluctant final : NILXPollingHandler {
  int32_t Handle(NILXStreamReader* reader) override {
    ++offers;
    if (refusals > 0) {
      --refusals;
      return 1;
    }
    int32_t length = 0;
    char text[32];
    reader->Read(text, sizeof(text), &length);
    // Built from the length that was read, so the terminator is kept and the expected strings have
    // to include it.
    taken.emplace_back(text, static_cast<size_t>(length));
    return 0;
  }
  int refusals = 0;
  int offers = 0;
  std::vector<std::string> taken;
};

}  // namespace

TEST(PollingReceiver, ARefusedMessageIsOfferedAgainUntilTaken) {
  // Creation and destruction enclose the block, so the receiver is gone before the polling list
  // is.
  NILXUtilPollingCreate();
  {
    Reluctant handler;
    NILXUtilPollingReceiver receiver(&handler);
    NILAddress host("Host", 0);
    auto* stream = new NILXStream(1, 0, NILXStreamBufferPassThrough::Shared(), 4, 1);
    NILXStreamReader* reader = stream->CreateReader(NILAll(), &receiver);
    handler.refusals = 2;
    ASSERT_EQ(stream->Send(&host, NILAll(), 0, "first", 6, 6, nullptr), 0);
    ASSERT_EQ(stream->Send(&host, NILAll(), 0, "second", 7, 7, nullptr), 0);
    EXPECT_TRUE(receiver.Pending());
    // Two messages wait, but it is receivers that are counted, and there is one.
    EXPECT_EQ(NILXUtilPollingCount(), 1);
    EXPECT_TRUE(reader->HasMessage()) << "the message stays in the stream";
    EXPECT_TRUE(handler.taken.empty());
    // With the refusals used up, one pass empties the reader and takes both messages in the order
    // sent.
    NILXUtilPollingPass();
    EXPECT_EQ(handler.taken, (std::vector<std::string>{std::string("first", 6), std::string("second", 7)}));
    EXPECT_FALSE(receiver.Pending()) << "its reader ran empty";
    EXPECT_EQ(stream->Queued(), 0);
    handler.refusals = 1;
    ASSERT_EQ(stream->Send(&host, NILAll(), 0, "third", 6, 6, nullptr), 0);
    EXPECT_TRUE(receiver.Pending());
    // The third message is still waiting when its stream goes. The receiver must forget the
    // reader, or the next pass would use one that no longer exists.
    delete stream;
    EXPECT_FALSE(receiver.Pending()) << "a reader that goes away is not waited on";
  }
  NILXUtilPollingDestroy();
}
