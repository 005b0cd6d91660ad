// Rigid bodies: the adaptive midpoint integrator with its energy check, the
// derived quantities of a state, position corrections and the puck's swept
// sphere with its contact response.
#include "physics/physics_body.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "geomlib/groups/collision_groups.h"
#include "geomlib/intersect/shape_tests.h"
#include "geomlib/math/matrix_helpers.h"
#include "geomlib/names/collision_names.h"
#include "geomlib/shapes/shape_math.h"

namespace {

// Advances rigid bodies by midpoint steps from the current state into the trial state, repeating a
// step at a shorter length when rotational energy grows too much. Momentum, angular momentum and
// orientation are primary values; Derive recomputes velocity, rotation and angular velocity from
// them. The puck adds a contact path: SetContactFrame sets its motion and sweep, CollideGroup
// gathers contacts in the test list, and ResolveContacts turns the earliest into a new velocity
// and a pending correction. That correction moves the body only when ApplyCorrection runs.
constexpr float kEnergyRatio = 1.001f;
constexpr float kEnergyGain = 0.001f;
// Time left at or below this is dropped, so rounding in the remaining time does not cause one more
// tiny step.
constexpr float kIntervalEnd = 0.00001f;


Vector4 addScaled(const Vector4& a, const Vector4& b, float s) {
  return {a.x + b.x * s, a.y + b.y * s, a.z + b.z * s, a.w + b.w * s};
}
tBodyQuat addScaled(const tBodyQuat& a, const tBodyQuat& b, float s) {
  return {a.s + b.s * s, a.x + b.x * s, a.y + b.y * s, a.z + b.z * s};
}

// The body keeps its quaternion scalar first; the platform's helpers take x, y, z, w.
Vector4 asXYZW(const tBodyQuat& q) { return {q.x, q.y, q.z, q.s}; }
tBodyQuat asBody(const Vector4& q) { return {q.w, q.x, q.y, q.z}; }

// out = a b c as matrices (3 x 3 parts; the rest of out is the identity's).
void product3(const Matrix4& a, const Matrix4& b, const Matrix4& c, Matrix4& out) {
  Matrix4 ab = g_IdentityMatrix4;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) ab(i, j) = a(i, 0) * b(0, j) + a(i, 1) * b(1, j) + a(i, 2) * b(2, j);
  // out is reset before c is read, so out must not be the same matrix as c.
  out = g_IdentityMatrix4;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out(i, j) = ab(i, 0) * c(0, j) + ab(i, 1) * c(1, j) + ab(i, 2) * c(2, j);
}

// Twice the rotational kinetic energy; linear motion does not enter the check in Integrate.
float energy(const tBodyState& s) { return Dot(GEOMLIB::XYZ(s.angularMomentum), GEOMLIB::XYZ(s.angularVelocity)); }

const GEOMLIB::CGeomMaterial* orDefault(const GEOMLIB::CGeomMaterial* material) {
  return material ? material : GEOMLIB::DefaultMaterial();
}

}  // namespace

CPhysicsBody::CPhysicsBody() {
  type = kBodyType;
  std::memset(states, 0, sizeof states);
  // Derive normalises the quaternion, so the identity orientation has to replace the zeros first.
  for (int i = 0; i < 3; ++i) {
    stateBuffers[i] = &states[i].position.x;
    states[i].position = {0, 0, 0, 1};
    states[i].orientation = {1, 0, 0, 0};
    Derive(i);
  }
}

Vector3 CPhysicsBody::Position() const { return GEOMLIB::XYZ(Current().position); }
Vector3 CPhysicsBody::Velocity() const { return GEOMLIB::XYZ(Current().velocity); }

void CPhysicsBody::Derivative(int index) {
  tBodyState& s = states[index];
  // The callback must work on the state whose index it gets, since MidpointStep evaluates both the
  // current and the trial state.
  if (force) force(this, index);
  const Vector4& w = s.angularVelocity;
  const Vector4 orientation = asXYZW(s.orientation);
  const float half[4] = {-0.5f * w.x, -0.5f * w.y, -0.5f * w.z, 0.0f};
  Vector4 rate;
  QUAT_Multiply(&orientation.x, half, &rate.x);
  s.orientationRate = asBody(rate);
}

