/*
 * Simulates the puck: sliding on the ice, flight and bounces under gravity, and a spin made of a
 * tumble with a wobble laid over it. Simulate works on the values handed to it and leaves the
 * object itself alone, so StepPhysics can run it on the real state and EvaluateDisplay on a copy
 * to look ahead. Speeds and turning rates count per simulation step, and time is a fraction of
 * that step. ResetState zeroes gravity, friction scale and restitution, so PUCKTRJ_ApplyTuning has
 * to follow it before the puck can fall, slow down or bounce.
 */
#include "cmn/ai/puck/puck_trajectory.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/render_qxgl/render_scene.h"
#include "platform/runtime/print.h"

namespace {

constexpr int32_t kMask = 2;
// Each row gives the type, offset and size of one field for the desync check and the state dump; a
// field added to PuckTrajectoryFields takes part only once it has a row here.
constexpr StateField kPuckFields[] = {
    {STATE_FLOAT, kMask, offsetof(PuckTrajectoryFields, gravity), 4},
    {STATE_FLOAT, kMask, offsetof(PuckTrajectoryFields, frictionScale), 4},
    {STATE_FLOAT, kMask, offsetof(PuckTrajectoryFields, iceFriction), 4},
    {STATE_FLOAT, kMask, offsetof(PuckTrajectoryFields, restitution), 4},
    {STATE_FLOAT, kMask, offsetof(PuckTrajectoryFields, radius), 4},
    {STATE_FLOAT, kMask, offsetof(PuckTrajectoryFields, halfThickness), 4},
    {STATE_FLOAT, kMask, offsetof(PuckTrajectoryFields, contactValue), 4},
    {STATE_INT, kMask, offsetof(PuckTrajectoryFields, savedRenderMode), 4},
    {STATE_AGGREGATE, kMask, offsetof(PuckTrajectoryFields, state), sizeof(PuckSpinState)},
    {STATE_BOOL, kMask, offsetof(PuckTrajectoryFields, curvesBuilt), 1},
    {STATE_VECTOR, kMask, offsetof(PuckTrajectoryFields, contactVector), 12},
};

constexpr float kDegree = kPi / 180.0f;
constexpr float kSettleDegreesPerStep = 25.0f;
constexpr float kSlowLanding = -10.0f;  // a landing at least this fast (upward) stays on the ice
constexpr float kSlideHeight = 1.0f;    // above the rest height that still slides
constexpr float kSlowSpin = 10.0f;
constexpr float kLowSpin = 4.0f;
constexpr float kNoContact = -1.0f;
constexpr Vector4 kIdentity{0, 0, 0, 1};

// The curves, speed in units a step: degrees.
struct CurvePoint {
  float speed;
  float degrees;
};
constexpr CurvePoint kWobbleRate[] = {{100, 35}, {256, 75}};
constexpr CurvePoint kWobbleTilt[] = {{100, 5}, {256, 2.5f}};
constexpr CurvePoint kTumbleRate[] = {{0, 0}, {150, 70}};

template <size_t N>
void Fill(CCurve* curve, const CurvePoint (&points)[N]) {
  for (const CurvePoint& point : points) curve->AddPoint(point.speed, point.degrees * kDegree);
}

// q += (t/2)·((ω, 0)·q), normalised.
void QuatIntegrate(Vector4* q, const CFVector3& omega, float t) {
  const Vector4 w{omega.x, omega.y, omega.z, 0.0f};
  Vector4 dq;
  QUAT_Multiply(&w.x, &q->x, &dq.x);
  const float k = t * 0.5f;
  *q = {q->x + k * dq.x, q->y + k * dq.y, q->z + k * dq.z, q->w + k * dq.w};
  // The first-order step makes the quaternion longer: at 70 degrees a step and t 1 its length
  // becomes about 1.17, and without this the error would grow with each step.
  QUAT_Normalise(*q);
}

// The rotation r applied after q.
Vector4 After(const Vector4& q, const Vector4& r) {
  Vector4 out;
  QUAT_Multiply(&r.x, &q.x, &out.x);
  return out;
}

}  // namespace

