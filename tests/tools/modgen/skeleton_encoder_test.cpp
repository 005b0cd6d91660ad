#include "modgen/skeleton_encoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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
  EXPECT_EQ(bones[0].parent, "");
  EXPECT_EQ(bones[1].parent, "root");
  EXPECT_EQ(bones[1].mirror, "rArm");
  EXPECT_EQ(bones[2].translation[2], -3.0f);
}

TEST(SkeletonTextTest, FaultsNameTheSourceAndLine) {
  const struct {
    const char* text;
    const char* message;
  } rows[] = {
      {"bone a - - 0 0 0\n", "f:1: a bone before the skeleton's name"},
      {"skeleton s\nbone a - - 0 0\n", "f:2: expected: bone NAME PARENT MIRROR X Y Z"},
      {"skeleton s\nbone a - - 0 0 0 9\n", "f:2: unexpected 9"},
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

}  // namespace
