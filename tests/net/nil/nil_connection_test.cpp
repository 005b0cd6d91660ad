// Connections and listeners: handshakes, records, time-outs and the faults a
// peer can cause.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "debug_breaks.h"
#include "fuzz_seed.h"
#include "net/nil/chat.h"
#include "net/nil/session_connection.h"
#include "nil_link_fixture.h"
#include "scripted_module.h"

using namespace sootwire;

TEST_F(NilConnectionTest, WithTheProgramsHandshakeBothSidesConnect) {
  linkPair();
  // Comparing the whole vector, not just looking for -1, also fails the test if linking raises a
  // second event.
  EXPECT_EQ(clientOwner.events, std::vector<int32_t>{-1});
  EXPECT_EQ(serverOwner.events, std::vector<int32_t>{-1});
  EXPECT_EQ(client->MaxPayload(), 219);
  ASSERT_TRUE(client->SendData("hello", 5));
  ASSERT_TRUE(server->SendData("back", 4));
  // Either direction may finish first, so the wait covers both before the texts are compared.
  ASSERT_TRUE(stepUntil([&] { return serverOwner.received.size() == 1 && clientOwner.received.size() == 1; }));
  EXPECT_EQ(serverOwner.received[0], "hello");
  EXPECT_EQ(clientOwner.received[0], "back");
}

TEST_F(NilConnectionTest, AnotherVersionIsRefusedAndTheAcceptedSideDestroysItself) {
  OtherVersion other;
  // The two sides need different checks, and each must be in its config before listen() and
  // connect() use it, so linkPair is not used here.
  serverConfig.handshakeCheck = &protocol;
  clientConfig.handshakeCheck = &other;
  listen();
  connect();
  ASSERT_TRUE(stepUntil([&] { return clientOwner.Has(-3); }));
  EXPECT_TRUE(serverOwner.accepted.empty());
  // The client's -3 alone would not show what became of the accepted side; an empty table does.
  EXPECT_EQ(serverConfig.First(), nullptr) << "the refused connection is gone from the table";
  EXPECT_EQ(client->State(), 0);
}

// Without a check the accepted side waits for the far side's handshake: an
// empty one connects it, one with data is refused.
TEST_F(NilConnectionTest, WithoutACheckOnlyAnEmptyHandshakeIsAccepted) {
  struct Row {
    // The first byte is the record's kind and the rest its data, so {3} is a handshake without
    // data and {3, 'x'} one with a single byte.
    Bytes payload;
    bool accepted;
  };
  const Row rows[] = {{{3}, true}, {{3, 'x'}, false}};
  for (const Row& row : rows) {
    // Each row gets a fresh fixture by running TearDown and SetUp by hand. The owner is reset as
    // well: an acceptance left from the first row would end the second row's last wait at once and
    // be counted there.
    TearDown();
    SetUp();
    serverOwner = Owner{};
    listener = nullptr;
    listen();
    connect();
    // State 2 is linked but still waiting for the handshake; a connected side is in state 3.
    ASSERT_TRUE(stepUntil([&] { return client->State() == 2 && serverConfig.First(); }));
    NILConnectionSootwire* accepted = serverConfig.First();
    for (int i = 0; i < 20; ++i) step();
    EXPECT_EQ(accepted->State(), 2) << "nothing arrives without a handshake";
    sendRaw(client, 5, row.payload);
    // Waiting for either outcome lets a wrong one end the loop and fail in the expectations below,
    // which say what happened.
    ASSERT_TRUE(stepUntil([&] { return !serverOwner.accepted.empty() || !serverConfig.First(); }));
    EXPECT_EQ(serverOwner.accepted.size(), row.accepted ? 1u : 0u) << row.payload.size();
    EXPECT_EQ(serverConfig.First() != nullptr, row.accepted);
  }
}

TEST_F(NilConnectionTest, SendDataCarriesUpTo219BytesOnlyWhenConnected) {
  DebugBreakCapture breaks;
  // A connection that was created but never told to connect is idle, and SendData must turn it
  // down.
  client = static_cast<NILConnectionSootwire*>(clientConfig.CreateConnection());
  EXPECT_FALSE(client->SendData("x", 1)) << "idle";
  clientConfig.DestroyConnections();
  linkPair();
  std::string longest(219, 'a');
  // Index 218 is the last of the 219 bytes. Giving it a different letter shows that the end of the
  // longest record arrives intact.
  longest[218] = 'z';
  EXPECT_TRUE(client->SendData(longest.data(), 219));
  EXPECT_FALSE(client->SendData(std::string(220, 'b').data(), 220));
  // One break for two refusals: the oversized record raises it, while sending on the idle
  // connection above only returned false.
  EXPECT_EQ(debugBreaks().size(), 1u);
  ASSERT_TRUE(stepUntil([&] { return serverOwner.received.size() == 1; }));
  EXPECT_EQ(serverOwner.received[0], longest);
}