CPuckTrajectory::CPuckTrajectory(int objectIndex, CClock* clockIn) : CAITrajectory(objectIndex, clockIn) {
  BuildCurves();
  if (!CDesyncChecker::AddBlock(&puckBlock_, kPuckFields, static_cast<int32_t>(std::size(kPuckFields))))
    PRINT_alert("CPuckTrajectory::RegisterDesync - block refused\n");
  ResetState();
}

CPuckTrajectory::~CPuckTrajectory() { CDesyncChecker::FreeBlock(&puckBlock_); }

void CPuckTrajectory::BuildCurves() {
  SetName("PUCKTRJ");
  SetUp();
  // SetUp may run again, but the points are added once; a second pass would put each of them into
  // the curves twice.
  if (puck.curvesBuilt) return;
  Fill(&wobbleRateCurve_, kWobbleRate);
  Fill(&wobbleTiltCurve_, kWobbleTilt);
  Fill(&tumbleRateCurve_, kTumbleRate);
  puck.curvesBuilt = 1;
}

void CPuckTrajectory::SetUp() {
  PuckSpinState& s = puck.state;
  s = PuckSpinState{};
  s.orientation = s.previousOrientation = s.spin = kIdentity;
  s.extents = s.previousExtents = {kRadius, kHalfThickness, kRadius};
  s.onIce = 1;
  puck.radius = kRadius;
  puck.halfThickness = kHalfThickness;
}

void CPuckTrajectory::ResetState() {
  CAITrajectory::ResetState();
  SetUp();
  // Height 0 is below the rest height; as onIce is set, the first Simulate lifts the puck to its
  // half thickness.
  SetPosition({0, 0, 0});
  SetVelocity({0, 0, 0});
  puck.gravity = puck.frictionScale = puck.restitution = 0.0f;
  puck.savedRenderMode = 0;
  puck.iceFriction = kStartFriction;
  SetWobble(false, &puck.state);
  SettleFlat(1.0f, &puck.state);
  puck.contactVector = {0, 0, 0};
  puck.contactValue = kNoContact;
}

bool CPuckTrajectory::DumpState(CDesyncChecker* stream) {
  return CAITrajectory::DumpState(stream) && STATE_DumpObject(stream, "CPuckTrajectory", &puck, &puckBlock_);
}

void CPuckTrajectory::BeginStep() {
  CAITrajectory::BeginStep();
  puck.contactValue = kNoContact;
}

void CPuckTrajectory::Attach(CTrajectory* path) {
  CAITrajectory::Attach(path);
  if (puck.savedRenderMode) RENDER_SetPuckHeld();
  else RENDER_ClearPuckHeld();
  puck.savedRenderMode = 0;
}

void CPuckTrajectory::Detach() {
  CAITrajectory::Detach();
  // Read before the flag is forced on, or Attach could not restore what it was.
  puck.savedRenderMode = RENDER_IsPuckHeld() ? 1 : 0;
  RENDER_SetPuckHeld();
}

void CPuckTrajectory::ExportRotation() {
  if (!trajectory) return;
  trajectory->quaternion = puck.state.orientation;
  trajectory->orientationMode = kTrajectoryQuaternion;
  trajectory->angularOrder = 0;
}

// Builds from the quaternion that ExportRotation wrote, so that call has to come first for the
// matrix to show the new attitude.
void CPuckTrajectory::UpdateMatrix() {
  if (!trajectory) return;
  const CFVector3& p = state.position;
  TRAJ_WorldMatrix(trajectory->quaternion, {p.x, p.y, p.z, 1.0f}, trajectory->world);
}

