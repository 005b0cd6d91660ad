#pragma once
// A cross-fade of two children over an interval (CrossFadeAnim, type 6):
// child A up to the fade start, child B from the fade end, and between them
// A's and B's poses blended by w = (t − start) / length (rotations along the
// shorter way, bone 0's translation linearly). A special bone of child B can
// be carried by a matrix (a prop moved into another figure's hand). Made by
// type and configured by its creator; the poses are the creator's buffers.

#include "anim/pool/anim_object.h"
#include "anim/pose/skeleton.h"

namespace QXGLAnim {

class CrossFadeAnim : public AnimObject {
 public:
  CrossFadeAnim() : AnimObject(kCrossFadeAnim) {}

  struct Side {
    AnimObject* child = nullptr;
    float offset = 0;  // subtracted from the times the child is given
    Pose pose{};       // where the child's pose goes during the fade
  };
  // False (nothing kept) without a skeleton or with a pose smaller than it.
  bool Set(const Skeleton* skeletonRecord, const Side& a, const Side& b);
  // The fade runs from start to start + length.
  void SetFade(float start, float length);
  // Bone (−1 none) of child B transformed by the matrix; false for a bone outside the skeleton.
  bool SetSpecialBone(int32_t bone, const float* matrix);
  // Fill a side's pose with the default pose before its child writes it.
  void SetReset(bool a, bool b) { resetA = a, resetB = b; }

  void Evaluate(float previous, float time, const Target& target) override;
  bool Sample(float time, const Pose& pose, const BoneMask* mask) override;

 private:
  bool Fits(const Pose& pose) const;
  void PrepareSides();
  // Bone s of the pose: its local matrix times the special matrix, back to rotation and translation.
  void TransformSpecial(float* pose) const;
  void BlendRotation(int bone, float w, float* out) const;
  void BlendTranslation(int bone, float w, float* out) const;
  void BlendAll(float w, float* out);

  const Skeleton* skeleton = nullptr;
  Side sideA, sideB;
  int32_t specialBone = -1;
  float special[16] = {};
  float fadeStart = 0, fadeLength = 0, fadeEnd = 0;
  uint8_t resetA = 0, resetB = 0;
};

}  // namespace QXGLAnim
