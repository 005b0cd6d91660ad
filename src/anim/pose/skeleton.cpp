/*
 * Checks a skeleton record, then turns poses over it into matrices, and mirrors or blends poses.
 * Check establishes what the loops rely on without testing again: parents precede their children,
 * mirror indices are in range and chains fit a fixed array. A pose becomes global matrices by
 * multiplying each local matrix with its parent's, and these become transposed skinning matrices
 * through the bind matrices. Masks select bones, but a selected child still needs its parent's
 * global matrix.
 */
#include "anim/pose/skeleton.h"

#include <utility>

#include "anim/pose/pose_math.h"
#include "qxgl/core/library_hooks.h"

namespace QXGLAnim {
namespace {

float* Record(float* pose, int bone) { return pose + bone * kFloatsPerBone; }
const float* Record(const float* pose, int bone) { return pose + bone * kFloatsPerBone; }

void LocalMatrix(const float* record, float* out) { SQT_ToMatrix(record, record + 4, record + 8, out); }

// Rotation x and y negated, translation z negated: a reflection through z = 0.
void MirrorInPlace(float* record) {
  record[4] = -record[4];
  record[5] = -record[5];
  record[10] = -record[10];
}

// The x factor (float 3) and float 11 are not written, so the destination must already hold them.
void MirrorInto(const float* source, float* destination) {
  destination[0] = source[0];
  destination[1] = source[1];
  destination[2] = source[2];
  destination[4] = -source[4];
  destination[5] = -source[5];
  destination[6] = source[6];
  destination[7] = source[7];
  destination[8] = source[8];
  destination[9] = source[9];
  destination[10] = -source[10];
}

// out = transpose (bind × global).
void SkinMatrix(const float* bind, const float* global, float* out) {
  // The local product lets out be the same matrix as global, which PoseToSkin relies on.
  float product[16];
  MatrixMultiply(product, global, bind);
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) out[column * 4 + row] = product[row * 4 + column];
  }
}

}  // namespace

bool Skeleton::Check(const void* record, const DataBounds& bounds) {
  const uint32_t available = bounds.BytesAt(record);
  if (available < sizeof(Skeleton) || reinterpret_cast<uintptr_t>(record) % 4) {
    QXGL::Print(0, "QXGLAnim::Skeleton::Check - record header does not fit\n");
    return false;
  }
  const Skeleton* skeleton = static_cast<const Skeleton*>(record);
  const int32_t count = skeleton->boneCount;
  // Dividing the remaining bytes, rather than multiplying the count, cannot overflow; the header
  // test above keeps the subtraction from wrapping.
  if (count < 0 || count > kMaxBones ||
      (available - sizeof(Skeleton)) / sizeof(SkeletonBone) < static_cast<uint32_t>(count)) {
    QXGL::Print(0, "QXGLAnim::Skeleton::Check - %d bones do not fit in %u bytes\n", count, available);
    return false;
  }
  if (skeleton->xFactors && (bounds.BytesAt(skeleton->xFactors.get()) / 4 < static_cast<uint32_t>(count) ||
                             skeleton->xFactors.word % 4)) {
    QXGL::Print(0, "QXGLAnim::Skeleton::Check - x factors lie outside the data\n");
    return false;
  }
  int depth[kMaxBones];
  for (int32_t i = 0; i < count; ++i) {
    const SkeletonBone& bone = skeleton->Bones()[i];
    if (bone.parent < -1 || bone.parent >= i || bone.mirror < 0 || bone.mirror >= count) {
      QXGL::Print(0, "QXGLAnim::Skeleton::Check - bone %d: parent %d or mirror %d out of order\n", i, bone.parent,
                  bone.mirror);
      return false;
    }
    // The parent's depth is already known because its index is lower. A root counts as 1, so a
    // chain of 20 bones passes and a 21st is refused, which keeps BoneMatrix's array large enough.
    depth[i] = bone.parent < 0 ? 1 : depth[bone.parent] + 1;
    if (depth[i] > kMaxChain) {
      QXGL::Print(0, "QXGLAnim::Skeleton::Check - bone %d lies deeper than %d bones\n", i, kMaxChain);
      return false;
    }
  }
  return true;
}

void Skeleton::DefaultBonePose(int bone, float* record) const {
  const SkeletonBone& source = Bones()[bone];
  record[0] = source.scale[0];
  record[1] = source.scale[1];
  record[2] = source.scale[2];
  record[3] = 1.0f;
  for (int i = 0; i < 4; ++i) record[4 + i] = source.rotation[i];
  for (int i = 0; i < 3; ++i) record[8 + i] = source.translation[i];
  record[11] = 1.0f;
}

