/*
 * Wrappers that change the time, the choice or the pose of the animation objects they hold, then
 * pass the call on. The time wrap and the sequence alter the times, the group repeats a call over
 * an array, and the mirror sends its child's pose through a scratch buffer. They keep plain
 * pointers set by their creator, which must stay valid while evaluation goes on.
 */
#include "anim/objects/control_anims.h"

#include "platform/app/game_main.h"
#include "qxgl/core/library_hooks.h"

namespace QXGLAnim {
void TimeWrapAnim::Set(AnimObject* wrapped, float startTime, float endTime, float periodLength) {
  child = wrapped;
  start = startTime;
  end = endTime;
  period = periodLength;
}

// With start 0, end 10 and period 10, time 23 overshoots by 13; one whole period comes off and the
// result is 3. A time from start to end, both included, is returned as it is, so the period
// matters only outside them, where it must not be 0.
float TimeWrapAnim::Wrap(float time) const {
  if (time < start) {
    const float u = time - start;
    return end + (u - static_cast<float>(FloatToInt(u / period)) * period);
  }
  if (time > end) {
    const float u = time - end;
    return start + (u - static_cast<float>(FloatToInt(u / period)) * period);
  }
  return time;
}

// Both times are wrapped separately, so the child can get a previous time later than the current
// one: with the interval 0 to 10 and period 10, a step from 9 to 11 arrives as 9 and 1.
void TimeWrapAnim::Evaluate(float previous, float time, const Target& target) {
  if (child) child->Evaluate(Wrap(previous), Wrap(time), target);
}

bool TimeWrapAnim::Sample(float time, const Pose& pose, const BoneMask* mask) {
  return child && child->Sample(Wrap(time), pose, mask);
}

bool TimeWrapAnim::ValueAt(float time, float* value) { return child && child->ValueAt(Wrap(time), value); }

bool TimeWrapAnim::FireEvents(float previous, float time, void* const* handlers, void* context) {
  return child && child->FireEvents(Wrap(previous), Wrap(time), handlers, context);
}

void SequenceAnim::Set(const Part& firstPart, const Part& secondPart, float firstEnd, float secondStart,
                       int32_t overlap) {
  first = firstPart;
  second = secondPart;
  endOfFirst = firstEnd;
  startOfSecond = secondStart;
  overlapMode = overlap;
}

void SequenceAnim::Run(const Part& part, float previous, float time, const Target& target) {
  if (part.child) part.child->Evaluate(previous - part.offset, time - part.offset, target);
}

// Only the current time picks the part, and the first part is tested first, so it wins where the
// two limits meet. When both run, the second evaluates into the same target after the first.
void SequenceAnim::Evaluate(float previous, float time, const Target& target) {
  if (time <= endOfFirst) {
    Run(first, previous, time, target);
  } else if (time >= startOfSecond) {
    Run(second, previous, time, target);
  } else {
    if (overlapMode != 1) Run(first, previous, time, target);
    if (overlapMode != 0) Run(second, previous, time, target);
  }
}

void AnimGroup::Set(AnimObject* const* childArray, int32_t count) {
  // The array is kept by address, not copied; a null array counts as empty whatever count is
  // given.
  children = childArray;
  childCount = childArray ? count : 0;
}

void AnimGroup::Evaluate(float previous, float time, const Target& target) {
  for (int32_t i = 0; i < childCount; ++i) {
    if (children[i]) children[i]->Evaluate(previous, time, target);
  }
}

bool MirrorAnim::Set(AnimObject* mirrored, const Skeleton* skeletonRecord, const Pose& scratchPose) {
  if (!skeletonRecord || !scratchPose.sqt || scratchPose.boneCount < skeletonRecord->boneCount) {
    QXGL::Print(0, "MirrorAnim::Set - the scratch pose does not hold the skeleton's bones\n");
    return false;
  }
  // A null child is accepted here; Fits refuses it later, when a mirrored pose is asked for.
  child = mirrored;
  skeleton = skeletonRecord;
  scratch = scratchPose;
  return true;
}

bool MirrorAnim::Fits(const Pose& pose) const {
  if (child && skeleton && pose.boneCount >= skeleton->boneCount) return true;
  QXGL::Print(0, "MirrorAnim - no child, or a pose of %d bones for the skeleton's %d\n", pose.boneCount,
              skeleton ? skeleton->boneCount : 0);
  return false;
}

void MirrorAnim::Evaluate(float previous, float time, const Target& target) {
  if (!mirrorOn) {
    if (child) child->Evaluate(previous, time, target);
    return;
  }
  const Pose pose = TargetPose(target);
  if (!Fits(pose)) return;
  // The child writes to scratch rather than to the target, so the mirroring reads a source apart
  // from the pose it fills.
  child->Evaluate(previous, time, PoseTarget(scratch));
  skeleton->MirrorPose(scratch.sqt, pose.sqt, keepRoot, nullptr);
}

bool MirrorAnim::Sample(float time, const Pose& pose, const BoneMask* mask) {
  if (!mirrorOn) return child && child->Sample(time, pose, mask);
  if (!Fits(pose)) return false;
  const bool written = child->Sample(time, scratch, mask);
  if (written) skeleton->MirrorPose(scratch.sqt, pose.sqt, keepRoot, mask);
  return written;
}

}  // namespace QXGLAnim
