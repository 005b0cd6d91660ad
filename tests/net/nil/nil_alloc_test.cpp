// The network layer's counted allocation, and the transport's records counted
// through it from creation to release.
#include "net/nil/nil_alloc.h"

#include <gtest/gtest.h>

#include "net/link/packet_link.h"
#include "net/modules/srp_module.h"
#include "net/modules/tcp_module.h"
#include "net/rudp/udp_module.h"
#include "net/socket/sootwire.h"
#include "platform/memory/heap.h"

using namespace sootwire;

namespace {

struct Counters {
  int32_t count, bytes;
  bool operator==(const Counters&) const = default;
};
Counters now() { return {NILAllocCount.load(), NILAllocBytes.load()}; }

}  // namespace

TEST(NILAlloc, CountsLiveBlocksAndBytesAndKeepsThePeak) {
  const Counters before = now();
  const int32_t peakBefore = NILAllocPeakBytes.load();
  void* a = NILAlloc("NILTest", 100);
  void* b = NILAlloc("NILTest", 28);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(now(), (Counters{before.count + 2, before.bytes + 128}));
  EXPECT_GE(NILAllocPeakBytes.load(), before.bytes + 128);
  const int32_t peak = NILAllocPeakBytes.load();
  NILFree(a);
  EXPECT_EQ(now(), (Counters{before.count + 1, before.bytes + 28}));
  EXPECT_EQ(NILAllocPeakBytes.load(), peak) << "freeing leaves the peak";
  NILFree(b);
  NILFree(nullptr);
  EXPECT_EQ(now(), before);
  EXPECT_GE(NILAllocPeakBytes.load(), peakBefore);
  // Blocks come from the game heap, as every tagged allocation does.
  void* c = NILAlloc("NILTest", 16);
  EXPECT_TRUE(MEM_isheapmemory(c));
  NILFree(c);
  EXPECT_EQ(NILAlloc("NILTest", -1), nullptr);
  EXPECT_EQ(now(), before);
}

// Every module kind, its rings, its socket and a packet link over it are
// counted while they live, and all of it is uncounted once they are gone
// (socket records at the next socket idle pass).
TEST(NILAlloc, TransportRecordsAreCountedUntilReleased) {
  const Counters before = now();
  {
    UdpModule* udp = UdpModule::Create(254, 8, 8);
    TcpModule* tcp = TcpModule::Create(254, 8, 8);
    SrpModule* srp = SrpModule::Create(254, 8, 8);
    ASSERT_TRUE(udp && tcp && srp);
    // A module and its two rings each.
    EXPECT_EQ(now().count, before.count + 9);
    EXPECT_GT(now().bytes, before.bytes + 3 * 2 * 8 * 256);
    ASSERT_EQ(udp->Listen(":0"), 0);
    EXPECT_EQ(now().count, before.count + 10) << "the socket record";
    SootwireLink* link = LinkCreate(tcp, true, 4096);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(now().count, before.count + 12) << "the link and its buffer";
    LinkDestroy(link);
    srp->Destroy();
    udp->Destroy();
  }
  SocketIdlePass();
  EXPECT_EQ(now(), before);
}
