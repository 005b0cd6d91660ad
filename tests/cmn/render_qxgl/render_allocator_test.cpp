/*
 * Checks how the render allocator turns its stack of pool flags into the flags of an allocation,
 * how its block, byte and scope counters follow Allocate and Free, and what it does at its limits.
 * All tests but the last use a fresh allocator from the fixture, whose Print override stores the
 * reports so that overflow and underflow can be read back. CNSMem has to be initialised before the
 * first block is taken. The last test goes through the process-wide heap and RENDER_HeapFree
 * instead.
 */
#include "cmn/render_qxgl/render_allocator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/heap.h"
#include "platform/memory/memory.h"

namespace {

// An allocator whose reports are kept for the test.
class RecordingAllocator : public CRenderAllocator {
 public:
  void Print(const char* text) override { printed.push_back(text); }
  std::vector<std::string> printed;
};

class RenderAllocation : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);  // the rendering category among others
  }
  RecordingAllocator allocator;
};

TEST_F(RenderAllocation, FlagsArgumentPicksThePoolWord) {
  struct Case {
    int32_t pushed;  // 0: nothing pushed
    int32_t flags;
    uint32_t expected;
  };
  // A flags argument of 0 takes the top of the stack, -1 ignores the stack, and any other value
  // replaces the top. 0x400 and the heap bits 2 are added each time, so a pushed 0x10 gives 0x412
  // and an explicit 0x20 gives 0x422.
  const Case cases[] = {{0, 0, 0x402}, {0, -1, 0x402}, {0x10, 0, 0x412}, {0x10, -1, 0x402}, {0x10, 0x20, 0x422}};
  for (const Case& c : cases) {
    if (c.pushed) allocator.PushFlags(c.pushed);
    EXPECT_EQ(allocator.EffectiveFlags(c.flags), c.expected) << c.pushed << " " << c.flags;
    if (c.pushed) allocator.PopFlags();
  }
  // After the pop the resting word is back.
  EXPECT_EQ(allocator.EffectiveFlags(0), 0x402u);
  EXPECT_TRUE(allocator.printed.empty());
}

TEST_F(RenderAllocation, BlocksComeFromTheRenderingCategory) {
  for (int32_t flags : {0, -1}) {
    void* block = allocator.Allocate("CRenderCamera", 16, flags);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(MEM_flags(block) & MEM_HEAP_MASK, MEMCAT_RENDERING);
    allocator.Free(block);
  }
}

TEST_F(RenderAllocation, FreeingABlockReturnsBothCounters) {
  const int32_t blocks = allocator.BlockCount(), bytes = allocator.BytesInUse();
  void* block = allocator.Allocate("CRenderViewPort", 100, 0);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(allocator.BlockCount(), blocks + 1);
  EXPECT_EQ(allocator.BytesInUse(), bytes + 100);
  allocator.Free(block);
  EXPECT_EQ(allocator.BlockCount(), blocks);
  EXPECT_EQ(allocator.BytesInUse(), bytes);
  // Freeing null is allowed and must not lower the count.
  allocator.Free(nullptr);
  EXPECT_EQ(allocator.BlockCount(), blocks);
}

TEST_F(RenderAllocation, AScopeCountsOnlyItsOwnBlocksWhenOlderOnesAreFreed) {
  void* older = allocator.Allocate("capture", 64, 0);
  allocator.BeginScope();
  void* first = allocator.Allocate("CRenderWorld", 32, 0);
  void* second = allocator.Allocate("CHRScene", 32, 0);
  EXPECT_EQ(allocator.ScopeBlocks(), 2);
  allocator.Free(older);
  EXPECT_EQ(allocator.ScopeBlocks(), 2) << "a block from before the scope";
  allocator.Free(first);
  EXPECT_EQ(allocator.ScopeBlocks(), 1);
  allocator.BeginScope();
  EXPECT_EQ(allocator.ScopeBlocks(), 0) << "a new scope starts empty";
  allocator.EndScope();
  // The second block belongs to the first scope, so its release must not take the count of a later
  // one below 0.
  allocator.Free(second);
  EXPECT_EQ(allocator.ScopeBlocks(), 0);
}

TEST_F(RenderAllocation, AnExhaustedHeapGivesNullAndCountsNothing) {
  // Nearly 2 GB can't be had from the heap. The counters may only move once a block has been
  // obtained.
  EXPECT_EQ(allocator.Allocate("HockeyRenderScene", 0x7FFFFFF0, 0), nullptr);
  EXPECT_EQ(allocator.BlockCount(), 0);
  EXPECT_EQ(allocator.BytesInUse(), 0);
}

TEST_F(RenderAllocation, AFifthPushIsReportedAndNotStored) {
  // PushFlags returns the new depth, and each value pushed equals its depth. The refused fifth
  // push therefore returns 4 and leaves 4 on top, and four pops are enough to reach the resting
  // 0x400.
  for (int32_t i = 1; i <= 4; ++i) EXPECT_EQ(allocator.PushFlags(i), i);
  EXPECT_TRUE(allocator.printed.empty());
  EXPECT_EQ(allocator.PushFlags(0x55), 4);
  ASSERT_EQ(allocator.printed.size(), 1u);
  EXPECT_NE(allocator.printed[0].find("RenSys Overflow"), std::string::npos);
  EXPECT_EQ(allocator.TopFlags(), 4);
  for (int i = 0; i < 4; ++i) allocator.PopFlags();
  EXPECT_EQ(allocator.TopFlags(), 0x400);
}

TEST_F(RenderAllocation, APopAtTheRestingEntryIsReportedAndDoesNothing) {
  allocator.PopFlags();
  ASSERT_EQ(allocator.printed.size(), 1u);
  EXPECT_NE(allocator.printed[0].find("RenSys Underflow"), std::string::npos);
  EXPECT_EQ(allocator.TopFlags(), 0x400);
  // A depth of 1 after this push shows that the refused pop did not move the index below the
  // resting entry.
  EXPECT_EQ(allocator.PushFlags(0x10), 1);
  EXPECT_EQ(allocator.TopFlags(), 0x10);
}

TEST_F(RenderAllocation, TheProcessWideAllocatorFreesThroughRenderHeapFree) {
  CRenderHeap& heap = ::RenderAllocator();
  EXPECT_EQ(heap.HeapBits(), 2);
  const int32_t blocks = heap.BlockCount();
  void* block = heap.Allocate("CRenderScene", 40, 0);
  ASSERT_NE(block, nullptr);
  RENDER_HeapFree(block);
  RENDER_HeapFree(nullptr);
  EXPECT_EQ(heap.BlockCount(), blocks);
  // The byte total is compared with 0 and not with an earlier reading, so this holds only while
  // nothing else in the process has a block out.
  EXPECT_EQ(heap.BytesInUse(), 0);
}

}  // namespace
