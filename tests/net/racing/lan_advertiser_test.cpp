// The LAN advertiser on loopback: broadcasts to 127.255.255.255 on a port of
// the test's own, from source 127.0.0.2; the partner is a raw socket sending
// from 127.0.0.3.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "net/racing/gm_util.h"
#include "net/racing/lan_advertiser.h"
#include "net/nil/nil_alloc.h"
#include "net/modules/comm_module.h"
#include "fuzz_seed.h"
#include "net_loopback.h"

using namespace sootwire;

namespace {

constexpr uint32_t kSelf = 0x7F000002;
constexpr uint32_t kPartner = 0x7F000003;
constexpr uint8_t kPartnerBytes[4] = {127, 0, 0, 3};

// Builds a record as the partner would send it. The zeroed start matters: each strncpy stops one
// byte short of its field, so the last byte stays a terminator, and the extra field stays empty.
// The identifier is stored highest byte first, so 77 becomes 0, 0, 0, 77.
LanAdvertisement advert(const char* kind, const char* name, const char* text, uint8_t interval, uint32_t id) {
  LanAdvertisement record{};
  std::memcpy(record.magic, "gQX", 3);
  record.interval = interval;
  for (int i = 0; i < 4; ++i) record.identifier[i] = static_cast<uint8_t>(id >> (24 - 8 * i));
  std::strncpy(record.kind, kind, sizeof record.kind - 1);
  std::strncpy(record.name, name, sizeof record.name - 1);
  std::strncpy(record.text, text, sizeof record.text - 1);
  return record;
}

// The record's memory is its wire form, so the bytes are copied without any conversion.
Bytes bytesOf(const LanAdvertisement& record) {
  const auto* at = reinterpret_cast<const uint8_t*>(&record);
  return Bytes(at, at + sizeof record);
}

SockAddr from(const uint8_t address[4], uint16_t port) {
  SockAddr source{};
  source.family = host::kNetFamilyInet;
  std::memcpy(source.address, address, 4);
  SetAddressPort(&source, port);
  return source;
}

// An entry with an empty name is free. The whole table is walked because a freed entry may lie
// before a used one.
int usedEntries(const LanAdvertiser* advertiser) {
  int used = 0;
  for (const ReceivedAdvertisement* entry = advertiser->first; entry != advertiser->end; ++entry) used += entry->name[0] != 0;
  return used;
}

// Gives each test a port of its own, settings that point the advertiser at it, and a second socket
// that hears the same broadcasts. Apart from the idle-thread test, nothing runs the advertiser in
// the background, so a test has to call AdvertiserPass, or the handler and sweep directly, to make
// it act.
class LanAdvertiserTest : public testing::Test {
 protected:
  void SetUp() override {
    {
      // The probe only finds a free port number. It has to be closed at the end of this block
      // before the listener and the advertiser can bind that port.
      RawPeer probe;
      port = probe.port;
    }
    configure("127.0.0.2");
    listener = SocketOpen(host::kNetFamilyInet, host::kNetDatagram, 0);
    // Sharing has to be set before the bind, or the advertiser and this socket could not both hold
    // the port.
    SocketShareAddress(listener);
    ASSERT_EQ(BindPort(listener, port), 0);
  }
  void TearDown() override {
    release();
    AdvertiserConfigure(nullptr);
    closeSockets();
    SocketIdlePass();
  }
  void closeSockets() {
    if (partner) SocketClose(partner);
    if (listener) SocketClose(listener);
    // Clearing the pointers lets TearDown call this again after a test has already closed its
    // sockets itself.
    partner = listener = nullptr;
  }
  void configure(const char* source) {
    AdvertiserSettings settings;
    settings.port = port;
    std::strcpy(settings.destination, "127.255.255.255");
    std::strcpy(settings.source, source);
    ASSERT_TRUE(AdvertiserConfigure(&settings));
  }
  // Broadcasts the record from 127.0.0.3 as the partner machine would.
  void partnerSends(const LanAdvertisement& record) {
    // The partner's socket is opened at the first send and kept for later ones. It binds to a port
    // the system picks, and the source address is given with each send.
    if (!partner) {
      partner = SocketOpen(host::kNetFamilyInet, host::kNetDatagram, 0);
      ASSERT_EQ(BindPort(partner, 0), 0);
    }
    static constexpr uint8_t kBroadcast[4] = {127, 255, 255, 255};
    SockAddr to = from(kBroadcast, port);
    ASSERT_EQ(SocketSendFrom(partner, &record, sizeof record, &to, kPartnerBytes), static_cast<int>(sizeof record));
  }
  // Also remembers the advertiser in held, so TearDown can release it when a failed ASSERT ends
  // the test early.
  LanAdvertiser* acquire(int capacity) { return held = AdvertiserAcquire(capacity); }
  // A test that stops early leaves no advertiser to the next.
  void release() {
    AdvertiserRelease(held);
    held = nullptr;
  }
  // What the socket sharing the advertiser's port (another advertiser on
  // this machine) hears next, while the advertiser's passes run.
  Bytes heardNext(LanAdvertiser* advertiser) {
    // Tries up to 1000 times with a real sleep of 1 ms, so silence costs a second or more and
    // yields an empty result. A null advertiser means that no pass runs, and only what has already
    // been sent can be heard.
    uint8_t buffer[300];
    for (int i = 0; i < 1000; ++i) {
      SockAddr source{};
      int length = kSockAddrLength;
      int got = SocketRecv(listener, buffer, sizeof buffer, 0, &source, &length);
      if (got > 0) return Bytes(buffer, buffer + got);
      if (advertiser) AdvertiserPass(advertiser);
      host::sleepMs(1);
    }
    return {};
  }

