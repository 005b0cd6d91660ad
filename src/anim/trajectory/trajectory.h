#pragma once
// The motion state of one thing that moves through the world (a player, the
// puck, a net, a camera): a position with up to two derivatives, an
// orientation kept as a heading about the vertical axis or as a quaternion
// with its derivatives, the same values one simulation step earlier, a time
// and the world matrix that results. A controller drives one trajectory: it
// integrates the state per simulation step and, at render time, places the
// object between or beyond steps by comparing two clocks.

#include <cstddef>
#include <cstdint>

#include "platform/math/angle.h"
#include "platform/math/vecmath.h"

class CClock;
class CTrajectoryController;

// Orientation modes.
constexpr int32_t kTrajectoryHeading = 0;
constexpr int32_t kTrajectoryQuaternion = 1;

class CTrajectory {
 public:
  // Position, velocity (per step) and acceleration (per step squared).
  static constexpr int kKeys = 3;

  CTrajectory();
  // Leaves its controller without a trajectory.
  virtual ~CTrajectory();
  CTrajectory(const CTrajectory&) = delete;
  CTrajectory& operator=(const CTrajectory&) = delete;

  // From the game heap (tag "CTrajectory"); null when there is no room.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block);

  // Everything but the controller link; copying from itself does nothing.
  virtual void CopyFrom(const CTrajectory& other);
  // At rest at the origin, facing the identity; leaves quaternion mode with
  // angular order 2, the position order as it was.
  virtual void Reset();
  // The current state becomes the previous step's.
  virtual void StorePrevious();

  // In heading mode: the quaternion (and with an angular order the angular
  // velocity) from the heading; then the controller's previous-state hook.
  void HeadingToQuaternion();
  // Rotation from the heading or the quaternion, translation from the position.
  void UpdateMatrix();
  // Tells the controller, disables both and unlinks them.
  void DetachController();

  Vector4 keys[kKeys];
  Vector4 previousKeys[kKeys];
  Vector4 quaternion;
  Vector4 previousQuaternion;
  Vector3 angularVelocity;
  Vector3 previousAngularVelocity;
  CAngle angles[kKeys];  // heading, heading velocity, heading acceleration
  CAngle previousAngles[kKeys];
  int32_t time = 0;
  int32_t previousTime = 0;
  Matrix4 world;
  int32_t timeStep = 0;
  int32_t positionOrder = 0;
  int32_t angularOrder = 0;
  int32_t orientationMode = kTrajectoryHeading;
  uint8_t enabled = 0;
  uint8_t dirty = 0;
  CTrajectoryController* controller = nullptr;
};

class CTrajectoryController {
 public:
  static constexpr int kNameChars = 7;

  CTrajectoryController();
  // Leaves its trajectory without a controller.
  virtual ~CTrajectoryController();
  CTrajectoryController(const CTrajectoryController&) = delete;
  CTrajectoryController& operator=(const CTrajectoryController&) = delete;

  // Takes the trajectory over from its old controller and enables both;
  // nothing for none or for the trajectory already attached.
  virtual void Attach(CTrajectory* trajectory);
  // The trajectory is being taken away.
  virtual void OnDetach() = 0;
  virtual void StorePrevious();
  // One simulation step of integration.
  virtual void Evaluate();
  // The world matrix, then time = time step + previous time.
  virtual void Advance();
  // Render-time placement into the world matrix; the state is not changed.
  virtual void EvaluatePath();
  // Called while the trajectory stores its previous state.
  virtual void OnStorePrevious() {}
  virtual void Start();
  virtual void UpdateMatrix();

  // As constructed: the default name, no trajectory, disabled, no clocks.
  void Reset();
  // At most seven characters are kept.
  void SetName(const char* newName);
  void SetEnabled(bool on);
  // The simulation clock and the render clock.
  void SetClocks(CClock* first, CClock* second);
  bool Active() const { return enabled != 0 && trajectory != nullptr; }

  char name[kNameChars + 1];
  CTrajectory* trajectory = nullptr;
  int32_t enabled = 0;
  CClock* firstClock = nullptr;
  CClock* secondClock = nullptr;
};

// The heading about the vertical axis as a quaternion (0, sin h/2, 0, cos h/2).
Vector4 TRAJ_HeadingQuaternion(float heading);
// A rotation (quaternion) and a translation as a world matrix.
void TRAJ_WorldMatrix(const Vector4& rotation, const Vector4& position, Matrix4& out);
