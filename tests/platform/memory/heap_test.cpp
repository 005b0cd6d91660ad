/*
 * Exercises the platform heap through its public calls and checks its block chain with heapIsSound
 * after the changes. Most tests use a fresh heap of fixed layout, so exact addresses can be
 * expected: low allocations start at base + 256 and high ones end at the HIGH sentinel. Others
 * cover the slot table, the word stored behind a block, and heap 0, which also serves plain new. A
 * long random run compares each allocation with a simple model of the search rules and watches the
 * contents of live blocks.
 */
#include "platform/memory/heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <vector>

#include "captured_errors.h"
#include "heap_check.h"
#include "high_memory.h"
#include "pointer_address.h"
#include "host/system/memory_map.h"

namespace {

constexpr int kSlot = 40;
// A fresh heap laid out like heap 0: the record behind LOW rounds up to the
// first multiple of 128 (256), the header sits 16 below, HIGH 48 below the end.
constexpr int32_t kFreshFreeBlock = MEM_RAM_BYTES - 48 - 240;


// A heap of MEM_RAM_BYTES in slot kSlot, made as heap 0 is made.
class FreshHeap : public ::testing::Test {
 protected:
  void SetUp() override {
    memory = host::mapLowMemory(MEM_RAM_BYTES);
    ASSERT_NE(memory, nullptr);
    // Plain requests align to 16 and MEM_SECOND_ALIGN to 128, with no trailer. The offsets
    // expected throughout the tests depend on these numbers.
    freeBytes = MEM_createheap(kSlot, "TEST", memory, MEM_RAM_BYTES, 16, 128, 0, false, false, true);
  }

  // Each test maps its own heap: the low 2 GB would not hold one per test.
  void TearDown() override {
    // The heap goes before its memory, since its record and block headers lie inside the mapping.
    MEM_destroyheap(kSlot);
    host::unmapLowMemory(memory, MEM_RAM_BYTES);
  }

  // The slot number sits in the low bits of the flag word, so it can be combined with the flags.
  void* alloc(int32_t size, uint32_t flags = 0) { return MEM_alloc("test", size, kSlot | flags); }
  uintptr_t base() const { return address(memory); }
  uintptr_t high() const { return base() + MEM_RAM_BYTES - 48; }

