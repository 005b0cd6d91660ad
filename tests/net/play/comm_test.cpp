// The comm object over an in-process session: connection, online flags, chat
// users, the start barrier by kind, the restart as server; the executors'
// message port with its batching and held blocks; the callback slot; the
// input checks' sampling, attaching and lock-step comparison.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debug_breaks.h"
#include "net/nil/sync.h"
#include "net/play/callback_slot.h"
#include "net/play/comm.h"
#include "net/play/input_sync.h"
#include "net/play/message_port.h"
#include "nil_test_session.h"
#include "platform/app/ctrl.h"

namespace {

// Counts the logged sends of one user on one channel. The log mixes all channels, so a test must
// filter before it compares numbers.
int countSent(NilTestSession& session, int user, int channel) {
  int count = 0;
  for (const NilTestSession::Sent& sent : session.sent[user]) count += sent.channel == channel ? 1 : 0;
  return count;
}

TEST(Comm, IsConnectedNeedsTheObjectAndAKind) {
  // Also proves that no earlier test left a comm object installed.
  EXPECT_EQ(CZYVComm::Instance(), nullptr);
  CZYVComm none;
  EXPECT_FALSE(none.IsConnected());
  NilTestSession session(2);
  CZYVComm joined(COMM_JOINED, &session.session, nullptr, nullptr);
  EXPECT_TRUE(joined.IsConnected());
  // Closing drops the connection but not the object, which can still be asked afterwards and
  // answers with no session.
  joined.CloseSession();
  EXPECT_FALSE(joined.IsConnected());
  EXPECT_EQ(joined.Session(), nullptr);
}

TEST(Comm, OnlineFlagsFollowTheChatAndTheHostingPart) {
  NilTestSession hostSide(2);
  NilTestSession joinedSide(2, 1);
  DebugBreakCapture breaks;
  {
    // The inner block ends the comm object's life before the check after it, which expects the
    // flags to be gone together with the object.
    CZYVComm comm(COMM_JOINED_HOSTING, &joinedSide.session, nullptr, new CZYVHostingPart(&hostSide.session));
    ASSERT_NE(NetOnlineFlags(), nullptr);
    EXPECT_EQ(*NetOnlineFlags(), ONLINEFLAG_HOSTING);
    ASSERT_TRUE(comm.CreateChat());
    EXPECT_EQ(*NetOnlineFlags(), ONLINEFLAG_HOSTING | ONLINEFLAG_CHAT);
    EXPECT_TRUE(comm.TestOnlineFlags(ONLINEFLAG_CHAT));
    // Both the hosting and the chat flag are set at this point, yet mask 3 must not match them.
    EXPECT_FALSE(comm.TestOnlineFlags(3)) << "the in-game frame's mask";
    // Setting a flag that is already set raises a debug break. The count of one is checked again
    // after the close, so clearing the flags must not raise another.
    NetOnlineFlags_Set(ONLINEFLAG_CHAT);
    EXPECT_EQ(debugBreaks().size(), 1u) << "a flag set twice";
    comm.CloseSession();
    EXPECT_EQ(*NetOnlineFlags(), 0u);
    EXPECT_EQ(debugBreaks().size(), 1u);
  }
  EXPECT_EQ(NetOnlineFlags(), nullptr);
  CZYVComm none;
  // The mask -1 has every bit set, so a false answer can only mean that there is no flags word to
  // test.
  EXPECT_FALSE(none.TestOnlineFlags(-1)) << "no online flags exist";
}

TEST(Comm, ChatUsersLeaveOutTheHostAndStopAtTheMaximum) {
  NilTestSession session(3);
  CZYVComm comm(COMM_HOSTING, nullptr, nullptr, new CZYVHostingPart(&session.session));
  // The -7 entries are markers: ids[1] still holding -7 after the first call shows that nothing
  // was written past the maximum of 1.
  int32_t ids[4] = {-7, -7, -7, -7};
  char names[4][16] = {};
  uint32_t pings[4] = {};
  EXPECT_EQ(comm.GetChatUsers(ids, names, pings, 1), 1);
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[1], -7);
  // Three users are in the session and user 0 is the host, so at most two come back even with room
  // for four.
  EXPECT_EQ(comm.GetChatUsers(ids, names, pings, 4), 2);
  EXPECT_EQ(std::vector<int32_t>(ids, ids + 2), (std::vector<int32_t>{1, 2}));
  // Names and pings are filled by position in the result, not by user id: entry 1 describes user
  // 2, the third user.
  EXPECT_STREQ(names[1], "Third");
  EXPECT_EQ(pings[1], 30u);
  EXPECT_EQ(comm.GetChatUsers(nullptr, nullptr, pings, 4), 2) << "every output is optional";
}

