#pragma once
// Objects that hold other animation objects and shape their evaluation, made
// by type and configured by their creator (no module holds them): a time wrap
// (type 3), a sequence of two children (4), a group (5), a mirror (7). Their
// children, poses and skeletons belong to the creator; destroying one of them
// destroys nothing else.

#include "anim/pool/anim_object.h"
#include "anim/pose/skeleton.h"

namespace QXGLAnim {

// Times wrapped into [start, end] by whole periods before they reach the child.
class TimeWrapAnim : public AnimObject {
 public:
  TimeWrapAnim() : AnimObject(kTimeWrapAnim) {}

  void Set(AnimObject* wrapped, float startTime, float endTime, float periodLength);
  // Below start: end + the overshoot modulo the period; above end: start + the overshoot modulo the period.
  float Wrap(float time) const;

  void Evaluate(float previous, float time, const Target& target) override;
  bool Sample(float time, const Pose& pose, const BoneMask* mask) override;
  bool ValueAt(float time, float* value) override;
  bool FireEvents(float previous, float time, void* const* handlers, void* context) override;

 private:
  AnimObject* child = nullptr;
  float start = 0, end = 0, period = 0;
};

// One child up to the end of the first part, the other from the start of the
// second; between the parts the overlap mode picks the first (0), the second
// (1) or both, the first first.
class SequenceAnim : public AnimObject {
 public:
  SequenceAnim() : AnimObject(kSequenceAnim) {}

  struct Part {
    AnimObject* child = nullptr;
    float offset = 0;  // subtracted from the times the child is given
  };
  void Set(const Part& firstPart, const Part& secondPart, float firstEnd, float secondStart, int32_t overlap);

  void Evaluate(float previous, float time, const Target& target) override;

 private:
  static void Run(const Part& part, float previous, float time, const Target& target);

  Part first, second;
  float endOfFirst = 0, startOfSecond = 0;
  int32_t overlapMode = 0;
};

// Evaluates every child of an array, first to last, with the same arguments.
class AnimGroup : public AnimObject {
 public:
  AnimGroup() : AnimObject(kAnimGroup) {}

  void Set(AnimObject* const* childArray, int32_t count);
  void Evaluate(float previous, float time, const Target& target) override;

 private:
  AnimObject* const* children = nullptr;
  int32_t childCount = 0;
};

// A child's pose mirrored left to right over a skeleton, through a scratch pose.
class MirrorAnim : public AnimObject {
 public:
  MirrorAnim() : AnimObject(kMirrorAnim) {}

  // False (nothing kept) when the scratch pose holds fewer bones than the skeleton.
  bool Set(AnimObject* mirrored, const Skeleton* skeletonRecord, const Pose& scratchPose);
  void SetKeepRoot(bool on) { keepRoot = on; }
  void SetMirror(bool on) { mirrorOn = on; }

  void Evaluate(float previous, float time, const Target& target) override;
  bool Sample(float time, const Pose& pose, const BoneMask* mask) override;

 private:
  bool Fits(const Pose& pose) const;

  AnimObject* child = nullptr;
  const Skeleton* skeleton = nullptr;
  Pose scratch{};
  uint8_t keepRoot = 0;
  uint8_t mirrorOn = 1;
};

}  // namespace QXGLAnim