// Friction moves evenly from kStartFriction at the start of a period to kStartFriction +
// kFrictionGain at its end: with 300 of 1200 seconds left, three quarters of the gain are added.
// The period must not be 0.
float CPuckTrajectory::IceFrictionAt(float secondsLeft, float periodSeconds) {
  return (1.0f - secondsLeft / periodSeconds) * kFrictionGain + kStartFriction;
}

void CPuckTrajectory::SetIceFriction(float secondsLeft, float periodSeconds) {
  puck.iceFriction = IceFrictionAt(secondsLeft, periodSeconds);
}

CFVector3 CPuckTrajectory::GetExtents(const PuckSpinState& spinState) const {
  Matrix3 m;
  spinState.orientation.ToMatrix3(m);
  const float half[3] = {kRadius, kHalfThickness, kRadius};
  float out[3];
  // Each world axis gets the larger bound over the box's local axes (row j
  // of the rotation is the image of local axis j).
  for (int axis = 0; axis < 3; ++axis) {
    out[axis] = 0.0f;
    for (int local = 0; local < 3; ++local) {
      // The larger of the two products is the absolute value. A flat puck gets kHalfThickness as
      // its y extent, one on its edge kRadius, and Simulate uses this extent as the height at
      // which the centre rests.
      const float a = m(local, axis) * -half[local], b = m(local, axis) * half[local];
      out[axis] += std::max(a, b);
    }
  }
  return {out[0], out[1], out[2]};
}

void CPuckTrajectory::SetWobble(bool on, PuckSpinState* spinState) const { SetWobble(on, spinState, state.speed); }

void CPuckTrajectory::SetWobble(bool on, PuckSpinState* spinState, float speed) const {
  spinState->wobblePhase = CAngle();
  spinState->wobbleRate = on ? CAngle(CURVE_Evaluate(&wobbleRateCurve_, speed)) : CAngle();
  spinState->wobbleTilt = on ? CAngle(CURVE_Evaluate(&wobbleTiltCurve_, speed)) : CAngle();
}

void CPuckTrajectory::Slide(float t, CFVector3* position, CFVector3* velocity, float* slideSpeed,
                            const PuckSpinState& spinState, CAngle heading) const {
  const float s = *slideSpeed;
  if (s <= 0.0f) {
    *slideSpeed = 0.0f;
    return;
  }
  const float sinH = std::sin(heading.Value()), cosH = std::cos(heading.Value());
  if (!spinState.onIce) {
    velocity->x = s * sinH;
    velocity->z = s * cosH;
    position->x += t * velocity->x;
    position->z += t * velocity->z;
    return;
  }
  // Friction is a percentage of the speed for each step: a speed of 100 with a friction product of
  // -2 loses 2, ends at 98 and moves 99, the mean of both.
  const float e = s * 0.01f * puck.iceFriction * puck.frictionScale;
  float time = t, next = s + e * t;
  // A stop inside the step ends the integration there, or the puck would start to slide back: s
  // 100 and e -200 stop at time 0.5 after 25 units.
  if (e < 0.0f && -s / e <= t) {
    time = -s / e;
    next = 0.0f;
  }
  const float moved = time * (s + e * time * 0.5f);
  position->x += moved * sinH;
  position->z += moved * cosH;
  velocity->x = next * sinH;
  velocity->z = next * cosH;
  *slideSpeed = next;
}

void CPuckTrajectory::Tumble(float t, PuckSpinState* spinState) const {
  QuatIntegrate(&spinState->spin, spinState->angularVelocity, t);
  const float phi = spinState->wobblePhase.Value();
  const float half = spinState->wobbleTilt.Value() * 0.5f;
  // A tilt about a horizontal axis that turns with the phase. It goes into orientation and not
  // into spin, so it doesn't build up from step to step.
  const Vector4 wobble{std::sin(phi) * std::sin(half), 0.0f, std::cos(phi) * std::sin(half), std::cos(half)};
  spinState->wobblePhase = CAngle(phi + spinState->wobbleRate.Value() * t);
  spinState->orientation = After(spinState->spin, wobble);
  QUAT_Normalise(spinState->orientation);
  spinState->extents = GetExtents(*spinState);
}