TEST(Comm, TheChatCountsReceivedMessagesUpToTheNumberKept) {
  NilTestSession session(2, 1);
  CZYVComm comm(COMM_JOINED, &session.session, nullptr, nullptr);
  ASSERT_TRUE(comm.CreateChat());
  // Four more messages than the chat keeps, so the counter has to stop at kKept rather than run
  // on. The length 6 includes the terminating zero of "hello".
  for (int i = 0; i < CNetChat::kKept + 4; ++i)
    session.Deliver(CNetChat::kChannel, 1, session.address(0), 0, "hello", 6);
  EXPECT_EQ(comm.MainChat()->Received(), CNetChat::kKept);
  comm.MainChat()->ResetCounter();
  EXPECT_EQ(comm.MainChat()->Received(), 0);
}

TEST(Comm, TheSynchroniserFollowsTheKind) {
  DebugBreakCapture breaks;
  NilTestSession hostSide(2);
  CZYVComm host(COMM_HOSTING, nullptr, nullptr, new CZYVHostingPart(&hostSide.session));
  ASSERT_TRUE(host.CreateSynchroniser());
  // The server synchroniser is a type of its own, so the cast tells which of the two was made; the
  // joined side below must get a non-null one that fails this cast.
  EXPECT_NE(dynamic_cast<NILXUtilSyncServer*>(host.Synchroniser()), nullptr);
  NilTestSession joinedSide(2, 1);
  CZYVComm joined(COMM_JOINED, &joinedSide.session, nullptr, nullptr);
  ASSERT_TRUE(joined.CreateSynchroniser());
  EXPECT_EQ(dynamic_cast<NILXUtilSyncServer*>(joined.Synchroniser()), nullptr);
  EXPECT_TRUE(debugBreaks().empty());
  CZYVComm none;
  // Without a kind there is nothing to build: the call returns false and raises exactly one break,
  // whose text is compared in full.
  EXPECT_FALSE(none.CreateSynchroniser());
  EXPECT_EQ(debugBreaks(), std::vector<std::string>{"Unsupported Synchronizer\n"});
}

TEST(Comm, RestartAsServerMakesTheHostingSessionTheConnection) {
  DebugBreakCapture breaks;
  NilTestSession hostSide(2);
  NilTestSession joinedSide(2, 1);
  // This kind holds two sessions at once, the one it joined and the one in its hosting part. The
  // restart drops to the second, so the session pointer must change from joinedSide to hostSide.
  CZYVComm comm(COMM_JOINED_HOSTING, &joinedSide.session, nullptr, new CZYVHostingPart(&hostSide.session));
  ASSERT_TRUE(comm.CreateChat());
  comm.RestartAsServer();
  EXPECT_EQ(comm.Kind(), COMM_HOSTING);
  EXPECT_EQ(comm.Session(), &hostSide.session);
  EXPECT_NE(comm.MainChat(), nullptr);
  // No CreateSynchroniser call was made in this test; the restart itself has to create the
  // server's synchroniser.
  EXPECT_NE(dynamic_cast<NILXUtilSyncServer*>(comm.Synchroniser()), nullptr);
  EXPECT_EQ(*NetOnlineFlags(), ONLINEFLAG_HOSTING | ONLINEFLAG_CHAT);
  EXPECT_TRUE(debugBreaks().empty());
  // The first restart changed the kind to COMM_HOSTING, so a second one no longer applies and only
  // raises a break.
  comm.RestartAsServer();
  EXPECT_EQ(debugBreaks().size(), 1u) << "outside kind 3";
}

// Stand-ins for the link the executor proxy gives the comm object.
struct Blocks final : CExecutorLink {
  // The block arrives as a bare pointer and size, so its bytes are copied here and can be compared
  // after the call has returned.
  void OnExecutorMessages(const uint8_t* block, int size) override { received.emplace_back(block, block + size); }
  void OnExecutorConfirmed(int) override {}
  std::vector<std::vector<uint8_t>> received;
};

