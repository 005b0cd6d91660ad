/*
 * Exercises the category manager, the pool stack and the heaps beneath them. Init makes the
 * manager, Get activates the categories of a phase, allocations carry their category in the low
 * flag bits, and Release or FreeCategory takes the blocks away again. All of this state belongs to
 * the process, so the order of calls inside a test matters and the fixture cleans up after it.
 * Tests that destroy the manager or shut the heap down run in a child process and report through
 * its exit code.
 */
#include "platform/memory/memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "captured_errors.h"
#include "heap_check.h"
#include "pointer_address.h"
#include "platform/memory/heap.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {


// The range is half open: the block's first byte counts, the address MEM_size bytes further on
// does not.
bool inBlock(const void* pointer, const void* block) {
  return address(pointer) >= address(block) && address(pointer) < address(block) + MEM_size(block);
}

// The category manager, its categories and the pool stack are process-wide:
// every test gives back the categories it took. The manager stays (its
// destruction frees the pool stack for the rest of the process).
class CategoryManagerTest : public ::testing::Test {
 protected:
  // A test that never called Init may have no manager, hence the early return. The loop starts at
  // 1 because category 0 is the system heap, which the test framework itself goes on using.
  void TearDown() override {
    if (!CNSMem::Instance()) return;
    for (int index = 1; index < CNSMem::kCategories; ++index) CNSMem::FreeCategory(index);
  }
};
using MemorySystem = CategoryManagerTest;
using MemoryCategories = CategoryManagerTest;

TEST_F(MemorySystem, StartsWithTheFirstAllocation) {
  // The test framework allocated before this line: heap 0 and the pool stack exist.
  EXPECT_TRUE(MEM_heapexists(0));
  EXPECT_EQ(NSMEM_toppool(), 0u);
  int* value = new int(7);
  EXPECT_TRUE(MEM_isheapmemory(value));
  EXPECT_EQ(MEM_flags(value) & MEM_HEAP_MASK, 0u);
  delete value;
  // Deleting null must do nothing; the check of the chain that follows would show a disturbed
  // heap.
  operator delete(nullptr);
  EXPECT_TRUE(heapIsSound(0));
}

TEST_F(MemorySystem, PoolFlagsDirectNewAndAreOredIntoTaggedAllocations) {
  ASSERT_TRUE(CNSMem::Init());
  // Phase 2 activates MEMCAT_AI. Without it the tagged allocations below would get null, as they
  // do after a release.
  CNSMem::Get(2);
  NSMEM_pushpool(MEMCAT_AI);
  int* inAi = new int(1);
  // The pool on top supplies MEMCAT_AI and the call adds MEM_HIGH, so the block carries both. A
  // plain new has no flags of its own and gets the pool's alone.
  void* tagged = NSMEM_alloc("Tagged", 40, MEM_HIGH);
  NSMEM_poppool();
  int* inSystem = new int(2);
  EXPECT_EQ(MEM_flags(inAi), MEMCAT_AI);
  EXPECT_EQ(MEM_flags(tagged), MEMCAT_AI | MEM_HIGH);
  EXPECT_EQ(MEM_flags(inSystem), 0u);
  delete inSystem;
  delete inAi;
  MEM_free(tagged);
}

TEST_F(MemorySystem, PoolStackRefusesAPushBeyondEightAndAPopOfNothing) {
  captureErrors();
  ASSERT_TRUE(CNSMem::Init());
  // The start pushed one entry and Init a second: six more fit. The flags
  // all name heap 0, where the test framework's own allocations go meanwhile.
  const uint32_t pushed[] = {MEM_HIGH, MEM_SECOND_ALIGN, MEM_HIGH | MEM_SECOND_ALIGN, MEM_LARGEST, 0, MEM_HIGH};
  for (uint32_t flags : pushed) NSMEM_pushpool(flags);
  EXPECT_TRUE(capturedErrors().empty());
  // This is the ninth entry: it is reported and dropped, so the top is still the MEM_HIGH pushed
  // last in the loop.
  NSMEM_pushpool(MEM_LARGEST);
  EXPECT_NE(capturedErrors().find("NSMEM_pushpool"), std::string::npos);
  EXPECT_EQ(NSMEM_toppool(), MEM_HIGH);
  // Eight pops match the eight entries that were accepted. An empty stack reads as 0, and one more
  // pop is reported.
  for (int i = 0; i < 8; ++i) NSMEM_poppool();
  EXPECT_EQ(NSMEM_toppool(), 0u);
  NSMEM_poppool();
  EXPECT_NE(capturedErrors().find("NSMEM_poppool"), std::string::npos);
  // Back to the start's entry and Init's.
  NSMEM_pushpool(0);
  NSMEM_pushpool(0);
}