TEST_F(NilConnectionTest, ARefusedRecordIsOfferedAgainBeforeAnyNewOne) {
  linkPair();
  // The owner turns down one offer. Its offered list records every attempt and received only what
  // it took, so A appears twice in the first and once in the second.
  serverOwner.refusals = 1;
  client->SendData("A", 1);
  client->SendData("B", 1);
  ASSERT_TRUE(stepUntil([&] { return serverOwner.received.size() == 2; }));
  EXPECT_EQ(serverOwner.offered, (std::vector<std::string>{"A", "A", "B"}));
}

TEST_F(NilConnectionTest, SilenceLongerThanThirtySecondsCloses) {
  linkPair();
  client->SendData("x", 1);
  ASSERT_TRUE(stepUntil([&] { return serverOwner.received.size() == 1; }));
  // The limit counts from the last record heard, so the clock is read once "x" has arrived and
  // then set by hand.
  const uint32_t heard = nilNow();
  nilNow() = heard + 30000;
  server->Tick();
  EXPECT_EQ(server->State(), 3) << "exactly 30 s";
  // The comparison is strict: 30000 ms of silence keeps state 3, and one more millisecond closes
  // with -2.
  nilNow() = heard + 30001;
  server->Tick();
  EXPECT_EQ(server->State(), 0);
  EXPECT_EQ(serverOwner.events.back(), -2);
}

TEST_F(NilConnectionTest, ADisconnectNoticeWhileConnectedGivesMinusTwo) {
  linkPair();
  client->Disconnect();
  // The caller's side is in state 0 as soon as Disconnect returns; the far side learns of it only
  // when the notice arrives.
  EXPECT_EQ(client->State(), 0);
  ASSERT_TRUE(stepUntil([&] { return serverOwner.Has(-2); }));
  EXPECT_EQ(server->State(), 0);
  EXPECT_FALSE(clientOwner.Has(-2)) << "the side that disconnects is told nothing";
}

TEST_F(NilConnectionTest, AConnectThatNeverLinksFailsAfterThirtySeconds) {
  // There is no listen() here, so nothing answers and the connection stays in state 1 until its
  // time runs out.
  connect();
  const uint32_t start = nilNow();
  for (int i = 0; i < 10; ++i) step();
  nilNow() = start + 30000;
  client->Tick();
  EXPECT_EQ(client->State(), 1);
  nilNow() = start + 30001;
  client->Tick();
  EXPECT_EQ(client->State(), 0);
  // A connect that times out gives -4 and nothing else, which sets it apart from -3 for a refused
  // version and -2 for a lost connection.
  EXPECT_EQ(clientOwner.events, std::vector<int32_t>{-4});
}