// Builds an encoded message of exactly the wanted size. A message with one string and no values
// costs 4 bytes besides the text, so length 30 needs 26 letters. The length must be at least 4, or
// the unsigned conversion would ask for a huge string. The text must also outlive the encoding,
// because the message only points at it.
std::vector<uint8_t> messageOf(int length) {
  const std::string text(static_cast<size_t>(length - 4), 'x');
  NetMessage message;
  message.kind = 9;
  message.stringCount = 1;
  message.strings[0] = text.c_str();
  std::vector<uint8_t> bytes(NETMSG_MAX_BYTES);
  bytes.resize(static_cast<size_t>(NETMSG_Encode(message, bytes.data())));
  return bytes;
}

TEST(MessagePort, BatchingSendsWhatFitsFortyNineBytesAsOneBlock) {
  struct Row {
    int length;
    int messages;
    int sends;
  };
  // Two messages of 30 would make 60 bytes, over the limit of 49, so they go as two blocks. Three
  // of 15 make 45 and share one. A single message of 50 is over the batch limit by itself but
  // still goes out alone.
  for (const Row row : {Row{30, 2, 2}, Row{15, 3, 1}, Row{50, 1, 1}}) {
    SCOPED_TRACE(row.length);
    NilTestSession session(2);
    CNetMessagePort port(&session.table, CZYVComm::kPortChannel, CZYVComm::kPortKind, nullptr, nullptr);
    ASSERT_TRUE(port.Valid());
    const std::vector<uint8_t> message = messageOf(row.length);
    // The block sizes worked out in the table hold only if the helper hits the length exactly.
    ASSERT_EQ(static_cast<int>(message.size()), row.length);
    port.SetBatching(true);
    for (int i = 0; i < row.messages; ++i) ASSERT_TRUE(port.SendEncoded(message.data(), row.length));
    // Whatever still waits in the batch has to be out after this call: the byte total below equals
    // everything that was sent, so a pending message must not be discarded here.
    port.ResetPending();
    EXPECT_EQ(countSent(session, 1, CZYVComm::kPortChannel), row.sends);
    size_t bytes = 0;
    for (const NilTestSession::Sent& sent : session.sent[1]) bytes += sent.bytes.size();
    EXPECT_EQ(bytes, static_cast<size_t>(row.length * row.messages));
  }
}

TEST(MessagePort, TheComObjectCarriesTheExecutorsMessagesOnChannelFour) {
  NilTestSession session(2, 1);
  CZYVComm comm(COMM_JOINED, &session.session, nullptr, nullptr);
  Blocks link;
  comm.OpenExecutorPort(&link);
  const int32_t values[] = {1, 200, -70000};
  const char* strings[] = {"Erik"};
  ASSERT_TRUE(comm.ExecutorPort()->Send(6, 3, values, 1, strings));
  ASSERT_EQ(session.sent[1].size(), 1u);
  EXPECT_EQ(session.sent[1][0].channel, 4);
  EXPECT_EQ(session.sent[1][0].destination, -1) << "to all";
  // The parts are the kind, one more leading byte, one byte each for 1 and 200, four bytes for
  // -70000, the string's length byte, and "Erik" with its terminating zero: 14 in all.
  EXPECT_EQ(session.sent[1][0].bytes.size(), 1u + 1 + 2 + 4 + 1 + 5);
  const std::string& bytes = session.sent[1][0].bytes;
  // The bytes just sent are fed back as if they came from the host. The link must receive them
  // unchanged, which shows that the comm object passes on encoded blocks without decoding them.
  session.Deliver(4, 1, session.address(0), 0, bytes.data(), static_cast<int32_t>(bytes.size()));
  ASSERT_EQ(link.received.size(), 1u);
  EXPECT_EQ(std::string(link.received[0].begin(), link.received[0].end()), bytes);
  const std::vector<uint8_t> tooLong(NETMSG_MAX_BYTES + 1, 0);
  session.Deliver(4, 1, session.address(0), 0, tooLong.data(), static_cast<int32_t>(tooLong.size()));
  EXPECT_EQ(link.received.size(), 1u) << "a block beyond 50 bytes never reaches the link";
  // Opening with no link closes the way for executor messages, so the send below fails. It also
  // unhooks the local link, which is destroyed before the comm object because locals go in reverse
  // order.
  comm.OpenExecutorPort(nullptr);
  EXPECT_FALSE(comm.SendExecutorMessages(reinterpret_cast<const uint8_t*>(bytes.data()), 5));
}