// Both the backslash and the slash end a path component, and a name without either is used whole.
// The line number follows in parentheses.
TEST_F(MemorySystem, SourceTagsNameTheLastPathComponent) {
  EXPECT_STREQ(NSMEM_srctag("c:\\game\\src\\rinkview", 42), "rinkview(42)");
  EXPECT_STREQ(NSMEM_srctag("/src/cmn/rinkview", 42), "rinkview(42)");
  EXPECT_STREQ(NSMEM_srctag("rinkview", 7), "rinkview(7)");
  void* block = NSMEM_allocsrc(16, "dir/file.cpp", 3, 0);
  EXPECT_NE(block, nullptr);
  MEM_free(block);
}

TEST_F(MemoryCategories, EachPhaseTakesItsCategories) {
  ASSERT_TRUE(CNSMem::Init());
  EXPECT_TRUE(CNSMem::IsCategoryActive(MEMCAT_SYSTEM));
  struct Phase {
    int phase;
    std::vector<int> taken;
  };
  // The phases are taken one after another without a release between them, so category 11 is
  // already active from phase 1 when phase 2 asks for it.
  const Phase phases[] = {{0, {1, 2, 3, 4, 5, 6, 7, 8, 16, 17}}, {1, {11, 15}}, {2, {9, 10, 11, 12, 13, 14}}};
  for (const Phase& phase : phases) {
    // The result is false although the categories become active, so it must not be read as a sign
    // of success.
    EXPECT_FALSE(CNSMem::Get(phase.phase));
    for (int index : phase.taken) {
      EXPECT_TRUE(CNSMem::IsCategoryActive(index)) << index;
      EXPECT_TRUE(MEM_heapexists(index)) << index;
    }
  }
  EXPECT_FALSE(CNSMem::IsCategoryActive(18));
  const char* const names[] = {"MP_SYSTEM",   "MP_ANIMATION", "MP_RENDERING", "MP_QXGL",         "MP_MODELS",
                               "MP_TEXTURES", "MP_GEOMLIB",   "MP_REPLAY",    "MP_MENUS",        "MP_AI",
                               "MP_PHYSICS",  "MP_OVERLAYS",  "MP_COVERAGE",  "MP_SCRIPTS",      "MP_AUDIO",
                               "MP_AUDIO",    "MP_GAME_EXECUTOR", "MP_NETWORK"};
  // Categories 14 and 15 share the name MP_AUDIO, so a name alone does not identify a category.
  for (int index = 0; index < 18; ++index) EXPECT_STREQ(CNSMem::Instance()->Entry(index).name, names[index]);
  // These four categories have a heap in a block of their own. Category 9 has none: its blocks lie
  // in heap 0 and are told apart only by their tag.
  for (int index : {10, 12, 16, 17}) EXPECT_NE(CNSMem::Instance()->Entry(index).ownBlock, nullptr) << index;
  EXPECT_EQ(CNSMem::Instance()->Entry(9).ownBlock, nullptr);
}

