/*
 * Integrates the motion state of an object in whole steps and places it between or beyond steps
 * for drawing. A step runs StorePrevious, Evaluate, Advance: the first saves the state that
 * EvaluatePath blends from, the second moves position and orientation, the third rebuilds the
 * matrix and sets the time. EvaluatePath compares two clocks and writes only the matrix, so it can
 * run repeatedly between steps. Trajectory and controller point at each other, but neither deletes
 * the other.
 */
#include "anim/trajectory/trajectory.h"

#include <cmath>
#include <cstring>

#include "anim/pose/pose_math.h"
#include "platform/memory/heap.h"
#include "platform/runtime/game_timer.h"

namespace {

constexpr uint32_t kTrajectoryHeapFlags = 1024;
constexpr Vector4 kIdentityQuaternion{0.0f, 0.0f, 0.0f, 1.0f};
constexpr Vector4 kRestKey{0.0f, 0.0f, 0.0f, 1.0f};
// Beyond this many steps ahead the render clock is taken as out of step.
constexpr float kMostStepsAhead = 4.0f;

// An angle kept in [0, 2π) as a signed turn in (−π, π].
float SignedTurn(CAngle angle) { return angle.Value() > kPi ? angle.Value() - kTwoPi : angle.Value(); }

// normalise(q + factor·(ω ⊗ q)), ω a pure quaternion.
Vector4 Integrated(const Vector4& q, const Vector3& omega, float factor) {
  // A rotation changes at half of ω ⊗ q, so factor 0.5 advances one step and 0.5 * e advances e
  // steps. The sum is no longer of unit length, hence the normalising.
  const float w[4] = {omega.x, omega.y, omega.z, 0.0f};
  const float p[4] = {q.x, q.y, q.z, q.w};
  float product[4];
  QUAT_Multiply(w, p, product);
  const Vector4 d{product[0], product[1], product[2], product[3]};
  Vector4 out{q.x + factor * d.x, q.y + factor * d.y, q.z + factor * d.z, q.w + factor * d.w};
  QUAT_Normalise(out);
  return out;
}

}  // namespace

Vector4 TRAJ_HeadingQuaternion(float heading) {
  return {0.0f, std::sin(heading * 0.5f), 0.0f, std::cos(heading * 0.5f)};
}

void TRAJ_WorldMatrix(const Vector4& rotation, const Vector4& position, Matrix4& out) {
  rotation.ToMatrix4(out);
  out(3, 0) = position.x;
  out(3, 1) = position.y;
  out(3, 2) = position.z;
}

// ---- trajectory ----

CTrajectory::CTrajectory() : quaternion(kIdentityQuaternion), previousQuaternion(kIdentityQuaternion) {
  angularVelocity = previousAngularVelocity = {0.0f, 0.0f, 0.0f};
  Reset();
}

CTrajectory::~CTrajectory() { DetachController(); }

// Being noexcept, a null result makes the new expression yield null without running the
// constructor.
void* CTrajectory::operator new(size_t size) noexcept {
  return MEM_alloc("CTrajectory", static_cast<int32_t>(size), kTrajectoryHeapFlags);
}

void CTrajectory::operator delete(void* block) { MEM_free(block); }

void CTrajectory::Reset() {
  for (Vector4& key : keys) key = kRestKey;
  for (CAngle& angle : angles) angle = g_Angle0;
  quaternion = kIdentityQuaternion;
  angularVelocity = {0.0f, 0.0f, 0.0f};
  // StorePrevious copies only the keys the order covers. Order 2 during the call makes it
  // overwrite all three previous keys; the kept order is then put back.
  const int32_t keptPositionOrder = positionOrder;
  positionOrder = angularOrder = 2;
  orientationMode = kTrajectoryQuaternion;
  time = 0;
  StorePrevious();
  positionOrder = keptPositionOrder;
  // Set after StorePrevious, which clears it.
  dirty = 1;
  UpdateMatrix();
}

void CTrajectory::StorePrevious() {
  // Order 0 copies the position alone, order 1 the velocity too. The kKeys test bounds the copy if
  // the order is above 2.
  for (int i = 0; i <= positionOrder && i < kKeys; ++i) previousKeys[i] = keys[i];
  if (orientationMode == kTrajectoryHeading) {
    for (int i = 0; i <= angularOrder && i < kKeys; ++i) previousAngles[i] = angles[i];
    // Must come before the quaternion is saved below, since Evaluate changes only the angles in
    // heading mode.
    HeadingToQuaternion();
  }
  previousQuaternion = quaternion;
  if (angularOrder > 0) previousAngularVelocity = angularVelocity;
  previousTime = time;
  dirty = 0;
}