// A machine whose connection takes nothing while paused: its stream queue fills.
struct PausedPeer final : NILXPeer, NILXStreamListener {
  NILXStream* StreamOpened(NILXStream* stream, NILXStreamCreator*, NILAddress*) override { return stream; }
  void StreamClosed(NILXStream*, NILXStreamCreator*) override {}
  NILXStreamListener* Receiver() override { return this; }
  NILAddress* Address() override { return &address; }
  // A result of 1 leaves the message in the stream's queue, and 0 counts it as taken. Taken
  // messages are copied with their full length, since they may contain zero bytes.
  int32_t OnData(NILXStreamReader* reader) override {
    if (paused) return 1;
    taken.emplace_back(static_cast<const char*>(reader->Current().stored), reader->Current().total);
    return 0;
  }
  NILAddress address{"Far", 1};
  bool paused = true;
  std::vector<std::string> taken;
};

TEST(MessagePort, ABlockTheFullQueueRefusesIsHeldAndSentInOrder) {
  NilTestSession session(2);
  PausedPeer far;
  // The session's peer list is replaced by this local array before the port opens its stream, so
  // that the stream has a reader for the far machine.
  NILXPeer* peers[] = {&far};
  session.table.peers = peers;
  session.table.peerCount = 1;
  {
    CNetMessagePort port(&session.table, 4, 2, nullptr, nullptr);
    // The queue takes kQueueSize blocks and the last two find it full. Send still returns true for
    // those, because the port holds them itself instead of losing them.
    for (int i = 0; i < CNetMessagePort::kQueueSize + 2; ++i) {
      const int32_t value = i;
      ASSERT_TRUE(port.Send(1, 1, &value, 0, nullptr)) << i;
    }
    EXPECT_EQ(port.HeldBlocks(), 2);
    NILXStream* stream = session.table.channels[4].stream;
    NILXStreamReader* reader = nullptr;
    // Readers are told apart by their listener, as the stream's order of readers is not assumed.
    for (int i = 0; i < stream->ReaderCount(); ++i)
      if (stream->Reader(i)->Listener() == &far) reader = stream->Reader(i);
    ASSERT_NE(reader, nullptr);
    far.paused = false;
    // Empties the queue by hand, taking each message before stepping on. The two held blocks are
    // not in it yet; they follow only with the Poll below, which is why both steps are needed for
    // the full count.
    for (; reader->HasMessage(); reader->Next()) far.OnData(reader);
    port.Poll();
    EXPECT_EQ(port.HeldBlocks(), 0);
    ASSERT_EQ(far.taken.size(), static_cast<size_t>(CNetMessagePort::kQueueSize + 2));
    // Byte 2 is the first value, so it must equal the sending order. The cast matters because a
    // plain char may be signed.
    for (int i = 0; i < CNetMessagePort::kQueueSize + 2; ++i) EXPECT_EQ(static_cast<uint8_t>(far.taken[i][2]), i);
    stream->Close();
    const int32_t value = 1;
    EXPECT_FALSE(port.Send(1, 1, &value, 0, nullptr)) << "a closed stream drops the message";
  }
  // The far peer and the array die before the session does, so the table must stop referring to
  // them first.
  session.table.peerCount = 0;
}

// The slot takes a plain function without any context, so the value is left in the static pair,
// where the test reads it through Local.
void noteValue(uint8_t value) { CNetPair::Set(value, 0); }