  uint16_t port = 0;
  LanAdvertiser* held = nullptr;
  SootwireSocket* partner = nullptr;
  SootwireSocket* listener = nullptr;
};

}  // namespace

TEST_F(LanAdvertiserTest, IntervalsAreClampedAndKindAndNameAreRequired) {
  TestClock clock;
  LanAdvertiser* advertiser = acquire(8);
  ASSERT_NE(advertiser, nullptr);
  struct Row {
    int interval;
    uint8_t used;
  };
  // An interval of 0 selects the default of 30. Other values are clamped to 2 through 250, so -5
  // becomes 2 and 300 becomes 250.
  const Row rows[] = {{0, 30}, {1, 2}, {2, 2}, {-5, 2}, {250, 250}, {300, 250}, {77, 77}};
  int n = 0;
  for (const Row& row : rows) {
    const std::string name = "name" + std::to_string(n++);
    ASSERT_EQ(Advertise(advertiser, "Kind", name.c_str(), "", "text", row.interval), 0);
    // A new advertisement goes to the front of the list, which is why own is the one just made.
    EXPECT_EQ(advertiser->own->record.interval, row.used) << row.interval;
  }
  EXPECT_EQ(Advertise(advertiser, "", "name", "", "text", 0), -1);
  EXPECT_EQ(Advertise(advertiser, nullptr, "name", "", "text", 0), -1);
  EXPECT_EQ(Advertise(advertiser, "Kind", "", "", "text", 0), -2);
  EXPECT_EQ(Advertise(advertiser, "kind", "NAME0", "", "new text", 5), 0) << "same kind and name, any case";
  int own = 0;
  for (OwnAdvertisement* at = advertiser->own; at; at = at->next) ++own;
  // The seven rows used seven names, and the repeat of name0 in other letter case updated its
  // entry instead of adding an eighth. The calls refused with -1 (no kind) and -2 (no name) left
  // nothing in the list either.
  EXPECT_EQ(own, 7);
  release();
}

TEST_F(LanAdvertiserTest, OneSharedInstanceIsCountedAndFreedWithItsLastReference) {
  const int32_t before = NILAllocCount.load();
  LanAdvertiser* first = acquire(2);
  LanAdvertiser* second = AdvertiserAcquire(8);
  EXPECT_EQ(first, second);
  // The first acquire fixes the table size: its 2 is raised to 4, and the 8 asked for by the
  // second changes nothing because the instance already exists.
  EXPECT_EQ(first->end - first->first, 4) << "at least four entries";
  AdvertiserRelease(second);
  EXPECT_EQ(first->references, 1);
  release();
  SocketIdlePass();
  EXPECT_EQ(NILAllocCount.load(), before);
}