void CPhysicsBody::Derive(int index) {
  tBodyState& s = states[index];
  s.velocity = {s.momentum.x * inverseMass, s.momentum.y * inverseMass, s.momentum.z * inverseMass, 0.0f};
  s.speed = std::sqrt(Dot(GEOMLIB::XYZ(s.velocity), GEOMLIB::XYZ(s.velocity)));
  Vector4 orientation = asXYZW(s.orientation);
  // Adding scaled rates changes the quaternion's length, and the rotation matrix below needs a
  // unit one.
  QUAT_Normalise(orientation);
  s.orientation = asBody(orientation);
  MATRIX4_FromQuaternion(orientation, s.rotation);
  Matrix4 transposed;
  transposed.Transpose(s.rotation);
  // Turns the body-frame inverse inertia into world axes as R I R transposed, so the rotation must
  // be up to date by now.
  product3(s.rotation, inverseInertia, transposed, s.worldInverseInertia);
  const Vector4& l = s.angularMomentum;
  const Matrix4& m = s.worldInverseInertia;
  s.angularVelocity = {m(0, 0) * l.x + m(0, 1) * l.y + m(0, 2) * l.z, m(1, 0) * l.x + m(1, 1) * l.y + m(1, 2) * l.z,
                       m(2, 0) * l.x + m(2, 1) * l.y + m(2, 2) * l.z, 0.0f};
}

// The trial state serves first as the midpoint, then as the result, so trial and current must be
// different slots. With unit mass, no momentum, force 10 and step 0.1, the midpoint velocity is
// 0.5, so position gains 0.05 and momentum gains 1.
void CPhysicsBody::MidpointStep(float step) {
  const tBodyState& from = states[current];
  tBodyState& to = states[trial];
  Derivative(current);
  to.position = addScaled(from.position, from.velocity, step / 2);
  to.momentum = addScaled(from.momentum, from.force, step / 2);
  to.angularMomentum = addScaled(from.angularMomentum, from.torque, step / 2);
  to.orientation = addScaled(from.orientation, from.orientationRate, step / 2);
  Derive(trial);
  Derivative(trial);
  // These velocities and rates still belong to the midpoint; the last Derive replaces the
  // velocity, so it has to come after all four sums.
  to.position = addScaled(from.position, to.velocity, step);
  to.momentum = addScaled(from.momentum, to.force, step);
  to.angularMomentum = addScaled(from.angularMomentum, to.torque, step);
  to.orientation = addScaled(from.orientation, to.orientationRate, step);
  Derive(trial);
}

void CPhysicsBody::Integrate(float x) {
  // A frozen body's trial is its current state, so that the engine's commit keeps it in place.
  if (frozen || x <= kIntervalEnd) {
    states[trial] = states[current];
    return;
  }
  bool first = true;
  while (x > kIntervalEnd) {
    const float e0 = energy(states[current]);
    // subStep carries over between calls. From 1/180, an interval of 1/60 with no rejection takes
    // steps of 1/180 and 1/90.
    float step = std::min(x, subStep);
    for (;;) {
      MidpointStep(step);
      const float e1 = energy(states[trial]);
      // Both limits must be exceeded: a rise from 100 to 100.2 is rejected, one from 0.1 to 0.1005
      // passes. Energy loss is accepted, and zero starting energy skips the division.
      if (e0 != 0.0f && e1 / e0 > kEnergyRatio && e1 - e0 > kEnergyGain) {
        subStep *= 0.5f;
        if (subStep < kMinSubStep) {
          // Only the next step uses the raised value. The step variable keeps the length the trial
          // was computed with, so the time subtracted below matches it.
          subStep = kMinSubStep;
          break;  // accepted as it is
        }
        step = std::min(x, subStep);
        continue;
      }
      subStep = std::min(subStep * 2.0f, kMaxSubStep);
      break;
    }
    if (first) {
      SwapSaved();
      first = false;
    }
    CommitTrial();
    x -= step;
  }
  CommitTrial();
  SwapSaved();
}

void CPhysicsBody::UpdateBound() {
  const Vector4& p = Current().position;
  boundCentre = {p.x, p.y, 0.0f};
}

void CPhysicsBody::SetPositionAll(const Vector3& p) {
  // Writing every slot keeps an old position from returning when the current index changes.
  for (tBodyState& s : states) s.position = GEOMLIB::AsPoint(p);
}

void CPhysicsBody::SetVelocity(const Vector3& v) {
  tBodyState& s = Current();
  s.velocity = GEOMLIB::AsVector(v);
  // Derive recomputes velocity from momentum, so without this line the new velocity would be lost
  // at the next Derive.
  s.momentum = GEOMLIB::AsVector(v * mass);
  s.speed = std::sqrt(Dot(v, v));
}

void CPhysicsBody::SetMass(float m) {
  mass = m;
  // A zero mass gets a zero inverse, so Derive gives such a body no velocity. Momentum is kept, so
  // doubling the mass halves the speed.
  inverseMass = m != 0.0f ? 1.0f / m : 0.0f;
  for (int i = 0; i < 3; ++i) Derive(i);
}

void CPhysicsBody::AccumulateCorrection(const Vector3& d, float s) {
  float* sum[3] = {&correction.x, &correction.y, &correction.z};
  const float term[3] = {d.x * s, d.y * s, d.z * s};
  for (int i = 0; i < 3; ++i) {
    float& held = *sum[i];
    // Contacts pushing the same way do not add up: 2 then 3 gives 3, and a following -1 gives 2.
    if ((held >= 0.0f && term[i] >= 0.0f) || (held <= 0.0f && term[i] <= 0.0f))
      held = std::fabs(term[i]) > std::fabs(held) ? term[i] : held;
    else
      held += term[i];
  }
}

