#pragma once
// A loose helmet: a small rigid body knocked off a skater's head. It flies
// under gravity, bounces off the players' bodies, the boards and the ice and
// comes to rest; once it has flown over the boards only the ice acts on it.
// Two motion states are kept so that the pose can be interpolated and
// extrapolated between simulation steps.

#include "platform/math/vecmath.h"

class tSkater;

// Units: rink units (157.48 to the metre), a step taken as 1/30 s.
constexpr float HELMET_METRES_PER_UNIT = 1.0f / 157.48f;
constexpr float HELMET_STEPS_PER_SECOND = 30.0f;
constexpr float HELMET_SPEED_FACTOR = 1.0f / (HELMET_METRES_PER_UNIT * HELMET_STEPS_PER_SECOND);
constexpr float HELMET_ACCEL_FACTOR =
    1.0f / (HELMET_METRES_PER_UNIT * HELMET_STEPS_PER_SECOND * HELMET_STEPS_PER_SECOND);
constexpr float HELMET_GRAVITY = 9.8f * HELMET_ACCEL_FACTOR;
constexpr float HELMET_ICE_HEIGHT = 16.0f;
constexpr float HELMET_DAMPING = 0.995f;
constexpr float HELMET_PLAYER_RADIUS = 24.0f;
constexpr float HELMET_BOARD_RADIUS = 16.0f;

struct HelmetMotion {
  Vector4 position;     // w kept
  Vector4 orientation;  // quaternion
  Vector4 velocity;     // w 0
};

class CLooseHelmet {
 public:
  // Leaves the owner's head (its bone matrix when his pose is placed, else
  // his position at head height) sideways at 2 m/s on top of his motion.
  explicit CLooseHelmet(tSkater* owner);
  virtual ~CLooseHelmet() = default;
  CLooseHelmet(const CLooseHelmet&) = delete;
  CLooseHelmet& operator=(const CLooseHelmet&) = delete;

  // Sets the state from a head bone matrix (rows: axes, row 3 translation)
  // and the owner's ground velocity.
  void StartFrom(const Matrix4& head, const Vector3& ownerVelocity);
  // One simulation step.
  void Step();
  // The owner's loose-helmet matrix at the fraction f between the previous
  // and the current state (1 the current; above 1 extrapolates).
  void UpdatePose(float f);

  void CollideIce(HelmetMotion& s) const;
  void CollideBoards(HelmetMotion& s);
  void CollidePlayers(const HelmetMotion& from, HelmetMotion& to) const;
  // The helmet's sweep against the collision model of a net within 288.
  void CollideNets(const HelmetMotion& from, HelmetMotion& to) const;

  HelmetMotion& Current() { return states_[current_]; }
  const HelmetMotion& Current() const { return states_[current_]; }
  const HelmetMotion& Previous() const { return states_[previous_]; }
  bool OutOfPlay() const { return outOfPlay_; }
  int OwnerHandle() const { return owner_; }
  const Matrix4& WorldMatrix() const { return world_; }
  const Matrix4& ModelOffset() const { return modelOffset_; }
  float HeadScale() const { return headScale_; }

 private:
  HelmetMotion states_[2];
  int current_ = 1;
  int previous_ = 0;
  Matrix4 modelOffset_;
  float headScale_ = 1.0f;
  int owner_ = -1;
  bool outOfPlay_ = false;
  Matrix4 world_;
};

// A helmet that met a body point (radius) is pushed out of it and, while it
// closes on the point's velocity, bounced off with 1.3 times that speed.
// False, and nothing changed, for a helmet exactly at the point.
bool HELMET_PushOffPoint(HelmetMotion& to, const Vector3& point, float radius, const Vector3& pointVelocity);
// The extrapolation factor: clamp(ahead / step, -1, 4) + 1 (0 to 5); 1 for
// a step length that is not positive.
float HELMET_ExtrapolationFactor(float ahead, float step);
// The unit quaternion of a bone matrix's rotation after re-orthonormalisation.
Vector4 HELMET_FromBoneMatrix(const Matrix4& bone);