TEST_F(MemoryCategories, OwnHeapsHaveTheirSizeAndTakeTheirBlocks) {
  ASSERT_TRUE(CNSMem::Init());
  CNSMem::Get(2);
  const CNSMem::Category& physics = CNSMem::Instance()->Entry(MEMCAT_PHYSICS);
  EXPECT_EQ(MEM_size(physics.ownBlock), 16384);
  EXPECT_EQ(MEM_size(CNSMem::Instance()->Entry(MEMCAT_COVERAGE).ownBlock), 20480);
  // The state holds the size of the largest free block above its lowest bit. It is compared before
  // the first allocation, which would take space from that block.
  EXPECT_EQ(physics.state >> 1, static_cast<uint32_t>(MEM_largestfree(MEMCAT_PHYSICS)));
  void* inPhysics = MEM_alloc("Body", 100, MEMCAT_PHYSICS);
  EXPECT_TRUE(inBlock(inPhysics, physics.ownBlock));
  EXPECT_EQ(address(MEM_alloc("Body", 10, MEMCAT_PHYSICS | MEM_SECOND_ALIGN)) % 16, 0u);
  EXPECT_TRUE(heapIsSound(MEMCAT_PHYSICS));
  // Both physics blocks are still allocated here. The release drops the whole heap with them,
  // after which an allocation for the category returns null instead of falling back to heap 0.
  CNSMem::Release(2);
  EXPECT_FALSE(MEM_heapexists(MEMCAT_PHYSICS));
  EXPECT_EQ(CNSMem::Instance()->Entry(MEMCAT_PHYSICS).ownBlock, nullptr);
  EXPECT_EQ(MEM_alloc("Body", 100, MEMCAT_PHYSICS), nullptr);
  EXPECT_TRUE(heapIsSound(0));
}

TEST_F(MemoryCategories, ReleasingAPhaseFreesExactlyItsTaggedBlocks) {
  ASSERT_TRUE(CNSMem::Init());
  CNSMem::Get(2);
  struct Allocation {
    uint32_t flags;
    bool survives;
    void* block;
  };
  // 0x409 is category 9 with 0x400 added, so it must go, while 0x400 and 0x100 alone belong to
  // category 0 and must stay. The release therefore has to look at the category bits only, not
  // compare whole flag words.
  Allocation allocations[] = {{9, false, nullptr}, {0x409, false, nullptr}, {0, true, nullptr},
                              {0x100, true, nullptr}, {9, false, nullptr}, {0x400, true, nullptr}};
  int round = 0;
  for (Allocation& allocation : allocations) {
    allocation.block = MEM_alloc("Tagged", 64 + 8 * round++, allocation.flags);
    ASSERT_NE(allocation.block, nullptr);
    // The fill lets the survivors show that the release did not write over their first byte.
    std::memset(allocation.block, 0x5A, MEM_size(allocation.block));
  }
  CNSMem::Release(2);
  for (const Allocation& allocation : allocations) {
    if (allocation.survives) {
      EXPECT_EQ(MEM_flags(allocation.block), allocation.flags);
      EXPECT_EQ(static_cast<uint8_t*>(allocation.block)[0], 0x5A);
    } else {
      // A block that is gone reports size 0 through its old pointer; its contents are not read.
      EXPECT_EQ(MEM_size(allocation.block), 0) << "flags 0x" << std::hex << allocation.flags;
    }
  }
  // Walks the whole chain, so tagged blocks that this test did not allocate itself are covered
  // too. Free blocks and sentinels hold no allocation and are skipped.
  for (const MemBlockInfo& block : heapChain(0))
    if (!(block.flags & (MEM_FREE | MEM_SENTINEL))) {
      EXPECT_NE(block.flags & MEM_HEAP_MASK, 9u);
    }
  EXPECT_FALSE(MEM_heapexists(MEMCAT_AI));
  EXPECT_EQ(MEM_alloc("Tagged", 8, MEMCAT_AI), nullptr);
  EXPECT_TRUE(heapIsSound(0));
}

