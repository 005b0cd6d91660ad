#pragma once
// Rigid bodies with an adaptive midpoint integrator, and the puck's body: a
// swept sphere for continuous tests against collision shapes and a contact
// response with friction and restitution from the collision materials.

#include <cstdint>

#include "geomlib/core/geomlib.h"
#include "geomlib/shapes/shapes.h"
#include "physics/physics_engine.h"

// A quaternion as the body stores it: the scalar part first.
struct tBodyQuat {
  float s, x, y, z;
};

// One state of a body: 16 integrated floats, their derivative, and what is
// derived from them (72 floats).
struct tBodyState {
  Vector4 position;  // w 1
  Vector4 momentum;
  Vector4 angularMomentum;
  tBodyQuat orientation;
  Vector4 velocity;
  Vector4 force;
  Vector4 torque;
  tBodyQuat orientationRate;
  Matrix4 worldInverseInertia;
  Matrix4 rotation;
  Vector4 angularVelocity;
  float speed;
  float spare[3];
};
static_assert(sizeof(tBodyState) == 72 * sizeof(float));

class CCollisionGroup;

class CPhysicsBody : public CPhysicsBodyBase {
 public:
  static constexpr int kBodyType = 9;
  static constexpr float kInitialSubStep = 1.0f / 180.0f;
  static constexpr float kMinSubStep = 0.0016666667f;  // 1/600 s
  static constexpr float kMaxSubStep = 0.033333335f;   // 1/30 s

  CPhysicsBody();

  void Integrate(float dt) override;
  void UpdateBound() override;
  void Derivative(int state) override;
  void Derive(int state) override;
  // One midpoint step of length step from the current into the trial state.
  void MidpointStep(float step);

  tBodyState& State(int index) { return states[index]; }
  tBodyState& Current() { return states[current]; }
  const tBodyState& Current() const { return states[current]; }
  Vector3 Position() const;
  Vector3 Velocity() const;

  void SetPositionAll(const Vector3& p);
  // Velocity, momentum and speed of the current state.
  void SetVelocity(const Vector3& v);
  void SetMass(float mass);
  // Adds s x d into the correction: per component the larger of two terms
  // pushing the same way, the sum of terms pushing opposite ways.
  void AccumulateCorrection(const Vector3& d, float s);
  void ApplyCorrection();
  void ClearContacts();
  // Answers the earliest contact the body moves into: back along the path to
  // the time of impact, and the response velocity. Releases the contacts.
  void ResolveContacts(bool scaleByTime, float minFactor);

  GEOMLIB::CContactList contacts;
  GEOMLIB::CContactList* testList = &contacts;
  Vector3 correction{};
  int32_t frozen = 0;
  tBodyState states[3];
  float subStep = kInitialSubStep;
  Vector3 startPosition{};
  float mass = 1.0f;
  float inverseMass = 1.0f;
  Matrix4 inertia = g_IdentityMatrix4;
  Matrix4 inverseInertia = g_IdentityMatrix4;
};

// The puck's body: its swept sphere of radius 6 follows the body's motion
// over the frame.
class CPuckBody : public CPhysicsBody {
 public:
  static constexpr float kRadius = 6.0f;

  CPuckBody();
  ~CPuckBody() override = default;
  CPuckBody(const CPuckBody&) = delete;
  CPuckBody& operator=(const CPuckBody&) = delete;

  // The frame's motion: from start to end, both kept at least one radius
  // above the ice; sets the velocity and the sweep.
  void SetContactFrame(const Vector3& start, const Vector3& end);
  void UpdateSweep();
  // Sweeps against every item of a collision group (brought up to date first)
  // through the pair tests into the test list; true when the list holds any contact.
  bool CollideGroup(CCollisionGroup* group);

  GEOMLIB::CGeomShape* shape;
  GEOMLIB::CGeomRay ray;
  uint8_t sweepValid = 0;
  int32_t puckWord = -1;
  int32_t puckFlags = 0;
};

// The collision material of the puck: "Puck" of the match's material table.
const GEOMLIB::CGeomMaterial* PuckMaterial();

// Speeds at or below this bounce fully and slide without friction.
constexpr float kResponseThreshold = 8.0f;

// Stores the relative velocity and the normal speed of a contact.
void ContactSetRelativeVelocity(GEOMLIB::CContact& contact, const Vector3& velocity);
// The velocity after the contact: the normal part reversed and scaled by the
// restitution, the tangential part shrunk by the friction.
Vector3 ContactResponse(const GEOMLIB::CContact& contact, bool scaleByTime, float minFactor);