void CPhysicsBody::ApplyCorrection() {
  tBodyState& s = Current();
  s.position = {s.position.x + correction.x, s.position.y + correction.y, s.position.z + correction.z, s.position.w};
  correction = {0, 0, 0};
}

void CPhysicsBody::ClearContacts() {
  contacts.Release();
  testList = &contacts;
}

void CPhysicsBody::ResolveContacts(bool scaleByTime, float minFactor) {
  if (!contacts.head) return;
  const Vector3 velocity = Velocity();
  contacts.DropSeparating(velocity);
  // The earliest touch along the puck's motion (the list's times differ in
  // meaning between tests).
  GEOMLIB::CContact* first = nullptr;
  float firstTime = 0.0f;
  for (GEOMLIB::CContact* contact = contacts.head; contact; contact = contact->next) {
    const float time = GEOMLIB::ContactMotionFraction(*contact);
    // On equal times the contact nearer the head of the list wins.
    if (!first || time < firstTime) {
      first = contact;
      firstTime = time;
    }
  }
  if (first) {
    // Takes back the path after the touch: a 10 unit move touched at 0.25 gives -7.5.
    AccumulateCorrection(Position() - startPosition, -(1.0f - firstTime));
    // Using the body's own velocity as the relative one treats the other side as at rest.
    ContactSetRelativeVelocity(*first, velocity);
    SetVelocity(ContactResponse(*first, scaleByTime, minFactor));
  }
  // first points into this list, so the release has to come last.
  contacts.Release();
}

// The puck.

const GEOMLIB::CGeomMaterial* PuckMaterial() { return COLLIDE_Material(kMaterialPuck); }

CPuckBody::CPuckBody() : shape(&ray) {
  ray.radius = kRadius;
  ray.material = PuckMaterial();
}

void CPuckBody::SetContactFrame(const Vector3& start, const Vector3& end) {
  const float radius = ray.radius;
  Current().position = {end.x, std::max(end.y, radius), end.z, 1.0f};
  startPosition = {start.x, std::max(start.y, radius), start.z};
  // Without this reset UpdateSweep would return early and keep the previous frame's sweep.
  sweepValid = 0;
  UpdateSweep();
}

void CPuckBody::UpdateSweep() {
  if (sweepValid) return;
  Vector3 d = Position() - startPosition;
  // Must precede Normalise, which turns d into a direction. The velocity is thus the whole
  // displacement, so the response threshold is in distance per frame.
  SetVelocity(d);
  const float length = d.Normalise();
  // A puck that did not move gets a short length instead of zero.
  ray.SetSegment(GEOMLIB::AsPoint(startPosition), GEOMLIB::AsPoint(d), ray.radius, length > 0.0f ? length : 0.001f);
  ray.Transform(g_IdentityMatrix4, true);
  sweepValid = 1;
}

bool CPuckBody::CollideGroup(CCollisionGroup* group) {
  UpdateSweep();
  return COLLIDE_GroupCollide(group, &ray, testList, this);
}

// Contact response.

void ContactSetRelativeVelocity(GEOMLIB::CContact& contact, const Vector3& velocity) {
  contact.relativeVelocity = velocity;
  contact.normalSpeed = Dot(GEOMLIB::XYZ(contact.plane), velocity);
}

Vector3 ContactResponse(const GEOMLIB::CContact& contact, bool scaleByTime, float minFactor) {
  const Vector3 n = GEOMLIB::XYZ(contact.plane);
  const Vector3 vr = contact.relativeVelocity;
  const float vn = Dot(n, vr);
  const Vector3 tangential = vr - n * vn;
  const float vt = std::sqrt(Dot(tangential, tangential));
  // An earlier touch damps more: minFactor 0.5 at fraction 0.5 gives h = 0.75, capping restitution
  // at 0.75 and raising friction to at least 0.25.
  const float h = scaleByTime ? minFactor + (1.0f - minFactor) * GEOMLIB::ContactMotionFraction(contact) : 1.0f;
  const GEOMLIB::CGeomMaterial* a = orDefault(contact.materialA);
  const GEOMLIB::CGeomMaterial* b = orDefault(contact.materialB);
  float restitution = 1.0f;
  if (std::fabs(vn) > kResponseThreshold) restitution = std::min(a->restitution * b->restitution, h);
  float friction = 0.0f;
  if (vt > kResponseThreshold) friction = std::max(a->friction * b->friction, 1.0f - h);
  // With normal (0, 1, 0), velocity (10, -20, 0), restitution 0.5 and friction 0.1 the result is
  // (9, 10, 0).
  return vr - n * ((1.0f + restitution) * vn) - tangential * friction;
}
