/*
 * Checks how a skeleton's text becomes bone sources and then the bytes of a module's data section.
 * The first tests parse text alone and pin the exact fault messages; the next sends whole texts to
 * BuildSkeletonModule for the rules between bones. The last two call AddSkeletonModule and look at
 * the encoded bytes, first at fixed offsets and then through the animation library's own pose
 * functions, so that encoder and library are held to one layout.
 */
#include "modgen/skeleton_encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "anim/pool/anim_object.h"
#include "anim/pose/skeleton.h"

namespace {

using modgen::anim::ParseSkeletonText;
using modgen::anim::SkeletonBoneSource;

TEST(SkeletonTextTest, BonesReadWithTheirParentsMirrorsAndOffsets) {
  std::string name, error;
  std::vector<SkeletonBoneSource> bones;
  ASSERT_TRUE(ParseSkeletonText("# a figure\nskeleton fig\nbone root - - 0 0 0\n"
                                "bone lArm root rArm 1 2 3  # left\nbone rArm root lArm 1 2 -3\n",
                                "fig.skeleton.txt", &name, &bones, &error))
      << error;
  EXPECT_EQ(name, "fig");
  ASSERT_EQ(bones.size(), 3u);
  // A dash for the parent is read as an empty name.
  EXPECT_EQ(bones[0].parent, "");
  EXPECT_EQ(bones[1].parent, "root");
  EXPECT_EQ(bones[1].mirror, "rArm");
  EXPECT_EQ(bones[2].translation[2], -3.0f);
  EXPECT_EQ(bones[2].rotation, (std::array<float, 3>{0, 0, 0}));
}

TEST(SkeletonTextTest, FaultsNameTheSourceAndLine) {
  // Three coordinates may be followed by no turns or by all three. One or two extra numbers
  // therefore bring up the expected form, while a fourth is reported as the unexpected word
  // itself.
  const struct {
    const char* text;
    const char* message;
  } rows[] = {
      {"bone a - - 0 0 0\n", "f:1: a bone before the skeleton's name"},
      {"skeleton s\nbone a - - 0 0\n", "f:2: expected: bone NAME PARENT MIRROR X Y Z [RX RY RZ]"},
      {"skeleton s\nbone a - - 0 0 0 9\n", "f:2: expected: bone NAME PARENT MIRROR X Y Z [RX RY RZ]"},
      {"skeleton s\nbone a - - 0 0 0 9 0\n", "f:2: expected: bone NAME PARENT MIRROR X Y Z [RX RY RZ]"},
      {"skeleton s\nbone a - - 0 0 0 9 0 0 1\n", "f:2: unexpected 1"},
      {"skeleton s\nskeleton t\n", "f:2: one skeleton name, before the bones"},
      {"skeleton s\njoint a\n", "f:2: unknown statement joint"},
      {"# nothing\n", "f:1: no skeleton"},
  };
  for (const auto& row : rows) {
    std::string name, error;
    std::vector<SkeletonBoneSource> bones;
    EXPECT_FALSE(ParseSkeletonText(row.text, "f", &name, &bones, &error)) << row.text;
    EXPECT_EQ(error, row.message);
  }
}

TEST(SkeletonTextTest, TheModuleRefusesBonesOutOfOrder) {
  // A parent has to come earlier in the list, so b is refused as a's parent although it follows;
  // the mirror c is refused for not being listed at all. These faults concern the list as a whole,
  // and their messages carry no line number.
  const struct {
    const char* text;
    const char* message;
  } rows[] = {
      {"skeleton s\nbone a b - 0 0 0\nbone b - - 0 0 0\n", "f: bone a: parent b is not listed before it"},
      {"skeleton s\nbone a - c 0 0 0\n", "f: bone a: mirror c is not listed"},
      {"skeleton s\nbone a - - 0 0 0\nbone a - - 0 0 0\n", "f: skeleton s: bone a listed twice"},
  };
  for (const auto& row : rows) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(modgen::anim::BuildSkeletonModule(row.text, "f", &bytes, &error)) << row.text;
    EXPECT_EQ(error, row.message);
  }
}

