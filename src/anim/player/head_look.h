#pragma once
// Head tracking: after a figure's body pose is evaluated, its head turns
// toward a point (the puck, another player) within human limits, following
// the target smoothly frame by frame, or turns back to the animated head.

#include <cstdint>

#include "platform/math/vecmath.h"

class CAnimPart;

// Head-tracking modes.
constexpr int32_t kHeadLookOff = 0;     // the animated head shows
constexpr int32_t kHeadLookTarget = 1;  // look at the target point
constexpr int32_t kHeadLookReturn = 2;  // return to the animated head rotation

class CHeadLook {
 public:
  // How far the head follows per frame at follow rate 1.
  static constexpr float kFollowPerFrame = 0.35f;

  void Init(int neck, int head);
  // After a new body pose: the head's rotation and size in the part's global matrices.
  void Update(CAnimPart* forPart, float time);
  // Yaw and pitch toward the target in the neck's frame, then clamped.
  void ComputeAngles();
  // The limits of a human neck, in radians.
  void ClampAngles();
  // Moves the current rotation toward the target rotation.
  void UpdateRotation();

  Vector4 origin{0.0f, 0.0f, 0.0f, 1.0f};
  Vector4 current{0.0f, 0.0f, 0.0f, 1.0f};
  Vector3 target{0.0f, 0.0f, 0.0f};
  int32_t headBone = -1;
  int32_t neckBone = -1;
  float yaw = 0.0f;
  float pitch = 0.0f;
  float cleared[2] = {0.0f, 0.0f};
  float framesSinceUpdate = 0.0f;
  float lastTime = -1.0f;
  int32_t mode = kHeadLookOff;
  CAnimPart* part = nullptr;
  float* globals = nullptr;
  uint8_t bigHead = 0;
  float headScale = 1.0f;
  float followRate = 1.0f;
  uint8_t reset = 0;
  uint8_t snap = 0;

 private:
  // The head bone's animated rotation (axis rows normalised).
  Vector4 AnimatedHead() const;
  float* Bone(int bone) const;
};

// Look at the point, following at rate.
void AnimPose_SetTarget(CHeadLook* look, const Vector3& point, float rate);
// Turn back to the animated head at rate.
void AnimPose_SetMode2(CHeadLook* look, float rate);
// Off, starting again from the animated head.
void AnimPose_Reset(CHeadLook* look);

// The global head-tracking switch (1 at start); while 0 every head follows its animation.
void ANIM_SetPlayerAnimPaused(int on);
int ANIM_GetHeadTracking();
