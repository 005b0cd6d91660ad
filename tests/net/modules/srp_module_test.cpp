/*
 * Checks the SRP module datagram by datagram against a raw peer, and then end to end through a
 * proxy that loses, doubles and reorders. The module works only when polled: Process is called to
 * take in datagrams, acknowledge them and resend. The fixture performs the handshake, after which
 * a test sends bytes from the peer, polls and looks at the reply. Resend time comes from a test
 * clock that moves only when advanced, so waits are exact.
 */
#include <gtest/gtest.h>

#include "lossy_proxy.h"
#include "net/modules/srp_module.h"
#include "net_loopback.h"

using namespace sootwire;

namespace {

// An SRP module connected to a raw peer that plays the other side by hand.
struct SrpAgainstRaw {
  SrpAgainstRaw() {
    module = SrpModule::Create(254, 32, 32);
    EXPECT_EQ(module->Connect(anyPortTo(raw.port).c_str()), 0);
    module->Process();
    // Besides the request, this learns the port the module sends from, which each later sendTo
    // needs.
    Bytes request = raw.receive(&modulePort);
    EXPECT_EQ(request, Bytes{kSrpRequest});
    raw.sendTo(modulePort, {kSrpAccept});
    EXPECT_TRUE(runUntil([&] { return module->State() == SrpModule::kConnected; }, [&] { module->Process(); }));
  }
  // The raw peer's next datagram while the module polls.
  Bytes next() {
    return raw.receiveWhile([&] { module->Process(); });
  }
  // The module goes first; the idle pass afterwards releases the socket record it left behind.
  ~SrpAgainstRaw() {
    module->Destroy();
    SocketIdlePass();
  }
  // Declared first, so the clock is in place before the module is created and outlasts it.
  TestClock clock;
  RawPeer raw;
  SrpModule* module;
  uint16_t modulePort = 0;
};

}  // namespace

TEST(SrpModule, LostAcknowledgementMeansAResendAfter250Milliseconds) {
  SrpAgainstRaw s;
  EXPECT_EQ(s.module->Send("abc", 3, 0), 1);
  Bytes first = s.raw.receive();
  // The first byte is the kind of record plus its sequence number, here 0; the payload follows.
  EXPECT_EQ(first, (Bytes{kSrpReliable + 0, 'a', 'b', 'c'}));
  s.clock.advance(249);
  s.module->Process();
  EXPECT_TRUE(s.raw.receiveNow().empty());
  // 249 + 1 reaches 250 ms exactly. The resend must equal the first datagram, sequence number
  // included, or the peer could not tell it for a duplicate.
  s.clock.advance(1);
  s.module->Process();
  EXPECT_EQ(s.raw.receive(), first);
  s.raw.sendTo(s.modulePort, {kSrpAcknowledge + 0});
  EXPECT_TRUE(runUntil([&] { return s.module->Send(nullptr, 0, 0) == 1; }, [&] { s.module->Process(); }))
      << "the acknowledged record left the send ring";
}

TEST(SrpModule, ADuplicateIsAcknowledgedAgainButDeliveredOnce) {
  SrpAgainstRaw s;
  s.raw.sendTo(s.modulePort, {kSrpReliable + 0, 'x'});
  EXPECT_EQ(s.next(), Bytes{kSrpAcknowledge + 0});
  // The same sequence number again, as a peer sends when the acknowledgement was lost. Without a
  // second acknowledgement it would go on resending.
  s.raw.sendTo(s.modulePort, {kSrpReliable + 0, 'x'});
  EXPECT_EQ(s.next(), Bytes{kSrpAcknowledge + 0});
  s.raw.sendTo(s.modulePort, {kSrpReliable + 5, 'y'});  // out of order: dropped silently
  host::sleepMs(10);
  s.module->Process();
  EXPECT_TRUE(s.raw.receiveNow().empty());
  uint8_t buffer[8];
  EXPECT_EQ(s.module->Recv(buffer, sizeof buffer, nullptr), 1);
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(s.module->Recv(buffer, sizeof buffer, nullptr), kSootwireOther);
}