TEST(SkeletonTextTest, BindMatricesUndoTheRestPosition) {
  modgen::Module module;
  std::string error;
  ASSERT_TRUE(modgen::anim::AddSkeletonModule(&module, ".data", "s",
                                              {{"a", "", "", {1, 2, 3}}, {"b", "a", "a", {10, 0, 0}}}, &error));
  const std::vector<uint8_t>& data = module.sections[0].data;
  auto word = [&](size_t at) {
    float value;
    std::memcpy(&value, &data[at], 4);
    return value;
  };
  const size_t second = 16 + 112;  // bone 1's record
  // b rests at its parent's (1, 2, 3) plus (10, 0, 0), which is (11, 2, 3), so its bind matrix
  // moves by (-11, -2, -3). The matrix starts 48 bytes into the 112-byte record, and its floats 12
  // to 14 are the translation.
  EXPECT_EQ(word(second + 48 + 4 * 12), -11.0f);
  EXPECT_EQ(word(second + 48 + 4 * 13), -2.0f);
  EXPECT_EQ(word(second + 48 + 4 * 14), -3.0f);
  int32_t parent, mirror, index;
  std::memcpy(&parent, &data[second + 12], 4);
  std::memcpy(&mirror, &data[second + 44], 4);
  std::memcpy(&index, &data[16 + 2 * 112 + 4], 4);
  EXPECT_EQ(parent, 0);
  EXPECT_EQ(mirror, 0);
  EXPECT_EQ(index, 1);
  ASSERT_EQ(module.symbols.size(), 3u);
  EXPECT_EQ(module.symbols[2].name, "s.b");
  EXPECT_EQ(module.symbols[2].type, "Bone");
}

// A chain turned at rest: a root at (1, 2, 3) turned 90 degrees about z, a
// child 10 along its x turned 180 about x then -30 about z, a grandchild 5
// along that. The library's own pose functions place them where the rotations
// take them (worked out by hand), and the bind matrices undo the rest frames,
// so a model built in the rest pose skins unchanged.
TEST(SkeletonTextTest, RestRotationsTurnTheChildrenAndTheBindMatricesUndoThem) {
  std::string name, error;
  std::vector<SkeletonBoneSource> bones;
  ASSERT_TRUE(ParseSkeletonText("skeleton s\nbone a - - 1 2 3 0 0 90\nbone b a - 10 0 0 180 0 -30\n"
                                "bone c b - 5 0 0\n",
                                "f", &name, &bones, &error))
      << error;
  EXPECT_EQ(bones[1].rotation, (std::array<float, 3>{180, 0, -30}));
  modgen::Module module;
  ASSERT_TRUE(modgen::anim::AddSkeletonModule(&module, ".data", "s", bones, &error)) << error;
  // The encoded bytes are read in place as the library's type, so a layout the two disagree on
  // shows up as wrong poses.
  const auto* skeleton = reinterpret_cast<const QXGLAnim::Skeleton*>(module.sections[0].data.data());
  float pose[3 * QXGLAnim::kFloatsPerBone], globals[3 * 16], skins[3 * 16];
  // This has to come first: it fills the pose that both conversions below read.
  skeleton->DefaultPose(pose, nullptr);
  skeleton->PoseToMatrices(pose, globals, nullptr);
  const double half = std::sqrt(3.0) / 2;
  // The root's quarter turn takes x to y, so the child's 10 lands at (1, 12, 3). The child's x
  // axis is (0.866, -0.5) in the root's frame, which the quarter turn makes (0.5, 0.866); five
  // times that adds (2.5, 4.33).
  const double expected[3][3] = {{1, 2, 3}, {1, 12, 3}, {1 + 2.5, 12 + 5 * half, 3}};
  for (int bone = 0; bone < 3; ++bone)
    for (int axis = 0; axis < 3; ++axis)
      EXPECT_NEAR(globals[bone * 16 + 12 + axis], expected[bone][axis], 1e-4) << bone << " " << axis;
  // The grandchild's x axis: the child's turn (x kept by the half turn, then
  // -30 about z) seen through the root's quarter turn.
  EXPECT_NEAR(globals[2 * 16 + 0], 0.5, 1e-5);
  EXPECT_NEAR(globals[2 * 16 + 1], half, 1e-5);
  skeleton->PoseToSkin(pose, skins, nullptr);
  // Elements 0, 5, 10 and 15 are the diagonal, so each skin matrix must be the identity.
  for (int bone = 0; bone < 3; ++bone)
    for (int i = 0; i < 16; ++i)
      EXPECT_NEAR(skins[bone * 16 + i], i % 5 == 0 ? 1.0f : 0.0f, 1e-5) << bone << " " << i;
}

}  // namespace
