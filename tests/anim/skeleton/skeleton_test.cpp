/*
 * Loads encoded skeleton modules into CSkeleton objects and checks what each load leaves behind:
 * the bound record, the bone lookup and the shared bone buffer. Images are built by the encoder,
 * some patched or made by hand so that the loader or the binding refuses them. The buffer is
 * process-wide and counted by reference, so the fixture empties it around each test and the
 * expected counts are absolute. A last test builds a module from a data file and hands it to the
 * fuzz seed check.
 */
#include "anim/skeleton/skeleton.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "anim/skeleton/anim_buffer.h"
#include "fuzz_seed.h"
#include "qxgl/core/symbol_pool.h"
#include "skeleton_fixture.h"

namespace {

using Bone = modgen::anim::SkeletonBoneSource;

// A bone's index is its place in this list, which the lookups below rely on: origin 0, hips 1,
// head 2.
const std::vector<Bone> kThreeBones = {
    {"origin", "", "", {0, 0, 0}},
    {"hips", "origin", "", {0, 90, 0}},
    {"head", "hips", "", {0, 70, 5}},
};

// Drops the returned pointer and answers from the flag alone, so it tells whether a name is
// published whatever its value.
bool Found(const char* name) {
  bool found = false;
  QXGL::FindGlobalSymbol(name, found);
  return found;
}

TEST_F(SkeletonTest, AModuleLoadsBindsItsRecordAndFindsBonesByName) {
  HeapImage image(SkeletonModule("S", kThreeBones));
  CSkeleton skeleton;
  EXPECT_EQ(skeleton.Load(image.block, -1), 1);
  EXPECT_TRUE(skeleton.Bound());
  EXPECT_STREQ(skeleton.Name(), "S");
  EXPECT_EQ(skeleton.BoneCount(), 3);
  EXPECT_EQ(skeleton.FindBone("origin"), 0);
  EXPECT_EQ(skeleton.FindBone("head"), 2);
  EXPECT_EQ(skeleton.FindBone("hips"), 1);
  EXPECT_EQ(skeleton.FindBone("neck"), CSkeleton::kNoBone);
  // The skeleton's name is put in front by the lookup itself, so a caller passes the bare bone
  // name and a prefixed one matches nothing.
  EXPECT_EQ(skeleton.FindBone("S.hips"), CSkeleton::kNoBone);

  // One reference on the buffer, published by name, holding the rest pose:
  // each bone's skinning matrix is the identity.
  const QXGLAnimationBufferState& buffer = QXGLAnimationBuffer_State();
  EXPECT_EQ(buffer.referenceCount, 1);
  EXPECT_EQ(buffer.boneCount, 3);
  bool found = false;
  EXPECT_EQ(QXGL::FindGlobalSymbol(kAnimationBufferSymbol, found), buffer.skinBuffer);
  EXPECT_TRUE(found);
  const float* skin = skeleton.GetBoneMatrices(0, CSkeleton::kSkinMatrices, 0);
  ASSERT_EQ(skin, buffer.skinBuffer);
  // In each run of 16 floats the indices 0, 5, 10 and 15 are the diagonal, the multiples of 5.
  for (int i = 0; i < 3 * 16; ++i) EXPECT_NEAR(skin[i], (i % 16) % 5 == 0 ? 1.0f : 0.0f, 1e-5f) << i;
  // Each bone takes 12 floats, so bone 1 starts at 12 and its translation y is 9 further, at 21.
  EXPECT_FLOAT_EQ(buffer.defaultSQT[12 + 9], 90.0f);  // the hips' rest translation y

  // This drops the only reference, so the buffer and its published name go too. The state was
  // taken by reference above and shows the change.
  skeleton.Release();
  EXPECT_FALSE(skeleton.Bound());
  EXPECT_EQ(skeleton.Name(), nullptr);
  EXPECT_EQ(skeleton.FindBone("hips"), CSkeleton::kNoModule);
  EXPECT_EQ(buffer.skinBuffer, nullptr);
  EXPECT_FALSE(Found(kAnimationBufferSymbol));
}

TEST_F(SkeletonTest, WithoutAModuleEveryBoneIsMinusTwo) {
  CSkeleton skeleton;
  EXPECT_EQ(skeleton.FindBone("hips"), CSkeleton::kNoModule);
  // An image the loader refuses leaves no module either.
  std::vector<uint8_t> garbage(64, 0xAB);
  HeapImage image(garbage);
  // Load returns 1 even for a refused image, so its result says nothing about success; Module()
  // does.
  EXPECT_EQ(skeleton.Load(image.block, -1), 1);
  EXPECT_EQ(skeleton.Module(), nullptr);
  EXPECT_EQ(skeleton.FindBone("hips"), CSkeleton::kNoModule);
  EXPECT_EQ(QXGLAnimationBuffer_State().referenceCount, 0);
}

// With a module loaded but no skeleton record, a failed lookup gives kNoBone, while kNoModule is
// kept for no module at all. Only a bound record takes a reference on the buffer.
TEST_F(SkeletonTest, AModuleWithoutASkeletonSymbolStaysUnboundAndFindsNoBone) {
  modgen::Module module;
  module.sections.push_back({".data", 1, 3, std::vector<uint8_t>(16, 0), {}});
  module.symbols.push_back({".hips", "Bone", true, 0, 0});
  module.symbols.push_back({"other", "Model", true, 0, 4});
  HeapImage image(WriteModule(module));
  CSkeleton skeleton;
  skeleton.Load(image.block, -1);
  ASSERT_NE(skeleton.Module(), nullptr);
  EXPECT_FALSE(skeleton.Bound());
  EXPECT_EQ(skeleton.Record(), nullptr);
  EXPECT_FALSE(skeleton.HoldsReference());
  EXPECT_EQ(skeleton.FindBone("hips"), CSkeleton::kNoBone);
  EXPECT_EQ(QXGLAnimationBuffer_State().referenceCount, 0);
}

TEST_F(SkeletonTest, AnUnsoundRecordIsNotBoundButItsBonesAreStillFound) {
  modgen::Module module;
  std::string error;
  ASSERT_TRUE(modgen::anim::AddSkeletonModule(&module, ".data", "S", kThreeBones, &error));
  modgen::Written written;
  ASSERT_TRUE(modgen::writeModule(module, &written, &error));
  std::vector<uint8_t> bytes = written.bytes;
  const int32_t tooMany = 200;  // the bone count: more bones than the section holds
  // The count is overwritten in the finished bytes, after encoding, so the symbols still name the
  // three real bones while the record claims 200.
  std::memcpy(&bytes[written.sections[1].offset + 8], &tooMany, 4);
  HeapImage image(bytes);
  CSkeleton skeleton;
  skeleton.Load(image.block, -1);
  EXPECT_FALSE(skeleton.Bound());
  // The lookup works from the module's symbols and not from the record, so it answers even when
  // binding was refused.
  EXPECT_EQ(skeleton.FindBone("head"), 2);
  EXPECT_EQ(QXGLAnimationBuffer_State().skinBuffer, nullptr);
}

// The limit counts the whole key with its prefix: 62 and 63 characters are found, 64 is not,
// although the module holds that bone.
TEST_F(SkeletonTest, ABoneKeyLongerThan63CharactersIsNotFound) {
  const std::string longName(62 - 2, 'b');  // "S." + 60 = 62 characters
  std::vector<Bone> bones = {{"origin", "", "", {}}, {longName, "origin", "", {}}, {longName + "x", "origin", "", {}},
                             {longName + "xy", "origin", "", {}}};
  HeapImage image(SkeletonModule("S", bones));
  CSkeleton skeleton;
  skeleton.Load(image.block, -1);
  EXPECT_EQ(skeleton.FindBone(longName.c_str()), 1);
  EXPECT_EQ(skeleton.FindBone((longName + "x").c_str()), 2);
  EXPECT_EQ(skeleton.FindBone((longName + "xy").c_str()), CSkeleton::kNoBone);
}

struct Recorded {
  void* user;
  int part, kind, argument;
};
// Holds only the latest request, since each call of RecordPose overwrites it.
Recorded lastPose;
// Its contents don't matter; the test compares the address to see that the callback's pointer is
// passed back unchanged.
float poseResult[16];

float* RecordPose(void* user, int part, int kind, int argument) {
  lastPose = {user, part, kind, argument};
  return poseResult;
}
// Weights the two arguments differently, so 3 and 4 give 34 and a swapped pair would give 43.
int QueryFlag(void*, int part, int flag) { return part * 10 + flag; }

TEST_F(SkeletonTest, PoseRequestsGoToTheInstalledCallback) {
  HeapImage image(SkeletonModule("S", kThreeBones));
  CSkeleton skeleton;
  skeleton.Load(image.block, -1);
  int owner = 0;
  skeleton.SetCallbacks(&owner, RecordPose, QueryFlag, nullptr);
  EXPECT_EQ(skeleton.GetBoneMatrices(7, CSkeleton::kBoneMatrix, 2), poseResult);
  EXPECT_EQ(lastPose.user, &owner);
  EXPECT_EQ(lastPose.part, 7);
  EXPECT_EQ(lastPose.kind, 2);
  EXPECT_EQ(lastPose.argument, 2);
  EXPECT_EQ(skeleton.QueryFlag(3, 4), 34);
  skeleton.SetFlag(1, 1, 1);  // no flag-set callback: nothing
  skeleton.Release();
  EXPECT_EQ(skeleton.User(), nullptr);
  // Release clears the callbacks as well as the module, so the request falls through to the shared
  // buffer, which is gone too.
  EXPECT_EQ(skeleton.GetBoneMatrices(0, 0, 0), nullptr);  // no callback, no buffer
}

TEST_F(SkeletonTest, TwoSkeletonsShareTheBufferUntilTheLastIsReleased) {
  HeapImage image(SkeletonModule("S", kThreeBones));
  HeapImage second(SkeletonModule("T", {{"a", "", "", {}}}));
  // Held by pointer so that the test can destroy it while the other skeleton is still loaded.
  auto first = std::make_unique<CSkeleton>();
  CSkeleton other;
  first->Load(image.block, -1);
  other.Load(second.block, -1);
  EXPECT_EQ(QXGLAnimationBuffer_State().referenceCount, 2);
  // The buffer is sized for the largest skeleton, not the sum or the latest: 3 and 1 bones give 3.
  EXPECT_EQ(QXGLAnimationBuffer_State().boneCount, 3);
  first.reset();  // the destructor releases
  EXPECT_NE(QXGLAnimationBuffer_State().skinBuffer, nullptr);
  other.Release();
  EXPECT_EQ(QXGLAnimationBuffer_State().skinBuffer, nullptr);
}

}  // namespace

namespace {

TEST(SkeletonFuzzSeedTest, TheDataSetSkeletonSeedsTheSkeletonModuleTarget) {
  std::ifstream source(GELVARO_DATA_DIR "/gamedata/skel.skeleton.txt");
  // A file that can't be opened yields an empty text here without an error, so the read itself
  // reports nothing.
  const std::string text((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(modgen::anim::BuildSkeletonModule(text, "skel.skeleton.txt", &bytes, &error)) << error;
  ExpectFuzzSeed("skeleton_module", "player.o", bytes);
}

}  // namespace
