// The session of two machines over one connection: messages in pieces, the
// chat and the start barrier across it, and what a peer's bad headers get.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "captured_prints.h"
#include "net/nil/chat.h"
#include "net/nil/session_connection.h"
#include "net/nil/sync.h"
#include "nil_link_fixture.h"
#include "nil_test_session.h"

namespace {

// Any number other than 0 will do if no other stream uses it; the session takes user names on
// channel 0.
constexpr int32_t kDataChannel = 5;

// Every message a stream's receiver is given, read whole.
struct Collected final : NILXStreamListener {
  struct Message {
    int32_t sender;
    int32_t type;
    std::string bytes;
  };
  int32_t OnData(NILXStreamReader* reader) override {
    const NILXStream::Node node = reader->Current();
    // The string gets its full size first because Read writes straight into its storage.
    std::string bytes(static_cast<size_t>(node.total), '\0');
    int32_t length = 0;
    // An empty message has nothing to read and is recorded with an empty string.
    if (node.total > 0) reader->Read(bytes.data(), node.total, &length);
    // -2 marks a message without a sender, as -1 is already the id of All.
    messages.push_back({node.sender ? node.sender->id : -2, node.type, bytes});
    return 0;
  }
  std::vector<Message> messages;
};

struct Released final : NILXSyncCallback {
  // Calls are collected, not just flagged, so a second release or a wrong type would show in the
  // vector.
  void Done(int32_t type) override { types.push_back(type); }
  std::vector<int32_t> types;
};

struct Joined final : NILXSessionListener {
  // Code 0 reports a user who is present and 1 one who has left, as the join test below expects.
  void UserEvent(int32_t code, NILAddress* address) override { events.push_back({code, address->id}); }
  std::vector<std::pair<int32_t, int32_t>> events;
};

struct HostMaker final : NILListenerOwner {
  bool NewConnection(NILConnection* connection) override {
    // The session is made inside the accept call, so it is on the connection before any record is
    // handed over. Nothing here frees it; the fixture's TearDown does.
    host = new NILConnectionSession(connection, true, "Host A");
    return host != nullptr;
  }
  NILConnectionSession* host = nullptr;
};

class NilSessionTest : public NilConnectionTest {
 protected:
  void TearDown() override {
    // The sessions go before the base fixture cleans up the connections they work on. Deleting
    // null does nothing, so tests that never link pass through here too.
    delete guest;
    delete maker.host;
    NilConnectionTest::TearDown();
  }
  void linkSessions() {
    serverConfig.handshakeCheck = clientConfig.handshakeCheck = &protocol;
    listener = serverConfig.CreateListener(nullptr, 0);
    // The maker has to own the listener so that accepting builds a session, which is why this does
    // not go through linkPair.
    listener->owner = &maker;
    ASSERT_TRUE(listener->Listen(port));
    client = static_cast<NILConnectionSootwire*>(clientConfig.CreateConnection());
    // The guest's session is built before Connect, so it is in place for whatever the link brings.
    guest = new NILConnectionSession(client, false, "Guest B");
    ASSERT_TRUE(client->Connect("127.0.0.1", port));
    // A linked connection is not enough: each side must also know the other as a user. maker.host
    // is null until the listener accepts, so it is tested first.
    ASSERT_TRUE(stepUntil([&] { return maker.host && maker.host->RemotePresent() && guest->RemotePresent(); }));
    host = maker.host;
  }
  // A record as the other machine's session would send it.
  static std::vector<uint8_t> piece(int32_t channel, int32_t sender, int32_t destination, int32_t type, int32_t total,
                                    const std::string& bytes) {
    // The header takes 9 bytes: channel, sender, destination, type, four for the total and one for
    // this piece's length. That length is always the true one here, so a test wanting a wrong one
    // has to alter the record afterwards.
    std::vector<uint8_t> record(9 + bytes.size());
    NILPutTransferHeader(record.data(), channel, sender, destination, type, total, static_cast<int32_t>(bytes.size()));
    std::memcpy(record.data() + 9, bytes.data(), bytes.size());
    return record;
  }

  HostMaker maker;
  // This is only a shorter way to reach maker.host, which is the pointer that gets deleted.
  NILConnectionSession* host = nullptr;
  NILConnectionSession* guest = nullptr;
};

}  // namespace

