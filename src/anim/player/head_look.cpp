/*
 * Turns a figure's head toward a target by rewriting the head bone in the part's global matrices,
 * after the body pose is built. The AnimPose functions only set mode, target and rate; Update does
 * the work each frame. It derives clamped angles in the neck's frame, blends the current rotation
 * toward them and then restores the head's size. The current rotation and last time carry over
 * between frames and make the motion smooth.
 */
#include "anim/player/head_look.h"

#include <cmath>

#include "anim/parts/anim_part.h"
#include "anim/skeleton/skeleton.h"
#include "cmn/render_qxgl/render_scene.h"
#include "platform/math/math_constants.h"

namespace {

constexpr float kDegree = kPi / 180.0f;
// Yaw limit, where the head starts turning back, and where it faces front again.
constexpr float kYawLimit = 40.0f;
constexpr float kYawHold = 120.0f;
constexpr float kYawBack = 180.0f;
constexpr float kPitchDown = -50.0f;
constexpr float kPitchUp = 30.0f;
// Euler order of the head's turn: first axis z, static frame.
constexpr int32_t kHeadEulerOrder = 16;

int headTracking = 1;

Matrix4& AsMatrix(float* m) { return *reinterpret_cast<Matrix4*>(m); }

}  // namespace

void ANIM_SetPlayerAnimPaused(int on) { headTracking = on; }
int ANIM_GetHeadTracking() { return headTracking; }

void AnimPose_SetTarget(CHeadLook* look, const Vector3& point, float rate) {
  look->mode = kHeadLookTarget;
  look->target = point;
  look->followRate = rate;
}

void AnimPose_SetMode2(CHeadLook* look, float rate) {
  look->mode = kHeadLookReturn;
  look->followRate = rate;
}

void AnimPose_Reset(CHeadLook* look) {
  look->mode = kHeadLookOff;
  look->lastTime = -1.0f;
  // This flag makes the next Update load the animated rotation, so the zero quaternion set below
  // is never blended from.
  look->reset = 1;
  look->followRate = 1.0f;
  look->current = {0.0f, 0.0f, 0.0f, 0.0f};
}

void CHeadLook::Init(int neck, int head) {
  neckBone = neck;
  headBone = head;
  cleared[0] = cleared[1] = 0.0f;
}

float* CHeadLook::Bone(int bone) const {
  if (!globals || !part || bone < 0 || bone >= part->boneCount) return nullptr;
  return globals + 16 * bone;
}

Vector4 CHeadLook::AnimatedHead() const { return ANIM_RotationOfScaled(Bone(headBone)); }

void CHeadLook::Update(CAnimPart* forPart, float time) {
  part = forPart;
  globals = forPart ? forPart->GetPose(CSkeleton::kGlobalMatrices, 1) : nullptr;
  float* head = Bone(headBone);
  if (!head || !Bone(neckBone)) return;
  // A negative last time means no earlier update, so no time has passed. If time ran backwards,
  // one frame is counted and the head jumps instead of blending.
  framesSinceUpdate = lastTime < 0.0f ? 0.0f : time - lastTime;
  if (framesSinceUpdate < 0.0f) {
    framesSinceUpdate = 1.0f;
    snap = 1;
  }
  // The head's size as animated, before its rows are rewritten.
  float size = ANIM_RowLength(head, 0);
  if (mode == kHeadLookOff || reset || !headTracking) {
    current = AnimatedHead();
    reset = 0;
    followRate = 1.0f;
  }
  if (mode != kHeadLookOff && headTracking) {
    if (mode == kHeadLookTarget) ComputeAngles();
    UpdateRotation();
    current.ToMatrix4Rotation(AsMatrix(head));
  }
  if (bigHead) size *= 2.0f;
  if (!RENDER_GlobalScaleOverride) size *= headScale;
  // The rotation written above carries no scale, so each row is stretched back to the size
  // measured before. A zero row is left alone to avoid dividing by zero.
  for (int row = 0; row < 3; ++row) {
    const float length = ANIM_RowLength(head, row);
    if (length > 0.0f)
      for (int c = 0; c < 3; ++c) head[4 * row + c] *= size / length;
  }
  lastTime = time;
  snap = 0;
}

void CHeadLook::ComputeAngles() {
  // Inverts a copy, so the neck bone itself stays as posed. If it cannot be inverted, the previous
  // angles remain.
  Matrix4 toNeck = AsMatrix(Bone(neckBone));
  if (!toNeck.Invert()) return;
  Vector3 eye;
  AsMatrix(Bone(headBone)).TransformPoint(eye, Vector3{origin.x, origin.y, origin.z});
  Vector3 h, t;
  toNeck.TransformPoint(h, eye);
  toNeck.TransformPoint(t, target);
  const Vector3 d = t - h;
  yaw = std::atan2(d.z, d.y);
  pitch = -std::atan2(d.x, std::sqrt(d.y * d.y + d.z * d.z));
  ClampAngles();
}

// Past 120 degrees the yaw eases back to the front: 150 becomes 40 * (1 - 30 / 60) = 20. The
// upward pitch limit shrinks with the resulting yaw, here to 30 * (1 - 0.5) = 15 degrees, and
// reaches 0 at full turn.
void CHeadLook::ClampAngles() {
  float y = yaw / kDegree;
  float p = pitch / kDegree;
  if (y < -kYawBack) y += 360.0f;
  if (y > kYawLimit) {
    y = y <= kYawHold ? kYawLimit : kYawLimit * (1.0f - (y - kYawHold) / (kYawBack - kYawHold));
  } else if (y < -kYawLimit) {
    y = y >= -kYawHold ? -kYawLimit : -kYawLimit * (1.0f + (y + kYawHold) / (kYawBack - kYawHold));
  }
  const float f = std::fabs(y) / kYawLimit;
  const float highest = kPitchUp * (1.0f - f);
  if (p < kPitchDown) p = kPitchDown;
  if (p > highest) p = highest;
  yaw = y * kDegree;
  pitch = p * kDegree;
}

void CHeadLook::UpdateRotation() {
  Vector4 wanted;
  if (mode == kHeadLookReturn) {
    wanted = AnimatedHead();
  } else {
    Matrix4 turn;
    EulerAngles{pitch, yaw, 0.0f, kHeadEulerOrder}.ToMatrix(turn);
    Matrix4 placed;
    turn.Multiply(placed, AsMatrix(Bone(neckBone)));
    wanted = ANIM_RotationOfScaled(placed.m);
  }
  // At rate 1 a single frame covers 0.35 of the way and two frames 0.7; three give 1.05, so the
  // head goes straight to the wanted rotation.
  const float c = followRate * framesSinceUpdate * kFollowPerFrame;
  if (!snap && c <= 1.0f && lastTime >= 0.0f)
    current.Slerp(current, wanted, c);
  else
    current = wanted;
}
