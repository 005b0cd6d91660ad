// The hands' skeletons as the figures' hand skins see them: the match's hand
// parts hang on the figures' animation parts in the world, and the skins
// take each figure's root off, as the body's skins do.
#include "cmn/render_qxgl/figure_poses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "anim/parts/anim_part.h"
#include "anim/parts/anim_part_list.h"
#include "anim/player/body_parts_fixture.h"

namespace {

constexpr int kHandBones = 2;

class HandPoses : public BodyPartsFixture {
 protected:
  void SetUp() override {
    BodyPartsFixture::SetUp();
    file("lhandsk.o", SkeletonModule("LHand", {{"hand", "", "", {0, 0, 0}}, {"finger", "hand", "", {0, -6, 0}}}));
    InitBodyPartSkeletons(nullptr, "lhandsk.o", "rhandsk.o", 0);
    InitBodyAnimParts(kFigures, &clock, &clock2);
  }
  // Figure 1 turned about the vertical by angle and standing at (x, 0, z);
  // its hand bones' skinning matrices as the skeleton answers them.
  static std::vector<float> HandSkins(CSkeleton* skeleton, float angle, float x, float z) {
    CAnimPart* body = ANIM_GetPlayerPartList()->GetPart(1);
    const float c = std::cos(angle), s = std::sin(angle);
    const float placement[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, x, 0, z, 1};
    body->EvaluateWorld(placement);
    body->PoseChanged();
    const float* m = skeleton->GetBoneMatrices(1, CSkeleton::kSkinMatrices, 0);
    return m ? std::vector<float>(m, m + 16 * kHandBones) : std::vector<float>{};
  }
};

// The left hand (root at the figure's "lHand", 100 up) skinned the same
// wherever the figure stands and however it is turned, while the match's own
// hand skeleton answers in the world; no right-hand file, no right hand.
TEST_F(HandPoses, HandSkinsAreTakenOffTheFiguresRoot) {
  HandPoseSkeleton left(kBodyPartLeftHand), right(kBodyPartRightHand);
  ASSERT_NE(left.Get(), nullptr);
  EXPECT_EQ(right.Get(), nullptr);
  const std::vector<float> atRest = HandSkins(left.Get(), 0.0f, 0.0f, 0.0f);
  ASSERT_EQ(atRest.size(), 16u * kHandBones);
  // Stored transposed: the translation is the last column.
  EXPECT_NEAR(atRest[3], 0.0f, 1e-3f);
  EXPECT_NEAR(atRest[7], 100.0f, 1e-3f);
  EXPECT_NEAR(atRest[11], 0.0f, 1e-3f);
  const std::vector<float> moved = HandSkins(left.Get(), 1.1f, 500.0f, -300.0f);
  ASSERT_EQ(moved.size(), atRest.size());
  for (size_t i = 0; i < atRest.size(); ++i) EXPECT_NEAR(moved[i], atRest[i], 1e-3f) << i;
  const std::vector<float> world = HandSkins(ANIM_GetLeftHandSkeleton(), 1.1f, 500.0f, -300.0f);
  ASSERT_EQ(world.size(), atRest.size());
  EXPECT_NEAR(world[3], 500.0f, 1e-3f);
  EXPECT_NEAR(world[7], 100.0f, 1e-3f);
  EXPECT_NEAR(world[11], -300.0f, 1e-3f);
}

}  // namespace