TEST_F(LanAdvertiserTest, TheAdvertisementGoesOutWholeAndItsWithdrawalOnceWithAnEmptyText) {
  LanAdvertiser* advertiser = acquire(8);
  ASSERT_EQ(Advertise(advertiser, "GmUtil", ":4000", "extra", "TCP:~1:1024", 10), 0);
  Bytes heard;
  // No pass runs here, so the record must have gone out from Advertise itself. Queries are
  // skipped; they carry '?' as the first letter of the kind, at offset 8 after 3 bytes of magic, 1
  // of interval and 4 of identifier.
  do heard = heardNext(nullptr);
  while (!heard.empty() && heard[8] == '?');
  ASSERT_EQ(heard.size(), 224u);
  LanAdvertisement record;
  std::memcpy(&record, heard.data(), sizeof record);
  EXPECT_EQ(std::string(record.magic, 3), "gQX");
  EXPECT_EQ(record.interval, 10);
  EXPECT_STREQ(record.kind, "GmUtil");
  EXPECT_STREQ(record.name, ":4000");
  EXPECT_STREQ(record.extra, "extra");
  EXPECT_STREQ(record.text, "TCP:~1:1024");
  // Letter case is ignored, and a null kind or name matches whatever is there.
  ASSERT_EQ(Withdraw(advertiser, "GMUTIL", nullptr), 0);
  EXPECT_EQ(Withdraw(advertiser, nullptr, ":4000"), -1) << "withdrawn already";
  Bytes withdrawal = heardNext(advertiser);
  ASSERT_EQ(withdrawal.size(), 224u);
  // The text starts at 104: 8 bytes of header, then 32 each for kind, name and extra. The 120
  // bytes of text bring the record to 224. A withdrawal repeats the first 104 bytes unchanged, so
  // receivers can match it to the entry they hold.
  EXPECT_EQ(withdrawal[104], 0) << "an empty advertised text";
  EXPECT_EQ(std::memcmp(withdrawal.data(), heard.data(), 104), 0);
  // The advertisement leaves the list once its withdrawal has been sent, so a pass must run
  // between the two.
  EXPECT_EQ(advertiser->own, nullptr);
  EXPECT_TRUE(heardNext(advertiser).empty()) << "broadcast once";
  release();
}

TEST_F(LanAdvertiserTest, APartnersAdvertisementIsFoundAndItsWithdrawalFreesTheEntry) {
  LanAdvertiser* advertiser = acquire(8);
  partnerSends(advert("GmUtil", ":4000", "t", 30, 77));
  uint32_t local = 0;
  ASSERT_TRUE(runUntil([&] { return FindAdvertisement(advertiser, "gmutil", ":4000", &local, 0) != 0; },
                       [&] { AdvertiserPass(advertiser); }));
  EXPECT_EQ(FindAdvertisement(advertiser, "GmUtil", ":4000", &local, 0), kPartner);
  EXPECT_EQ(local, kSelf);
  // Without a match the last argument comes back, here 5, and the same happens for a null
  // advertiser below.
  EXPECT_EQ(FindAdvertisement(advertiser, "GmUtil", ":4001", &local, 5), 5u);
  EXPECT_EQ(FindAdvertisement(advertiser, nullptr, nullptr, &local, 5), kPartner);
  EXPECT_EQ(FindAdvertisement(nullptr, "GmUtil", ":4000", &local, 9), 9u);
  // The same kind, name and identifier with an empty text is a withdrawal; the entry is freed
  // during a pass.
  partnerSends(advert("GmUtil", ":4000", "", 30, 77));
  ASSERT_TRUE(runUntil([&] { return usedEntries(advertiser) == 0; }, [&] { AdvertiserPass(advertiser); }));
  release();
}

// The advertiser's own broadcast comes back from 127.0.0.2 at its own port.
TEST_F(LanAdvertiserTest, TheOwnBroadcastComingBackIsFlaggedAndNeverMatched) {
  LanAdvertiser* advertiser = acquire(8);
  ASSERT_EQ(Advertise(advertiser, "GmUtil", ":4000", "", "t", 0), 0);
  ASSERT_TRUE(runUntil([&] { return usedEntries(advertiser) == 1; }, [&] { AdvertiserPass(advertiser); }));
  EXPECT_TRUE(advertiser->first[0].fromThisMachine);
  EXPECT_EQ(advertiser->first[0].sender, kSelf);
  // The entry is kept in the table but skipped by the look-up. Otherwise auto-match could pair a
  // machine with itself.
  EXPECT_EQ(FindAdvertisement(advertiser, "GmUtil", ":4000", nullptr, 0), 0u);
  release();
}

