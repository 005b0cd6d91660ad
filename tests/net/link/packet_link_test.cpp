/*
 * Checks how a link frames, times, buffers and answers records, mostly against an in-memory module
 * and a test clock. LinkFixture joins two such modules, so a send on one side lands in the other's
 * inbound queue, and poke then runs the link's callback to handle it. Tests read the sent list for
 * what went on the wire, or fill inbound by hand for exact bytes and stamps. One test repeats the
 * transfer over real TCP, and the last turns link traffic into fuzz seeds.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "net/link/packet_link.h"
#include "net/modules/tcp_module.h"
#include "fuzz_seed.h"
#include "net_loopback.h"

using namespace sootwire;

namespace {

// A comm module in memory: what it is given to send goes to its peer's
// inbound queue, stamped with the test clock.
class FakeModule : public CommModule {
 public:
  CommModule* Construct(int, int, int) override { return nullptr; }
  void Destroy() override {}
  int Listen(const char*) override { return 0; }
  void Unlisten() override {}
  int Connect(const char*) override { return 0; }
  void Unconnect() override { ++unconnects; }
  void Callback(NotifyFunction function) override { installed = function; }
  int Status() override { return kStatusConnected; }
  int StatusOf(int) const override { return kStatusConnected; }
  uint32_t Tick() override { return testNow(); }
  int Send(const void* data, int length, int flags) override {
    // A zero-length send records nothing and answers queued + 1. With queued at 7 the answer is 8,
    // which is how a test shows the link a module with records still waiting.
    if (length == 0) return queued + 1;
    Bytes message(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
    sent.push_back({message, flags});
    // The stamp is the time of sending, not of reading, so advancing the clock before the peer is
    // poked does not change it.
    if (peer) peer->inbound.push_back({message, testNow()});
    return 1;
  }
  int Peek(void*, int, uint32_t*) override { return kSootwireOther; }
  int Recv(void* destination, int size, uint32_t* time) override {
    if (inbound.empty()) return kSootwireOther;
    auto [message, stamp] = inbound.front();
    inbound.pop_front();
    // The copy stops at the caller's size, but the return value is the full message length.
    std::memcpy(destination, message.data(), std::min<size_t>(static_cast<size_t>(size), message.size()));
    if (time) *time = stamp;
    return static_cast<int>(message.size());
  }
  // Runs the installed notify, as a module does after activity.
  void poke() {
    // Does nothing until a callback has been installed through Callback.
    if (installed) installed(this, kNotifyRecords);
  }

  struct Sent {
    Bytes message;
    int flags;
  };
  std::vector<Sent> sent;
  std::deque<std::pair<Bytes, uint32_t>> inbound;
  FakeModule* peer = nullptr;
  NotifyFunction installed = nullptr;
  int unconnects = 0;
  int queued = 0;
};

// Builds the 12 bytes of a sync block, high byte first: four of estimate, four of clock, two of
// figure, then two zeros. A receiver's latency sample is its receive stamp minus estimate, so an
// estimate of stamp - 37 gives a sample of 37.
Bytes syncBlock(uint32_t estimate, uint32_t clock, uint16_t figure) {
  return {static_cast<uint8_t>(estimate >> 24), static_cast<uint8_t>(estimate >> 16),
          static_cast<uint8_t>(estimate >> 8),  static_cast<uint8_t>(estimate),
          static_cast<uint8_t>(clock >> 24),    static_cast<uint8_t>(clock >> 16),
          static_cast<uint8_t>(clock >> 8),     static_cast<uint8_t>(clock),
          static_cast<uint8_t>(figure >> 8),    static_cast<uint8_t>(figure),
          0,                                    0};
}

// Lays a message out as it travels: payload, optional sync block, and the kind as the last byte.
// The sync bit is set exactly when a block is given, so a one-byte payload makes 2 bytes without a
// block and 14 with one.
Bytes message(const Bytes& payload, uint8_t kind, const Bytes& block = {}) {
  Bytes bytes = payload;
  bytes.insert(bytes.end(), block.begin(), block.end());
  bytes.push_back(block.empty() ? kind : static_cast<uint8_t>(kind | kLinkSyncBit));
  return bytes;
}

// Packs one record and sends it. The result is the record's stride when the link takes it and 0
// when it refuses, as for a 241-byte payload.
int sendRecord(SootwireLink* link, uint8_t kind, const Bytes& payload) {
  uint8_t record[kLinkRecordHeader + 256] = {};
  LinkPutRecord(record, kind, payload.data(), static_cast<int>(payload.size()));
  return LinkSend(link, record, 1);
}

struct LinkFixture {
  LinkFixture() {
    // The modules are joined before the links exist, so whatever a link sends has somewhere to go.
    a.peer = &b;
    b.peer = &a;
    linkA = LinkCreate(&a, false, 4096);
    linkB = LinkCreate(&b, false, 4096);
  }
  // This body runs before the members are destroyed, so both links go while their modules are
  // still alive.
  ~LinkFixture() {
    LinkDestroy(linkA);
    LinkDestroy(linkB);
  }
  TestClock clock;
  FakeModule a, b;
  SootwireLink* linkA;
  SootwireLink* linkB;
};

// Reads the count in the machine's own byte order, matching the memcpy that wrote it in the echo
// test.
uint16_t echoValue(const Bytes& wire) {
  uint16_t value;
  std::memcpy(&value, wire.data(), 2);
  return value;
}

}  // namespace

TEST(PacketLink, EchoComesBackCountedDownUntilZero) {
  LinkFixture f;
  uint16_t three = 3;
  Bytes payload(2);
  std::memcpy(payload.data(), &three, 2);
  EXPECT_EQ(sendRecord(f.linkA, kLinkEcho, payload), LinkSendStride(2));
  // Two rounds are enough: b answers 3 with 2, a answers 2 with 1, b answers 1 with 0, and a
  // leaves the 0 unanswered. The further rounds would expose an echo that kept going.
  for (int i = 0; i < 6; ++i) {
    f.b.poke();
    f.a.poke();
  }
  ASSERT_EQ(f.a.sent.size(), 2u);
  ASSERT_EQ(f.b.sent.size(), 2u);
  EXPECT_EQ(echoValue(f.a.sent[0].message), 3);
  EXPECT_EQ(echoValue(f.b.sent[0].message), 2);
  EXPECT_EQ(echoValue(f.a.sent[1].message), 1);
  EXPECT_EQ(echoValue(f.b.sent[1].message), 0);
  EXPECT_EQ(f.b.sent[1].message.back(), kLinkEcho);
  EXPECT_EQ(LinkRecv(f.linkA, nullptr, 4096), 0) << "echoes are never buffered";
  EXPECT_EQ(LinkRecv(f.linkB, nullptr, 4096), 0);
}

TEST(PacketLink, OnlyTheFirstOfTwoRecordsWithin250MillisecondsCarriesASyncBlock) {
  LinkFixture f;
  // 251 ms after the links were made a block is due. The second record follows 100 ms after that
  // block, so it goes without one.
  f.clock.advance(251);
  sendRecord(f.linkA, 5, {1, 2, 3, 4});
  f.clock.advance(100);
  sendRecord(f.linkA, 5, {1, 2, 3, 4});
  ASSERT_EQ(f.a.sent.size(), 2u);
  // Four payload bytes, a 12-byte block and the kind make 17 bytes. The second message is 5.
  EXPECT_EQ(f.a.sent[0].message.size(), 4u + 12 + 1);
  EXPECT_EQ(f.a.sent[0].message.back(), 5 | kLinkSyncBit);
  EXPECT_EQ(f.a.sent[1].message.size(), 4u + 1);
  EXPECT_EQ(f.a.sent[1].message.back(), 5);
  // The other side takes the block off and keeps the record.
  uint8_t buffer[64];
  // Side b was not poked, so LinkRecv itself fetches the messages from the module. Each record
  // takes a 4-byte header and 4 payload bytes.
  EXPECT_EQ(LinkRecv(f.linkB, buffer, sizeof buffer), 8 + 8);
  EXPECT_EQ(buffer[2], 5);
  EXPECT_EQ(buffer[3], 4);
  EXPECT_EQ(std::memcmp(buffer + 4, "\1\2\3\4", 4), 0);
}

TEST(PacketLink, LatencyFollowsTheWeightedSamples) {
  LinkFixture f;
  uint32_t first = testNow() + 2000;
  // 2000 ms after the previous block: the sample replaces the estimate.
  f.a.inbound.push_back({message({}, 5, syncBlock(first - 37, 5000, 21)), first});
  // 100 ms later: weight 100 of 1024. deviation = (|57 - 37| * 100) / 1024 = 1,
  // latency = (37 * 924 + 57 * 100) / 1024 = 38.
  f.a.inbound.push_back({message({}, 5, syncBlock(first + 100 - 57, 5100, 22)), first + 100});
  // A sample out of range (negative) changes nothing.
  f.a.inbound.push_back({message({9}, 5, syncBlock(first + 200 + 5, 5200, 23)), first + 200});
  f.clock.advance(2000);
  f.a.poke();
  int latency = -1, deviation = -1, peerLatency = -1;
  LinkLatency(f.linkA, &latency, &deviation, &peerLatency);
  // The weighted sum is 39888 / 1024, about 38.95, and integer division cuts it to 38.
  EXPECT_EQ(latency, 38);
  EXPECT_EQ(deviation, 1);
  // The third block's sample is -5 and is rejected, yet the figure of 23 in the same block is
  // still taken.
  EXPECT_EQ(peerLatency, 23);
  uint8_t buffer[64];
  // An empty payload leaves just the 4-byte header. The one-byte payload is padded to 4, which
  // makes 8.
  EXPECT_EQ(LinkRecv(f.linkA, buffer, sizeof buffer), 4 + 4 + 8) << "all three records are kept";
}

// The test clock stays where it is: the message's own stamp, 2000 ms ahead, is what makes the
// sample of 300 replace the estimate outright and leave the deviation at 0.
TEST(PacketLink, FirstSampleTakenAfterTwoSecondsReplacesTheEstimate) {
  LinkFixture f;
  uint32_t stamp = testNow() + 2000;
  f.a.inbound.push_back({message({}, 5, syncBlock(stamp - 300, 1, 0)), stamp});
  f.a.poke();
  int latency = -1, deviation = -1;
  LinkLatency(f.linkA, &latency, &deviation, nullptr);
  EXPECT_EQ(latency, 300);
  EXPECT_EQ(deviation, 0);
}

TEST(PacketLink, AFullBufferLeavesRecordsInTheModuleUntilTheCallerReads) {
  LinkFixture f;
  Bytes longest(240, 1), shorter(92, 2);
  for (int i = 0; i < 15; ++i) f.a.inbound.push_back({message(longest, 5), 0});
  f.a.inbound.push_back({message(shorter, 5), 0});
  f.a.inbound.push_back({message(longest, 5), 0});  // 15 * 244 + 96 + 244 = 4000 bytes in use
  f.a.inbound.push_back({message({7}, 5), 0});
  f.a.poke();
  // The waiting record would need just 8 bytes, so the link does not judge room by the size of the
  // next record. With 3756 bytes in use, 340 free, it still received.
  EXPECT_EQ(f.a.inbound.size(), 1u) << "96 bytes free: nothing more is received";
  uint8_t record[300];
  EXPECT_EQ(LinkRecv(f.linkA, record, 1), 244) << "size 1 takes exactly the first record";
  EXPECT_EQ(record[3], 240);
  f.a.poke();
  EXPECT_TRUE(f.a.inbound.empty());
  std::vector<uint8_t> all(5000);
  // Four records fill 976 of the 1000 bytes. A fifth would need 1220, so it stays for the next
  // read.
  EXPECT_EQ(LinkRecv(f.linkA, all.data(), 1000), 4 * 244) << "only whole records";
  // Five of the first fifteen long records are gone, which leaves ten, then the 96-byte one, the
  // last long one and the 8-byte one received after the first read.
  EXPECT_EQ(LinkRecv(f.linkA, all.data(), static_cast<int>(all.size())), 10 * 244 + 96 + 244 + 8);
}

TEST(PacketLink, SendsKindsAsTheTableSays) {
  LinkFixture f;
  EXPECT_EQ(sendRecord(f.linkA, 6, {1}), LinkSendStride(1));
  EXPECT_EQ(f.a.sent.back().flags, kSendUnreliable);
  sendRecord(f.linkA, 5, {1});
  EXPECT_EQ(f.a.sent.back().flags, 0);
  size_t before = f.a.sent.size();
  // The link acts on a disconnect itself: it calls Unconnect on the module and still returns the
  // stride, as if the record had been sent.
  EXPECT_EQ(sendRecord(f.linkA, kLinkDisconnect, {}), LinkSendStride(0));
  EXPECT_EQ(f.a.unconnects, 1);
  EXPECT_EQ(f.a.sent.size(), before) << "a disconnect record is not sent";
  Bytes tooLong(241, 0);
  EXPECT_EQ(sendRecord(f.linkA, 5, tooLong), 0);
  EXPECT_EQ(f.a.sent.size(), before);
  // A disconnect record from the peer unconnects this side's module.
  f.a.inbound.push_back({message({}, kLinkDisconnect), 0});
  f.a.poke();
  // One call came from this side's own disconnect record above, the second from the peer's.
  EXPECT_EQ(f.a.unconnects, 2);
}

TEST(PacketLink, AnArrayOfRecordsIsWalkedByStride) {
  LinkFixture f;
  uint8_t records[3 * 40] = {};
  // LinkPutRecord returns the space the record takes, padding included, so the sum is the offset
  // of the next record and finally the length for LinkSend.
  int length = LinkPutRecord(records, 5, "ab", 2);
  length += LinkPutRecord(records + length, 5, "cde", 3);
  EXPECT_EQ(LinkSend(f.linkA, records, length), length);
  ASSERT_EQ(f.a.sent.size(), 2u);
  // Neither the header nor the padding travels: three payload bytes and the kind are all that is
  // sent.
  EXPECT_EQ(f.a.sent[1].message, message({'c', 'd', 'e'}, 5));
}

TEST(PacketLink, KeepAliveAfterHalfASecondIsNeverBuffered) {
  LinkFixture f;
  f.clock.advance(501);
  f.a.poke();
  ASSERT_EQ(f.a.sent.size(), 1u);
  // An empty payload, the 12-byte sync block and the kind byte.
  EXPECT_EQ(f.a.sent[0].message.size(), 13u);
  EXPECT_EQ(f.a.sent[0].message.back(), kLinkKeepAlive | kLinkSyncBit);
  f.b.poke();
  EXPECT_EQ(LinkRecv(f.linkB, nullptr, 4096), 0);
  f.a.queued = 7;
  f.clock.advance(501);
  f.a.poke();
  EXPECT_EQ(f.a.sent.size(), 1u) << "no keep-alive while 7 records wait";
}

TEST(PacketLink, DropsRecordsTooShortForTheirSyncBlock) {
  LinkFixture f;
  // Without the kind byte 3 bytes remain, fewer than the 12 the sync bit promises. The good record
  // behind it must still get through.
  f.a.inbound.push_back({Bytes{1, 2, 3, 5 | kLinkSyncBit}, 0});
  f.a.inbound.push_back({message({8}, 5), 0});
  f.a.poke();
  uint8_t buffer[16];
  EXPECT_EQ(LinkRecv(f.linkA, buffer, sizeof buffer), 8);
  EXPECT_EQ(buffer[4], 8);
}

TEST(PacketLink, CarriesRecordsOverTcpOnLoopback) {
  TcpModule* server = TcpModule::Create(254, 32, 32);
  TcpModule* client = TcpModule::Create(254, 32, 32);
  ASSERT_EQ(server->Listen("127.0.0.1:0"), 0);
  ASSERT_EQ(client->Connect(("127.0.0.1:" + std::to_string(AddressPort(server->LocalAddress()))).c_str()), 0);
  ASSERT_TRUE(runUntil([&] { return server->Status() == 3 && client->Status() == 3; },
                       [&] {
                         server->Process();
                         client->Process();
                       }));
  SootwireLink* sender = LinkCreate(client, true, 4096);
  SootwireLink* receiver = LinkCreate(server, true, 4096);
  // All 20 records are handed over before any is read. Contents repeat after six, so the reader
  // compares with received % 6.
  for (int i = 0; i < 20; ++i) sendRecord(sender, 5, recordFor(i % 6));
  int received = 0;
  bool matched = true;
  runUntil([&] { return received == 20; },
           [&] {
             // The client is processed by hand to push its queue out. The receiving side has no
             // such call here and relies on LinkRecv to fetch from its module.
             client->Process();
             uint8_t record[300];
             while (LinkRecv(receiver, record, 1) > 0) {
               matched = matched && Bytes(record + 4, record + 4 + record[3]) == recordFor(received % 6);
               ++received;
             }
           });
  EXPECT_EQ(received, 20);
  EXPECT_TRUE(matched);
  LinkDestroy(sender);
  LinkDestroy(receiver);
  SocketIdlePass();
}

// The transport fuzz target's link seeds: the messages one link sends (an
// echo, records with and without a sync block, an unreliable record) and the
// other link's answers to them.
TEST(PacketLink, FuzzSeedsAreWhatALinkSends) {
  LinkFixture f;
  sendRecord(f.linkA, kLinkEcho, {3, 0});
  sendRecord(f.linkA, 5, {'a', 'b'});
  // 300 ms is past the 250 ms limit, so the next record carries a sync block. The unreliable one
  // right after it does not, which puts both forms in the seed.
  f.clock.advance(300);
  sendRecord(f.linkA, 5, {1, 2, 3, 4, 5});
  sendRecord(f.linkA, kLinkUnreliable, {9});
  std::vector<Bytes> sent;
  for (const FakeModule::Sent& entry : f.a.sent) sent.push_back(entry.message);
  ExpectFuzzSeed("transport", "link_records", TransportFuzzInput(1, sent));

  f.clock.advance(40);
  // Side b handles the whole batch here, and the answer to the echo of 3 lands in its sent list
  // for the second seed.
  f.b.poke();
  uint8_t records[4096];
  while (LinkRecv(f.linkB, records, sizeof records) > 0) {
  }
  std::vector<Bytes> answers;
  for (const FakeModule::Sent& entry : f.b.sent) answers.push_back(entry.message);
  ASSERT_FALSE(answers.empty()) << "the echo is answered";
  ExpectFuzzSeed("transport", "link_answers", TransportFuzzInput(1, answers));
}
