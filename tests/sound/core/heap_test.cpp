/*
 * Checks the library's heap inside a 4096-byte block that each test owns. Blocks are placed from
 * 32 bytes past the start, while 8-byte records, one per live block, take room from the end, so an
 * allocation must fit between the two. The first tests pin exact addresses and limits, and the
 * last checks the same layout over 4000 random steps.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "sound/core/state.h"

namespace {

// The heap laid into a block of its own, as the core start lays it.
class LibraryHeap : public ::testing::Test {
 protected:
  static constexpr uint32_t kBytes = 4096;

  void SetUp() override {
    SND_heapinit(block.data(), kBytes);
    snd.heapBlock = block.data();
    snd.heapSize = kBytes;
  }
  void TearDown() override {
    // snd is global and outlives the fixture's vector, so a heap pointer left set would dangle.
    snd.running = false;
    snd.heap = nullptr;
  }

  uint8_t* base() { return block.data() + 32; }  // the block is 16-byte aligned

  std::vector<uint8_t> block = std::vector<uint8_t>(kBytes);
};

// 100 rounds up to 112 and 1 to 16, hence offsets 0, 112 and 128.
TEST_F(LibraryHeap, BlocksAreRoundedTo16AndPlacedInOffsetOrder) {
  auto* a = static_cast<uint8_t*>(SND_alloc(100));
  auto* b = static_cast<uint8_t*>(SND_alloc(1));
  auto* c = static_cast<uint8_t*>(SND_alloc(16));
  EXPECT_EQ(a, base());
  EXPECT_EQ(b, base() + 112);
  EXPECT_EQ(c, base() + 128);
}

TEST_F(LibraryHeap, AFreedMiddleGapIsTakenAgainByABlockThatFitsIt) {
  void* a = SND_alloc(64);
  void* b = SND_alloc(64);
  void* c = SND_alloc(64);
  // Opens a gap at offsets 64 to 128; the 48 bytes later take its front and the 16 bytes its end,
  // from 112.
  SND_free(b);
  EXPECT_EQ(SND_alloc(80), static_cast<uint8_t*>(c) + 64) << "too big for the gap: after the last";
  EXPECT_EQ(SND_alloc(48), b) << "the first gap that holds it";
  EXPECT_EQ(SND_alloc(16), static_cast<uint8_t*>(b) + 48);
  SND_free(a);
  EXPECT_EQ(SND_alloc(64), a);
}

TEST_F(LibraryHeap, ABlockThatDoesNotFitBelowTheRecordsIsRefused) {
  // Room at the start: the block size less 47 bytes.
  EXPECT_EQ(SND_alloc(kBytes - 47 + 1), nullptr);
  // 4034 rounds up to 4048 and ends at offset 4080, leaving 8 bytes for its record and too few for
  // another block.
  void* whole = SND_alloc(kBytes - 47 - 15);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(SND_alloc(16), nullptr) << "the first record took the last room";
  SND_free(whole);
  EXPECT_NE(SND_alloc(16), nullptr);
}

TEST_F(LibraryHeap, PeakUseIsTheLowestRoomEverSeenNotTheCurrentOne) {
  EXPECT_EQ(SND_heappeakuse(), -10) << "not running";
  snd.running = true;
  void* big = SND_alloc(2000);
  // Room after it: 4096 - 47 - 8 - 2000 = 2041 bytes; (4096 - 2041) x 100 / 4096 = 50.
  EXPECT_EQ(SND_heappeakuse(), 50);
  SND_free(big);
  SND_alloc(16);
  // The current room, 4096 - 47 - 8 - 16 = 4025 bytes, would give only 1.
  EXPECT_EQ(SND_heappeakuse(), 50);
}

// Random allocations and frees never overlap each other, the header or the
// records, and freed room is found again.
TEST_F(LibraryHeap, BlocksNeverOverlapUnderRandomUse) {
  // The fixed seed makes a failing run repeatable.
  std::mt19937 random(7);
  struct Live {
    uint8_t* at;
    uint32_t size;
  };
  std::vector<Live> live;
  for (int step = 0; step < 4000; ++step) {
    if (!live.empty() && random() % 3 == 0) {
      size_t victim = random() % live.size();
      SND_free(live[victim].at);
      live.erase(live.begin() + static_cast<long>(victim));
      continue;
    }
    uint32_t size = 1 + random() % 300;
    auto* at = static_cast<uint8_t*>(SND_alloc(size));
    // A full heap is expected here, so null is no failure.
    if (!at) continue;
    ASSERT_EQ(reinterpret_cast<uintptr_t>(at) % 16, 0u);
    ASSERT_GE(at, base());
    // The new block is not in live yet, but its record already counts.
    const int records = static_cast<int>(live.size()) + 1;
    ASSERT_LE(at + size, block.data() + kBytes - 8 * records) << "runs into the records";
    for (const Live& other : live) ASSERT_TRUE(at + size <= other.at || other.at + other.size <= at);
    live.push_back({at, size});
  }
  for (const Live& l : live) SND_free(l.at);
  EXPECT_EQ(SND_alloc(kBytes - 47 - 15), base()) << "everything came back";
}

}  // namespace
