/*
 * Fades from one child to another by time. Outside the fade, a single child writes straight to the
 * caller's target; inside it, both children write to their own side poses, which are then blended
 * into the caller's pose. An optional special bone is carried by a matrix on child B's side before
 * its rotation and translation are blended. Set must succeed before a special bone can be chosen,
 * since the bone is checked against the skeleton.
 */
#include "anim/objects/cross_fade_anim.h"

#include <cmath>
#include <cstring>

#include "anim/pose/pose_math.h"
#include "platform/math/vecmath.h"
#include "qxgl/core/library_hooks.h"

namespace QXGLAnim {
namespace {

float* Bone(float* pose, int bone) { return pose + bone * kFloatsPerBone; }

}  // namespace

bool CrossFadeAnim::Set(const Skeleton* skeletonRecord, const Side& a, const Side& b) {
  if (!skeletonRecord || !a.pose.sqt || !b.pose.sqt || a.pose.boneCount < skeletonRecord->boneCount ||
      b.pose.boneCount < skeletonRecord->boneCount) {
    QXGL::Print(0, "CrossFadeAnim::Set - the fade poses do not hold the skeleton's bones\n");
    return false;
  }
  skeleton = skeletonRecord;
  sideA = a;
  sideB = b;
  return true;
}

void CrossFadeAnim::SetFade(float start, float length) {
  fadeStart = start;
  fadeLength = length;
  fadeEnd = start + length;
}

// The matrix is copied, so the caller need not keep it. Passing -1 turns the special bone off and
// needs neither a matrix nor a skeleton.
bool CrossFadeAnim::SetSpecialBone(int32_t bone, const float* matrix) {
  if (bone < -1 || (bone >= 0 && (!skeleton || bone >= skeleton->boneCount || !matrix))) {
    QXGL::Print(0, "CrossFadeAnim::SetSpecialBone - bone %d is not one of the skeleton's\n", bone);
    return false;
  }
  specialBone = bone;
  if (bone >= 0) std::memcpy(special, matrix, sizeof special);
  return true;
}

bool CrossFadeAnim::Fits(const Pose& pose) const {
  if (skeleton && pose.sqt && pose.boneCount >= skeleton->boneCount) return true;
  QXGL::Print(0, "CrossFadeAnim - not configured, or a pose of %d bones for the skeleton's %d\n", pose.boneCount,
              skeleton ? skeleton->boneCount : 0);
  return false;
}

// Rewrites the bone in place, so a second call on the same pose would apply the matrix twice. A
// bone's record holds scale at 0, rotation at 4 and translation at 8; the scale is read for the
// matrix but not written back.
void CrossFadeAnim::TransformSpecial(float* pose) const {
  float* record = Bone(pose, specialBone);
  float m[16];
  SQT_ToMatrix(record, record + 4, record + 8, m);
  MatrixMultiply(m, special, m);
  // The rows carry the bone's scale: taken off before the rotation is read.
  Matrix3 rotation;
  for (int row = 0; row < 3; ++row) {
    const float* r = m + 4 * row;
    const float length = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    // A row (0, 2, 0) has length 2 and becomes (0, 1, 0); a row of length 0 is kept, which avoids
    // a division by 0.
    for (int c = 0; c < 3; ++c) rotation(row, c) = length > 0.0f ? r[c] / length : r[c];
  }
  Vector4 q;
  q.FromMatrix3(rotation);
  record[4] = q.x, record[5] = q.y, record[6] = q.z, record[7] = q.w;
  record[8] = m[12], record[9] = m[13], record[10] = m[14];
}

void CrossFadeAnim::BlendRotation(int bone, float w, float* out) const {
  QUAT_Nlerp(w, Bone(sideA.pose.sqt, bone) + 4, Bone(sideB.pose.sqt, bone) + 4, Bone(out, bone) + 4);
}

void CrossFadeAnim::BlendTranslation(int bone, float w, float* out) const {
  VEC3_Lerp(w, Bone(sideA.pose.sqt, bone) + 8, Bone(sideB.pose.sqt, bone) + 8, Bone(out, bone) + 8);
}

// Runs before the children, because filling in the default pose afterwards would erase what they
// wrote. It uses the skeleton unchecked, so callers go through Fits first.
void CrossFadeAnim::PrepareSides() {
  if (resetA) skeleton->DefaultPose(sideA.pose.sqt, nullptr);
  if (resetB) skeleton->DefaultPose(sideB.pose.sqt, nullptr);
}

// The fade's blend over every bone: the special bone carried and its
// translation blended, or else bone 0's translation.
void CrossFadeAnim::BlendAll(float w, float* out) {
  if (specialBone >= 0) {
    // The carry must precede both blends, which read side B's pose. Scales in out, and
    // translations other than the one blended, stay as the caller left them.
    TransformSpecial(sideB.pose.sqt);
    BlendTranslation(specialBone, w, out);
  }
  for (int bone = 0; bone < skeleton->boneCount; ++bone) BlendRotation(bone, w, out);
  if (specialBone < 0) BlendTranslation(0, w, out);
}

void CrossFadeAnim::Evaluate(float previous, float time, const Target& target) {
  // Before the fade the target is passed on without being read as a pose, so the checks of Fits
  // are not needed yet.
  if (time <= fadeStart) {
    if (sideA.child) sideA.child->Evaluate(previous - sideA.offset, time - sideA.offset, target);
    return;
  }
  const Pose pose = TargetPose(target);
  if (!Fits(pose)) return;
  if (time >= fadeEnd) {
    if (sideB.child) sideB.child->Evaluate(previous - sideB.offset, time - sideB.offset, target);
    if (specialBone >= 0) TransformSpecial(pose.sqt);
    return;
  }
  // A fade from 10 with length 4 gives 0.25 at time 11. With length 0 the end equals the start, so
  // one of the two earlier branches has returned and the division is not reached.
  const float w = (time - fadeStart) / fadeLength;
  PrepareSides();
  if (sideA.child) sideA.child->Evaluate(previous - sideA.offset, time - sideA.offset, PoseTarget(sideA.pose));
  if (sideB.child) sideB.child->Evaluate(previous - sideB.offset, time - sideB.offset, PoseTarget(sideB.pose));
  BlendAll(w, pose.sqt);
}

bool CrossFadeAnim::Sample(float time, const Pose& pose, const BoneMask* mask) {
  if (time <= fadeStart) return sideA.child && sideA.child->Sample(time - sideA.offset, pose, mask);
  if (!Fits(pose)) return false;
  if (time >= fadeEnd) {
    if (!sideB.child || !sideB.child->Sample(time - sideB.offset, pose, mask)) return false;
    if (specialBone >= 0 && BoneMask_Test(mask, specialBone)) TransformSpecial(pose.sqt);
    return true;
  }
  const float w = (time - fadeStart) / fadeLength;
  PrepareSides();
  // If either child answers false, the caller's pose has not been touched, though the side poses
  // may have changed.
  if (!sideA.child || !sideA.child->Sample(time - sideA.offset, sideA.pose, mask)) return false;
  if (!sideB.child || !sideB.child->Sample(time - sideB.offset, sideB.pose, mask)) return false;
  if (!mask) {
    BlendAll(w, pose.sqt);
    // With a special bone, BlendAll blends that bone's translation instead of bone 0's, so bone
    // 0's is added here.
    if (specialBone >= 0) BlendTranslation(0, w, pose.sqt);
    return true;
  }
  for (int bone = skeleton->boneCount - 1; bone >= 0; --bone) {
    if (!BoneMask_Test(mask, bone)) continue;
    // Carried only when the mask includes it, and before BlendRotation below reads the rotation
    // this changes.
    if (bone == specialBone) {
      TransformSpecial(sideB.pose.sqt);
      BlendTranslation(bone, w, pose.sqt);
    }
    BlendRotation(bone, w, pose.sqt);
  }
  if (specialBone < 0 && BoneMask_Test(mask, 0)) BlendTranslation(0, w, pose.sqt);
  return true;
}

}  // namespace QXGLAnim
