/*
 * Lends an object's render path to a staged pose source and gives it back afterwards. Attach
 * records the path's controller and contents, the pose setters shift the current keys into the
 * previous ones and write new keys with a matching world matrix, and Detach restores what was
 * recorded. Init belongs before Attach, since the handle decides whether the path's orders and
 * time step are changed.
 */
#include "cmn/ai/trajectory/choreo_trajectory.h"

#include "platform/runtime/game_timer.h"

CChoreoTrajectory::CChoreoTrajectory() { SetName("RP_TRAJ"); }

void CChoreoTrajectory::Init(int objectHandle, CClock* choreographyClock) {
  handle = objectHandle;
  clock = choreographyClock;
  if (handle != kInertHandle) enabled = 1;
}

void CChoreoTrajectory::Attach(CTrajectory* path) {
  if (!path) return;
  // Attached already (a second scene before the first let go): the path's own
  // controller and copy stay the ones taken the first time.
  if (path == trajectory) return;
  // Read before the base attach takes the path over, so that Detach can return it to this
  // controller with the same enabled value.
  previousController = path->controller;
  previousEnabled = previousController ? previousController->enabled : 0;
  savedPath.CopyFrom(*path);
  CTrajectoryController::Attach(path);
  path->positionOrder = 0;
  path->angularOrder = 0;
  if (handle == kInertHandle) return;
  path->timeStep = CGameTimer::kUnitsPerStep;
}

void CChoreoTrajectory::Detach() {
  // The crowd figure's path too was taken at the attach.
  if (!trajectory) return;
  CTrajectory* path = trajectory;
  path->DetachController();
  path->CopyFrom(savedPath);
  // The controller that drove the path before (the object's simulation)
  // drives it again, as it was: without it the object would never move again.
  if (previousController && previousController != this) {
    // Set after CopyFrom, so that the copy cannot overwrite the link.
    path->controller = previousController;
    previousController->trajectory = path;
    previousController->enabled = previousEnabled;
  }
  previousController = nullptr;
}

void CChoreoTrajectory::ExportRotation() {
  if (handle == kInertHandle || !trajectory) return;
  trajectory->quaternion.FromMatrix4(trajectory->world);
}

// Callers check trajectory first and write their new keys afterwards. With time 330 and the clock
// at 660, previousTime becomes 330 and time 660; a second pose at 660 leaves both at 660.
void CChoreoTrajectory::ShiftKeys() {
  trajectory->previousKeys[0] = trajectory->keys[0];
  trajectory->previousKeys[1] = trajectory->keys[1];
  trajectory->previousQuaternion = trajectory->quaternion;
  trajectory->previousAngles[0] = trajectory->angles[0];
  trajectory->previousTime = trajectory->time;
  trajectory->time = clock ? clock->Now() : trajectory->time;
}

void CChoreoTrajectory::SetPoseQuaternion(const CFVector3& position, const CFVector3& velocity,
                                          const Vector4& rotation) {
  if (!trajectory) return;
  ShiftKeys();
  trajectory->keys[0] = {position.x, position.y, position.z, 1.0f};
  trajectory->keys[1] = {velocity.x, velocity.y, velocity.z, 1.0f};
  trajectory->quaternion = rotation;
  TRAJ_WorldMatrix(rotation, trajectory->keys[0], trajectory->world);
}

void CChoreoTrajectory::SetPoseFacing(const CFVector3& position, const CFVector3& velocity, CAngle facing) {
  if (handle == kInertHandle || !trajectory) return;
  ShiftKeys();
  trajectory->keys[0] = {position.x, position.y, position.z, 1.0f};
  trajectory->keys[1] = {velocity.x, velocity.y, velocity.z, 1.0f};
  trajectory->angles[0] = facing;
  trajectory->orientationMode = kTrajectoryHeading;
  TRAJ_WorldMatrix(TRAJ_HeadingQuaternion(facing.Value()), trajectory->keys[0], trajectory->world);
}

void CChoreoTrajectory::SetPoseFacingOffset(const CFVector3& position, const CFVector3& velocity, CAngle facing,
                                            float offset) {
  SetPoseFacing(position, velocity, facing);
  // SetPoseFacing does not tell whether it wrote, so its test is repeated before the matrix is
  // touched.
  if (handle == kInertHandle || !trajectory) return;
  Matrix4& world = trajectory->world;
  // Only the matrix moves; keys[0] keeps the position passed in. With row 2 at (0, 0, 1) and an
  // offset of 10, row 3 gains 10 in z.
  for (int axis = 0; axis < 3; ++axis) world(3, axis) += offset * world(2, axis);
}