TEST_F(NilSessionTest, UsersJoinWithTheirNamesAndLeaveWhenTheConnectionCloses) {
  linkSessions();
  EXPECT_STREQ(host->Remote()->Name(), "Guest B");
  EXPECT_STREQ(guest->Remote()->Name(), "Host A");
  EXPECT_EQ(host->Local()->id, 0);
  EXPECT_EQ(guest->Local()->id, 1);
  EXPECT_TRUE(guest->Session()->IsLocalHost() == false && host->Session()->IsLocalHost());
  Joined joined;
  host->Session()->AddListener(&joined);
  client->Disconnect();
  ASSERT_TRUE(stepUntil([&] { return !host->RemotePresent(); }));
  // The listener was added after both users had joined, yet it is told of users 0 and 1 first;
  // only the last pair comes from the disconnect.
  EXPECT_EQ(joined.events, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 1}, {1, 1}}));
  // joined ends with this test while the host's session lives on until TearDown, so it must not
  // stay registered.
  host->Session()->RemoveListener(&joined);
}

TEST_F(NilSessionTest, AFiveHundredByteMessageCrossesInPiecesAndArrivesWhole) {
  linkSessions();
  Collected collected;
  // The host sends nothing, but it must open the channel with a listener, or the pieces would have
  // no stream to arrive in. The guest only sends and passes no listener.
  NILXStreamWriter* hostWriter = BufferedStream(host->Streams(), kDataChannel, 0, 600, &collected, 4, 4);
  NILXStreamWriter* guestWriter = BufferedStream(guest->Streams(), kDataChannel, 0, 600, nullptr, 4, 4);
  ASSERT_TRUE(hostWriter && guestWriter);
  std::string message(500, '\0');
  // A record carries at most 219 bytes, so 500 need at least three pieces. The pattern repeats
  // only every 256 bytes, longer than a piece, so swapped or repeated pieces would change the
  // result.
  for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<char>(i * 7 + 3);
  ASSERT_EQ(guestWriter->Send(guest->Remote(), 9, message.data(), 500), 0);
  ASSERT_TRUE(stepUntil([&] { return collected.messages.size() == 1; }));
  EXPECT_EQ(collected.messages[0].bytes, message);
  EXPECT_EQ(collected.messages[0].sender, 1);
  EXPECT_EQ(collected.messages[0].type, 9);
  EXPECT_EQ(client->Link()->module->packetsSent.load() > 0, true);
}

TEST_F(NilSessionTest, ChatAndBarrierWorkAcrossTheConnection) {
  linkSessions();
  {
    NILXUtilChat hostChat(host->Streams(), kChatChannel, 0, 80, 16);
    NILXUtilChat guestChat(guest->Streams(), kChatChannel, 0, 80, 16);
    NILXUtilSyncServer server(host->Streams(), kBarrierChannel, 0, true);
    NILXUtilSyncClient waiting(guest->Streams(), kBarrierChannel, 0);
    ASSERT_TRUE(hostChat.Valid() && guestChat.Valid() && waiting.Valid());
    ASSERT_TRUE(guestChat.SendText(NILAll(), 0, "hello from the guest"));
    ASSERT_TRUE(hostChat.SendText(NILAll(), 0, "hello from the host"));
    // The host counts two texts, its own and the guest's, while the guest counts only the host's.
    ASSERT_TRUE(stepUntil([&] { return hostChat.MessageCount() == 2 && guestChat.MessageCount() == 1; }));
    // The host's own text comes back at once, the guest's after the trip.
    EXPECT_STREQ(hostChat.GetMessage(0)->text, "hello from the host");
    EXPECT_EQ(hostChat.GetMessage(0)->sender, 0);
    EXPECT_STREQ(hostChat.GetMessage(1)->text, "hello from the guest");
    EXPECT_EQ(hostChat.GetMessage(1)->sender, 1);
    EXPECT_STREQ(guestChat.GetMessage(0)->text, "hello from the host");
    EXPECT_EQ(guestChat.GetMessage(0)->sender, 0);

    Released hostDone, guestDone;
    waiting.Begin(&guestDone);
    // The guest is ready first. These steps give its message time to cross and a premature release
    // time to show.
    for (int i = 0; i < 20; ++i) step();
    EXPECT_TRUE(guestDone.types.empty()) << "the host is not ready yet";
    server.Begin(&hostDone);
    ASSERT_TRUE(stepUntil([&] { return !hostDone.types.empty() && !guestDone.types.empty(); }));
    // Both sides are released once, with type 3.
    EXPECT_EQ(hostDone.types, std::vector<int32_t>{3});
    EXPECT_EQ(guestDone.types, std::vector<int32_t>{3});
  }
}