void CPuckTrajectory::SettleFlat(float t, PuckSpinState* spinState) const {
  QUAT_Normalise(spinState->spin);
  Vector3 normal;
  spinState->spin.AxisY(normal);
  // The nearer face wins, so a puck that lands upside down stays on that side. Tipped by 60
  // degrees, it needs three full steps: 35 left, 10 left, flat.
  const Vector3 target{0.0f, normal.y >= 0.0f ? 1.0f : -1.0f, 0.0f};
  // The quaternion helper limits only the dot product, which turns a puck on
  // its edge by 55 degrees where the limit is 25: aim it at the direction
  // exactly the limit away from the normal instead.
  const float limit = t * kSettleDegreesPerStep * kDegree;
  const float d = Dot(normal, target);
  Vector3 toward = target;
  Vector3 across = target - normal * d;
  if (d < std::cos(limit) && across.Normalise() > 0.0f)
    toward = normal * std::cos(limit) + across * std::sin(limit);
  Vector4 r;
  r.FromTwoVectors(normal, toward, kPi);
  spinState->spin = After(spinState->spin, r);
  spinState->orientation = spinState->spin;
  spinState->angularVelocity = {0, 0, 0};
  SetWobble(false, spinState, 0.0f);
  spinState->extents = GetExtents(*spinState);
}

void CPuckTrajectory::Simulate(int32_t units, CFVector3* position, CFVector3* velocity, float* slideSpeed,
                               PuckSpinState* s) const {
  float t = static_cast<float>(units) / static_cast<float>(StepLength());
  const CAngle heading = state.heading;
  const float g = puck.gravity;
  s->previousOrientation = s->orientation;
  s->previousExtents = GetExtents(*s);
  s->extents = s->previousExtents;
  s->bounced = 0;
  float& y = position->y;
  float& vy = velocity->y;
  const auto landFlat = [&](float rest) {
    Slide(rest, position, velocity, slideSpeed, *s, heading);
    SettleFlat(rest, s);
    // Set last, because SettleFlat changes the extents and with them the rest height.
    y = s->extents.y;
  };
  if (std::fabs(vy) < -kSlowLanding && y < s->extents.y + kSlideHeight && s->onIce) {
    landFlat(t);
    return;
  }
  float dv = t * g;
  float h = y + t * (vy + dv * 0.5f);
  if (h >= s->extents.y) {
    s->onIce = 0;
  } else {
    s->bounced = 1;
    const float o = 1.0f / g;
    // The positive root of y + vy*w + g*w*w/2 = 0 for negative gravity, which must not be 0 here:
    // y 5, vy 0 and g -10 give w 1.
    float w = -o * vy + std::sqrt((o * vy) * (o * vy) - 2.0f * o * y);
    // One pass for each landing in the step; each uses up w of the time left, so a short bounce
    // can land again before the step ends.
    while (w < t) {
      Slide(w, position, velocity, slideSpeed, *s, heading);
      Tumble(w, s);
      vy += w * g;
      y = s->extents.y;
      t -= w;
      // A landing at -8 keeps the puck down and it slides through the rest of the step; one at -30
      // with restitution 0.5 sends it up again at 15.
      if (vy >= kSlowLanding) {
        s->onIce = 1;
        vy = 0.0f;
        landFlat(t);
        return;
      }
      vy = -puck.restitution * vy;
      dv = t * g;
      h = y + t * (vy + dv * 0.5f);
      // Time of flight back to the same height: 15 upward under gravity -10 takes 3.
      w = -2.0f * vy * o;
      s->onIce = h >= s->extents.y ? 1 : 0;
    }
  }
  Slide(t, position, velocity, slideSpeed, *s, heading);
  Tumble(t, s);
  y = h < s->extents.y ? s->extents.y : h;
  vy += dv;
}