void CTrajectory::HeadingToQuaternion() {
  if (orientationMode == kTrajectoryHeading) {
    quaternion = TRAJ_HeadingQuaternion(angles[0].Value());
    // A stored turn of 3π/2 becomes an angular velocity of -π/2.
    if (angularOrder > 0) angularVelocity = {0.0f, SignedTurn(angles[1]), 0.0f};
  }
  if (controller) controller->OnStorePrevious();
}

void CTrajectory::UpdateMatrix() {
  const Vector4 rotation =
      orientationMode == kTrajectoryHeading ? TRAJ_HeadingQuaternion(angles[0].Value()) : quaternion;
  TRAJ_WorldMatrix(rotation, keys[0], world);
}

void CTrajectory::CopyFrom(const CTrajectory& other) {
  if (&other == this) return;
  world = other.world;
  std::memcpy(keys, other.keys, sizeof(keys));
  std::memcpy(previousKeys, other.previousKeys, sizeof(previousKeys));
  std::memcpy(angles, other.angles, sizeof(angles));
  std::memcpy(previousAngles, other.previousAngles, sizeof(previousAngles));
  quaternion = other.quaternion;
  previousQuaternion = other.previousQuaternion;
  angularVelocity = other.angularVelocity;
  previousAngularVelocity = other.previousAngularVelocity;
  time = other.time;
  previousTime = other.previousTime;
  timeStep = other.timeStep;
  positionOrder = other.positionOrder;
  angularOrder = other.angularOrder;
  orientationMode = other.orientationMode;
  enabled = other.enabled;
  dirty = other.dirty;
}

void CTrajectory::DetachController() {
  // The link is cleared before OnDetach, so the hook sees a trajectory without a controller while
  // its own pointer is still set.
  CTrajectoryController* old = controller;
  controller = nullptr;
  // A controller that has moved on to another trajectory keeps that one.
  if (old && old->trajectory == this) {
    old->OnDetach();
    old->enabled = 0;
    old->trajectory = nullptr;
  }
  enabled = 0;
  time = 0;
  dirty = 1;
}

// ---- controller ----

CTrajectoryController::CTrajectoryController() { Reset(); }

CTrajectoryController::~CTrajectoryController() {
  if (trajectory && trajectory->controller == this) trajectory->controller = nullptr;
}

void CTrajectoryController::Reset() {
  std::memcpy(name, "DFLT", 4);
  // The four bytes include the terminating zero.
  std::memcpy(name + 4, "CTL", 4);
  trajectory = nullptr;
  enabled = 0;
  firstClock = secondClock = nullptr;
}

void CTrajectoryController::SetName(const char* newName) {
  // strncpy adds no terminator when the source has seven or more characters; the zeroed eighth
  // byte provides it. A null name leaves the name empty.
  std::memset(name, 0, sizeof(name));
  if (newName) std::strncpy(name, newName, kNameChars);
}

void CTrajectoryController::SetClocks(CClock* first, CClock* second) {
  firstClock = first;
  secondClock = second;
}

void CTrajectoryController::Attach(CTrajectory* newTrajectory) {
  if (!newTrajectory || newTrajectory == trajectory) return;
  // Must come first: it releases the old controller and clears enabled, which is set again below.
  newTrajectory->DetachController();
  trajectory = newTrajectory;
  newTrajectory->controller = this;
  enabled = 1;
  newTrajectory->enabled = 1;
  newTrajectory->time = 0;
  newTrajectory->dirty = 1;
}

// Either way the trajectory's time restarts at 0, even if the flag was already in that state.
void CTrajectoryController::SetEnabled(bool on) {
  enabled = on ? 1 : 0;
  if (!trajectory) return;
  trajectory->enabled = on ? 1 : 0;
  trajectory->time = 0;
  trajectory->dirty = 1;
}

void CTrajectoryController::Start() { SetEnabled(true); }

void CTrajectoryController::StorePrevious() {
  if (Active()) trajectory->StorePrevious();
}

void CTrajectoryController::UpdateMatrix() {
  if (trajectory) trajectory->UpdateMatrix();
}