TEST_F(LanAdvertiserTest, AQueryMakesEveryOwnAdvertisementDueWithinASecond) {
  TestClock clock;
  LanAdvertiser* advertiser = acquire(8);
  Advertise(advertiser, "GmUtil", "a", "", "t", 0);
  Advertise(advertiser, "GmUtil", "b", "", "t", 10);
  clock.advance(300);
  AdvertiserPass(advertiser);
  // After the pass, even the shorter of the two intervals, 10 s, leaves more than 9000 ms to wait.
  // That makes the drop to 1000 after the query visible.
  for (OwnAdvertisement* own = advertiser->own; own; own = own->next)
    EXPECT_GT(own->nextSend - testNow(), 9000u) << "re-sent, due an interval later";
  LanAdvertisement query{};
  std::memcpy(query.magic, "gQX", 3);
  query.kind[0] = '?';
  // Handing the datagram over directly avoids the socket, so no real waiting or extra pass can
  // disturb the exact times checked next.
  AdvertiserHandleDatagram(advertiser, reinterpret_cast<const uint8_t*>(&query), sizeof query, from(kPartnerBytes, 5));
  for (OwnAdvertisement* own = advertiser->own; own; own = own->next) EXPECT_EQ(own->nextSend, testNow() + 1000);
  release();
}

TEST_F(LanAdvertiserTest, AnAdvertisementHeardWithIntervalTenExpiresTwentyOneSecondsLater) {
  TestClock clock;
  LanAdvertiser* advertiser = acquire(8);
  LanAdvertisement record = advert("GmUtil", "n", "t", 10, 1);
  AdvertiserHandleDatagram(advertiser, reinterpret_cast<const uint8_t*>(&record), sizeof record,
                           from(kPartnerBytes, port));
  const uint32_t heard = testNow();
  ASSERT_EQ(usedEntries(advertiser), 1);
  EXPECT_FALSE(advertiser->first[0].fromThisMachine);
  // An entry lives for twice its interval plus one second: 2 * 10 + 1 = 21. It survives at 21000
  // ms and goes at 21001. The sweep is told the time, so the clock need not move.
  AdvertiserSweep(advertiser, heard + 21000);
  EXPECT_EQ(usedEntries(advertiser), 1);
  AdvertiserSweep(advertiser, heard + 21001);
  EXPECT_EQ(usedEntries(advertiser), 0);
  release();
}

TEST_F(LanAdvertiserTest, AFullTableIgnoresNewcomersUntilEntriesExpire) {
  TestClock clock;
  LanAdvertiser* advertiser = acquire(4);
  auto hear = [&](const char* name, uint8_t interval) {
    LanAdvertisement record = advert("GmUtil", name, "t", interval, 1);
    AdvertiserHandleDatagram(advertiser, reinterpret_cast<const uint8_t*>(&record), sizeof record,
                             from(kPartnerBytes, port));
  };
  // With interval 2 this entry lasts 2 * 2 + 1 = 5 seconds, while those with 30 last 61. Advancing
  // by 5001 ms therefore frees this one place and no other.
  hear("a", 2);
  hear("b", 30);
  hear("c", 30);
  hear("d", 30);
  hear("e", 30);
  EXPECT_EQ(usedEntries(advertiser), 4);
  EXPECT_EQ(FindAdvertisement(advertiser, "GmUtil", "e", nullptr, 0), 0u) << "ignored while full";
  clock.advance(5001);
  AdvertiserSweep(advertiser, testNow());
  // The refused advertisement was not remembered, so it has to be heard again after the sweep has
  // made room.
  hear("e", 30);
  EXPECT_EQ(FindAdvertisement(advertiser, "GmUtil", "e", nullptr, 0), kPartner);
  EXPECT_EQ(FindAdvertisement(advertiser, "GmUtil", "a", nullptr, 0), 0u);
  release();
}

// Texts from the network are terminated within their fields, however long.
TEST_F(LanAdvertiserTest, UnterminatedTextsAreCutAtTheirFields) {
  LanAdvertiser* advertiser = acquire(4);
  Bytes bytes(224, 'A');
  // Only the magic and the interval are valid; the rest of the record is letters without a single
  // terminator.
  bytes[0] = 'g', bytes[1] = 'Q', bytes[2] = 'X', bytes[3] = 10;
  AdvertiserHandleDatagram(advertiser, bytes.data(), 224, from(kPartnerBytes, port));
  ASSERT_EQ(usedEntries(advertiser), 1);
  EXPECT_EQ(std::strlen(advertiser->first[0].kind), 31u);
  EXPECT_EQ(std::strlen(advertiser->first[0].name), 31u);
  EXPECT_EQ(std::strlen(advertiser->first[0].text), 119u);
  Bytes shortRecord(bytes.begin(), bytes.begin() + 50);
  // 50 bytes end inside the name: 8 of header, 32 of kind and 10 of name from offset 40. Changing
  // the first letter of the name makes it a second entry, not a refresh of the first.
  shortRecord[40] = 'B';
  AdvertiserHandleDatagram(advertiser, shortRecord.data(), 50, from(kPartnerBytes, port));
  ASSERT_EQ(usedEntries(advertiser), 2);
  EXPECT_STREQ(advertiser->first[1].name, "BAAAAAAAAA") << "the missing bytes read as zero";
  EXPECT_STREQ(advertiser->first[1].text, "");
  AdvertiserSweep(advertiser, SootwireTick());
  EXPECT_EQ(usedEntries(advertiser), 1) << "no advertised text: withdrawn";
  bytes[0] = 'x';
  // A new name as well, because a record accepted under the old one would only refresh its entry
  // and leave the count at 1.
  bytes[40] = 'C';
  AdvertiserHandleDatagram(advertiser, bytes.data(), 224, from(kPartnerBytes, port));
  EXPECT_EQ(usedEntries(advertiser), 1) << "no magic";
  release();
}

