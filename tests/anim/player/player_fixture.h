#pragma once
// A player-shaped skeleton written by modgen and loaded: legs with twist
// bones, hands, the two stick bones, neck and head.

#include <memory>
#include <vector>

#include "anim/player/player_part.h"
#include "anim/skeleton/skeleton.h"
#include "anim/skeleton/skeleton_fixture.h"

using PlayerBone = modgen::anim::SkeletonBoneSource;

enum PlayerBoneIndex {
  kOrigin, kHips, kLUpleg, kLtUpleg, kLLoleg, kLFoot, kRUpleg, kRtUpleg, kRLoleg, kRFoot,
  kLHand, kRHand, kStickRot, kStickHeel, kNeck, kHead, kUpback, kPlayerBones
};

// Left foot at height 1.5, right foot at 5; hands at (0, 100, 0) and (30, 100, 0);
// stick_rot at (0, 95, 0), its heel at (0, 90, 0); the head 150 up.
inline const std::vector<PlayerBone> kPlayerBonesSource = {
    {"origin", "", "", {0, 0, 0}},
    {"hips", "origin", "", {0, 50, 0}},
    {"lUpleg", "hips", "", {5, 0, 0}},
    {"ltUpleg", "lUpleg", "", {0, -10, 0}},
    {"lLoleg", "ltUpleg", "", {0, -20, 0}},
    {"lFoot", "lLoleg", "", {0, -18.5f, 0}},
    {"rUpleg", "hips", "", {-5, 0, 0}},
    {"rtUpleg", "rUpleg", "", {0, -10, 0}},
    {"rLoleg", "rtUpleg", "", {0, -20, 0}},
    {"rFoot", "rLoleg", "", {0, -15, 0}},
    {"lHand", "origin", "", {0, 100, 0}},
    {"rHand", "origin", "", {30, 100, 0}},
    {"stick_rot", "origin", "", {0, 95, 0}},
    {"stickHeel", "origin", "", {0, 90, 0}},
    {"neck", "origin", "", {0, 140, 0}},
    {"head", "neck", "", {0, 10, 0}},
    {"upback", "origin", "", {0, 120, 0}},
};

class PlayerTest : public SkeletonTest {
 protected:
  void SetUp() override {
    SkeletonTest::SetUp();
    CSkeleton::InitMaxBones(50);
    image = std::make_unique<HeapImage>(SkeletonModule("Player", kPlayerBonesSource));
    skeleton.Load(image->block, -1);
    ASSERT_TRUE(skeleton.Bound());
    ASSERT_EQ(skeleton.BoneCount(), kPlayerBones);
  }
  void TearDown() override {
    skeleton.Release();
    SkeletonTest::TearDown();
  }

  std::unique_ptr<HeapImage> image;
  CSkeleton skeleton;
};

inline float* GlobalOf(CAnimPart* part, int bone) { return part->globalMatrices + 16 * bone; }
