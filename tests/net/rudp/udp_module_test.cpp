/*
 * Tests the datagram module over real loopback sockets, mostly against a plain socket that plays
 * the peer byte by byte. UdpAgainstRaw completes the handshake, after which a test delivers
 * datagrams by hand, runs UdpModule::ListPass to let the module act, and checks what it sends or
 * hands out. No background thread is started, so timers and incoming data need such a pass or a
 * direct call. Protocol time comes from TestClock where a test has one, while short real sleeps
 * give loopback time to deliver. Other tests join two modules, directly or through a lossy proxy.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "lossy_proxy.h"
#include "net/rudp/udp_module.h"
#include "fuzz_seed.h"
#include "net_loopback.h"

using namespace sootwire;

namespace {

// A "UDP " module connected to a raw peer that plays the other side by hand.
struct UdpAgainstRaw {
  // Performs the handshake from the peer's side: the module's request carries a nonzero
  // identifier, and the accept has to repeat it. The module's port is read only after Connect,
  // since the system chooses it then.
  UdpAgainstRaw() {
    module = UdpModule::Create(254, 32, 32);
    EXPECT_EQ(module->Connect(anyPortTo(raw.port).c_str()), 0);
    Bytes request = next();
    EXPECT_EQ(le32At(request, 0), kUdpRequest);
    identifier = le32At(request, 4);
    EXPECT_NE(identifier, 0u);
    modulePort = AddressPort(module->LocalAddress());
    raw.sendTo(modulePort, le32Pair(kUdpAccept, identifier));
    EXPECT_TRUE(runUntil([&] { return module->State() == UdpModule::kConnected; }, [] { UdpModule::ListPass(); }));
  }
  ~UdpAgainstRaw() {
    module->Destroy();
    SocketIdlePass();
  }
  // The raw peer's next datagram while the module list polls.
  Bytes next() {
    // Needed where the datagram depends on a pass. Tests call raw.receive directly when the module
    // should already have sent it.
    return raw.receiveWhile([] { UdpModule::ListPass(); });
  }
  void send(int length, uint8_t fill) {
    Bytes record(static_cast<size_t>(length), fill);
    // Send returns one more than the number of records already waiting for acknowledgement, so 1
    // is the smallest success.
    EXPECT_GE(module->Send(record.data(), length, 0), 1);
  }
  // Delivers a datagram from the raw peer and lets the module take it.
  void deliver(const Bytes& datagram) {
    raw.sendTo(modulePort, datagram);
    // A real sleep, because loopback needs a moment before the pass can find the datagram; the
    // test clock stands still meanwhile.
    host::sleepMs(2);
    UdpModule::ListPass();
  }
  std::vector<Bytes> received() {
    std::vector<Bytes> records;
    uint8_t buffer[300];
    // A negative length means that nothing is waiting, while 0 would still count as a record.
    int length;
    while ((length = module->Recv(buffer, sizeof buffer, nullptr)) >= 0) records.emplace_back(buffer, buffer + length);
    return records;
  }
  // Declared first so that test time is in force before the constructor creates the module, and
  // until after the destructor has destroyed it.
  TestClock clock;
  RawPeer raw;
  UdpModule* module;
  uint32_t identifier = 0;
  uint16_t modulePort = 0;
};

// A datagram's records, oldest first, as (sequence, payload).
std::vector<std::pair<uint32_t, Bytes>> recordsOf(const Bytes& datagram) {
  std::vector<std::pair<uint32_t, Bytes>> records;
  uint32_t word = le32At(datagram, 0);
  // Smaller first words are control messages such as a request or a disconnect, which carry no
  // records.
  if (word < kUdpFirstSequence) return records;
  uint32_t extra = word > kUdpBundleBase ? word >> 28 : 0;
  uint32_t newest = word > kUdpBundleBase ? word & 0x0FFFFFFFu : word;
  size_t end = datagram.size();
  for (uint32_t i = 0; i < extra; ++i) {
    size_t length = datagram[end - 1];
    end -= 1 + length;
    records.emplace_back(newest - extra + i, Bytes(datagram.begin() + static_cast<long>(end),
                                                   datagram.begin() + static_cast<long>(end + length)));
  }
  records.emplace_back(newest, Bytes(datagram.begin() + 8, datagram.begin() + static_cast<long>(end)));
  return records;
}

}  // namespace

TEST(UdpModule, AMaximumRecordBeyondOneDatagramIsRefused) {
  struct Row {
    int maximum;
    bool made;
  } rows[] = {{1000, false}, {kUdpMaximumRecord + 1, false}, {-1, false}, {kUdpMaximumRecord, true}, {1, true}};
  // Both edges are covered: kUdpMaximumRecord is accepted and one more is refused, which shows as
  // a null module.
  for (const Row& row : rows) {
    UdpModule* module = UdpModule::Create(row.maximum, 8, 8);
    EXPECT_EQ(module != nullptr, row.made) << row.maximum;
    if (module) module->Destroy();
  }
}

TEST(UdpModule, ARecordOfTheLargestSizeTravelsAloneInOneDatagram) {
  TestClock clock;
  RawPeer raw;
  UdpModule* module = UdpModule::Create(kUdpMaximumRecord, 8, 8);
  ASSERT_EQ(module->Connect(anyPortTo(raw.port).c_str()), 0);
  Bytes request = raw.receiveWhile([] { UdpModule::ListPass(); });
  uint16_t port = AddressPort(module->LocalAddress());
  raw.sendTo(port, le32Pair(kUdpAccept, le32At(request, 4)));
  ASSERT_TRUE(runUntil([&] { return module->State() == UdpModule::kConnected; }, [] { UdpModule::ListPass(); }));
  Bytes record(kUdpMaximumRecord, 0x5A);
  EXPECT_EQ(module->Send(record.data(), kUdpMaximumRecord + 1, 0), kSootwireRefused);
  // The refused record was not queued, so this one still counts as the first and returns 1.
  EXPECT_EQ(module->Send(record.data(), kUdpMaximumRecord, 0), 1);
  Bytes datagram = raw.receive();
  // Header and record fill the datagram exactly, so no second record could be bundled with it.
  ASSERT_EQ(datagram.size(), static_cast<size_t>(kUdpDatagramBytes));
  EXPECT_EQ(le32At(datagram, 0), kUdpFirstSequence);
  // And one the same size comes in.
  raw.sendTo(port, le32Pair(kUdpFirstSequence, kUdpFirstSequence, record));
  uint8_t buffer[kUdpMaximumRecord];
  // Peek without a buffer only asks whether a record is there and leaves it for Recv.
  ASSERT_TRUE(runUntil([&] { return module->Peek(nullptr, 0, nullptr) >= 0; }, [] { UdpModule::ListPass(); }));
  EXPECT_EQ(module->Recv(buffer, sizeof buffer, nullptr), kUdpMaximumRecord);
  EXPECT_EQ(Bytes(buffer, buffer + kUdpMaximumRecord), record);
  module->Destroy();
  SocketIdlePass();
}

// Acknowledgements past what was sent (forged or corrupt) release nothing:
// every queued record still reaches the peer, once and in order.
TEST(UdpModule, AnAcknowledgementPastTheRecordsSentReleasesNothing) {
  UdpAgainstRaw u;
  std::vector<Bytes> sent;
  // Twenty records of 200 bytes make 4000, more than one window holds, so some must stay queued
  // for the acknowledgement below to threaten.
  for (int i = 0; i < 20; ++i) {
    sent.push_back(Bytes(200, static_cast<uint8_t>(i)));
    EXPECT_GE(u.module->Send(sent.back().data(), 200, 0), 1);
  }
  std::vector<Bytes> arrived;
  uint32_t expected = kUdpFirstSequence;
  // Takes what has arrived and keeps only the next expected number, so repeats after a resend and
  // empty records that merely acknowledge are not counted.
  auto collect = [&] {
    for (Bytes datagram = u.raw.receiveNow(); !datagram.empty(); datagram = u.raw.receiveNow())
      for (auto& [sequence, payload] : recordsOf(datagram))
        if (sequence == expected && !payload.empty()) {
          arrived.push_back(payload);
          ++expected;
        }
  };
  collect();
  ASSERT_LT(arrived.size(), sent.size()) << "the window holds some records back";
  // 0x0FFFFFFF is the largest number that fits in 28 bits, far past the twenty records sent.
  u.deliver(le32Pair(kUdpFirstSequence, 0x0FFFFFFFu));  // an empty record carrying only an acknowledgement
  u.deliver(le32Pair(kUdpResend, 0));
  EXPECT_EQ(u.module->Send(nullptr, 0, 0), 20 + 1) << "all twenty still wait for acknowledgement";
  // Each round acknowledges up to the last record taken, then moves 300 ms on, past the 250 quiet
  // milliseconds after which waiting records go out. The limit of 40 rounds ends the test if the
  // module stalls.
  for (int round = 0; round < 40 && arrived.size() < sent.size(); ++round) {
    collect();
    u.deliver(le32Pair(kUdpFirstSequence, expected - 1));
    u.clock.advance(300);
    UdpModule::ListPass();
  }
  EXPECT_EQ(arrived, sent);
  u.deliver(le32Pair(kUdpFirstSequence, expected - 1));
  EXPECT_EQ(u.module->Send(nullptr, 0, 0), 1);
}

// Half a window received draws an acknowledgement at once: a sender stops
// short of a full window and would otherwise wait for the timer.
TEST(UdpModule, HalfAWindowReceivedIsAcknowledgedAtOnce) {
  UdpAgainstRaw u;
  Bytes record(256, 1);
  for (uint32_t sequence = kUdpFirstSequence; sequence < kUdpFirstSequence + 3; ++sequence)
    u.deliver(le32Pair(sequence, kUdpFirstSequence - 1, record));
  EXPECT_TRUE(u.raw.receiveNow().empty()) << "768 bytes wait for the timer";
  // The fourth record brings the total to 4 * 256 = 1024 bytes. The clock has not moved since the
  // first, so the answer cannot come from the timer.
  u.deliver(le32Pair(kUdpFirstSequence + 3, kUdpFirstSequence - 1, record));
  Bytes acknowledgement = u.raw.receive();
  EXPECT_EQ(acknowledgement, le32Pair(kUdpFirstSequence, kUdpFirstSequence + 3));
  EXPECT_EQ(u.received().size(), 4u);
}

TEST(UdpModule, AFullWindowHoldsNewRecordsUntil250QuietMillisecondsThenBundlesThem) {
  UdpAgainstRaw u;
  // Eight records of 240 bytes: 1920 bytes in flight, so less than 256 of window is left.
  for (int i = 0; i < 8; ++i) {
    u.send(240, static_cast<uint8_t>(i));
    EXPECT_EQ(le32At(u.raw.receive(), 0), kUdpFirstSequence + static_cast<uint32_t>(i));
  }
  for (int i = 0; i < 3; ++i) u.send(20, static_cast<uint8_t>(0xA0 + i));
  u.clock.advance(250);
  UdpModule::ListPass();
  EXPECT_TRUE(u.raw.receiveNow().empty()) << "250 milliseconds are not yet more than 250";
  u.clock.advance(1);
  UdpModule::ListPass();
  Bytes bundle = u.raw.receive();
  // The newest record adds its 20 bytes alone, and the two older ones 20 plus a length byte each:
  // 8 + 20 + 21 + 21 = 70.
  ASSERT_EQ(bundle.size(), 8u + 20 + 21 + 21);
  // The first eight records took 101 to 108, so the three held back are 109, 110 and 111.
  EXPECT_EQ(le32At(bundle, 0), 2 * kUdpBundleBase + 111) << "two extra records, newest is 111";
  EXPECT_EQ(le32At(bundle, 4), kUdpFirstSequence - 1);
  EXPECT_EQ(bundle[8], 0xA2) << "newest first";
  // The middle record fills offsets 28 to 47, so its length is at 48 and the oldest record starts
  // at 49.
  EXPECT_EQ(bundle[8 + 20 + 20], 20) << "length byte of the middle record";
  EXPECT_EQ(bundle[8 + 20 + 21], 0xA0);
  EXPECT_EQ(bundle.back(), 20);
}

TEST(UdpModule, ALongRecordEndsItsDatagram) {
  // A long record closes the datagram it is in, and later ones start another. It thereby ends up
  // as the newest, the one place that needs no length byte. Queued as 20, 251, 20, the first two
  // travel together and the last one goes alone.
  struct Case {
    std::vector<int> queued;
    std::vector<std::vector<int>> datagrams;  // payload lengths, newest first
  } cases[] = {
      {{251, 20, 20}, {{251}, {20, 20}}},
      {{20, 251, 20}, {{251, 20}, {20}}},
  };
  for (const Case& c : cases) {
    UdpAgainstRaw u;
    // Sixteen records waiting for acknowledgement keep Send from transmitting.
    for (int i = 0; i < 15; ++i) {
      u.send(1, 0);
      // Takes each one-byte record's datagram off the socket, so that the checks below meet only
      // the queued lengths.
      u.raw.receive();
    }
    // The fill byte equals the length, so the first payload byte tells which record leads a
    // datagram.
    for (int length : c.queued) u.send(length, static_cast<uint8_t>(length));
    UdpModule::ListPass();
    for (const std::vector<int>& lengths : c.datagrams) {
      Bytes datagram = u.raw.receive();
      size_t expectedSize = 8;
      // Every record but the first adds a length byte; 251 with 20 gives 8 + 251 + 21 = 280.
      for (size_t i = 0; i < lengths.size(); ++i) expectedSize += static_cast<size_t>(lengths[i]) + (i ? 1 : 0);
      EXPECT_EQ(datagram.size(), expectedSize);
      EXPECT_EQ(le32At(datagram, 0) >> 28, lengths.size() - 1);
      if (!datagram.empty()) {
        EXPECT_EQ(datagram[8], lengths[0]);
      }
    }
    EXPECT_TRUE(u.raw.receiveNow().empty());
  }
}

TEST(UdpModule, AGapDrawsAResendRequestAndIsNotDelivered) {
  UdpAgainstRaw u;
  u.deliver(le32Pair(101, 100, {1}));
  u.deliver(le32Pair(102, 100, {2}));
  u.deliver(le32Pair(105, 100, {5}));
  Bytes request = u.raw.receive();
  EXPECT_EQ(le32At(request, 0), kUdpResend);
  // 103 is the first number missing between 102 and 105. Record 105 is not handed out, since
  // records must come out in order.
  EXPECT_EQ(le32At(request, 4), 103u);
  EXPECT_EQ(u.received(), (std::vector<Bytes>{{1}, {2}}));
}

TEST(UdpModule, AResendRequestSendsEverythingFromTheAskedSequenceAgain) {
  UdpAgainstRaw u;
  for (int i = 0; i < 3; ++i) {
    u.send(30, static_cast<uint8_t>(i));
    u.raw.receive();
  }
  // Asking for 102 also says that 101 arrived, so the request acts as an acknowledgement of what
  // lies before it.
  u.deliver(le32Pair(kUdpResend, 102));
  Bytes again = u.raw.receive();
  // 102 and 103 again; 101 is released by the request.
  EXPECT_EQ(le32At(again, 0), kUdpBundleBase + 103);
  // 103 comes first with 30 bytes, then 102 with 30 and its length byte.
  EXPECT_EQ(again.size(), 8u + 30 + 31);
  EXPECT_EQ(u.module->Send(nullptr, 0, 0), 2 + 1) << "two records wait for acknowledgement";
}

TEST(UdpModule, AcknowledgesAfterAQuietTenthOfASecond) {
  UdpAgainstRaw u;
  u.deliver(le32Pair(101, 100, {9}));
  // One small record is far below half a window, so only the timer can draw this acknowledgement.
  u.clock.advance(101);
  UdpModule::ListPass();
  Bytes acknowledgement = u.raw.receive();
  EXPECT_EQ(le32At(acknowledgement, 0), kUdpFirstSequence) << "an empty record numbered as the next to send";
  EXPECT_EQ(le32At(acknowledgement, 4), 101u);
  EXPECT_EQ(acknowledgement.size(), 8u);
}

TEST(UdpModule, BundledRecordsArriveOldestFirst) {
  UdpAgainstRaw u;
  Bytes payload = {3, 3, 3, 2, 2, 2, 1, 1, 2};  // 103 first, then 102 and 101, each with its length
  // Read from the end, length 2 gives {1, 1} as 101, the next 2 gives {2, 2} as 102, and the
  // remaining three bytes are 103.
  u.deliver(le32Pair(2 * kUdpBundleBase + 103, 100, payload));
  EXPECT_EQ(u.received(), (std::vector<Bytes>{{1, 1}, {2, 2}, {3, 3, 3}}));
}

TEST(UdpModule, HostileDatagramsAreDroppedAndTheLinkGoesOn) {
  UdpAgainstRaw u;
  Bytes big(300, 7);
  // Each datagram breaks one rule. In the fourth, three extra records before 102 would begin at
  // 99, below the first sequence 101. In the second, a length of 200 has a single byte in front of
  // it.
  const Bytes hostile[] = {
      {1, 2, 3, 4, 5},                                  // shorter than the header
      le32Pair(kUdpBundleBase + 102, 100, {9, 200}),    // a length past the datagram
      le32Pair(15 * kUdpBundleBase + 120, 100, {1}),    // fifteen records announced, one byte
      le32Pair(3 * kUdpBundleBase + 102, 100, {1, 1, 1, 1, 1, 1}),  // numbers below the first sequence
      le32Pair(101, 100, big),                          // longer than a slot
      le32Pair(kUdpBundleBase + 102, 100, [] {          // a first record longer than a slot
        Bytes b(280, 1);
        b.push_back(0);
        return b;
      }()),
      le32Pair(0xFFFFFFFFu, 0xFFFFFFFFu),               // a bundle of nothing
      le32Pair(kUdpDisconnect, 12345),                  // a disconnect with a foreign identifier
  };
  for (const Bytes& datagram : hostile) u.deliver(datagram);
  EXPECT_TRUE(u.received().empty());
  // A flood of duplicates of one record delivers it once.
  for (int i = 0; i < 200; ++i) u.raw.sendTo(u.modulePort, le32Pair(101, 100, {42}));
  // Several passes with pauses between them let the module work through the whole flood before the
  // count is checked.
  for (int i = 0; i < 10; ++i) {
    host::sleepMs(2);
    UdpModule::ListPass();
  }
  EXPECT_EQ(u.received(), std::vector<Bytes>{{42}});
  EXPECT_EQ(u.module->State(), UdpModule::kConnected);
  // Accepting 102 shows that neither the bad datagrams nor the duplicates moved the next expected
  // number.
  u.deliver(le32Pair(102, 100, {43}));
  EXPECT_EQ(u.received(), std::vector<Bytes>{{43}});
}

TEST(UdpModule, AListenerIgnoresARequestWithoutIdentifier) {
  TestClock clock;
  UdpModule* listener = UdpModule::Create(254, 32, 32);
  ASSERT_EQ(listener->Listen(":0"), 0);
  uint16_t port = AddressPort(listener->LocalAddress());
  RawPeer raw;
  raw.sendTo(port, le32Pair(kUdpRequest, 0));
  for (int i = 0; i < 5; ++i) {
    host::sleepMs(2);
    UdpModule::ListPass();
  }
  EXPECT_TRUE(raw.receiveNow().empty());
  EXPECT_EQ(listener->State(), UdpModule::kBound);
  // The same request with a nonzero identifier is accepted, so the identifier alone made the
  // difference. The listener itself becomes the connected module.
  raw.sendTo(port, le32Pair(kUdpRequest, 77));
  Bytes accept = raw.receiveWhile([] { UdpModule::ListPass(); });
  EXPECT_EQ(accept, le32Pair(kUdpAccept, 77));
  EXPECT_EQ(listener->State(), UdpModule::kConnected);
  listener->Destroy();
  SocketIdlePass();
}

TEST(UdpModule, RefusesTooLongRecordsAndTheWrongState) {
  UdpAgainstRaw u;
  uint8_t record[300] = {};
  // The room in a slot sets the limit, not the 254 asked for at creation: 272 - 16 = 256 bytes are
  // accepted and 257 refused.
  EXPECT_EQ(u.module->Send(record, 272 - 16 + 1, 0), kSootwireRefused);
  EXPECT_EQ(u.module->Send(record, 256, 0), 1);
  UdpModule* idle = UdpModule::Create(254, 32, 32);
  EXPECT_EQ(idle->Send(record, 1, 0), kSootwireWrongState);
  // An address without a port is not enough to connect.
  EXPECT_EQ(idle->Connect("127.0.0.1"), kSootwireBadAddress);
  idle->Destroy();
}

TEST(UdpModule, CarriesEveryRecordOnceInOrderThroughALossyProxy) {
  TestClock clock;
  UdpModule* listener = UdpModule::Create(254, 32, 32);
  ASSERT_EQ(listener->Listen(":0"), 0);
  LossyProxy proxy(AddressPort(listener->LocalAddress()), 111);
  UdpModule* client = UdpModule::Create(254, 32, 32);
  // The client knows only the proxy's front port, so its traffic with the listener has to pass
  // through the proxy.
  ASSERT_EQ(client->Connect(anyPortTo(proxy.frontPort()).c_str()), 0);
  auto [received, inOrder] = carryThroughProxy(client, listener, proxy, clock, 400, [] { UdpModule::ListPass(); });
  EXPECT_EQ(received, 400);
  EXPECT_TRUE(inOrder);
  // These three checks make sure that the proxy really dropped, repeated and reordered datagrams;
  // without that, the order above would prove little.
  EXPECT_GT(proxy.dropped, 0);
  EXPECT_GT(proxy.duplicated, 0);
  EXPECT_GT(proxy.reordered, 0);
  client->Destroy();
  listener->Destroy();
  SocketIdlePass();
}

TEST(UdpModule, DisconnectGoesBothWays) {
  {
    UdpAgainstRaw u;
    // Leaving on its own makes the module idle at once. When the peer leaves, as in the second
    // block, the state is kDisconnected, although Status reports idle there.
    u.module->Unconnect();
    EXPECT_EQ(u.raw.receive(), le32Pair(kUdpDisconnect, u.identifier));
    EXPECT_EQ(u.module->State(), UdpModule::kIdle);
  }
  {
    UdpAgainstRaw u;
    u.deliver(le32Pair(kUdpDisconnect, u.identifier));
    EXPECT_EQ(u.module->State(), UdpModule::kDisconnected);
    EXPECT_EQ(u.module->Status(), kStatusIdle);
  }
}

TEST(UdpModule, TwoMinutesOfSilenceWhileSendingEndTheConnection) {
  UdpAgainstRaw u;  // the accept counts as heard 1000 ms ago
  u.clock.advance(118000);
  // The limit applies while something is being sent, so a record has to be waiting for
  // acknowledgement.
  u.send(10, 1);
  u.clock.advance(1000);
  // 1000 + 118000 + 1000 is exactly 120000, which is still allowed; the next millisecond ends the
  // connection.
  UdpModule::ListPass();
  EXPECT_EQ(u.module->State(), UdpModule::kConnected) << "the peer was last heard 120000 ms ago";
  u.clock.advance(1);
  UdpModule::ListPass();
  EXPECT_EQ(u.module->State(), UdpModule::kDisconnected);
}

TEST(UdpModule, ListenersOnOnePortShareItsSocket) {
  UdpModule* first = UdpModule::Create(254, 32, 32);
  UdpModule* second = UdpModule::Create(254, 32, 32);
  ASSERT_EQ(first->Listen(":0"), 0);
  uint16_t port = AddressPort(first->LocalAddress());
  std::string samePort = ":";
  samePort += std::to_string(port);
  ASSERT_EQ(second->Listen(samePort.c_str()), 0);
  EXPECT_EQ(second->Socket(), first->Socket());
  // Destroying the module that opened the socket must not close it while the second still uses it.
  first->Destroy();
  EXPECT_EQ(AddressPort(second->LocalAddress()), port) << "the socket stays open for the module still using it";
  second->Destroy();
  SocketIdlePass();
}

// The transport fuzz target's datagram seeds: what a connected module sends
// for a few records, and the bundle of several records it sends at once.
TEST(UdpModule, FuzzSeedsAreWhatAModuleSends) {
  UdpAgainstRaw u;
  std::vector<Bytes> datagrams;
  u.send(20, 1);
  datagrams.push_back(u.next());
  u.send(3, 2);
  u.send(200, 3);
  datagrams.push_back(u.next());
  // How many datagrams the two sends produce is not fixed here, so whatever else has arrived is
  // added.
  for (Bytes more = u.raw.receiveNow(); !more.empty(); more = u.raw.receiveNow()) datagrams.push_back(more);
  for (const Bytes& datagram : datagrams) ASSERT_FALSE(datagram.empty());
  ExpectFuzzSeed("transport", "udp_records", TransportFuzzInput(0, datagrams));
}

// A peer that names one of this machine's other addresses gets its answers
// from that address, so it recognises them.
TEST(UdpModule, AnAcceptedLinkAnswersFromTheAddressTheRequestWasSentTo) {
  UdpModule* listener = UdpModule::Create(254, 32, 32);
  UdpModule* client = UdpModule::Create(254, 32, 32);
  ASSERT_EQ(listener->Listen(":0"), 0);
  const uint16_t port = AddressPort(listener->LocalAddress());
  // The listener is bound without an address, and the request goes to 127.0.0.2. An answer from
  // another local address would not be recognised, so reaching kConnected proves that the source
  // was right.
  ASSERT_EQ(client->Connect(("127.0.0.2:0:" + std::to_string(port)).c_str()), 0);
  EXPECT_TRUE(runUntil([&] { return client->State() == UdpModule::kConnected; }, [] { UdpModule::ListPass(); }));
  const uint8_t record[3] = {1, 2, 3};
  EXPECT_GE(client->Send(record, 3, 0), 1);
  uint8_t got[8] = {};
  int length = -1;
  // No pass runs in this wait, so Recv itself has to take the datagram from the socket.
  EXPECT_TRUE(runUntil([&] { return (length = listener->Recv(got, sizeof got, nullptr)) == 3; }, [] {}));
  client->Destroy();
  listener->Destroy();
  SocketIdlePass();
}
