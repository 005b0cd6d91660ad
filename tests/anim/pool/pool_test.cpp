/*
 * Exercises a pool that carves one 16 KB block into size classes and reuses freed blocks, and a
 * bone mask that keeps one bit per bone in 32-bit words. Each pool test starts from a newly
 * created pool and reads BytesUsed to tell whether a request took new space or got a freed block
 * back.
 */
#include "anim/pool/pool.h"

#include <gtest/gtest.h>

#include "anim/pool/bone_mask.h"

namespace {

using QXGLAnim::Pool;

class PoolTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pool.Create(4096 * 4)); }
  Pool pool;
};

TEST_F(PoolTest, SizeClassesConsumeClassTimesSixteenPlusTwentyBytes) {
  struct Case {
    int32_t request;
    int32_t consumed;
  };
  // Classes of 16 bytes: 0..15 take class 0 (20 bytes), 16 class 1 (36), 4095 class 255.
  for (const Case& c : {Case{0, 20}, Case{1, 20}, Case{15, 20}, Case{16, 36}, Case{31, 36}, Case{32, 52},
                        Case{4095, 4100}}) {
    // Reset empties the pool between rows, so BytesUsed is the cost of one request alone: 31 falls
    // in class 31 / 16 = 1 and costs 1 * 16 + 20 = 36 bytes.
    pool.Reset();
    ASSERT_NE(pool.Alloc(c.request), nullptr) << c.request;
    EXPECT_EQ(pool.BytesUsed(), c.consumed) << c.request;
    EXPECT_EQ(pool.BytesFree(), 4096 * 4 - c.consumed);
  }
}

TEST_F(PoolTest, FreedBlocksComeBackLastFreedFirstWithinTheirClass) {
  void* a = pool.Alloc(20);
  void* b = pool.Alloc(24);
  void* other = pool.Alloc(40);
  pool.Free(a);
  pool.Free(b);
  pool.Free(other);
  // Requests of 20 and 24 share class 1 and 40 is in class 2, so the three requests below find a
  // freed block of their class and the count must not grow.
  const int32_t used = pool.BytesUsed();
  EXPECT_EQ(pool.Alloc(17), b);
  EXPECT_EQ(pool.Alloc(30), a);
  EXPECT_EQ(pool.Alloc(47), other);
  EXPECT_EQ(pool.BytesUsed(), used);
}

TEST_F(PoolTest, AnObjectBlockFreedIsTheNextOfItsType) {
  void* first = pool.AllocObject(QXGLAnim::kScalarStream);
  void* second = pool.AllocObject(QXGLAnim::kScalarStream);
  EXPECT_NE(first, second);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 8, 0u);
  pool.FreeObject(QXGLAnim::kScalarStream, first);
  // Freed objects are kept by type, so a request for another type must not be given this block.
  EXPECT_NE(pool.AllocObject(QXGLAnim::kAngleTrack), first);
  EXPECT_EQ(pool.AllocObject(QXGLAnim::kScalarStream), first);
}

TEST_F(PoolTest, RequestsPastTheClassesOrTheBlockAreRefused) {
  EXPECT_EQ(pool.Alloc(4096), nullptr);
  EXPECT_EQ(pool.Alloc(-1), nullptr);
  EXPECT_EQ(pool.BytesUsed(), 0);
  // Four blocks of class 255 fill 16400 bytes: the fourth no longer fits.
  EXPECT_NE(pool.Alloc(4095), nullptr);
  EXPECT_NE(pool.Alloc(4095), nullptr);
  EXPECT_NE(pool.Alloc(4095), nullptr);
  // Three blocks take 12300 bytes and leave 4084 of the 16384, less than the 4100 this one needs.
  EXPECT_EQ(pool.Alloc(4095), nullptr);
  EXPECT_LE(pool.BytesUsed(), 4096 * 4);
  pool.Reset();
  EXPECT_EQ(pool.BytesUsed(), 0);
  EXPECT_NE(pool.Alloc(4095), nullptr);
}

TEST(BoneMaskTest, NullSelectsAllAndBoneIMapsToBitIModThirtyTwoOfWordIOverThirtyTwo) {
  EXPECT_TRUE(BoneMask_Test(nullptr, 0));
  EXPECT_TRUE(BoneMask_Test(nullptr, 255));
  QXGLAnim::BoneMask mask;
  BoneMask_SetAll(&mask, false);
  BoneMask_Set(&mask, 255, true);
  // 255 / 32 is word 7 and 255 % 32 is bit 31, its top bit.
  EXPECT_EQ(mask.words[7], 0x80000000u);
  EXPECT_TRUE(BoneMask_Test(&mask, 255));
  BoneMask_Set(&mask, 33, true);
  EXPECT_EQ(mask.words[1], 2u);
  EXPECT_FALSE(BoneMask_Test(&mask, 32));
  BoneMask_Set(&mask, 256, true);  // outside: ignored
  EXPECT_FALSE(BoneMask_Test(&mask, 256));
  EXPECT_EQ(BoneMask_Init(&mask, true), &mask);
  for (uint32_t word : mask.words) EXPECT_EQ(word, 0xFFFFFFFFu);
}

}  // namespace
