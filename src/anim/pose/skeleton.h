#pragma once
// The library's skeleton record as it lies in a skeleton data module, and the
// operations on poses over it: default pose, local poses to global and
// skinning matrices, one bone's global matrix, the left-right mirror and the
// masked blend. Pose buffers are the caller's, one 48-byte record per bone of
// the skeleton; the operations allocate nothing.
//
//   offset 0, 4   not read
//   offset 8      bone count n (at most 256)
//   offset 12     32-bit address of n x factors, or 0 (all 1)
//   offset 16     n bone records of 112 bytes, parents before children

#include <cstdint>

#include "anim/pool/anim_object.h"
#include "platform/memory/ptr32.h"

namespace QXGLAnim {

struct SkeletonBone {
  float scale[3];
  int32_t parent;  // -1 for a root
  float rotation[4];
  float translation[3];
  int32_t mirror;  // the left-right counterpart; its own index on the middle line
  float bind[16];
};
static_assert(sizeof(SkeletonBone) == 112);

// The longest chain from a root to a bone.
constexpr int kMaxChain = 20;

struct Skeleton {
  uint32_t word0;
  uint32_t word1;
  int32_t boneCount;
  Ptr32<const float> xFactors;

  const SkeletonBone* Bones() const { return reinterpret_cast<const SkeletonBone*>(this + 1); }

  // True when the record lies within bounds and its bones are sound (count,
  // parents before children, mirrors in range, chains of at most 20 bones);
  // otherwise false with a message. The operations below trust a checked record.
  static bool Check(const void* record, const DataBounds& bounds);

  void DefaultPose(float* pose, const BoneMask* mask) const;
  void DefaultBonePose(int bone, float* record) const;
  void PoseToMatrices(const float* pose, float* matrices, const BoneMask* mask) const;
  void SkinMatrices(const float* globals, float* out, const BoneMask* mask) const;
  void PoseToSkin(const float* pose, float* out, const BoneMask* mask) const;
  void BoneMatrix(int bone, const float* pose, float* out) const;
  void MirrorPose(const float* source, float* destination, bool keepRoot, const BoneMask* mask) const;
};
static_assert(sizeof(Skeleton) == 16);

}  // namespace QXGLAnim

// For each masked bone of count: rotation QUAT_Nlerp (t, a, b), translation
// a + t·(b − a). Scales and x factors of out are not written; out may be a or b.
void ANIM_BlendPoses(int count, float t, const float* a, const float* b, float* out,
                     const QXGLAnim::BoneMask* mask);
