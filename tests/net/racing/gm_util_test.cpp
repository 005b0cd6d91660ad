// The connection utility's race on loopback: the start flags, the TCP hold
// beside a datagram module, slot order, the auto-match rule and clean-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/modules/tcp_module.h"
#include "net/nil/nil_alloc.h"
#include "net/racing/gm_util.h"
#include "net/rudp/udp_module.h"
#include "net_loopback.h"

using namespace sootwire;

namespace {

// A module that reports whatever status the test gives it.
class FixedModule final : public CommModule {
 public:
  FixedModule(int status, std::vector<FixedModule*>* destroyed) : status(status), destroyed(destroyed) {}
  CommModule* Construct(int, int, int) override { return nullptr; }
  // Records the call and frees nothing, because the tests keep these modules on the stack. The
  // shared list then shows which modules the race destroyed, and in what order.
  void Destroy() override { destroyed->push_back(this); }
  int Listen(const char*) override { return 0; }
  void Unlisten() override {}
  int Connect(const char*) override { return 0; }
  void Unconnect() override {}
  int Status() override { return status; }
  uint32_t Tick() override { return testNow(); }
  int Send(const void*, int, int) override { return 0; }
  int Peek(void*, int, uint32_t*) override { return kSootwireOther; }
  int Recv(void*, int, uint32_t*) override { return kSootwireOther; }
  int StatusOf(int) const override { return status; }
  int status;
  std::vector<FixedModule*>* destroyed;
};

// Owns one race record for a scope, so a failed ASSERT that leaves the test early still destroys
// the record and the modules in its slots. Peers are not in the record, so a test that makes one
// destroys it itself.
struct Race {
  ~Race() {
    GmUtilDestroy(record);
    SocketIdlePass();
  }
  GmUtil* record = GmUtilCreate();
};

// Runs every module of the race and the peers' passes once, 101 ms later.
void racePass(TestClock& clock, GmUtil* record, TcpModule* tcpPeer = nullptr) {
  clock.advance(101);
  UdpModule::ListPass();
  // The slot is read again on each pass because a poll that finds a winner destroys the losers and
  // clears their slots. The cast holds only for a module that GmUtilStart put there; a race with a
  // FixedModule in this slot must not use this helper.
  if (auto* tcp = static_cast<TcpModule*>(record->slots[kSlotTcp].module)) tcp->Process();
  if (tcpPeer) tcpPeer->Process();
}

// The peers listen on port 0, which lets the system choose, so the real number has to be read back
// before anyone can be told to connect to it.
uint16_t listeningPort(CommModule* module) { return AddressPort(module->LocalAddress()); }

}  // namespace

TEST(GmUtil, StartFlagsChooseModeAndMedia) {
  struct Row {
    int32_t flags;
    int32_t connect;
    int32_t selection;
    bool udp, srp, tcp;
  };
  // The plain values 0 and 1 mean listen and connect. Once media bits are present, a low part of 1
  // listens and 2 connects: 0x401 gives connect 0, while 0x302 gives 1. The bits are 0x100 for
  // UDP, 0x200 for TCP and 0x400 for SRP, and a value without any of them, such as 2, falls back
  // to 0x100.
  const Row rows[] = {
      {0, 0, 0x100, true, false, false},     {1, 1, 0x100, true, false, false},
      {0x302, 1, 0x300, true, false, true},  {0x202, 1, 0x200, false, false, true},
      {0x401, 0, 0x400, false, true, false}, {2, 1, 0x100, true, false, false},
  };
  TestClock clock;
  for (const Row& row : rows) {
    Race race;
    ASSERT_EQ(GmUtilStart(race.record, row.flags, "127.0.0.1:0:1"), 0);
    EXPECT_EQ(race.record->connect, row.connect) << row.flags;
    EXPECT_EQ(race.record->selection, row.selection) << row.flags;
    EXPECT_EQ(race.record->slots[kSlotUdp].module != nullptr, row.udp) << row.flags;
    EXPECT_EQ(race.record->slots[kSlotSrp].module != nullptr, row.srp) << row.flags;
    EXPECT_EQ(race.record->slots[kSlotTcp].module != nullptr, row.tcp) << row.flags;
    // TCP is held back only when a UDP module races beside it; alone, as with 0x202, its required
    // time is 0.
    EXPECT_EQ(race.record->slots[kSlotTcp].required, row.udp && row.tcp ? 5000u : 0u) << row.flags;
    EXPECT_STREQ(race.record->text, "127.0.0.1:0:1");
  }
}