void Skeleton::DefaultPose(float* pose, const BoneMask* mask) const {
  for (int bone = 0; bone < boneCount; ++bone) {
    if (!BoneMask_Test(mask, bone)) continue;
    DefaultBonePose(bone, Record(pose, bone));
    // Replaces the 1 that DefaultBonePose has just stored.
    if (xFactors) Record(pose, bone)[3] = xFactors[bone];
  }
}

void Skeleton::PoseToMatrices(const float* pose, float* matrices, const BoneMask* mask) const {
  for (int bone = 0; bone < boneCount; ++bone) {
    if (!BoneMask_Test(mask, bone)) continue;
    const float* record = Record(pose, bone);
    float* out = matrices + bone * 16;
    LocalMatrix(record, out);
    // The factor scales the x column of the three axis rows and leaves the translation alone. It
    // comes before the parent product, so children inherit it through this bone's global matrix.
    out[0] *= record[3];
    out[4] *= record[3];
    out[8] *= record[3];
    const int parent = Bones()[bone].parent;
    // The parent's matrix must be final by now, which the parents-first order gives. If the mask
    // leaves the parent out, the caller must already have its global matrix in the array.
    if (parent >= 0) MatrixMultiply(out, matrices + parent * 16, out);
  }
}

void Skeleton::SkinMatrices(const float* globals, float* out, const BoneMask* mask) const {
  for (int bone = 0; bone < boneCount; ++bone) {
    if (BoneMask_Test(mask, bone)) SkinMatrix(Bones()[bone].bind, globals + bone * 16, out + bone * 16);
  }
}

void Skeleton::PoseToSkin(const float* pose, float* out, const BoneMask* mask) const {
  // Globals are built for all bones, as a selected bone may hang from an unselected one.
  // Converting in a second pass keeps parents global until their children are done; unselected
  // bones are left with their global matrices in out.
  PoseToMatrices(pose, out, nullptr);
  for (int bone = 0; bone < boneCount; ++bone) {
    if (BoneMask_Test(mask, bone)) SkinMatrix(Bones()[bone].bind, out + bone * 16, out + bone * 16);
  }
}

void Skeleton::BoneMatrix(int bone, const float* pose, float* out) const {
  int chain[kMaxChain];
  int length = 0;
  // Collects the path from the bone up to its root, then multiplies back down from the root. The
  // bone must be a valid index, or the chain stays empty. The x factors do not enter this result.
  for (int at = bone; at >= 0 && length < kMaxChain; at = Bones()[at].parent) chain[length++] = at;
  LocalMatrix(Record(pose, chain[length - 1]), out);
  for (int i = length - 2; i >= 0; --i) {
    float local[16];
    LocalMatrix(Record(pose, chain[i]), local);
    MatrixMultiply(out, out, local);
  }
}

void Skeleton::MirrorPose(const float* source, float* destination, bool keepRoot, const BoneMask* mask) const {
  for (int bone = 0; bone < boneCount; ++bone) {
    if (!BoneMask_Test(mask, bone)) continue;
    const int mirror = Bones()[bone].mirror;
    if (source != destination) {
      // Between separate buffers, the mask tests the source bone while the result lands in its
      // mirror's record.
      MirrorInto(Record(source, bone), Record(destination, mirror));
    } else if (bone < mirror) {
      float* a = Record(destination, bone);
      float* b = Record(destination, mirror);
      for (int i = 4; i < 11; ++i) std::swap(a[i], b[i]);
      MirrorInPlace(a);
      MirrorInPlace(b);
    } else if (bone == mirror) {
      MirrorInPlace(Record(destination, bone));
    }
  }
  if (keepRoot || boneCount == 0) return;
  float* root = destination;
  // Adds a half turn about y to bone 0, turning the reflection through z = 0 into one through x =
  // 0: translation (1, 2, 3) became (1, 2, -3) above and ends as (-1, 2, 3).
  const float x = root[4], y = root[5], z = root[6], w = root[7];
  root[4] = z;
  root[5] = w;
  root[6] = -x;
  root[7] = -y;
  root[8] = -root[8];
  root[10] = -root[10];
}

}  // namespace QXGLAnim

void ANIM_BlendPoses(int count, float t, const float* a, const float* b, float* out,
                     const QXGLAnim::BoneMask* mask) {
  using QXGLAnim::kFloatsPerBone;
  // A fresh out buffer needs its scales and x factors filled beforehand, for example by
  // DefaultPose; unselected bones keep what out held.
  for (int bone = 0; bone < count; ++bone) {
    if (!BoneMask_Test(mask, bone)) continue;
    const int at = bone * kFloatsPerBone;
    QUAT_Nlerp(t, a + at + 4, b + at + 4, out + at + 4);
    VEC3_Lerp(t, a + at + 8, b + at + 8, out + at + 8);
  }
}