// Auto-match: the partner at 127.0.0.3 is higher than 127.0.0.2, so this side connects.
TEST_F(LanAdvertiserTest, AutoMatchConnectsToAHigherPartnerAndListensForALowerOne) {
  struct Row {
    const char* source;
    int32_t connect;
    std::string text;
  };
  const std::string name = ":" + std::to_string(port);
  const Row rows[] = {{"127.0.0.2", 1, "127.0.0.3" + name}, {"127.0.0.4", 0, name}};
  for (const Row& row : rows) {
    configure(row.source);
    std::unique_ptr<GmUtil, void (*)(GmUtil*)> race(GmUtilCreate(), GmUtilDestroy);
    GmUtil* record = race.get();
    // Flags of -1 ask for auto-match: the start acquires the advertiser and leaves the slots empty
    // until a poll finds a partner.
    GmUtilStart(record, -1, name.c_str());
    ASSERT_NE(record->advertiser, nullptr);
    EXPECT_EQ(record->slots[kSlotUdp].module, nullptr) << "no race before a partner is found";
    partnerSends(advert("GmUtil", name.c_str(), kGmUtilAdvertisedText, 30, 5));
    ASSERT_TRUE(runUntil([&] { return record->slots[kSlotUdp].module != nullptr; },
                         [&] {
                           // The pass takes the partner's broadcast into the table, and the poll
                           // after it looks there and starts the race.
                           AdvertiserPass(record->advertiser);
                           GmUtilPoll(record);
                         }));
    EXPECT_EQ(record->connect, row.connect) << row.source;
    EXPECT_EQ(std::string(record->text), row.text) << row.source;
    EXPECT_EQ(record->partner[0], kPartner);
    EXPECT_NE(record->advertiser, nullptr) << "the advertiser stays held until a module wins";
    race.reset();
    SocketIdlePass();
  }
}

TEST(LanAdvertiserSeed, TheFuzzSeedsAreRecordsThisAdvertiserSends) {
  Bytes seed;
  LanAdvertisement query{};
  std::memcpy(query.magic, "gQX", 3);
  query.kind[0] = '?';
  for (const LanAdvertisement& record : {advert("GmUtil", ":39000", kGmUtilAdvertisedText, 30, 1), query,
                                         advert("GmUtil", ":39000", "", 30, 1)}) {
    Bytes bytes = bytesOf(record);
    // Each record is preceded by its length in one byte, which 224 still fits. The third record
    // has an empty text and is therefore a withdrawal.
    seed.push_back(static_cast<uint8_t>(bytes.size()));
    seed.insert(seed.end(), bytes.begin(), bytes.end());
  }
  ExpectFuzzSeed("lan_advert", "advertise_query_withdraw", seed);
}

// With the transport's idle thread the pass runs by itself, beside the main
// thread's look-ups.
TEST_F(LanAdvertiserTest, TheIdleThreadRunsThePassBesideTheMainThread) {
  SootwireStartUp();
  LanAdvertiser* advertiser = acquire(8);
  ASSERT_EQ(Advertise(advertiser, "GmUtil", ":own", "", "t", 0), 0);
  partnerSends(advert("GmUtil", ":4000", "t", 30, 77));
  uint32_t local = 0;
  // The pass given here is empty, so only the idle thread can have taken in the partner's
  // broadcast.
  EXPECT_TRUE(runUntil([&] { return FindAdvertisement(advertiser, "GmUtil", ":4000", &local, 0) == kPartner; }, [] {}));
  EXPECT_EQ(local, kSelf);
  // The advertiser and the sockets have to go before the transport shuts down. TearDown then finds
  // both already cleared.
  release();
  closeSockets();
  SootwireShutDown();
}