// Flags 0x302: TCP is up first but must stay up 5 s; UDP coming up meanwhile wins at once.
TEST(GmUtil, ADatagramLinkBeatsTcpWithinItsFiveSeconds) {
  TestClock clock;
  TcpModule* tcpPeer = TcpModule::Create(254, 32, 32);
  ASSERT_EQ(tcpPeer->Listen("127.0.0.1:0"), 0);
  // TCP and UDP ports are separate number spaces, so the UDP peer can later bind the very number
  // the TCP peer already listens on, and one address text serves both modules.
  const uint16_t port = listeningPort(tcpPeer);
  Race race;
  GmUtilStart(race.record, 0x302, ("127.0.0.1:" + std::to_string(port)).c_str());
  CommModule* tcp = race.record->slots[kSlotTcp].module;
  CommModule* udp = race.record->slots[kSlotUdp].module;
  ASSERT_TRUE(runUntil([&] { return tcp->Status() == kStatusConnected; }, [&] { racePass(clock, race.record, tcpPeer); }));
  EXPECT_EQ(GmUtilPoll(race.record), nullptr);
  const uint32_t tcpUp = race.record->slots[kSlotTcp].connectedSince;
  // No clock step lies between the poll and this check, so the hold must be counted from the
  // current test time.
  EXPECT_EQ(tcpUp, testNow());
  clock.advance(1000);
  EXPECT_EQ(GmUtilPoll(race.record), nullptr) << "TCP has been up 1 s";

  // The UDP peer appears only now, so until here TCP was the one link that could come up, and the
  // polls above really tested its hold.
  UdpModule* udpPeer = UdpModule::Create(254, 32, 32);
  ASSERT_EQ(udpPeer->Listen((":" + std::to_string(port)).c_str()), 0);
  ASSERT_TRUE(runUntil([&] { return udp->Status() == kStatusConnected; }, [&] { racePass(clock, race.record, tcpPeer); }));
  // Each racePass adds 101 ms to the 1000 already spent, so at most 39 passes fit: 1000 + 39 * 101
  // = 4939.
  ASSERT_LT(testNow() - tcpUp, 5000u) << "the datagram link must come up inside TCP's hold";
  EXPECT_EQ(GmUtilPoll(race.record), udp);
  EXPECT_EQ(race.record->slots[kSlotTcp].module, nullptr) << "the loser is destroyed";
  udpPeer->Destroy();
  tcpPeer->Destroy();
}

TEST(GmUtil, TcpBesideADatagramModuleWinsOnlyAfterFiveSecondsUp) {
  TestClock clock;
  TcpModule* tcpPeer = TcpModule::Create(254, 32, 32);
  ASSERT_EQ(tcpPeer->Listen("127.0.0.1:0"), 0);
  Race race;
  GmUtilStart(race.record, 0x302, ("127.0.0.1:" + std::to_string(listeningPort(tcpPeer))).c_str());
  CommModule* tcp = race.record->slots[kSlotTcp].module;
  ASSERT_TRUE(runUntil([&] { return tcp->Status() == kStatusConnected; }, [&] { racePass(clock, race.record, tcpPeer); }));
  EXPECT_EQ(GmUtilPoll(race.record), nullptr);
  // The limit is inclusive: 4999 ms after the first poll TCP still waits, and at exactly 5000 it
  // wins. No UDP peer exists here to end the race sooner.
  clock.advance(4999);
  EXPECT_EQ(GmUtilPoll(race.record), nullptr);
  clock.advance(1);
  EXPECT_EQ(GmUtilPoll(race.record), tcp);
  EXPECT_EQ(race.record->slots[kSlotUdp].module, nullptr);
  tcpPeer->Destroy();
}