void CPuckTrajectory::StepPhysics() {
  CFVector3 position = state.position, velocity = state.velocity;
  float speed = state.speed;
  Simulate(StepLength(), &position, &velocity, &speed, &puck.state);
  SetPosition(position);
  SetVelocity(velocity);
}

void CPuckTrajectory::Settle() { SettleFlat(1.0f, &puck.state); }

void CPuckTrajectory::SetSpin(bool tumbleAlways) {
  const float speed = state.speed;
  const bool slowAndLow = speed < kSlowSpin && state.position.y < kLowSpin;
  // tumbleAlways lifts only the speed limit from the tuning; a puck slower than 10 with its centre
  // below 4 lies flat either way.
  if (slowAndLow || (!tumbleAlways && speed > g_MatchTuning.flatPuckSpeed)) {
    SettleFlat(1.0f, &puck.state);
    SetWobble(false, &puck.state);
    return;
  }
  const float a = CURVE_Evaluate(&tumbleRateCurve_, speed);
  const float h = state.heading.Value();
  // The axis is level and at right angles to the heading, so the puck turns end over end along its
  // path; heading 0 runs along z and turns about x.
  puck.state.angularVelocity = {a * std::cos(h), 0.0f, -a * std::sin(h)};
  SetWobble(true, &puck.state);
}

void CPuckTrajectory::EvaluateDisplay(int32_t frameTime) {
  const int32_t d = frameTime - ClockTime();
  const float f = static_cast<float>(d) / static_cast<float>(StepLength());
  const CFVector3& p = state.position;
  const CFVector3& q = state.previousPosition;
  const CFVector3 delta{p.x - q.x, p.y - q.y, p.z - q.z};
  const PuckSpinState& s = puck.state;
  if (d == 0) {
    displayPosition_ = p;
    displayAttitude_ = s.orientation;
  } else if (d < 0) {
    // No further back than the last step: f -0.25 lies three quarters of the way from the previous
    // position to the present one.
    const float back = std::max(f, -1.0f);
    displayPosition_ = {p.x + back * delta.x, p.y + back * delta.y, p.z + back * delta.z};
    displayAttitude_.Slerp(s.previousOrientation, s.orientation, back + 1.0f);
  } else if (f <= 1.0f) {
    // Up to one step ahead the position runs on by the last movement: f 0.5 adds half of delta to
    // p.
    displayPosition_ = {q.x + (f + 1.0f) * delta.x, q.y + (f + 1.0f) * delta.y, q.z + (f + 1.0f) * delta.z};
    displayAttitude_.Slerp(s.previousOrientation, s.orientation, f);
  } else {
    PuckSpinState ahead = s;
    CFVector3 position = p, velocity = state.velocity;
    float speed = state.speed;
    const int32_t limit = static_cast<int32_t>(kMaxDisplaySteps) * StepLength();
    Simulate(std::min(d, limit), &position, &velocity, &speed, &ahead);
    displayPosition_ = position;
    displayAttitude_ = ahead.orientation;
  }
  if (trajectory)
    TRAJ_WorldMatrix(displayAttitude_, {displayPosition_.x, displayPosition_.y, displayPosition_.z, 1.0f},
                     trajectory->world);
}

CPuckTrajectory* PUCKTRJ_Get() { return static_cast<CPuckTrajectory*>(AITRAJ_Get(AI_PUCK)); }

void PUCKTRJ_ApplyTuning() {
  CPuckTrajectory* trajectory = PUCKTRJ_Get();
  if (!trajectory) return;
  // The tuning holds gravity as a positive pull while y points up here, so 10 becomes -10.
  trajectory->puck.gravity = -g_MatchTuning.gravity;
  trajectory->puck.frictionScale = g_MatchTuning.puckFrictionScale;
  trajectory->puck.restitution = g_MatchTuning.puckRestitution;
}