TEST(CallbackSlot, RegistersOnlyAnUnarmedSlotForAValidSideWithACallback) {
  CNetCallbackSlot::Init();
  for (int side : {3, -1}) EXPECT_FALSE(CNetCallbackSlot::CanRegister(side, noteValue)) << side;
  EXPECT_FALSE(CNetCallbackSlot::CanRegister(0, nullptr));
  for (int side : {0, 1, 2}) EXPECT_TRUE(CNetCallbackSlot::CanRegister(side, noteValue)) << side;
  // Sides 0 to 2 were all acceptable a moment ago. Once one registration is armed, even a valid
  // side is refused until Init clears the slot.
  ASSERT_TRUE(CNetCallbackSlot::Register(2, 5, 1, noteValue));
  EXPECT_FALSE(CNetCallbackSlot::CanRegister(0, noteValue)) << "armed";
  // The slot is static and would stay armed for the next test.
  CNetCallbackSlot::Init();
  EXPECT_FALSE(CNetCallbackSlot::IsArmed());
}

TEST(CallbackSlot, DispatchFiresOnceForTheLocalPlayersStreamByteAndParity) {
  CNetCallbackSlot::Init();
  CNetCallbackSlot::SetLocalPlayerId(3);
  CNetPair::Clear();
  ASSERT_TRUE(CNetCallbackSlot::Register(1, 5, 1, noteValue));
  // Against the registration for stream byte 5, parity 1 and local player 3, each record is wrong
  // in one place: player 4 in byte 2, stream byte 6 in byte 1, and even parity in byte 3. Byte 0
  // is the value handed to the callback.
  const uint8_t refused[][4] = {{7, 5, 4, 1}, {7, 6, 3, 1}, {7, 5, 3, 0}};
  for (const auto& record : refused) EXPECT_FALSE(CNetCallbackSlot::Dispatch(record, 4));
  EXPECT_FALSE(CNetCallbackSlot::Dispatch(refused[0], 3)) << "short";
  // The last byte is 0xFF, not 1: only its lowest bit is compared with the registered parity.
  const uint8_t record[] = {42, 5, 3, 0xFF};
  EXPECT_TRUE(CNetCallbackSlot::Dispatch(record, 4));
  EXPECT_EQ(CNetPair::Local(), 42);
  // The same record is refused the second time, since a successful dispatch uses the registration
  // up.
  EXPECT_FALSE(CNetCallbackSlot::Dispatch(record, 4)) << "disarmed";
  CNetCallbackSlot::SetLocalPlayerId(-1);
  CNetPair::Clear();
}

// The sources are lambdas without captures, so they read these variables at file scope. Tests
// change them between ticks to steer what the next sample contains.
int32_t checksumValue = 0;
int32_t clockValue = 0;

class InputSync : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CNetInputSync::Create());
    EXPECT_FALSE(CNetInputSync::Create());
    ASSERT_TRUE(CNetInputRings::Create());
    // The sources are static, not part of the instance, so TearDown has to take them back
    // separately from destroying the two objects.
    CNetInputSync::SetSources([] { return checksumValue; }, [] { return clockValue; });
    // A pending menu request stops the sampling, so one left by another test would leave the queue
    // empty.
    CTRL_clearrequests();
    checksumValue = 77;
    clockValue = 5;
  }
  void TearDown() override {
    CNetInputSync::SetSources(nullptr, nullptr);
    CNetInputSync::Destroy();
    CNetInputRings::Destroy();
  }
  CNetInputSync& sync() { return *CNetInputSync::Instance(); }
  CNetInputRings& rings() { return *CNetInputRings::Instance(); }
  // Pushes records directly, without moving the frame counter as Tick would. Counter, checksum and
  // clock all equal the index, so a test can tell which record it got, and no start flag is set.
  void fill(int records) {
    for (int i = 0; i < records; ++i) ASSERT_TRUE(sync().Push(NetInputRecord{static_cast<uint8_t>(i), 0, i, i}));
  }
};