// Time builds on previousTime, so it moves on only after StorePrevious; a second call in a row
// does not add the step again.
void CTrajectoryController::Advance() {
  if (!Active()) return;
  UpdateMatrix();
  trajectory->time = trajectory->timeStep + trajectory->previousTime;
}

void CTrajectoryController::Evaluate() {
  if (!Active()) return;
  CTrajectory& t = *trajectory;
  Vector4& position = t.keys[0];
  Vector4& velocity = t.keys[1];
  const Vector4& acceleration = t.keys[2];
  if (t.positionOrder == 1 || t.positionOrder == 2) {
    // The position uses the velocity from before its update: velocity 2 and acceleration 1 move it
    // by 2.5 and leave velocity 3. Updating the velocity first would move it by 3.5.
    position.x += velocity.x;
    position.y += velocity.y;
    position.z += velocity.z;
    if (t.positionOrder == 2) {
      position.x += 0.5f * acceleration.x;
      position.y += 0.5f * acceleration.y;
      position.z += 0.5f * acceleration.z;
      velocity.x += acceleration.x;
      velocity.y += acceleration.y;
      velocity.z += acceleration.z;
    }
  }
  if (t.angularOrder != 1 && t.angularOrder != 2) return;
  if (t.orientationMode == kTrajectoryHeading) {
    t.angles[0] = t.angles[0] + t.angles[1];
    if (t.angularOrder == 2) {
      t.angles[0] = t.angles[0] + CAngle::ScaleShortest(t.angles[2], 0.5f);
      t.angles[1] = t.angles[1] + t.angles[2];
    }
  } else {
    t.quaternion = Integrated(t.quaternion, t.angularVelocity, 0.5f);
  }
}

void CTrajectoryController::EvaluatePath() {
  if (!Active()) return;
  CTrajectory& t = *trajectory;
  const float ticksPerFrame = firstClock ? static_cast<float>(firstClock->rateA) : 0.0f;
  if (!firstClock || !secondClock || !(ticksPerFrame > 0.0f)) {
    UpdateMatrix();
    return;
  }
  // Lead of the second clock over the first in steps, negative when it is behind. Widening before
  // the subtraction keeps the difference from wrapping in a narrower type.
  const float e = static_cast<float>(int64_t{secondClock->Now()} - firstClock->Now()) / ticksPerFrame;
  if (e > kMostStepsAhead || e == 0.0f) {
    UpdateMatrix();
    return;
  }
  const bool heading = t.orientationMode == kTrajectoryHeading;
  Vector4 position;
  Vector4 rotation;
  // Only one earlier state is kept, so the object stays there however far behind the clock is.
  if (e <= -1.0f) {
    position = t.previousKeys[0];
    rotation = heading ? TRAJ_HeadingQuaternion(t.previousAngles[0].Value()) : t.previousQuaternion;
  } else if (e < 0.0f) {
    const Vector4& now = t.keys[0];
    const Vector4& before = t.previousKeys[0];
    // Going from 10 to 14, e = -0.25 gives 14 - 1 = 13. The rotation uses 1 + e = 0.75, the same
    // point measured from the earlier step.
    position = {now.x + e * (now.x - before.x), now.y + e * (now.y - before.y), now.z + e * (now.z - before.z), 1.0f};
    if (heading) {
      rotation = TRAJ_HeadingQuaternion(CAngle::Lerp(t.previousAngles[0], t.angles[0], 1.0f + e).Value());
    } else {
      rotation.Slerp(t.previousQuaternion, t.quaternion, 1.0f + e);
    }
  } else {
    const Vector4& p = t.keys[0];
    const Vector4& v = t.keys[1];
    const Vector4& a = t.keys[2];
    // Continues the motion by e steps: position 10, velocity 2, acceleration 1 and e = 0.5 give 10
    // + 1 + 0.125 = 11.125.
    const float half = t.positionOrder == 2 ? 0.5f * e * e : 0.0f;
    position = {p.x + e * v.x + half * a.x, p.y + e * v.y + half * a.y, p.z + e * v.z + half * a.z, 1.0f};
    if (heading) {
      CAngle h = t.angles[0] + CAngle::ScaleShortest(t.angles[1], e);
      if (t.angularOrder == 2) h = h + CAngle::ScaleShortest(t.angles[2], 0.5f * e * e);
      rotation = TRAJ_HeadingQuaternion(h.Value());
    } else {
      rotation = Integrated(t.quaternion, t.angularVelocity, e * 0.5f);
    }
  }
  TRAJ_WorldMatrix(rotation, position, t.world);
}
