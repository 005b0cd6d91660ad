/*
 * Exercises the allocators behind behaviours: a pool of equal blocks, a ring that wraps, and the
 * small, medium and large pools that hold an activation's private data. The first two are driven
 * directly on objects each test creates and destroys. The third is reached through a started
 * behaviour, so the activation itself chooses the pool from the requested size. Free counts taken
 * before, during and after show both which pool gave the block and that it came back.
 */
#include "behaviour_fixture.h"

namespace {

using BehaviourPoolsTest = BehaviourTest;

TEST_F(BehaviourPoolsTest, AFreedBlockIsTheNextOneHandedOut) {
  CMemoryPool* pool = CMemoryPool::Create(44, 15, "test");
  std::vector<void*> blocks;
  for (int i = 0; i < 15; ++i) blocks.push_back(pool->Allocate());
  for (void* block : blocks) EXPECT_NE(block, nullptr);
  // With all 15 blocks out, this request fails and prints. The count of 1 further down also shows
  // that the successful request after Free prints nothing.
  EXPECT_EQ(pool->Allocate(), nullptr);
  pool->Free(blocks[6]);
  EXPECT_EQ(pool->Allocate(), blocks[6]);
  EXPECT_EQ(host.Count("CMemoryPool::Allocate - the test pool is exhausted\n"), 1);
  CMemoryPool::Destroy(pool);
}

TEST_F(BehaviourPoolsTest, TheRingWrapsToItsStartAndStepsByFour) {
  struct Case {
    int32_t size, offset, request;
    int32_t start;  // -1: refused
    int32_t after;
  };
  // 500 + 20 would pass 512, so that block starts at 0 and the offset ends at 20, while 492 + 20
  // ends exactly at 512 and stays. A request of 6 advances by 8.
  const Case cases[] = {{512, 500, 20, 0, 20}, {512, 0, 6, 0, 8},   {512, 492, 20, 492, 512},
                        {512, 8, 0, 8, 8},     {512, 0, 513, -1, 0}, {512, 4, 512, 0, 512}};
  for (const Case& c : cases) {
    CCircularMemoryPool* ring = CCircularMemoryPool::Create(c.size);
    // A zero-byte request returns the current position without moving it, which gives the address
    // the expected starts are measured from.
    auto* base = static_cast<uint8_t*>(ring->Allocate(0));
    ring->Restart();
    if (c.offset) ring->Allocate(c.offset);
    void* block = ring->Allocate(c.request);
    if (c.start < 0) {
      EXPECT_EQ(block, nullptr) << c.request;
    } else {
      EXPECT_EQ(block, base + c.start) << c.offset << "+" << c.request;
      EXPECT_EQ(ring->Offset(), c.after) << c.offset << "+" << c.request;
    }
    CCircularMemoryPool::Destroy(ring);
  }
}

TEST_F(BehaviourPoolsTest, PrivateBlocksComeFromThePoolTheirSizePicks) {
  struct Case {
    int32_t size;
    CMemoryPool* pool;
  };
  const Case cases[] = {{1, Pools().small},    {32, Pools().small},  {33, Pools().medium}, {160, Pools().medium},
                        {161, Pools().large},  {768, Pools().large}, {0, nullptr},         {769, nullptr}};
  ASSERT_TRUE(LoadLibrary("library 100 200\nbehaviour a 0x640000 events 1 1\n"));
  class Keeper : public IBehaviour {
   public:
    void Activate(CBehaviourActivation* activation, int32_t) override {
      block = activation->AllocPrivate(size);
      if (block) {
        // At size 32 the second request, 33, would belong to the medium pool, yet the activation
        // keeps its small block and its recorded size.
        EXPECT_EQ(activation->AllocPrivate(size + 1), block);  // the block it has
      }
      activation->active = true;
    }
    int32_t size = 0;
    void* block = nullptr;
  } keeper;
  FindLibraryByNumber(100)->RegisterBehaviour(0x640000, &keeper);
  for (const Case& c : cases) {
    keeper.size = c.size;
    const int32_t before[] = {Pools().small->FreeCount(), Pools().medium->FreeCount(), Pools().large->FreeCount()};
    Start(0x640000);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(keeper.block != nullptr, c.pool != nullptr) << c.size;
    if (c.pool) {
      EXPECT_EQ(slot->privateSize, c.size);
    }
    const int32_t during[] = {Pools().small->FreeCount(), Pools().medium->FreeCount(), Pools().large->FreeCount()};
    const CMemoryPool* pools[] = {Pools().small, Pools().medium, Pools().large};
    // For sizes 0 and 769 the expected pool is null and matches none of the three, so no count may
    // drop.
    for (int p = 0; p < 3; ++p) EXPECT_EQ(during[p], before[p] - (pools[p] == c.pool ? 1 : 0)) << c.size;
    CBehaviourContainer::DestroyActivation(slot);
    EXPECT_EQ(Pools().small->FreeCount(), before[0]);
    EXPECT_EQ(Pools().medium->FreeCount(), before[1]);
    EXPECT_EQ(Pools().large->FreeCount(), before[2]);
  }
}

}  // namespace