TEST_F(InputSync, EveryTenthFrameIsSampledTheFirstWithTheStartFlag) {
  for (int frame = 0; frame < 25; ++frame) ASSERT_TRUE(sync().Tick());
  EXPECT_EQ(sync().Queued(), 2) << "frames 10 and 20";
  uint8_t packet[220] = {4, 0, 0, 0};
  // Two records of 12 bytes go behind the 4-byte chunk: 4 + 24 = 28, with the second one at offset
  // 16.
  EXPECT_EQ(sync().AttachPending(packet, 4, sizeof packet), 28);
  EXPECT_EQ(packet[1], NETINPUT_RECORDS_BIT);
  const NetInputRecord first = NETINPUT_Read(packet + 4), second = NETINPUT_Read(packet + 16);
  EXPECT_EQ(first.counter, 10);
  EXPECT_EQ(first.start, 1);
  EXPECT_EQ(first.checksum, 77);
  EXPECT_EQ(first.clock, 5);
  EXPECT_EQ(second.counter, 20);
  EXPECT_EQ(second.start, 0);
  checksumValue = -1;
  // The counter stands at 26 after the first 25 ticks, so these ten cover frames 26 to 35 and
  // would have sampled frame 30. The next ten cover 36 to 45, with frame 40 as the sample that the
  // menu request suppresses.
  for (int frame = 0; frame < 10; ++frame) sync().Tick();
  EXPECT_EQ(sync().Queued(), 2) << "no checksum, no record";
  checksumValue = 9;
  CTRL_request(1);
  for (int frame = 0; frame < 10; ++frame) sync().Tick();
  EXPECT_EQ(sync().Queued(), 2) << "a menu request pending";
  CTRL_clearrequests();
}

TEST_F(InputSync, AFullRingKeepsTheFrameCounter) {
  // The ring always keeps one slot free, so it is full at NETINPUT_RING - 1 records.
  fill(NETINPUT_RING - 1);
  EXPECT_FALSE(sync().Push(NetInputRecord{}));
  for (int frame = 0; frame < 9; ++frame) ASSERT_TRUE(sync().Tick());
  EXPECT_EQ(sync().Counter(), 10);
  // Nine ticks bring the counter to 10, where a sample is due. There is no room for it, so the
  // tick fails and the counter stays, letting the same frame be tried again instead of skipped.
  EXPECT_FALSE(sync().Tick());
  EXPECT_EQ(sync().Counter(), 10);
  uint8_t packet[220] = {4, 0, 0, 0};
  // Attaching alone frees nothing. The two records sent here leave the ring with the Acknowledge,
  // and only then can frame 10 be sampled.
  sync().AttachPending(packet, 4, sizeof packet);
  EXPECT_TRUE(sync().Acknowledge());
  EXPECT_FALSE(sync().Acknowledge()) << "nothing new sent";
  EXPECT_TRUE(sync().Tick()) << "two slots free again";
  EXPECT_EQ(sync().Counter(), 11);
}

TEST_F(InputSync, AttachingStopsBeyondOffset196AndResendsUntilAcknowledged) {
  fill(3);
  struct Row {
    int offset;
    int after;
  };
  // From 190 one record fits and the next would start at 202, past 196, so the result is 202.
  // Offset 196 itself is still allowed and gives 208, while 200 attaches nothing. From 4 only two
  // of the three queued records go, giving 28. Each row starts with the same first record, because
  // nothing is acknowledged in between.
  for (const Row row : {Row{190, 202}, Row{200, 200}, Row{196, 208}, Row{4, 28}}) {
    uint8_t packet[220] = {};
    EXPECT_EQ(sync().AttachPending(packet, row.offset, sizeof packet), row.after) << row.offset;
    EXPECT_EQ(packet[1] != 0, row.after != row.offset) << row.offset;
  }
  // The last row attached two records; these are removed and the third remains.
  EXPECT_TRUE(sync().Acknowledge());
  EXPECT_EQ(sync().Queued(), 1);
  uint8_t packet[220] = {};
  EXPECT_EQ(sync().AttachPending(packet, 4, sizeof packet), 16);
  EXPECT_EQ(packet[4], 2) << "the third record";
  // One record needs 4 + 12 = 16 bytes, one more than the packet offers, so the offset comes back
  // unchanged.
  EXPECT_EQ(sync().AttachPending(packet, 4, 15), 4) << "the record must fit the packet";
}

// Returns one record in its packet form. Callers pass data() of the temporary straight to Store,
// which is fine because the temporary lives until the end of that statement.
std::vector<uint8_t> recordOf(uint8_t counter, uint8_t start, int32_t checksum, int32_t clock) {
  std::vector<uint8_t> bytes(NETINPUT_RECORD_BYTES);
  NETINPUT_Write(NetInputRecord{counter, start, checksum, clock}, bytes.data());
  return bytes;
}

