/*
 * Builds small skeleton records in plain memory and runs the pose operations on them: mirroring,
 * blending, the default pose, and the conversion to global and skinning matrices. Poses are flat
 * arrays of 12 floats per bone, with the scale from float 0, the x factor in float 3, the rotation
 * x, y, z, w from float 4 and the translation from float 8. Bone n therefore starts at float 12 *
 * n, and the tests index by that rule. The last skeleton test spoils valid records to show which
 * ones the check turns down.
 */
#include "anim/pose/skeleton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "anim/pose/pose_math.h"

namespace {

using QXGLAnim::Skeleton;
using QXGLAnim::SkeletonBone;
using QXGLAnim::SpanBounds;

// A skeleton record in game-heap memory (below 4 GB, as loaded modules are).
struct TestSkeleton {
  std::vector<uint8_t> bytes;
  std::vector<float> xFactors;

  // Lays out the header with the bone array straight behind it, the layout that bone() relies on.
  // The vector zero-fills the bytes, so translations, for example, start at 0. The default is a
  // chain in which each bone hangs from the one before it (the root has parent -1), is its own
  // mirror, and has identity scale, rotation and bind matrix.
  explicit TestSkeleton(int count) : bytes(sizeof(Skeleton) + count * sizeof(SkeletonBone)) {
    Skeleton& header = record();
    header.boneCount = count;
    for (int i = 0; i < count; ++i) {
      SkeletonBone& b = bone(i);
      b.scale[0] = b.scale[1] = b.scale[2] = 1.0f;
      b.parent = i - 1;
      b.rotation[3] = 1.0f;
      b.mirror = i;
      // Elements 0, 5, 10 and 15 are the diagonal of a 4x4 matrix.
      for (int d = 0; d < 4; ++d) b.bind[d * 5] = 1.0f;
    }
  }
  Skeleton& record() { return *reinterpret_cast<Skeleton*>(bytes.data()); }
  SkeletonBone& bone(int i) { return reinterpret_cast<SkeletonBone*>(bytes.data() + sizeof(Skeleton))[i]; }
  void setXFactors(std::vector<float> factors) {
    // The record is given the address of this array, so the array is kept in the member to live as
    // long as the skeleton does.
    xFactors = std::move(factors);
    // ASSERT_TRUE returns from the enclosing function on failure, so this has to stay in a
    // function that returns void.
    ASSERT_TRUE(record().xFactors.Set(xFactors.data()));
  }
};

std::vector<float> Pose(int bones) { return std::vector<float>(bones * 12, 0.0f); }

void SetRecord(float* record, std::initializer_list<float> rotation, std::initializer_list<float> translation) {
  std::copy(rotation.begin(), rotation.end(), record + 4);
  std::copy(translation.begin(), translation.end(), record + 8);
}

void ExpectRecord(const float* record, std::initializer_list<float> rotation, std::initializer_list<float> translation) {
  int i = 4;
  // The index moves on inside the comparison, so the message subtracts 1 to name the float that
  // failed.
  for (float v : rotation) EXPECT_FLOAT_EQ(record[i++], v) << "float " << i - 1;
  for (float v : translation) EXPECT_FLOAT_EQ(record[i++], v) << "float " << i - 1;
}

TEST(MirrorPoseTest, AMiddleBoneNegatesRotationXYAndTranslationZ) {
  TestSkeleton skeleton(2);
  std::vector<float> pose = Pose(2);
  SetRecord(&pose[12], {0.1f, 0.2f, 0.3f, 0.9f}, {1, 2, 3});
  skeleton.record().MirrorPose(pose.data(), pose.data(), true, nullptr);
  ExpectRecord(&pose[12], {-0.1f, -0.2f, 0.3f, 0.9f}, {1, 2, -3});
}

TEST(MirrorPoseTest, InPlaceTwiceWithKeepRootGivesThePoseBack) {
  TestSkeleton skeleton(4);
  skeleton.bone(1).mirror = 2;
  skeleton.bone(2).mirror = 1;
  std::vector<float> pose = Pose(4);
  // Small whole numbers from -3 to 3 survive a change of sign exactly, which allows the plain
  // vector comparison below. The root is kept because its half turn, applied twice, would negate
  // its rotation instead of restoring it.
  for (size_t i = 0; i < pose.size(); ++i) pose[i] = static_cast<float>(i % 7) - 3.0f;
  const std::vector<float> original = pose;
  skeleton.record().MirrorPose(pose.data(), pose.data(), true, nullptr);
  EXPECT_NE(pose, original);
  skeleton.record().MirrorPose(pose.data(), pose.data(), true, nullptr);
  EXPECT_EQ(pose, original);
}

TEST(MirrorPoseTest, APairIsTakenAtItsLowerBoneOnlyInPlace) {
  TestSkeleton skeleton(8);
  skeleton.bone(3).mirror = 7;
  skeleton.bone(7).mirror = 3;
  std::vector<float> pose = Pose(8);
  SetRecord(&pose[36], {0.1f, 0.2f, 0.3f, 0.9f}, {1, 2, 3});
  SetRecord(&pose[84], {0.4f, 0.5f, 0.6f, 0.7f}, {4, 5, 6});
  pose[36] = 3.0f;  // scales stay with their bone
  QXGLAnim::BoneMask onlySeven;
  BoneMask_SetAll(&onlySeven, false);
  BoneMask_Set(&onlySeven, 7, true);
  const std::vector<float> original = pose;
  // The source is also the destination, so a pair has to be swapped in one go, at its lower bone.
  // A mask with just the higher bone, 7, therefore changes nothing, while bone 3 alone in the mask
  // below moves both.
  skeleton.record().MirrorPose(pose.data(), pose.data(), true, &onlySeven);
  EXPECT_EQ(pose, original);

  QXGLAnim::BoneMask onlyThree;
  BoneMask_SetAll(&onlyThree, false);
  BoneMask_Set(&onlyThree, 3, true);
  skeleton.record().MirrorPose(pose.data(), pose.data(), true, &onlyThree);
  ExpectRecord(&pose[36], {-0.4f, -0.5f, 0.6f, 0.7f}, {4, 5, -6});
  ExpectRecord(&pose[84], {-0.1f, -0.2f, 0.3f, 0.9f}, {1, 2, -3});
  EXPECT_EQ(pose[36], 3.0f);
}

TEST(MirrorPoseTest, IntoAnotherPoseEachBoneLandsOnItsMirrorWithItsScale) {
  TestSkeleton skeleton(3);
  skeleton.bone(1).mirror = 2;
  skeleton.bone(2).mirror = 1;
  std::vector<float> source = Pose(3), destination = Pose(3);
  SetRecord(&source[12], {0.1f, 0.2f, 0.3f, 0.9f}, {1, 2, 3});
  source[12] = 5.0f;
  // With separate poses nothing is swapped: the record of bone 1 is written whole to slot 2, from
  // float 24, so here the scale travels with it, unlike in the in-place case.
  skeleton.record().MirrorPose(source.data(), destination.data(), true, nullptr);
  ExpectRecord(&destination[24], {-0.1f, -0.2f, 0.3f, 0.9f}, {1, 2, -3});
  EXPECT_EQ(destination[24], 5.0f);
}

TEST(MirrorPoseTest, WithoutKeepRootTheRootTurnsHalfAboutY) {
  TestSkeleton skeleton(1);
  std::vector<float> pose = Pose(1);
  SetRecord(pose.data(), {0, 0, 0, 1}, {1, 2, 3});
  // Mirroring first gives the translation (1, 2, -3); the half turn about y then negates x and z,
  // which makes (-1, 2, 3). The same turn takes the identity rotation to (0, 1, 0, 0).
  skeleton.record().MirrorPose(pose.data(), pose.data(), false, nullptr);
  ExpectRecord(pose.data(), {0, 1, 0, 0}, {-1, 2, 3});
}

TEST(BlendPosesTest, ZeroGivesANormalisedAndTheMaskLimitsTheBones) {
  std::vector<float> a = Pose(2), b = Pose(2), out = Pose(2);
  // The length of 2 is deliberate: at weight 0 the result has to come out as (0, 0, 0, 1), so
  // normalising cannot be skipped there. At weight 0.5 the raw value enters the blend, which gives
  // w = (2 + 1) / 2 = 1.5 before normalising.
  SetRecord(&a[0], {0, 0, 0, 2}, {1, 1, 1});
  SetRecord(&b[0], {0, 1, 0, 1}, {3, 5, 7});
  SetRecord(&a[12], {0, 0, 0, 1}, {0, 0, 0});
  SetRecord(&b[12], {0, 0, 0, -1}, {2, 2, 2});
  out[0] = 9.0f;
  ANIM_BlendPoses(2, 0.0f, a.data(), b.data(), out.data(), nullptr);
  ExpectRecord(&out[0], {0, 0, 0, 1}, {1, 1, 1});
  EXPECT_EQ(out[0], 9.0f);  // scales are not written
  ANIM_BlendPoses(2, 0.5f, a.data(), b.data(), out.data(), nullptr);
  // (0, 0.5, 0, 1.5) normalised.
  ExpectRecord(&out[0], {0, 0.5f / std::sqrt(2.5f), 0, 1.5f / std::sqrt(2.5f)}, {2, 3, 4});
  // b's rotation is a's negated: the shorter way stays at a.
  ExpectRecord(&out[12], {0, 0, 0, 1}, {1, 1, 1});

  QXGLAnim::BoneMask mask;
  BoneMask_SetAll(&mask, false);
  BoneMask_Set(&mask, 1, true);
  std::vector<float> masked = Pose(2);
  ANIM_BlendPoses(2, 1.0f, a.data(), b.data(), masked.data(), &mask);
  // Bone 0 is not in the mask and keeps the zeros it started with. Bone 1 at weight 1 has the
  // translation of b, but its rotation with the sign turned to the side of a.
  ExpectRecord(&masked[0], {0, 0, 0, 0}, {0, 0, 0});
  ExpectRecord(&masked[12], {0, 0, 0, 1}, {2, 2, 2});
}

TEST(SkeletonPoseTest, DefaultPoseWritesXFactorsOrOne) {
  TestSkeleton skeleton(2);
  skeleton.bone(1).translation[1] = 4.0f;
  std::vector<float> pose = Pose(2);
  // Without an x factor array float 3 of a bone is 1; with one it is that bone's entry. Float 21
  // is 12 + 9, the translation y of bone 1, and float 23 its fourth translation component, written
  // as 1.
  skeleton.record().DefaultPose(pose.data(), nullptr);
  EXPECT_EQ(pose[3], 1.0f);
  EXPECT_EQ(pose[15], 1.0f);
  EXPECT_EQ(pose[21], 4.0f);
  EXPECT_EQ(pose[23], 1.0f);
  skeleton.setXFactors({1.0f, -1.0f});
  skeleton.record().DefaultPose(pose.data(), nullptr);
  EXPECT_EQ(pose[15], -1.0f);
}

TEST(SkeletonPoseTest, GlobalMatricesChainParentsAndApplyTheXFactor) {
  TestSkeleton skeleton(2);
  std::vector<float> pose = Pose(2);
  skeleton.record().DefaultPose(pose.data(), nullptr);
  const float h = std::sqrt(0.5f);
  SetRecord(&pose[0], {0, 0, 0, 1}, {1, 0, 0});
  SetRecord(&pose[12], {0, 0, h, h}, {0, 2, 0});  // a quarter turn about z
  float matrices[32];
  skeleton.record().PoseToMatrices(pose.data(), matrices, nullptr);
  // Matrices are stored in rows with the translation in the last one. The turned x axis is (0, 1,
  // 0), the turned y axis is (-1, 0, 0), and the translation is the parent's (1, 0, 0) plus the
  // bone's own (0, 2, 0).
  const float expected[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(matrices[16 + i], expected[i], 1e-6f) << i;

  float bone[16];
  pose[15] = 2.0f;
  skeleton.record().BoneMatrix(1, pose.data(), bone);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(bone[i], expected[i], 1e-6f) << i;  // no x factor here
  skeleton.record().PoseToMatrices(pose.data(), matrices, nullptr);
  // The x factor scales the x column: row 1 goes from (-1, 0, 0) to (-2, 0, 0), while row 0 is (0,
  // 1, 0) and has no x part to scale.
  EXPECT_NEAR(matrices[16 + 4], -2.0f, 1e-6f);
  EXPECT_NEAR(matrices[16 + 1], 1.0f, 1e-6f);
}

TEST(SkeletonPoseTest, SkinningMatricesAreBindTimesGlobalTransposed) {
  TestSkeleton skeleton(2);
  skeleton.bone(1).bind[12] = -1.0f;
  skeleton.bone(1).bind[13] = -2.0f;
  std::vector<float> pose = Pose(2);
  skeleton.record().DefaultPose(pose.data(), nullptr);
  const float h = std::sqrt(0.5f);
  SetRecord(&pose[0], {0, 0, 0, 1}, {1, 0, 0});
  SetRecord(&pose[12], {0, 0, h, h}, {0, 2, 0});
  float skin[32];
  skeleton.record().PoseToSkin(pose.data(), skin, nullptr);
  // (−1, −2, 0) turned a quarter about z is (2, −1, 0); plus the global (1, 2, 0).
  EXPECT_NEAR(skin[16 + 3], 3.0f, 1e-6f);
  // After transposing, the translation stands in elements 3, 7 and 11 instead of 12 to 14. Here y
  // is -1 + 2 = 1.
  EXPECT_NEAR(skin[16 + 7], 1.0f, 1e-6f);
  EXPECT_NEAR(skin[16 + 11], 0.0f, 1e-6f);
  EXPECT_NEAR(skin[16 + 12], 0.0f, 1e-6f);
  EXPECT_NEAR(skin[16 + 1], -1.0f, 1e-6f);  // row 1 of the product, written as column 1
}

TEST(SkeletonCheckTest, RefusesRecordsTheOperationsCouldNotTrust) {
  struct Case {
    const char* what;
    void (*spoil)(TestSkeleton&);
  };
  const Case cases[] = {
      {"child before parent", [](TestSkeleton& s) { s.bone(1).parent = 2; }},
      {"mirror out of range", [](TestSkeleton& s) { s.bone(2).mirror = 3; }},
      {"negative mirror", [](TestSkeleton& s) { s.bone(0).mirror = -1; }},
      {"more bones than bytes", [](TestSkeleton& s) { s.record().boneCount = 4; }},
      {"more than 256 bones", [](TestSkeleton& s) { s.record().boneCount = 257; }},
      {"x factors outside", [](TestSkeleton& s) { s.record().xFactors.word = 16; }},
  };
  for (const Case& c : cases) {
    TestSkeleton skeleton(3);
    // The bounds are taken from the sound three-bone record before it is spoiled, so a count of 4
    // reaches past them. Checking the record first shows that the refusal comes from the change
    // alone.
    const SpanBounds bounds(skeleton.bytes.data(), static_cast<uint32_t>(skeleton.bytes.size()));
    EXPECT_TRUE(Skeleton::Check(skeleton.bytes.data(), bounds));
    c.spoil(skeleton);
    EXPECT_FALSE(Skeleton::Check(skeleton.bytes.data(), bounds)) << c.what;
  }
  TestSkeleton deep(21);  // a chain of 21 bones
  // Every parent here precedes its child and every mirror is in range, so it is the depth of the
  // chain that gets the record refused.
  EXPECT_FALSE(Skeleton::Check(deep.bytes.data(), SpanBounds(deep.bytes.data(), static_cast<uint32_t>(deep.bytes.size()))));
}

TEST(PoseMathTest, EulerNinetyAboutXIsSinAndCosOfFortyFive) {
  const float degrees[3] = {90, 0, 0};
  float q[4];
  // The quaternion holds half the angle, so 90 degrees gives the sine and cosine of 45, with w
  // last.
  EULER_ToQuat(degrees, q);
  EXPECT_NEAR(q[0], std::sin(3.14159265f / 4), 1e-6f);
  EXPECT_NEAR(q[1], 0.0f, 1e-6f);
  EXPECT_NEAR(q[2], 0.0f, 1e-6f);
  EXPECT_NEAR(q[3], std::cos(3.14159265f / 4), 1e-6f);
}

}  // namespace