  void* memory = nullptr;
  int32_t freeBytes = 0;
};

TEST_F(FreshHeap, HoldsOneFreeBlockBetweenTheSentinels) {
  EXPECT_EQ(freeBytes, kFreshFreeBlock);
  EXPECT_EQ(MEM_largestfree(kSlot), kFreshFreeBlock);
  // A block's size field includes its 16-byte header and MEM_totalfree leaves it out, hence 16
  // less with a single free block.
  EXPECT_EQ(MEM_totalfree(kSlot), kFreshFreeBlock - 16);
  // The chain counts the LOW and HIGH sentinels as well as the free block.
  EXPECT_EQ(heapChain(kSlot).size(), 3u);
  EXPECT_EQ(heapFreeList(kSlot).size(), 1u);
  EXPECT_EQ(address(alloc(100)), base() + 256);
  EXPECT_TRUE(heapIsSound(kSlot));
}

TEST_F(FreshHeap, HighEndFlagPlacesTheBlockUnderHigh) {
  void* top = alloc(64, MEM_HIGH);
  EXPECT_EQ(address(top), high() - 64);
  EXPECT_EQ(address(alloc(64)), base() + 256);
  EXPECT_TRUE(heapIsSound(kSlot));
}

TEST_F(FreshHeap, OnlyAFlagWordOfZeroTakesTheDefaultFlags) {
  MEM_setdefaultflags(kSlot);
  void* fromDefault = MEM_alloc("test", 64, 0);
  // This flag word is not zero, so its slot bits of 0 mean heap 0 even while the default is kSlot.
  void* fromRam = MEM_alloc("test", 64, MEM_HIGH);
  // Restored at once, because later calls with a flag word of 0 would otherwise go to this test's
  // heap.
  MEM_setdefaultflags(0);
  EXPECT_EQ(address(fromDefault), base() + 256);
  // 0x100 takes the highest room of heap 0: no free block above could hold it.
  const std::vector<MemBlockInfo> ram = heapChain(0);
  EXPECT_TRUE(std::any_of(ram.begin(), ram.end(), [&](const MemBlockInfo& b) { return b.header == address(fromRam) - 16; }));
  for (const MemBlockInfo& block : ram) {
    if (block.header > address(fromRam) && (block.flags & MEM_FREE)) {
      EXPECT_LT(block.size, 64);
    }
  }
  MEM_free(fromRam);
  EXPECT_TRUE(heapIsSound(0));
}

TEST_F(FreshHeap, SizeZeroReservesEightBytes) {
  void* first = alloc(0);
  void* second = alloc(0);
  ASSERT_NE(first, nullptr);
  // The recorded size stays 0 although room is reserved, which also gives each empty block an
  // address of its own.
  EXPECT_EQ(MEM_size(first), 0);
  EXPECT_EQ(address(second) - address(first), 32u) << "8 bytes rounded to 16, then a header";
  EXPECT_TRUE(heapIsSound(kSlot));
}

TEST_F(FreshHeap, FreeingBetweenTwoFreeBlocksLeavesOne) {
  void* a = alloc(100);
  void* b = alloc(100);
  void* c = alloc(100);
  void* d = alloc(100);
  MEM_free(a);
  MEM_free(c);
  // These are a, c and the tail. Block d is in use and keeps c from merging into the tail.
  ASSERT_EQ(heapFreeList(kSlot).size(), 3u);
  MEM_free(b);
  std::vector<uintptr_t> freeList = heapFreeList(kSlot);
  ASSERT_EQ(freeList.size(), 2u);
  EXPECT_EQ(freeList[0], address(a) - 16);
  std::vector<MemBlockInfo> chain = heapChain(kSlot);
  EXPECT_EQ(chain[1].header, address(a) - 16);
  EXPECT_EQ(chain[1].next, address(d) - 16);
  EXPECT_TRUE(heapIsSound(kSlot));
}

TEST_F(FreshHeap, AlignmentsFollowTheFlagsAndTheRequest) {
  alloc(10);
  EXPECT_EQ(address(alloc(10, MEM_SECOND_ALIGN)) % 128, 0u);
  EXPECT_EQ(address(MEM_alloc("test", 10, MEM_SECOND_ALIGN)) % 128, 0u) << "heap 0";
  // The address plus the offset is what gets aligned: here the data lies at 56 modulo 64, so byte
  // 8 falls on the boundary.
  EXPECT_EQ((address(MEM_allocaligned("test", 10, 64, 8, kSlot)) + 8) % 64, 0u);
  EXPECT_EQ(address(MEM_allocaligned("test", 10, 0, 0, kSlot)) % 16, 0u);
  EXPECT_TRUE(heapIsSound(kSlot));
}

TEST_F(FreshHeap, AnyAlignmentOffsetAlignsTheDataAndKeepsTheHeaderAligned) {
  captureErrors();
  std::vector<void*> blocks;
  for (uint32_t flags : {0u, MEM_HIGH})
    for (int32_t alignment : {0, 4, 16, 64})
      for (int32_t offset : {0, 1, 2, 3, 5, 6, 7, 13, 16}) {
        auto* data = static_cast<uint8_t*>(MEM_allocaligned("test", 21, alignment, offset, kSlot | flags));
        ASSERT_NE(data, nullptr) << alignment << " " << offset;
        // An alignment of 0 falls back to the heap's 16.
        EXPECT_EQ((address(data) + offset) % static_cast<uint32_t>(alignment ? alignment : 16), 0u)
            << alignment << " " << offset;
        EXPECT_EQ(MEM_size(data), 21);
        EXPECT_EQ(MEM_flags(data), kSlot | flags);
        EXPECT_FALSE(MEM_free(data + 1)) << "inside the data is not a block";
        std::memset(data, 0xA5, 21);
        blocks.push_back(data);
        ASSERT_TRUE(heapIsSound(kSlot)) << alignment << " " << offset;
      }
  // Freed in an order that merges with neighbours on both sides.
  for (size_t i = 0; i < blocks.size(); i += 2) ASSERT_TRUE(MEM_free(blocks[i]));
  ASSERT_TRUE(heapIsSound(kSlot));
  for (size_t i = 1; i < blocks.size(); i += 2) ASSERT_TRUE(MEM_free(blocks[i]));
  ASSERT_TRUE(heapIsSound(kSlot));
  EXPECT_EQ(heapChain(kSlot).size(), 3u) << "everything merged back into one free block";
}

TEST_F(FreshHeap, FirstFitTakesTheLowestFitAndLargestTheBiggest) {
  void* a = alloc(200);
  alloc(16);
  void* c = alloc(1000);
  void* d = alloc(16);
  MEM_free(a);
  MEM_free(c);
  // The freed 200 bytes come first from the low end, so they are used although the later free
  // blocks are larger.
  EXPECT_EQ(alloc(100), a);
  void* largest = alloc(100, MEM_LARGEST);
  EXPECT_GT(address(largest), address(d)) << "the tail is the largest block";
  // 100 bytes round up to 112, the next multiple of 16, so the data starts 112 below HIGH.
  EXPECT_EQ(address(alloc(100, MEM_LARGEST | MEM_HIGH)), high() - 112);
  EXPECT_TRUE(heapIsSound(kSlot));
}

TEST_F(FreshHeap, ResizeMinusOneTakesAllTheRoomUpToTheNextBlockInUse) {
  void* a = alloc(100);
  void* b = alloc(100);
  void* c = alloc(100);
  MEM_free(b);
  // The freed b is absorbed, and a ends where c's header begins, 16 bytes before c's data.
  EXPECT_EQ(MEM_resize(a, -1), a);
  EXPECT_EQ(MEM_size(a), static_cast<int32_t>(address(c) - 16 - address(a)));
  EXPECT_EQ(heapChain(kSlot)[1].next, address(c) - 16);
  EXPECT_EQ(MEM_resize(c, -1), c);
  EXPECT_EQ(MEM_size(c), static_cast<int32_t>(high() - address(c)));
  // With c stretched up to HIGH no free block is left, and the answer is 0.
  EXPECT_EQ(MEM_largestfree(kSlot), 0);
  EXPECT_TRUE(heapIsSound(kSlot));
}

TEST_F(FreshHeap, ShrinkingSplitsOffOnlyMoreThan768Bytes) {
  struct Case {
    int32_t from;
    int32_t to;
    bool splits;
  };
  // The sizes compared are rounded up to 16. From 880 to 100 leaves 880 - 112 = 768, which is not
  // enough, while 896 - 112 = 784 splits. From 1000 to 300 leaves 1008 - 304 = 704.
  for (const Case& c : {Case{4096, 100, true}, Case{1000, 300, false}, Case{1000, 100, true}, Case{880, 100, false},
                        Case{896, 100, true}}) {
    // The largest block is the tail: the two land side by side.
    void* block = alloc(c.from, MEM_LARGEST);
    // This block in use keeps the split-off part from merging with the free tail, so a split shows
    // as exactly one more list entry.
    alloc(16, MEM_LARGEST);
    size_t freeBefore = heapFreeList(kSlot).size();
    EXPECT_EQ(MEM_resize(block, c.to), block);
    EXPECT_EQ(MEM_size(block), c.to);
    EXPECT_EQ(heapFreeList(kSlot).size(), freeBefore + (c.splits ? 1 : 0)) << c.from << " to " << c.to;
    EXPECT_TRUE(heapIsSound(kSlot));
  }
}

TEST_F(FreshHeap, BadResizeSizesAreRefusedAndLeaveTheBlock) {
  captureErrors();
  void* a = alloc(100);
  // The neighbour in use limits the room of the first block to its own 112 bytes, which is the
  // size the INT_MAX request ends up with.
  alloc(100);
  // Among negative sizes, -1 has a meaning of its own and is left out of this list.
  for (int32_t size : {-2, -100, INT_MIN}) {
    EXPECT_EQ(MEM_resize(a, size), nullptr) << size;
    EXPECT_EQ(MEM_size(a), 100);
  }
  EXPECT_NE(capturedErrors().find("MEM_resize"), std::string::npos);
  EXPECT_EQ(MEM_resize(a, INT_MAX), a) << "an oversized request is cut to the room";
  EXPECT_EQ(MEM_size(a), 112);
  EXPECT_TRUE(heapIsSound(kSlot));
}

TEST_F(FreshHeap, SizesNearTwoGigabytesDoNotWrap) {
  // Adding the header and alignment to INT_MAX in 32 bits would wrap to a negative size that seems
  // to fit anywhere. The -1 that MEM_resize accepts as "all the room" is refused by MEM_alloc.
  for (int32_t size : {INT_MAX, INT_MAX - 8, INT_MAX - 40, -1}) {
    EXPECT_EQ(alloc(size), nullptr) << size;
    EXPECT_EQ(alloc(size, MEM_HIGH | MEM_SECOND_ALIGN), nullptr) << size;
  }
  EXPECT_EQ(MEM_largestfree(kSlot), kFreshFreeBlock);
  EXPECT_TRUE(heapIsSound(kSlot));
}

TEST_F(FreshHeap, DoubleFreesAndForeignPointersAreRefused) {
  captureErrors();
  void* a = alloc(32);
  void* b = alloc(32);
  // Stays in use so that b, once freed, merges downward into a and not with the tail.
  alloc(32);
  int local = 0;
  // Freeing null succeeds and does nothing, as with the standard free.
  EXPECT_TRUE(MEM_free(nullptr));
  EXPECT_TRUE(MEM_free(a));
  EXPECT_FALSE(MEM_free(a));
  EXPECT_TRUE(MEM_free(b));
  EXPECT_FALSE(MEM_free(b)) << "b's header was merged into a's free block";
  EXPECT_FALSE(MEM_free(&local));
  // This address is inside the heap, but no block begins there.
  EXPECT_FALSE(MEM_free(static_cast<char*>(memory) + 1000));
  EXPECT_NE(capturedErrors().find("MEM_free"), std::string::npos);
  EXPECT_TRUE(heapIsSound(kSlot));
}

TEST_F(FreshHeap, FreeingEverythingGivesBackTheFirstFreeBlock) {
  for (int i = 0; i < 50; ++i) alloc(i * 37, (i % 3) ? 0 : MEM_HIGH);
  EXPECT_TRUE(MEM_freeall(kSlot));
  EXPECT_EQ(MEM_largestfree(kSlot), kFreshFreeBlock);
  EXPECT_EQ(heapChain(kSlot).size(), 3u);
}

TEST_F(FreshHeap, TaggedBlocksAreFreedAndTheOthersKept) {
  EXPECT_EQ(MEM_alloc("tagged", 48, 9), nullptr) << "slot 9 is empty";
  ASSERT_TRUE(MEM_aliasheap(9, kSlot));
  std::vector<void*> kept;
  std::vector<void*> tagged;
  for (int i = 0; i < 20; ++i) {
    kept.push_back(alloc(48 + i, (i % 2) ? 0 : MEM_HIGH));
    tagged.push_back(MEM_alloc("tagged", 48 + i, (i % 2) ? 9 : 0x409));
  }
  // Slot 9 and kSlot share one heap, so its blocks are told apart by the slot bits in their flag
  // words. The 20 allocated through 9 go, whichever end they came from.
  EXPECT_EQ(MEM_freetagged(9, 9), 20);
  for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(MEM_size(kept[i]), static_cast<int32_t>(48 + i));
  // A freed block reports size 0, not its old size.
  for (void* block : tagged) EXPECT_EQ(MEM_size(block), 0);
  EXPECT_TRUE(heapIsSound(kSlot));
}

TEST_F(FreshHeap, ObserversSeeEveryAllocationAndFree) {
  // Static because the callbacks are plain function pointers: the lambda cannot capture a local
  // vector.
  static std::vector<MemCallRecord> seen;
  auto record = [](MemCallRecord* call) { seen.push_back(*call); };
  MEM_setcallbacks(kSlot, record, record, record, record);
  void* block = alloc(24, MEM_HIGH);
  MEM_free(block);
  MEM_setcallbacks(kSlot, nullptr, nullptr, nullptr, nullptr);
  // One record comes before and one after each operation. The first has no data pointer yet, as
  // the block is not chosen at that point.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].size, 24);
  EXPECT_EQ(seen[0].data, nullptr);
  EXPECT_EQ(seen[1].data, block);
  EXPECT_EQ(seen[2].data, block);
  EXPECT_EQ(seen[3].flags, kSlot | MEM_HIGH);
}

TEST(HeapUserWord, LivesInTheTrailerAndFollowsAResize) {
  void* memory = host::mapLowMemory(1 << 20);
  // The 8 is the trailer size, which makes room behind the data for the user word.
  ASSERT_GT(MEM_createheap(41, "TRAIL", memory, 1 << 20, 16, 16, 8, false, false, false), 0);
  void* block = MEM_alloc("word", 20, 41 | MEM_USER_WORD);
  void* plain = MEM_alloc("plain", 20, 41);
  EXPECT_TRUE(MEM_setuserword(block, 0xDEADBEEF));
  EXPECT_EQ(MEM_getuserword(block), 0xDEADBEEFu);
  EXPECT_FALSE(MEM_setuserword(plain, 1));
  EXPECT_EQ(MEM_getuserword(plain), 0u);
  // Frees the space right behind the block, so the resize to 300 can grow in place. The word must
  // then be carried to the new end.
  MEM_free(plain);
  EXPECT_EQ(MEM_resize(block, 300), block);
  EXPECT_EQ(MEM_getuserword(block), 0xDEADBEEFu);
  EXPECT_TRUE(heapIsSound(41));
  // Without a trailer there is no room for the word behind the data.
  void* untrailed = MEM_alloc("word", 20, MEM_USER_WORD);
  EXPECT_FALSE(MEM_setuserword(untrailed, 1));
}

TEST(HeapSlots, AliasesAndUnusedSlots) {
  // Slots 0 and 1 are already taken at this point.
  EXPECT_EQ(MEM_unusedheap(), 2);
  EXPECT_TRUE(MEM_aliasheap(2, 0));
  EXPECT_EQ(MEM_unusedheap(), 3);
  EXPECT_NE(MEM_alloc("alias", 16, 2), nullptr);
  EXPECT_TRUE(MEM_destroyheap(2)) << "an alias slot is only emptied";
  EXPECT_TRUE(MEM_heapexists(0));
  // The slot is empty now, so a second destroy has nothing to remove and reports failure.
  EXPECT_FALSE(MEM_destroyheap(2));
  EXPECT_EQ(MEM_alloc("gone", 16, 2), nullptr);
  EXPECT_FALSE(MEM_aliasheap(3, 5)) << "slot 5 is empty";
  EXPECT_TRUE(heapIsSound(0));
}

TEST(HeapSlots, RefusesMemoryAboveTwoGigabytesAndBadAlignments) {
  captureErrors();
  HighMemory high(1 << 16);
  ASSERT_TRUE(high.IsHigh());
  EXPECT_EQ(MEM_createheap(42, "HIGHMEM", high.data(), 1 << 16, 16, 16, 0, false, false, false), 0);
  void* memory = host::mapLowMemory(1 << 16);
  // 24 is not a power of two, and the 200 bytes in the next call are too few for a heap. Each
  // refusal returns 0 and leaves the slot empty.
  EXPECT_EQ(MEM_createheap(42, "ODD", memory, 1 << 16, 24, 16, 0, false, false, false), 0);
  EXPECT_EQ(MEM_createheap(42, "TINY", memory, 200, 16, 16, 0, false, false, false), 0);
  EXPECT_FALSE(MEM_heapexists(42));
  EXPECT_NE(capturedErrors().find("MEM_createheap"), std::string::npos);
}

TEST(HeapZero, EveryBlockAddressFitsIn31Bits) {
  std::vector<void*> blocks;
  for (int i = 0; i < 200; ++i) {
    blocks.push_back(MEM_alloc("fits", i * 61, (i % 4 == 0) ? MEM_HIGH : 0));
    // Plain new is expected to draw from the platform heap too, and the loop below checks it by
    // the same rules.
    blocks.push_back(new char[i + 1]);
  }
  for (void* block : blocks) {
    EXPECT_TRUE(MEM_isheapmemory(block));
    // The end of the block is checked as well as its start, so addresses within it fit a signed
    // 32-bit integer.
    EXPECT_LT(address(block) + MEM_size(block), uintptr_t{1} << 31);
  }
  EXPECT_TRUE(heapIsSound(0));
  // The blocks were stored in pairs, even indices from MEM_alloc and odd ones from new, and each
  // goes back the way it came.
  for (int i = 0; i < 200; ++i) {
    MEM_free(blocks[2 * i]);
    delete[] static_cast<char*>(blocks[2 * i + 1]);
  }
  EXPECT_TRUE(heapIsSound(0));
}

// The free block an allocation must come from, by the search rules: the
// first block from the low end (from the high end with MEM_HIGH) whose size
// field holds the request at any alignment; with MEM_LARGEST the block with
// the most room, the first met winning a tie.
MemBlockInfo expectedFreeBlock(int slot, int32_t size, uint32_t flags) {
  const int64_t alignment = (flags & MEM_SECOND_ALIGN) ? 128 : 16;
  // Allows for the worst alignment padding and the 16-byte header: 100 bytes need 100 + 15 + 16 =
  // 131, or 243 when aligned to 128.
  const int64_t needed = std::max<int64_t>(size, 8) + alignment - 1 + 16;
  std::vector<MemBlockInfo> free;
  for (const MemBlockInfo& block : heapChain(slot))
    if (block.flags & MEM_FREE) free.push_back(block);
  // Reversing the list lets one loop serve both directions, and it also makes the higher block win
  // a tie under MEM_HIGH.
  if (flags & MEM_HIGH) std::reverse(free.begin(), free.end());
  MemBlockInfo chosen{};
  int64_t bestRoom = -1;
  for (const MemBlockInfo& block : free) {
    if (!(flags & MEM_LARGEST)) {
      if (block.size >= needed) return block;
      continue;
    }
    // Room leaves out the header, so this search is 16 bytes stricter: the 100-byte request that
    // first fit places in a block of 131 needs 147 here.
    if (block.size - 16 >= needed && block.size - 16 > bestRoom) {
      chosen = block;
      bestRoom = block.size - 16;
    }
  }
  // If nothing fits, this is a zeroed record with header 0.
  return chosen;
}

// Allocations, frees and resizes drawn at random, each block filled with its
// own byte; every allocation comes from the block the search rules name, and
// after every step the invariants hold and no block lost its bytes.
TEST_F(FreshHeap, RandomOperationsKeepTheInvariants) {
  struct Live {
    uint8_t* data;
    int32_t size;
    uint8_t fill;
  };
  // The fixed seed makes each run take the same steps, so a reported step number can be reached
  // again.
  std::mt19937 random(12345);
  std::vector<Live> live;
  const uint32_t kFlags[] = {0, MEM_HIGH, MEM_LARGEST, MEM_SECOND_ALIGN, MEM_HIGH | MEM_LARGEST};
  auto intact = [](const Live& block) {
    for (int32_t i = 0; i < block.size; ++i)
      if (block.data[i] != block.fill) return false;
    return true;
  };
  for (int step = 0; step < 3000; ++step) {
    int action = static_cast<int>(random() % 10);
    // About half the steps allocate, three in ten free and two in ten resize. An empty list forces
    // an allocation, as the other actions need a block.
    if (live.empty() || action < 5) {
      int32_t size = static_cast<int32_t>(random() % 4 == 0 ? random() % 20000 : random() % 200);
      uint32_t flags = kFlags[random() % 5];
      // Worked out before the call, because the allocation changes the chain it is read from.
      const MemBlockInfo source = expectedFreeBlock(kSlot, size, flags);
      auto* data = static_cast<uint8_t*>(alloc(size, flags));
      ASSERT_NE(data, nullptr);
      ASSERT_GE(address(data), source.header + 16) << "step " << step;
      // Size 0 still reserves 8 bytes, and those must lie inside the source block too.
      ASSERT_LE(address(data) + std::max(size, 8), source.header + source.size) << "step " << step;
      uint8_t fill = static_cast<uint8_t>(step);
      std::memset(data, fill, size);
      live.push_back({data, size, fill});
    } else {
      size_t index = random() % live.size();
      Live& block = live[index];
      ASSERT_TRUE(intact(block)) << "step " << step;
      if (action < 8) {
        ASSERT_TRUE(MEM_free(block.data));
        live.erase(live.begin() + static_cast<long>(index));
      } else {
        const int32_t sizes[] = {-1, 0, 5, block.size / 2, block.size + 100, block.size * 3};
        int32_t wanted = sizes[random() % 6];
        // A resize works in place, so the same pointer is expected whether the block grows or
        // shrinks.
        ASSERT_EQ(MEM_resize(block.data, wanted), block.data);
        // Only bytes within both the old and the new size can be expected to survive.
        int32_t kept = std::min(block.size, MEM_size(block.data));
        if (wanted >= 0) {
          // Growth stops at the room available, so the result may be smaller than asked but not
          // larger.
          EXPECT_LE(MEM_size(block.data), wanted);
        }
        ASSERT_TRUE(intact({block.data, kept, block.fill})) << "resize lost bytes at step " << step;
        block.size = MEM_size(block.data);
        // The grown part holds no fill byte yet, and later intact checks cover the whole new size.
        std::memset(block.data, block.fill, block.size);
      }
    }
    ASSERT_TRUE(heapIsSound(kSlot)) << "step " << step;
  }
  for (const Live& block : live) EXPECT_TRUE(intact(block));
}

#if defined(__SANITIZE_ADDRESS__)
TEST_F(FreshHeap, OverrunsAndUseAfterFreeAreReported) {
  // Volatile keeps the compiler from dropping the stray writes, whose results are not used.
  auto* block = static_cast<volatile uint8_t*>(alloc(24));
  alloc(24);
  // Byte 24 is the first past the requested size, and -4 below falls in the header. EXPECT_DEATH
  // runs each write in a child process, so this heap stays undamaged for the next check.
  EXPECT_DEATH(block[24] = 1, "use-after-poison");
  EXPECT_DEATH(block[-4] = 1, "use-after-poison");
  MEM_free(const_cast<uint8_t*>(block));
  EXPECT_DEATH(block[0] = 1, "use-after-poison");
}
#endif

}  // namespace