TEST_F(InputSync, OneListedPlayerAdvancesOverEveryRecord) {
  const int players[] = {4};
  // Store answers true here although nothing is kept: ignoring a record before the start is not a
  // failure, unlike a full ring.
  EXPECT_TRUE(rings().Store(4, recordOf(10, 0, 1, 1).data(), 1, players)) << "ignored before the start";
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(rings().Store(4, recordOf(10, i == 0, 1, 1).data(), 1, players));
  EXPECT_TRUE(rings().AllStarted());
  EXPECT_EQ(rings().Check(1, players), NETCHECK_AGREE);
  // With a single player there is nobody to compare with, so the Check has read all five records.
  // That is why the ring can now take its full NETINPUT_RING - 1 again before it refuses one.
  for (int i = 0; i < NETINPUT_RING - 1; ++i)
    ASSERT_TRUE(rings().Store(4, recordOf(10, 0, 1, 1).data(), 1, players)) << "all five were read: " << i;
  EXPECT_FALSE(rings().Store(4, recordOf(10, 0, 1, 1).data(), 1, players)) << "full";
}

TEST_F(InputSync, AMismatchIsReportedOnceByItsField) {
  struct Row {
    const char* name;
    std::vector<uint8_t> other;
    int answer;
  };
  // Player 0 will send counter 10, checksum 3 and clock 4. Each row differs from that in one field
  // only, so the answer must name that field.
  const Row rows[] = {{"counter", recordOf(20, 0, 3, 4), NETCHECK_COUNTER},
                      {"checksum", recordOf(10, 0, 9, 4), NETCHECK_CHECKSUM},
                      {"clock", recordOf(10, 0, 3, 5), NETCHECK_CLOCK}};
  // The -1 marks an unused place: the start is complete as soon as players 0 and 13 have both sent
  // their start record.
  const int players[] = {0, -1, 13};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    rings().Reset();
    ASSERT_TRUE(rings().Store(0, recordOf(0, 1, 0, 0).data(), 3, players));
    EXPECT_FALSE(rings().AllStarted());
    ASSERT_TRUE(rings().Store(13, recordOf(0, 1, 0, 0).data(), 3, players));
    EXPECT_TRUE(rings().AllStarted());
    rings().Store(0, recordOf(10, 0, 3, 4).data(), 3, players);
    EXPECT_EQ(rings().Check(3, players), NETCHECK_AGREE) << "player 13's second record is not there";
    rings().Store(13, row.other.data(), 3, players);
    EXPECT_EQ(rings().Check(3, players), row.answer);
    // Reporting the mismatch also ends the started state. A later check therefore agrees, and
    // ordinary records are accepted but ignored until both players start anew.
    EXPECT_EQ(rings().Check(3, players), NETCHECK_AGREE);
    EXPECT_FALSE(rings().AllStarted());
    EXPECT_TRUE(rings().Store(0, recordOf(20, 0, 3, 4).data(), 3, players));
    EXPECT_FALSE(rings().AllStarted()) << "until new start records";
  }
}

TEST_F(InputSync, RecordsBehindTheChunkChainReachTheRings) {
  fill(2);
  // The chain is a 4-byte chunk followed by one of 6 bytes, so the records begin at offset 10 and
  // end at 10 + 24 = 34.
  uint8_t packet[220] = {4, 0x80, 0, 0, 6, 0, 0, 0, 0, 0};
  const int length = sync().AttachPending(packet, 10, sizeof packet);
  ASSERT_EQ(length, 34);
  const int players[] = {2, 5};
  EXPECT_EQ(rings().TakeRecords(5, packet, length, 2, players), 2);
  EXPECT_EQ(packet[1], 0x80) << "the records bit cleared";
  struct Row {
    const char* name;
    int player;
    int length;
    uint8_t first;
  };
  for (const Row row : {Row{"player 14", 14, length, 4}, Row{"player -1", -1, length, 4},
                        Row{"chain past the length", 5, 8, 4}, Row{"chunk of 2 bytes", 5, length, 2},
                        Row{"one byte", 5, 1, 4}}) {
    // Written again for every row, so the chunk length of 2 does not carry over into the last row.
    packet[0] = row.first;
    EXPECT_EQ(rings().TakeRecords(row.player, packet, row.length, 2, players), 0) << row.name;
  }
}

}  // namespace