TEST(SrpModule, UnreliableRecordsKeepTheLastEighthOfTheRingForReliableOnes) {
  SrpAgainstRaw s;
  // 31 usable slots; fill 27 with reliable records, leaving 4 free.
  for (int i = 0; i < 27; ++i) {
    s.raw.sendTo(s.modulePort, {static_cast<uint8_t>(kSrpReliable + i), static_cast<uint8_t>(i)});
    EXPECT_EQ(s.next(), Bytes{static_cast<uint8_t>(kSrpAcknowledge + i)});
  }
  // With only 4 of 32 slots free, an eighth, this record is dropped without a reply. The next
  // datagram seen is therefore the acknowledgement of 27.
  s.raw.sendTo(s.modulePort, {kSrpUnreliable + 1, 0xEE});
  s.raw.sendTo(s.modulePort, {kSrpReliable + 27, 27});
  EXPECT_EQ(s.next(), Bytes{kSrpAcknowledge + 27});
  uint8_t buffer[4];
  int records = 0;
  bool unreliableSeen = false;
  // Each record is one byte long, so Recv answers 1 until the ring is empty. 0xEE lies outside the
  // payloads 0 to 27 and gives away an unreliable record.
  while (s.module->Recv(buffer, sizeof buffer, nullptr) == 1) {
    unreliableSeen = unreliableSeen || buffer[0] == 0xEE;
    ++records;
  }
  EXPECT_EQ(records, 28);
  EXPECT_FALSE(unreliableSeen);
}

TEST(SrpModule, SendRefusesTooLongRecordsAndTheWrongState) {
  SrpAgainstRaw s;
  uint8_t record[300] = {};
  // The limit comes to 268 - 11 = 257 bytes, so 258 is the first length over it.
  EXPECT_EQ(s.module->Send(record, 268 - 11 + 1, 0), kSootwireRefused);
  EXPECT_EQ(s.module->Send(record, 1, kSendUnreliable), 1);
  EXPECT_EQ(s.raw.receive(), (Bytes{kSrpUnreliable + 0, 0}));
  SrpModule* idle = SrpModule::Create(254, 32, 32);
  EXPECT_EQ(idle->Send(record, 1, 0), kSootwireWrongState);
  idle->Destroy();
}

TEST(SrpModule, IgnoresDatagramsFromStrangers) {
  SrpAgainstRaw s;
  RawPeer stranger;
  stranger.sendTo(s.modulePort, {kSrpDisconnect});
  // Sequence 0 is what the module expects next, so only the sender's address can be the reason to
  // ignore it.
  stranger.sendTo(s.modulePort, {kSrpReliable + 0, 'z'});
  host::sleepMs(10);
  s.module->Process();
  EXPECT_EQ(s.module->State(), SrpModule::kConnected);
  EXPECT_EQ(s.module->Recv(nullptr, 0, nullptr), kSootwireOther);
  EXPECT_TRUE(stranger.receiveNow().empty());
}

TEST(SrpModule, CarriesEveryRecordOnceInOrderThroughALossyProxy) {
  TestClock clock;
  SrpModule* listener = SrpModule::Create(254, 32, 32);
  ASSERT_EQ(listener->Listen(":0"), 0);
  LossyProxy proxy(AddressPort(listener->LocalAddress()), 36);
  SrpModule* client = SrpModule::Create(254, 32, 32);
  ASSERT_EQ(client->Connect(anyPortTo(proxy.frontPort()).c_str()), 0);
  auto [received, inOrder] = carryThroughProxy(client, listener, proxy, clock, 120, [&] {
    client->Process();
    listener->Process();
  });
  EXPECT_EQ(received, 120);
  EXPECT_TRUE(inOrder);
  // Without these three, a proxy that did no harm would let the test pass.
  EXPECT_GT(proxy.dropped, 0);
  EXPECT_GT(proxy.duplicated, 0);
  EXPECT_GT(proxy.reordered, 0);
  client->Destroy();
  listener->Destroy();
  SocketIdlePass();
}