TEST_F(NilConnectionTest, SevenWaitingRecordsArriveSixInOneTickAndOneInTheNext) {
  linkPair();
  for (char c = '1'; c <= '7'; ++c) ASSERT_TRUE(client->SendData(&c, 1));
  // Only the transport runs in this loop. Neither connection is ticked, so all seven records are
  // waiting at the server before its first Tick.
  for (int i = 0; i < 200; ++i) {
    UdpModule::ListPass();
    host::sleepMs(1);
  }
  // One Tick hands over at most six records; the seventh stays queued, in order, for the next
  // call.
  server->Tick();
  EXPECT_EQ(serverOwner.received.size(), 6u);
  server->Tick();
  EXPECT_EQ(serverOwner.received, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7"}));
}

// A record of another kind is dumped, header bytes only as far as it has them, and closes.
TEST_F(NilConnectionTest, AForeignRecordKindClosesAfterTheDump) {
  linkPair();
  // Kind 9 is not the 5 that the other raw records use. Of the three bytes, the first stands
  // before the transfer header, so 8 lands in streamid and 9 in fromid. The fields after them have
  // no bytes and print as dashes, four of them for the four-byte total.
  sendRaw(client, 9, {7, 8, 9});
  // The dump is printed while the server handles the record, so the capture has to start before
  // the steps that deliver it.
  testing::internal::CaptureStdout();
  ASSERT_TRUE(stepUntil([&] { return serverOwner.Has(-2); }));
  const std::string dump = testing::internal::GetCapturedStdout();
  for (const char* line : {"Hey I got from sootwiresdk 1\n", "mReceivedPacket.head.kind != GAME_PACKET_USER 9\n",
                           "length = 3\n", "streamid =8, fromid=9\n", "toid=-, type=-\n",
                           "totalLength=- - - -, length=-\n"})
    EXPECT_NE(dump.find(line), std::string::npos) << line << dump;
}

// Faults of the peer close the connection instead of asserting.
TEST_F(NilConnectionTest, AnEmptyDataRecordOrALateHandshakeCloses) {
  struct Row {
    Bytes payload;
  };
  // The first row is a data record with nothing after its kind byte; the other two are handshakes,
  // without and with data, that come when the link is already in state 3.
  const Row rows[] = {{{0}}, {{3}}, {{3, 'G'}}};
  for (const Row& row : rows) {
    DebugBreakCapture breaks;
    linkPair();
    sendRaw(client, 5, row.payload);
    ASSERT_TRUE(stepUntil([&] { return serverOwner.Has(-2); })) << row.payload.size();
    EXPECT_TRUE(debugBreaks().empty());
    TearDown();
    SetUp();
    // An old -2 left in serverOwner would satisfy the next row's wait before its record was even
    // sent.
    serverOwner = Owner{};
    clientOwner = Owner{};
    listener = nullptr;
  }
}

TEST_F(NilConnectionTest, TheAddressListListenerAcceptsOnEachLoopbackAddress) {
  const uint32_t addresses[] = {0x7F000001, 0x7F000002};
  serverConfig.handshakeCheck = clientConfig.handshakeCheck = &protocol;
  listen(addresses, 2);
  EXPECT_FALSE(listener->Listen(port)) << "listening already";
  connect();
  ASSERT_TRUE(stepUntil([&] { return client->State() == 3 && serverOwner.accepted.size() == 1; }));
  auto* list = static_cast<NILListenerSootwire*>(listener);
  EXPECT_TRUE(list->Listening());
  listener->StopListening();
  EXPECT_FALSE(list->Listening());
  // StopListening does not use the listener up: the same object can listen on the same port again.
  EXPECT_TRUE(listener->Listen(port)) << "again after stopping";
}

TEST_F(NilConnectionTest, ConnectRefusesAnAddressTextOfSixtyFourCharacters) {
  client = static_cast<NILConnectionSootwire*>(clientConfig.CreateConnection());
  client->owner = &clientOwner;
  const std::string host58(58, 'h');  // and ":12345" makes 64
  EXPECT_FALSE(client->Connect(host58.c_str(), 12345));
  EXPECT_EQ(client->State(), 0);
  // One character less gives 57 + 6 = 63, the longest text taken. The refusal left the connection
  // in state 0, so the same object can try again, and true means only that the attempt has begun.
  EXPECT_TRUE(client->Connect(host58.substr(1).c_str(), 12345));
  EXPECT_EQ(client->State(), 1);
}

TEST_F(NilConnectionTest, AListenerKeepsAcceptingAfterEachLink) {
  serverConfig.handshakeCheck = clientConfig.handshakeCheck = &protocol;
  listen();
  connect();
  // connect() puts the new connection in client, so the first one is kept here to send on both
  // links later.
  NILConnectionSootwire* first = client;
  ASSERT_TRUE(stepUntil([&] { return first->State() == 3 && serverOwner.accepted.size() == 1; }));
  connect();
  ASSERT_TRUE(stepUntil([&] { return client->State() == 3 && serverOwner.accepted.size() == 2; }));
  first->SendData("one", 3);
  client->SendData("two", 3);
  // The two texts travel on separate links, so only their number is checked, not their order.
  ASSERT_TRUE(stepUntil([&] { return serverOwner.received.size() == 2; }));
}

// The fuzz target's seed: what a guest's connection and session send to the
// host after the handshake: the user name, a chat text, the disconnect notice.
TEST(NilConnectionSeed, TheFuzzSeedIsWhatAConnectionAndItsSessionSend) {
  TestConfig config;
  ScriptedModule module;
  // The scripted module stands in for the transport and keeps what is sent. The connection is not
  // deleted here: DestroyConnections frees it at the end, after the session that uses it has gone
  // out of scope.
  auto* connection = new NILConnectionSootwire(&config, nullptr, GmUtilCreate(), &module);
  {
    NILConnectionSession session(connection, false, "Seed");
    NILXUtilChat chat(session.Streams(), 3, 0, 80, 8);
    // Feeding the handshake in as a received record lets one Tick reach state 3 without a far
    // side, which SendText and the session's name need.
    module.inbound.push_back({NILConnectionSootwire::kHandshake, NILConnectionSootwire::kUserKind});
    connection->Tick();
    ASSERT_EQ(connection->State(), 3);
    ASSERT_TRUE(chat.SendText(NILAll(), 0, "hello"));
    connection->Disconnect();
  }
  ASSERT_EQ(module.sent.size(), 3u);
  ExpectFuzzSeed("nil_connection", "name_chat_disconnect", TransportFuzzInput(3, module.sent));
  config.DestroyConnections();
}
