// The face's and hands' skeletons as the figures' face and hand skins see
// them: the match's body parts hang on the figures' animation parts in the
// world, and the skins take each figure's root off, as the body's skins do.
#include "cmn/render_qxgl/figure_poses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "anim/parts/anim_part.h"
#include "anim/parts/anim_part_list.h"
#include "anim/player/body_parts_fixture.h"

namespace {

constexpr int kHandBones = 2;
// The face's skinning matrices: the figure's upback, neck and head, then its jaw.
constexpr int kFaceMatrices = 4;

class HandPoses : public BodyPartsFixture {
 protected:
  void SetUp() override {
    BodyPartsFixture::SetUp();
    file("lhandsk.o", SkeletonModule("LHand", {{"hand", "", "", {0, 0, 0}}, {"finger", "hand", "", {0, -6, 0}}}));
    file("faceskel.o", SkeletonModule("Face", {{"jaw", "", "", {0, 0, 0}}}));
    InitBodyPartSkeletons("faceskel.o", "lhandsk.o", "rhandsk.o", 0);
    InitBodyAnimParts(kFigures, &clock, &clock2);
  }
  // Figure 1 turned about the vertical by angle and standing at (x, 0, z);
  // the first count skinning matrices as the skeleton answers them.
  static std::vector<float> SkinMatrices(CSkeleton* skeleton, float angle, float x, float z, int count = kHandBones) {
    CAnimPart* body = ANIM_GetPlayerPartList()->GetPart(1);
    const float c = std::cos(angle), s = std::sin(angle);
    const float placement[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, x, 0, z, 1};
    body->EvaluateWorld(placement);
    body->PoseChanged();
    const float* m = skeleton->GetBoneMatrices(1, CSkeleton::kSkinMatrices, 0);
    return m ? std::vector<float>(m, m + 16 * count) : std::vector<float>{};
  }
};

// The left hand (root at the figure's "lHand", 100 up) skinned the same
// wherever the figure stands and however it is turned, while the match's own
// hand skeleton answers in the world; no right-hand file, no right hand.
TEST_F(HandPoses, HandSkinsAreTakenOffTheFiguresRoot) {
  BodyPartPoseSkeleton left(kBodyPartLeftHand), right(kBodyPartRightHand);
  ASSERT_NE(left.Get(), nullptr);
  EXPECT_EQ(right.Get(), nullptr);
  const std::vector<float> atRest = SkinMatrices(left.Get(), 0.0f, 0.0f, 0.0f);
  ASSERT_EQ(atRest.size(), 16u * kHandBones);
  // Stored transposed: the translation is the last column.
  EXPECT_NEAR(atRest[3], 0.0f, 1e-3f);
  EXPECT_NEAR(atRest[7], 100.0f, 1e-3f);
  EXPECT_NEAR(atRest[11], 0.0f, 1e-3f);
  const std::vector<float> moved = SkinMatrices(left.Get(), 1.1f, 500.0f, -300.0f);
  ASSERT_EQ(moved.size(), atRest.size());
  for (size_t i = 0; i < atRest.size(); ++i) EXPECT_NEAR(moved[i], atRest[i], 1e-3f) << i;
  const std::vector<float> world = SkinMatrices(ANIM_GetLeftHandSkeleton(), 1.1f, 500.0f, -300.0f);
  ASSERT_EQ(world.size(), atRest.size());
  EXPECT_NEAR(world[3], 500.0f, 1e-3f);
  EXPECT_NEAR(world[7], 100.0f, 1e-3f);
  EXPECT_NEAR(world[11], -300.0f, 1e-3f);
}

// The face (its jaw at the figure's head, 150 up, after the figure's three
// listed bones) is skinned the same wherever the figure stands, so that the
// figure's placement alone places it; the match's face skeleton answers in
// the world.
TEST_F(HandPoses, FaceSkinsAreTakenOffTheFiguresRootListedBonesIncluded) {
  BodyPartPoseSkeleton face(kBodyPartFace);
  ASSERT_NE(face.Get(), nullptr);
  const std::vector<float> atRest = SkinMatrices(face.Get(), 0.0f, 0.0f, 0.0f, kFaceMatrices);
  ASSERT_EQ(atRest.size(), 16u * kFaceMatrices);
  const float* jaw = &atRest[16 * 3];
  EXPECT_NEAR(jaw[3], 0.0f, 1e-3f);
  EXPECT_NEAR(jaw[7], 150.0f, 1e-3f);
  EXPECT_NEAR(jaw[11], 0.0f, 1e-3f);
  for (int listed = 0; listed < 3; ++listed)
    for (int i = 0; i < 16; ++i)
      EXPECT_NEAR(atRest[16 * listed + i], i % 5 == 0 ? 1.0f : 0.0f, 1e-3f) << "listed " << listed << " " << i;
  const std::vector<float> moved = SkinMatrices(face.Get(), -0.7f, -800.0f, 1200.0f, kFaceMatrices);
  ASSERT_EQ(moved.size(), atRest.size());
  for (size_t i = 0; i < atRest.size(); ++i) EXPECT_NEAR(moved[i], atRest[i], 1e-3f) << i;
  const std::vector<float> world = SkinMatrices(ANIM_GetFaceSkeleton(), -0.7f, -800.0f, 1200.0f, kFaceMatrices);
  ASSERT_EQ(world.size(), atRest.size());
  EXPECT_NEAR(world[16 * 3 + 3], -800.0f, 1e-3f);
  EXPECT_NEAR(world[16 * 3 + 11], 1200.0f, 1e-3f);
  EXPECT_NEAR(world[3], -800.0f, 1e-3f) << "the listed upback in the world too";
}

}  // namespace