// Without a connection: records go straight into Receive as the other machine's.
TEST_F(NilSessionTest, BadHeadersAreDroppedWithAPrint) {
  capturePrints(PRINT_CONNECTION);
  // With no connection, Receive can be called directly. As host this machine is user 0, so a
  // proper record comes from sender 1.
  NILConnectionSession session(nullptr, true, "Host");
  Collected collected;
  ASSERT_NE(BufferedStream(session.Streams(), kDataChannel, 0, 600, &collected, 4, 4), nullptr);
  struct Row {
    std::vector<uint8_t> record;
    const char* why;
  };
  // The header still announces three bytes, but only two follow it.
  std::vector<uint8_t> shortened = piece(kDataChannel, 1, 0, 0, 3, "abc");
  shortened.pop_back();
  // A good record would go from 1 to 0 on the data channel with total 3 and "abc"; the rows depart
  // from that to reach one complaint each. In the second, for example, three bytes arrive for a
  // total of 2.
  const Row rows[] = {
      {piece(7, 1, 0, 0, 3, "abc"), "stream not open here"},
      {piece(kDataChannel, 1, 0, 0, 2, "abc"), "piece past its announced total"},
      {piece(kDataChannel, 0, 0, 0, 3, "abc"), "sender is not the other machine"},
      {piece(kDataChannel, 1, 1, 0, 3, "abc"), "receiver is not this machine"},
      {shortened, "piece length differs"},
      {piece(kDataChannel, 1, 0, 0, 70000, "abc"), "total length out of range"},
      {piece(kDataChannel, 1, 0, 0, -1, ""), "total length out of range"},
      {std::vector<uint8_t>{5, 1, 0}, "no transfer header"},
      {piece(0, 1, 0, 0, 3, "abc"), "not a user name"},
  };
  for (const Row& row : rows) {
    // Without this, a line printed for an earlier row could satisfy a later one; two rows expect
    // the same text.
    capturedPrints().clear();
    EXPECT_EQ(session.Receive(row.record.data(), static_cast<int32_t>(row.record.size())), 0);
    EXPECT_TRUE(printedLine(row.why)) << row.why << ": " << capturedPrints();
  }
  EXPECT_TRUE(collected.messages.empty());
  // A message whose pieces disagree is dropped, and the next one is whole again.
  session.Receive(piece(kDataChannel, 1, -1, 4, 6, "abc").data(), 12);
  capturedPrints().clear();
  // Type 5 does not fit the message begun with type 4, although sender and total agree. The length
  // 12 is the 9 header bytes plus three of text.
  session.Receive(piece(kDataChannel, 1, -1, 5, 6, "def").data(), 12);
  EXPECT_TRUE(printedLine("piece of another message"));
  // The first "abc" must be gone by now. Had it been kept, this piece would complete the total of
  // 6 as "abcabc".
  session.Receive(piece(kDataChannel, 1, -1, 4, 6, "abc").data(), 12);
  session.Receive(piece(kDataChannel, 1, -1, 4, 6, "def").data(), 12);
  ASSERT_EQ(collected.messages.size(), 1u);
  EXPECT_EQ(collected.messages[0].bytes, "abcdef");
  // The total is 0, so the 9 header bytes are the whole record and no further piece is awaited.
  session.Receive(piece(kDataChannel, 1, 0, 6, 0, "").data(), 9);
  ASSERT_EQ(collected.messages.size(), 2u) << "an empty message arrives at once";
  EXPECT_EQ(collected.messages[1].type, 6);
}

TEST(NilTransferHeader, FieldsSitWhereTheDumpNamesThem) {
  uint8_t record[9 + 4];
  // The result is the length of the whole record, 9 + 4 = 13, though only the header is written;
  // the payload is left to the caller.
  EXPECT_EQ(NILPutTransferHeader(record, 3, 1, -1, -4, 0x01020304, 4), 13);
  // Negative ids and types are stored as single bytes, -1 as 255 and -4 as 0xFC. The total goes
  // low byte first, so 0x01020304 becomes 4, 3, 2, 1, and the last 4 is the piece's length.
  const uint8_t expected[9] = {3, 1, 255, 0xFC, 4, 3, 2, 1, 4};
  EXPECT_EQ(std::memcmp(record, expected, 9), 0);
}
