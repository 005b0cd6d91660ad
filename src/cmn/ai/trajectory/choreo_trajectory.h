#pragma once
// The choreography controller: while a staged scene or a replay drives an
// object through keyed poses, it holds the object's render path, keeps a copy
// of the path as it was and gives it back when it lets go. One per handle;
// handle 41 (the crowd figure) never changes anything.

#include <cstdint>

#include "anim/trajectory/trajectory.h"
#include "cmn/ai/world/vector3.h"
#include "platform/math/angle.h"

class CClock;

class CChoreoTrajectory : public CTrajectoryController {
 public:
  static constexpr int kInertHandle = 41;

  CChoreoTrajectory();
  // Binds the handle and clock; enabled unless the handle is 41.
  void Init(int handle, CClock* clock);
  void Attach(CTrajectory* path) override;
  void OnDetach() override {}
  // The path as it was before the attach, given back to the controller it had.
  void Detach();
  // The path's quaternion from the rotation of its world matrix.
  void ExportRotation();
  void SetPoseQuaternion(const CFVector3& position, const CFVector3& velocity, const Vector4& rotation);
  void SetPoseFacing(const CFVector3& position, const CFVector3& velocity, CAngle facing);
  void SetPoseFacingOffset(const CFVector3& position, const CFVector3& velocity, CAngle facing, float offset);

  int32_t handle = 0;
  CClock* clock = nullptr;
  uint32_t savedDisplay = 0;
  CTrajectoryController* previousController = nullptr;
  int32_t previousEnabled = 0;
  CTrajectory savedPath;

 private:
  void ShiftKeys();
};