TEST_F(MemoryCategories, TakingAgainChangesNothing) {
  ASSERT_TRUE(CNSMem::Init());
  CNSMem::Get(0);
  void* executor = CNSMem::Instance()->Entry(MEMCAT_GAME_EXECUTOR).ownBlock;
  void* network = CNSMem::Instance()->Entry(MEMCAT_NETWORK).ownBlock;
  void* kept = MEM_alloc("Kept", 32, MEMCAT_NETWORK);
  // The second Get must keep the same heap blocks: a heap made anew would lose the allocation in
  // it.
  CNSMem::Get(0);
  EXPECT_EQ(CNSMem::Instance()->Entry(MEMCAT_GAME_EXECUTOR).ownBlock, executor);
  EXPECT_EQ(CNSMem::Instance()->Entry(MEMCAT_NETWORK).ownBlock, network);
  EXPECT_EQ(MEM_size(kept), 32);
  // Phase 1 with category 15 still active only brings category 11 back.
  CNSMem::Get(1);
  CNSMem::FreeCategory(MEMCAT_OVERLAYS);
  // This block shows whether category 15 is disturbed: it has to survive the second Get(1) and go
  // only with Release(1).
  void* frontEndAudio = MEM_alloc("Audio", 32, MEMCAT_FRONTEND_AUDIO);
  CNSMem::Get(1);
  EXPECT_TRUE(CNSMem::IsCategoryActive(MEMCAT_OVERLAYS));
  EXPECT_EQ(MEM_size(frontEndAudio), 32);
  CNSMem::Release(1);
  EXPECT_EQ(MEM_size(frontEndAudio), 0);
  // Releasing phase 0 leaves the network category active, so here it is TearDown's FreeCategory
  // that gives it back.
  CNSMem::Release(0);
  EXPECT_TRUE(CNSMem::IsCategoryActive(MEMCAT_NETWORK)) << "never released";
}

// The destruction ends the manager, not the pool stack: the system heap
// serves on and a manager made again pushes pools as the first did. It runs
// in a child, so the test's own manager is left alone.
TEST_F(MemoryCategories, DestroyLeavesTheSystemHeapServingAndAManagerCanBeMadeAgain) {
  // A failed expectation inside the child would not reach the parent, so the results are gathered
  // in flags and turned into the exit code. _Exit ends the child without running exit handlers or
  // static destructors.
  EXPECT_EXIT(
      {
        if (!CNSMem::Init()) std::_Exit(1);
        CNSMem::Get(0);
        CNSMem::Release(0);
        CNSMem::Destroy();
        int* value = new int(3);
        const bool served = CNSMem::Instance() == nullptr && NSMEM_toppool() == 0u && MEM_isheapmemory(value);
        delete value;
        if (!CNSMem::Init()) std::_Exit(1);
        NSMEM_pushpool(MEMCAT_AI);
        const bool pushed = NSMEM_toppool() == uint32_t{MEMCAT_AI};
        NSMEM_poppool();
        CNSMem::Destroy();
        std::_Exit(served && pushed && NSMEM_toppool() == 0u && heapIsSound(0) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The shut-down ends the heap for the process: it runs in a child.
TEST_F(MemorySystem, AfterShutdownTheCLibraryServesAndOldBlocksAreLeftAlone) {
  // The first value comes from heap 0 and has to stay readable after the shut-down, and deleting
  // it then must do no harm. The second comes from the C library. NSMEM_alloc has no such fallback
  // and returns null.
  EXPECT_EXIT(
      {
        int* before = new int(1);
        MEM_shutdown();
        int* after = new int(2);
        const bool served = !MEM_heapexists(0) && !MEM_isheapmemory(after) && *before == 1;
        delete before;
        delete after;
        std::_Exit(served && NSMEM_alloc("Late", 16, 0) == nullptr ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

#if defined(__SANITIZE_ADDRESS__)
// Out of line, so that no frame still in use keeps the C-library pointer.
__attribute__((noinline)) void** holderOfACLibraryBlock() {
  auto** holder = static_cast<void**>(NSMEM_alloc("Holder", sizeof(void*), 0));
  *holder = std::malloc(100);
  return holder;
}

// The block is made with 24 bytes and deleted as 16. EXPECT_DEATH runs this in a child and looks
// for AddressSanitizer's name for the error in what the child writes to stderr.
TEST_F(MemorySystem, SizedDeleteOfTheWrongSizeIsReported) {
  EXPECT_DEATH(
      {
        void* block = operator new(24);
        operator delete(block, 16);
      },
      "new-delete-type-mismatch");
}

TEST_F(MemorySystem, CLibraryBlocksHeldOnlyByGameHeapObjectsAreNotLeaks) {
  void** holder = holderOfACLibraryBlock();
  // The check comes before the free, while the only pointer to the C-library block lies in the
  // game heap. It returns 0 only if the leak checker looks for pointers there as well.
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
  std::free(*holder);
  MEM_free(holder);
}
#endif

}  // namespace
