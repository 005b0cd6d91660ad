/*
 * Exercises the creation of animation objects by three routes: from a data block placed in memory,
 * by bare type number, and from a bank inside a loaded module. The first tests share the fixture's
 * pool and compare addresses before and after DestroyObject to tell pooled objects from those that
 * live in their data. The bank tests write a module image, let DynamicLoader construct the bank
 * while loading, then read the bank record by byte offset. They need the bank type registered
 * before the loader runs, because registration supplies both the constructor and the pool.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "anim/anim_fixture.h"
#include "anim/channels/keyframe_anim.h"
#include "anim/objects/animation_bank.h"
#include "qxgl/core/runtime_types.h"
#include "qxgl/loader/dynamic_loader.h"

namespace {

namespace enc = modgen::anim;

// A block of type 22 or 23 with its 24-byte object room in front, info word 7.
enc::Block ShortBlock(uint16_t type) {
  // The two encoders take different channel lists: a single rotation channel with two keys for 22,
  // one vector channel with a single key for 23.
  enc::Block block = type == 22 ? enc::ShortQuatAnim({{}, {1}, {{{0, 0, 0, 1}}, {{0, 1, 0, 0}}}, {}, {}, {}, {}})
                                : enc::ShortVecTrack({{}, {12}, {}, {{{{1, 2, 3}}}}, {}, {}, {}});
  // The info word starts two bytes into the block, after the 16-bit type. Writing its low byte is
  // enough to make GetInfo return 7.
  block.bytes[block.start + 2] = 7;
  return block;
}

class FactoryTest : public AnimTest {};

TEST_F(FactoryTest, ShortTypesLiveInTheRoomInFrontOfTheirDataAndAreNeverFreed) {
  for (uint16_t type : {22, 23}) {
    PlacedBlock placed(ShortBlock(type));
    QXGLAnim::AnimObject* object = Make(placed);
    // The object starts exactly 24 bytes before its data, so its address follows from the block's
    // and no pool memory is involved.
    ASSERT_EQ(reinterpret_cast<uint8_t*>(object), placed.block - 24);
    EXPECT_EQ(object->Type(), type);
    EXPECT_EQ(object->GetInfo(), 7);
    EXPECT_EQ(object->GetData(), placed.block);
    const int32_t used = pool.BytesUsed();
    // The snapshot spans the 24 bytes of room and the first 8 bytes of data. A destroy that
    // cleared the object or threaded it onto a free list would change one of these 32 bytes.
    std::vector<uint8_t> before(placed.block - 24, placed.block + 8);
    pool.DestroyObject(object);
    EXPECT_EQ(std::vector<uint8_t>(placed.block - 24, placed.block + 8), before);
    EXPECT_EQ(pool.BytesUsed(), used);
  }
}

TEST_F(FactoryTest, EveryTypeIsMadeByTypeAndItsBlockReused) {
  // An object made by type alone has no data yet, hence the null GetData. For types below 22,
  // creating the same type right after destroying must return the same address, which shows that
  // the freed block is taken again.
  for (uint32_t type = 0; type < QXGLAnim::kTypeCount; ++type) {
    QXGLAnim::AnimObject* object = pool.CreateByType(type);
    ASSERT_NE(object, nullptr) << type;
    EXPECT_EQ(object->Type(), type);
    EXPECT_EQ(object->GetData(), nullptr);
    pool.DestroyObject(object);
    // Objects of types 22 and 23 belong to their data: destroying leaves them alone.
    if (type < QXGLAnim::kShortQuatAnim)
      EXPECT_EQ(pool.CreateByType(type), object) << type;
    else
      EXPECT_NE(pool.CreateByType(type), object) << type;
  }
  EXPECT_EQ(pool.CreateByType(QXGLAnim::kCrossFadeAnim)->GetInfo(), 0);
  // Types 22 and 23 are the last that can be made; the next number yields null instead of an
  // object.
  EXPECT_EQ(pool.CreateByType(24), nullptr);
}

TEST_F(FactoryTest, DataOfTypesModulesDoNotHoldIsRefused) {
  // Types 3, 4 and 9 can be created by number, as the test above shows, yet are refused when they
  // come from data. 24 and 0xFFFF lie beyond the known types.
  for (uint16_t type : {3, 4, 9, 24, 0xFFFF}) {
    PlacedBlock placed(HandBlock({type, 0, 0, 0}));
    EXPECT_TRUE(Refused(placed)) << type;
  }
  // Type 22 is valid, but this block lacks the room in front where its object would have to be
  // built.
  PlacedBlock noRoom(HandBlock({22, 0, 0, 0}));
  EXPECT_TRUE(Refused(noRoom));
  // Only the type word is present, so the block ends before its header does. The refusal must also
  // hold when null is passed for the bounds.
  PlacedBlock noHeader(HandBlock({21}));
  EXPECT_TRUE(Refused(noHeader));
  EXPECT_EQ(pool.CreateFromData(noHeader.block, nullptr), nullptr);
}

// A module holding a bank of three animations, loaded as the game loads one.
class BankTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(AnimationBank_RegisterType(300000)); }
  void TearDown() override {
    AnimationBank_UnregisterType();
    EXPECT_EQ(QXGLAnim::ThePool(), nullptr);
    EXPECT_EQ(QXGL::FindRuntimeConstructor(QXGL::ModuleObjectTypeTable(), "AnimationBank"), nullptr);
  }

  // Failures are reported with EXPECT because ASSERT macros return without a value and so cannot
  // be used in a function that returns one.
  static std::vector<uint8_t> BankImage(const std::vector<std::pair<std::string, enc::Block>>& animations) {
    modgen::Module module;
    enc::AddBankModule(&module, ".anim", "players", animations);
    modgen::Written written;
    std::string error;
    EXPECT_TRUE(modgen::writeModule(module, &written, &error)) << error;
    return written.bytes;
  }
};

TEST_F(BankTest, LoadingAModuleBindsCodesAndMakesShortObjects) {
  // The animations are listed out of name order on purpose, so the reads below also show that the
  // bank is sorted.
  std::vector<uint8_t> image = BankImage(
      {{"skate", enc::KeyFrameAnim({{0, 2}}, {{0, 0, 0, 1, 1, 2, 3}, {0, 0, 0, 1, 3, 4, 5}})},
       {"blink", ShortBlock(22)},
       {"wave", enc::ScalarStream({2, {4, 9}}, {8}, {{1}, {2}, {3}})}});
  DynamicLoader loader(image.data(), static_cast<uint32_t>(image.size()), nullptr);
  ASSERT_EQ(loader.GetStatus(), DynamicLoader::Status::kLoaded);
  void* bank = nullptr;
  ASSERT_TRUE(loader.GetAddr("AnimationBank", "players", &bank));
  const uint8_t* record = static_cast<const uint8_t*>(bank);
  // The count is at offset 4 of the record and the address of the block table at 12. Table entries
  // are four bytes apart, so they are read through ReadPointer and not as native pointers.
  ASSERT_EQ(QXGLAnim::Read32(record + 4), 3u);
  const uint8_t* blocks = QXGLAnim::ReadPointer(record + 12);
  // Sorted by name: blink, skate, wave.
  uint8_t* blink = const_cast<uint8_t*>(QXGLAnim::ReadPointer(blocks));
  const uint8_t* skate = QXGLAnim::ReadPointer(blocks + 4);
  const uint8_t* wave = QXGLAnim::ReadPointer(blocks + 8);
  // Skate was encoded with codes 0 and 2. Its first section keeps code 0, while the second
  // section's codes are shifted by 3: 0 becomes 3 and 2 becomes 5.
  EXPECT_EQ(QXGLAnim::Read32(skate + 20), QXGLAnim::kBoundCode | 0u);
  EXPECT_EQ(QXGLAnim::Read32(skate + 32), QXGLAnim::kBoundCode | 3u);  // section 2: the blending routines
  EXPECT_EQ(QXGLAnim::Read32(skate + 36), QXGLAnim::kBoundCode | 5u);
  uint64_t table = 0;
  std::memcpy(&table, blink - 24, 8);
  EXPECT_NE(table, 0u);  // the object's table of operations is in place

  // Lets CreateFromData ask the loader how many bytes are available at an address. It keeps a
  // reference, so the loader has to outlive it.
  class Bounds : public QXGLAnim::DataBounds {
   public:
    explicit Bounds(const DynamicLoader& loader) : loader(loader) {}
    uint32_t BytesAt(const void* address) const override { return loader.BytesAt(address); }
    const DynamicLoader& loader;
  } bounds(loader);
  QXGLAnim::Pool& pool = *QXGLAnim::ThePool();
  QXGLAnim::AnimObject* skating = pool.CreateFromData(skate, &bounds);
  QXGLAnim::AnimObject* waving = pool.CreateFromData(wave, &bounds);
  ASSERT_NE(skating, nullptr);
  ASSERT_NE(waving, nullptr);
  // Loading already built this object, so the call hands back the one in front of the data.
  EXPECT_EQ(pool.CreateFromData(blink, &bounds), reinterpret_cast<QXGLAnim::AnimObject*>(blink - 24));
  TestPose pose(1);
  // Halfway between the two frames, z is the mean of 3 and 5.
  ASSERT_TRUE(skating->Sample(0.5f, pose.pose(), nullptr));
  EXPECT_FLOAT_EQ(pose.translation(0)[2], 4.0f);
  // Time 6.5 is midway between the keys at 4 and 9, whose values 2 and 3 give 2.5.
  ASSERT_TRUE(waving->Sample(6.5f, pose.pose(), nullptr));
  EXPECT_NEAR(pose.floats[8], 2.5f, 0.01f);
  pool.DestroyObject(skating);
  pool.DestroyObject(waving);
}

TEST_F(BankTest, BlocksOutsideTheModuleAreRefusedAndTheRestPrepared) {
  std::vector<uint8_t> image = BankImage({{"a", enc::KeyFrameAnim({{2}}, {{1, 2, 3}})},
                                          {"b", enc::KeyFrameAnim({{2}}, {{4, 5, 6}})}});
  // Point the second block's address far outside the module before loading.
  modgen::Module module;
  enc::AddBankModule(&module, ".anim", "players", {{"a", enc::KeyFrameAnim({{2}}, {{1, 2, 3}})},
                                                   {"b", enc::KeyFrameAnim({{2}}, {{4, 5, 6}})}});
  const modgen::Relocation& second = module.sections[0].relocations[1];
  // Only the stored address is overwritten; the relocation entry stays, so the module can still be
  // written and the bad address shows up during loading.
  std::memset(module.sections[0].data.data() + second.offset, 0xF0, 4);
  modgen::Written written;
  std::string error;
  ASSERT_TRUE(modgen::writeModule(module, &written, &error)) << error;
  // Capturing has to start before the loader is declared, since its constructor does the loading
  // and prints the refusal.
  testing::internal::CaptureStdout();
  DynamicLoader loader(written.bytes.data(), static_cast<uint32_t>(written.bytes.size()), nullptr);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("AnimationBank_Construct - block 1 of bank players refused"), std::string::npos) << printed;
  void* bank = nullptr;
  ASSERT_TRUE(loader.GetAddr("AnimationBank", "players", &bank));
  const uint8_t* first = QXGLAnim::ReadPointer(QXGLAnim::ReadPointer(static_cast<uint8_t*>(bank) + 12));
  // Code 2 is bound in the first block, so refusing block 1 did not stop the bank or undo its
  // neighbour.
  EXPECT_EQ(QXGLAnim::Read32(first + 20), QXGLAnim::kBoundCode | 2u);
}

}  // namespace