TEST(GmUtil, TcpAloneWinsAsSoonAsItIsConnected) {
  TestClock clock;
  TcpModule* tcpPeer = TcpModule::Create(254, 32, 32);
  ASSERT_EQ(tcpPeer->Listen("127.0.0.1:0"), 0);
  Race race;
  GmUtilStart(race.record, 0x202, ("127.0.0.1:" + std::to_string(listeningPort(tcpPeer))).c_str());
  CommModule* winner = nullptr;
  // The condition itself polls, so the first poll that sees TCP connected must already return it.
  ASSERT_TRUE(runUntil([&] { return (winner = GmUtilPoll(race.record)) != nullptr; },
                       [&] { racePass(clock, race.record, tcpPeer); }));
  EXPECT_EQ(winner, race.record->slots[kSlotTcp].module);
  tcpPeer->Destroy();
}

TEST(GmUtil, TheLowerSlotWinsWhenTwoQualifyInOnePoll) {
  TestClock clock;
  std::vector<FixedModule*> destroyed;
  FixedModule srp(kStatusConnected, &destroyed), tcp(kStatusConnected, &destroyed), modem(kStatusOpening, &destroyed);
  // Declared after the modules so that it is destroyed before them, while the pointers in its
  // slots are still valid.
  Race race;
  race.record->slots[kSlotSrp].module = &srp;
  race.record->slots[kSlotTcp].module = &tcp;
  race.record->slots[kSlotModem].module = &modem;
  EXPECT_EQ(GmUtilPoll(race.record), &srp);
  EXPECT_EQ(destroyed, (std::vector<FixedModule*>{&tcp, &modem}));
  EXPECT_EQ(GmUtilPoll(race.record), &srp) << "the winner keeps winning";
  // Takes the winner out of the record, so that Race's clean-up does not destroy a module that
  // lives on the stack.
  race.record->slots[kSlotSrp].module = nullptr;
}

TEST(GmUtil, DestroyMidRaceFreesEveryModule) {
  TestClock clock;
  const int32_t before = NILAllocCount.load();
  {
    Race race;
    GmUtilStart(race.record, 0x702, "127.0.0.1:9:10");
    racePass(clock, race.record);
    // 0x702 starts all three media, so the record and its three modules are alive here, in the
    // middle of the race.
    EXPECT_GT(NILAllocCount.load(), before + 3);
  }
  SocketIdlePass();
  EXPECT_EQ(NILAllocCount.load(), before);
}

// The auto-match rule: the higher partner is connected to, the lower listens.
TEST(GmUtil, TheLowerAddressConnectsToThePartnerAndTheOtherListens) {
  struct Row {
    uint32_t partner, local;
    const char* text;
    int32_t role;
    const char* address;
  };
  const std::string longest(63 - 9, 'x');  // "127.0.0.3" and 54 characters fill 63
  const Row rows[] = {
      {0x7F000003, 0x7F000002, ":39000", kGmUtilConnect, "127.0.0.3:39000"},
      {0x7F000002, 0x7F000003, ":39000", kGmUtilListen, ":39000"},
      {0x7F000002, 0x7F000002, ":1", kGmUtilListen, ":1"},
      {0xC0A80001, 0x0A000001, "x", kGmUtilConnect, "192.168.0.1x"},
  };
  for (const Row& row : rows) {
    char address[kGmUtilTextBytes];
    EXPECT_EQ(GmUtilMatchRole(row.partner, row.local, row.text, address), row.role) << row.text;
    EXPECT_STREQ(address, row.address);
  }
  char address[kGmUtilTextBytes];
  EXPECT_EQ(GmUtilMatchRole(0x7F000003, 0x7F000002, longest.c_str(), address), kGmUtilConnect);
  EXPECT_EQ(std::string(address), "127.0.0.3" + longest);
  EXPECT_EQ(GmUtilMatchRole(0x7F000003, 0x7F000002, (longest + "y").c_str(), address), 0)
      << "a dotted address and text past 63 characters are refused";
}
