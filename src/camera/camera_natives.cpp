/*
 * Works out where the match camera stands, looks and how far it zooms, and offers that work as
 * numbered native functions and behaviours. The functions compute a result straight from their
 * arguments, while the behaviours keep values between activations and ease them by the step time
 * or by spring steps. Both read the puck, players and play state through KORUND_World(), and
 * several turn z around when the mirror is on. Two file-wide values link them: the last target
 * point and the side tracker that says which side's framing applies. RegisterCameraNatives clears
 * both before it hands the two tables to the native set, and ReleaseCameraNatives releases that
 * set.
 */
#include "camera/camera_natives.h"

#include <algorithm>
#include <cmath>

#include "behaviour/matrix_helpers.h"
#include "behaviour/native_set.h"
#include "camera/camera_system.h"
#include "camera/korund_world.h"
#include "platform/math/math_constants.h"
#include "platform/math/rand.h"

namespace {

// Target codes from 9 up name players: player 3 is code 12. Code 0 is the puck.
constexpr int32_t kPlayerTargetBase = 9;
constexpr const char* kAimBones[3] = {"origin", "upback", "head"};
constexpr int32_t kSideCap = 2;  // the turn total is kept within ±2π

// Written by TargetPoint (except for code 99) and by the gameplay position, so it holds whichever
// ran last.
Vector3 theLastTargetPoint = {0, 0, 0};
// One tracker for the whole file: each gameplay position activation reads and advances the same
// one.
KorundSideTracker theSideTracker = {0, 0, 0.0f};

float StepTime() { return KORUND_GetStepTime(); }

// The puck's point as the camera rows give it, else the match's own, else the origin.
Vector3 PuckPoint() {
  Vector3 point = {0, 0, 0};
  if (KORUND_World().TargetPosition(0, &point)) return point;
  KorundPuck puck;
  return KORUND_World().Puck(&puck) ? puck.position : Vector3{0, 0, 0};
}

// A code without a position falls back to the puck, so callers get a usable point even for a
// player who is not there.
Vector3 TargetOrPuck(int32_t code) {
  Vector3 point = {0, 0, 0};
  return KORUND_World().TargetPosition(code, &point) ? point : PuckPoint();
}

// Height is dropped so that a lead taken from velocity shifts a point along the ice and does not
// lift it.
Vector3 Horizontal(const Vector3& v, float scale) { return {v.x * scale, 0.0f, v.z * scale}; }

}  // namespace

// The draw is 0 to 99, so p = 0 never succeeds and p = 100 always does. The signed cast matters
// for a negative p: compared as unsigned it would become a huge number and succeed.
bool RandomPercent(int32_t p) { return static_cast<int64_t>(RAND_next() % 100u) < p; }

// Resets the aim shift on every call, but sets the aim bone only for kinds 0 to 2; another kind
// keeps the bone of an earlier call. These settings come before the switch because they belong to
// the lookups made there.
Vector3 TargetPoint(int32_t code, int32_t kind, const Vector3& offset) {
  KorundWorld& world = KORUND_World();
  world.SetAimShift(0.0f);
  if (kind >= 0 && kind <= 2) world.SetAimBone(kAimBones[kind]);
  Vector3 point;
  switch (code) {
    case 98:
      point = TargetOrPuck(KORUND_GetSubject() + kPlayerTargetBase) + offset;
      break;
    case 99: {
      const Vector3 reference = world.ShotReference();
      Vector3 shifted = offset;
      // The offset's z is turned with the sign of the reference, so it points the same way
      // relative to centre at both ends: z = -2000 with an offset of 300 gives -2300. This case
      // returns directly and leaves the last target point as it was.
      if (reference.z < 0.0f) shifted.z = -shifted.z;
      return reference + shifted;
    }
    case 100:
    case 101: {
      KorundPuck puck;
      KorundPlayer carrier;
      // For these codes the offset is not a displacement but three separate settings: x a shift
      // along z whose sign follows the carrier's side, y the carrier's velocity lead, and z the
      // velocity lead of a puck nobody carries.
      const bool carried = world.Puck(&puck) && puck.carrier >= 0 && world.Player(puck.carrier, &carrier);
      if (!carried) {
        const Vector3 velocity = world.Puck(&puck) ? puck.velocity : Vector3{0, 0, 0};
        point = PuckPoint() + Horizontal(velocity, offset.z);
        break;
      }
      point = TargetOrPuck(puck.carrier + kPlayerTargetBase);
      point.z += offset.x * (carrier.sideFlag ? 1.0f : -1.0f);
      point = point + Horizontal(carrier.velocity, offset.y);
      break;
    }
    default:
      // For the puck, kind does double duty: besides choosing a bone when it is 0 to 2, its number
      // is the aim shift.
      if (code == 0) world.SetAimShift(static_cast<float>(kind));
      // A code the rows do not answer starts from the puck.
      point = TargetOrPuck(code) + offset;
      break;
  }
  theLastTargetPoint = point;
  return point;
}

// Yaw is 0 along -z and grows toward +x, and pitch is negative for a direction that points up: (0,
// 1, -1) gives a pitch of -π/4 and a yaw of 0. Roll is left at 0.
Vector3 DirectionToAngles(const Vector3& v) {
  return {-std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z)), std::atan2(v.x, -v.z), 0.0f};
}

// Adds or takes at most one turn, so the two angles must be less than 3π apart for the result to
// land within π of the reference. With angle 3.0 and reference -3.0 the result is about -3.28,
// leaving 0.28 to travel instead of 6.
float WrapNear(float angle, float reference) {
  if (angle - reference > kPi) return angle - kTwoPi;
  if (angle - reference < -kPi) return angle + kTwoPi;
  return angle;
}

// The step stands only if it ends strictly nearer the target than it began. From 8 toward 10 a
// step of 4 would reach 12, no nearer, so the result is 10. From 7 it gives 11, which is nearer,
// and the following step gives 10. A step of zero gets no nearer either and returns the target.
float MoveToward(float value, float target, float speed, float dt) {
  if (value == target) return target;
  const float step = speed * dt;
  const float moved = target > value ? value + step : value - step;
  return std::fabs(target - moved) < std::fabs(target - value) ? moved : target;
}

// The x range may run downwards, hence the min and max for the clamp: over 20 to 10, x = 25 is
// held at 20 and gives y0. An empty range also gives y0 and avoids a division by zero.
float RemapClamped(float x, float x0, float x1, float y0, float y1) {
  if (x0 == x1) return y0;
  const float clamped = std::clamp(x, std::min(x0, x1), std::max(x0, x1));
  return y0 + (clamped - x0) / (x1 - x0) * (y1 - y0);
}

// Above mid, t runs over (hi - mid), so that hi maps to t = 1 as lo maps to
// -1 and the curve passes through all three points.
float CurveThrough3(float x, float lo, float mid, float hi, float yLo, float yMid, float yHi) {
  const float clamped = std::clamp(x, std::min(lo, hi), std::max(lo, hi));
  const float span = x < mid ? mid - lo : hi - mid;
  const float t = span != 0.0f ? (clamped - mid) / span : 0.0f;
  // r is the straight-line slope and the second term bends the line to meet yMid. For x points 0,
  // 50, 100 and y points 0, 20, 100, x = 75 gives t = 0.5 and r = 50, so the result is 20 + 0.5 *
  // (50 + 0.5 * 30) = 52.5.
  const float r = (yHi - yLo) * 0.5f;
  return yMid + t * (r + t * (yLo + r - yMid));
}

// The circle stands upright in the y-z plane: 0 degrees lies on the -z side of the centre, 90
// straight above it. The mirror negates the finished z, so the centre is expected unmirrored.
Vector3 OrbitPoint(float angleDegrees, float distance, const Vector3& centre) {
  const float a = angleDegrees * (kPi / 180.0f);
  Vector3 point = {centre.x, centre.y + distance * std::sin(a), centre.z - distance * std::cos(a)};
  if (KORUND_GetMirror()) point.z = -point.z;
  return point;
}

// Moves value toward target as a damped spring and updates the caller's velocity, which must be
// kept between calls. maxSpeed must not be negative, because std::clamp needs ordered limits.
float SpringStep(float value, float* velocity, float target, float damping, float stiffness, float deadZone,
                 float maxSpeed) {
  if (deadZone > 0.0f) {
    const float d = std::fabs(target - value);
    if (d < deadZone) {
      // Inside the dead zone the target is drawn back toward the value, more strongly the closer
      // they are, so small movements hardly pull. With value 0, target 5 and a zone of 10 the
      // share is 0.5 and the spring aims at 2.5; at a share of 0.05 or less it aims at the value
      // itself.
      const float share = d / deadZone;
      target = share <= 0.05f ? value : value + share * (target - value);
    }
  }
  // The spring runs in fixed substeps of 0.1, which keeps its behaviour much the same at different
  // frame lengths. The cap of 12 limits a long frame to 120 substeps. The fraction is cut off, so
  // a step time below 0.1 moves nothing.
  const int n = static_cast<int>(10.0f * std::min(std::max(StepTime(), 0.0f), 12.0f));
  float offset = value - target;
  float v = *velocity;
  for (int i = 0; i < n; ++i) {
    // The new velocity is taken from the offset before it moves, and the offset then moves by the
    // old velocity. Swapping the two lines would change the feel of all tuned damping and
    // stiffness values.
    const float next = std::clamp(v - (v * damping + offset * stiffness) * 0.1f, -maxSpeed, maxSpeed);
    offset += v * 0.1f;
    v = next;
  }
  *velocity = v;
  return target + offset;
}

// Gives 1 or -1 from the carrier's side flag, and 0 when there is no puck, no carrier or no such
// player.
int32_t CarrierSide() {
  KorundPuck puck;
  KorundPlayer carrier;
  if (!KORUND_World().Puck(&puck) || puck.carrier < 0 || !KORUND_World().Player(puck.carrier, &carrier)) return 0;
  return carrier.sideFlag ? 1 : -1;
}

// Only the controlled case goes through TargetPoint, so only then does the call also reset the aim
// shift, set the "origin" bone and replace the last target point.
Vector3 KORUND_FocusPoint() {
  KorundPuck puck;
  if (!KORUND_World().Puck(&puck)) return PuckPoint();
  if (!puck.controlled) return puck.position;
  return TargetPoint(KORUND_World().FocusPlayer() + kPlayerTargetBase, 0, Vector3{0, 0, 0});
}

Vector3 KORUND_LastTargetPoint() { return theLastTargetPoint; }

KorundSideTracker& KORUND_SideTracker() { return theSideTracker; }

// A carrier from the other side settles at once, but a loose puck settles to 0 only after it has
// been loose for longer than looseDelay. With a delay of 30 and steps of 1 the old side holds for
// 30 calls and gives way on the 31st, so a short pass does not swing the camera. Call it once per
// step, since each call adds the step time.
void KORUND_AdvanceSideTracker(float looseDelay) {
  KorundSideTracker& t = theSideTracker;
  t.looseTime += StepTime();
  t.rawSide = CarrierSide();
  if (t.rawSide == t.settledSide) {
    t.looseTime = 0.0f;
  } else if (t.rawSide != 0 || t.looseTime > looseDelay) {
    t.settledSide = t.rawSide;
  }
}

namespace {

using Args = const void* const*;
float F(Args a, int32_t i) { return NativeArgument<float>(a, i); }
Vector3 V(Args a, int32_t i) { return NativeArgument<Vector3>(a, i); }

void CameraEntity(Args, void* r, int32_t, uint32_t) { NativeResult(r, KORUND_CameraHandle()); }
void TargetPointNative(Args a, void* r, int32_t, uint32_t) {
  NativeResult(r, TargetPoint(NativeArgument<uint8_t>(a, 0), NativeArgument<int32_t>(a, 1), V(a, 2)));
}
// Zero counts as positive, so the result is never 0 and can be used as a multiplier.
void Sign(Args a, void* r, int32_t, uint32_t) { NativeResult(r, F(a, 0) >= 0.0f ? 1.0f : -1.0f); }
void Radians(Args a, void* r, int32_t, uint32_t) { NativeResult(r, F(a, 0) * (kPi / 180.0f)); }
void Angles(Args a, void* r, int32_t, uint32_t) { NativeResult(r, DirectionToAngles(V(a, 0))); }
void AnglesBetween(Args a, void* r, int32_t, uint32_t) { NativeResult(r, DirectionToAngles(V(a, 1) - V(a, 0))); }
// The lower limit is tested first. Unlike std::clamp this stays defined when the limits are
// crossed.
void Clamp(Args a, void* r, int32_t, uint32_t) {
  const float x = F(a, 0);
  NativeResult(r, x < F(a, 1) ? F(a, 1) : (x > F(a, 2) ? F(a, 2) : x));
}
void Orbit(Args a, void* r, int32_t, uint32_t) { NativeResult(r, OrbitPoint(F(a, 0), F(a, 1), V(a, 2))); }
void TurnedOffset(Args a, void* r, int32_t, uint32_t) {
  Vector3 offset = V(a, 2);
  // The alternate start is asked for first and so wins over play state 5; argument 2 serves when
  // neither applies.
  if (KORUND_TakeAlternateStart()) offset = V(a, 3);
  else if (KORUND_World().PlayState() == 5) offset = V(a, 4);
  Matrix4 turn;
  MATRIX4_RotationY(turn, F(a, 0));
  Vector3 turned;
  turn.TransformPoint(turned, offset);
  NativeResult(r, V(a, 1) + turned);
}
void Side(Args, void* r, int32_t, uint32_t) { NativeResult(r, static_cast<float>(CarrierSide())); }
void Remap(Args a, void* r, int32_t, uint32_t) { NativeResult(r, RemapClamped(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4))); }
void Curve(Args a, void* r, int32_t, uint32_t) {
  NativeResult(r, CurveThrough3(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6)));
}
void RemapVector(Args a, void* r, int32_t, uint32_t) {
  const Vector3 lo = V(a, 3), hi = V(a, 4);
  NativeResult(r, Vector3{RemapClamped(F(a, 0), F(a, 1), F(a, 2), lo.x, hi.x),
                          RemapClamped(F(a, 0), F(a, 1), F(a, 2), lo.y, hi.y),
                          RemapClamped(F(a, 0), F(a, 1), F(a, 2), lo.z, hi.z)});
}
void CurveVector(Args a, void* r, int32_t, uint32_t) {
  const Vector3 lo = V(a, 4), mid = V(a, 5), hi = V(a, 6);
  const float x = F(a, 0), l = F(a, 1), m = F(a, 2), h = F(a, 3);
  NativeResult(r, Vector3{CurveThrough3(x, l, m, h, lo.x, mid.x, hi.x), CurveThrough3(x, l, m, h, lo.y, mid.y, hi.y),
                          CurveThrough3(x, l, m, h, lo.z, mid.z, hi.z)});
}
void LargeRink(Args, void* r, int32_t, uint32_t) { NativeResult(r, static_cast<int32_t>(KORUND_World().LargeRink() ? 1 : 0)); }
// Argument 0 is the value for the ordinary rink, argument 1 for the large one.
void ByRink(Args a, void* r, int32_t, uint32_t) { NativeResult(r, KORUND_World().LargeRink() ? F(a, 1) : F(a, 0)); }

constexpr int32_t kMaxTablePairs = 100;
// x, then (key, value) pairs: three fixed, the rest from the extra arguments.
void TableLookup(Args a, void* r, int32_t extra, uint32_t) {
  // Two extra arguments make one pair and an odd one left over is ignored: 5 extras give 3 + 2 = 5
  // pairs. The cap keeps the writes inside the two stack arrays.
  const int32_t pairs = std::min(3 + std::max(extra, 0) / 2, kMaxTablePairs);
  float keys[kMaxTablePairs], values[kMaxTablePairs];
  for (int32_t i = 0; i < pairs; ++i) {
    keys[i] = F(a, 1 + 2 * i);
    values[i] = F(a, 2 + 2 * i);
  }
  // Only the first two keys decide the direction, so the keys must be sorted throughout, up or
  // down. Values are reversed along with them to keep the pairs together.
  if (keys[0] > keys[1]) {
    std::reverse(keys, keys + pairs);
    std::reverse(values, values + pairs);
  }
  const float x = F(a, 0);
  // Stands when x is at or beyond the last key; at or below the first key the first value is used.
  // In between the lookup is linear: keys 0, 10, 20 with values 1, 3, 7 give 5 for x = 15.
  float result = values[pairs - 1];
  if (x <= keys[0]) {
    result = values[0];
  } else {
    for (int32_t i = 1; i < pairs; ++i) {
      if (x < keys[i]) {
        const float span = keys[i] - keys[i - 1];
        result = span != 0.0f ? values[i - 1] + (x - keys[i - 1]) / span * (values[i] - values[i - 1]) : values[i];
        break;
      }
    }
  }
  NativeResult(r, result);
}

// Each row holds the number, the count of fixed arguments, the result size in bytes (4 for a
// scalar, 12 for a Vector3) and the function. Count and size must match what the function reads
// and writes. The 7 of TableLookup are x and its three fixed pairs.
constexpr NativeFunctionEntry kCameraFunctions[] = {
    {40012, 0, 4, CameraEntity}, {40013, 3, 12, TargetPointNative}, {40014, 1, 4, Sign},
    {40015, 1, 4, Radians},      {40016, 1, 12, Angles},            {40017, 2, 12, AnglesBetween},
    {40018, 3, 4, Clamp},        {40020, 3, 12, Orbit},             {40021, 5, 12, TurnedOffset},
    {40022, 0, 4, Side},         {40023, 5, 4, Remap},              {40024, 7, 4, Curve},
    {40025, 5, 12, RemapVector}, {40026, 7, 12, CurveVector},       {40027, 0, 4, LargeRink},
    {40028, 2, 4, ByRink},       {40029, 7, 4, TableLookup},
};

// Input 1 ends a camera behaviour and fires 1.
bool Stopped(CBehaviourActivation* activation, int32_t input) {
  if (input != 1) return false;
  activation->active = false;
  NativeFire(activation, 1);
  return true;
}

// The private block of a smoothing behaviour, zeroed at creation; null
// after a stop or when the pools are out of blocks.
template <typename State>
State* SmoothingState(CBehaviourActivation* activation, int32_t input) {
  // The stop is handled before the allocation, so stopping does not ask for a block.
  if (Stopped(activation, input)) return nullptr;
  // Must be read before AllocPrivate, since afterwards a new block could not be told from a kept
  // one. Only a new block is zeroed; clearing a kept one would restart the smoothing at each
  // activation.
  const bool first = !activation->privateData;
  auto* state = static_cast<State*>(activation->AllocPrivate(sizeof(State)));
  if (state && first) *state = State{};
  return state;
}

template <typename T>
T In(CBehaviourActivation* activation, int32_t input) {
  return NativeInput<T>(activation, input);
}

// 40002 and 40003: a float (or an angle, wrapped near its target) following
// input 0 by spring steps.
template <bool Angle>
class SmoothedFloat : public IBehaviour {
 public:
  struct State {
    float value;
    float velocity;
    int32_t started;
  };
  void Activate(CBehaviourActivation* activation, int32_t input) override {
    State* state = SmoothingState<State>(activation, input);
    if (!state) return;
    const float target = In<float>(activation, 0);
    // The first activation takes the target as it is, so the output starts in place instead of
    // swinging in from zero.
    if (!state->started) {
      *state = State{target, 0.0f, 1};
      activation->active = true;
    } else {
      // The stored value, not the target, is moved by a turn, so the spring takes the short way:
      // from 3.1 to -3.1 it becomes about -3.18 and travels 0.08. The output may therefore lie
      // outside ±π.
      if (Angle) state->value = WrapNear(state->value, target);
      state->value = SpringStep(state->value, &state->velocity, target, In<float>(activation, 1),
                                In<float>(activation, 2), In<float>(activation, 3), In<float>(activation, 4));
    }
    NativeOutput(activation, 0, state->value);
    NativeFire(activation, 0);
  }
};

// 40004: the total turn of an angle, scaled by input 1.
class AccumulatedTurn : public IBehaviour {
 public:
  struct State {
    float last;
    float total;
    int32_t started;
  };
  void Activate(CBehaviourActivation* activation, int32_t input) override {
    State* state = SmoothingState<State>(activation, input);
    if (!state) return;
    const float angle = In<float>(activation, 0);
    if (!state->started) {
      *state = State{angle, angle, 1};
      activation->active = true;
      NativeOutput(activation, 0, state->last);
      NativeFire(activation, 0);
      return;
    }
    // Bringing the last angle near the new one first makes the difference the short way round, so
    // a jump from 3.1 to -3.1 counts as a turn of about +0.08 rather than -6.2.
    state->last = WrapNear(state->last, angle);
    state->total += (angle - state->last) * In<float>(activation, 1);
    // Taking off a full turn leaves the direction unchanged while the total stays bounded.
    if (state->total >= kSideCap * kPi) state->total -= kTwoPi;
    else if (state->total <= -kSideCap * kPi) state->total += kTwoPi;
    state->last = angle;
    NativeOutput(activation, 0, state->total);
    NativeFire(activation, 0);
  }
};

// 40005 and 40006: a vector (or an angle triple) following input 0.
template <bool Angles>
class SmoothedVector : public IBehaviour {
 public:
  struct State {
    float value[3];
    float velocity[3];
    int32_t started;
  };
  void Activate(CBehaviourActivation* activation, int32_t input) override {
    State* state = SmoothingState<State>(activation, input);
    if (!state) return;
    const Vector3 target = In<Vector3>(activation, 0);
    const float targets[3] = {target.x, target.y, target.z};
    if (!state->started) {
      *state = State{{target.x, target.y, target.z}, {0, 0, 0}, 1};
      activation->active = true;
    } else {
      // Rows are damping, stiffness, dead zone and top speed from inputs 1 to 4; columns are the
      // three components. The angle form reads a vector per row, so each axis has its own tuning,
      // while the plain form uses one number for all three.
      float parameters[4][3];
      for (int k = 0; k < 4; ++k) {
        if (Angles) {
          const Vector3 p = In<Vector3>(activation, k + 1);
          parameters[k][0] = p.x;
          parameters[k][1] = p.y;
          parameters[k][2] = p.z;
        } else {
          parameters[k][0] = parameters[k][1] = parameters[k][2] = In<float>(activation, k + 1);
        }
      }
      for (int i = 0; i < 3; ++i) {
        if (Angles) state->value[i] = WrapNear(state->value[i], targets[i]);
        state->value[i] = SpringStep(state->value[i], &state->velocity[i], targets[i], parameters[0][i],
                                     parameters[1][i], parameters[2][i], parameters[3][i]);
      }
    }
    NativeOutput(activation, 0, Vector3{state->value[0], state->value[1], state->value[2]});
    NativeFire(activation, 0);
  }
};

// 40007: the framing zoom. Its working values are the handler's own.
class FramingZoom : public IBehaviour {
 public:
  void Activate(CBehaviourActivation* activation, int32_t input) override {
    const float size = In<float>(activation, 1);
    Vector3 subject = In<Vector3>(activation, 5);
    if (KORUND_GetMirror()) subject.z = -subject.z;
    const Vector3 gap = subject - In<Vector3>(activation, 6);
    const float distance = std::sqrt(Dot(gap, gap));
    // Zoom falls with distance so the subject keeps its size in the picture: at 4000 units it
    // equals size, at 8000 it is half. At distance 0 size is used as it is.
    const float framed = distance > 0.0f ? size / distance * 4000.0f : size;
    if (input == 0) {
      auto* pending = static_cast<uint8_t*>(activation->AllocPrivate(4));
      if (pending) *pending = 1;
      // Makes the next Follow call begin on its goal instead of easing from the value of an
      // earlier run.
      filterStarted_ = false;
      zoom_ = framed;
      activation->active = true;
      NativeFire(activation, 0);
      return;
    }
    if (input == 1) {
      if (auto* pending = static_cast<uint8_t*>(activation->privateData)) *pending = 0;
      activation->active = false;
      NativeFire(activation, 1);
      return;
    }
    if (input == 2) {
      // Rules 0 and 10 use the plain size, 1 the framed zoom directly, 2 the framed zoom through
      // the filter. Another rule keeps the last zoom.
      const int32_t rule = In<int32_t>(activation, 0);
      if (rule == 0 || rule == 10) zoom_ = size;
      else if (rule == 1) zoom_ = framed;
      else if (rule == 2) zoom_ = Follow(framed, std::fabs(subject.x) > 1800.0f);
    }
    accumulatorA_ += zoom_ * In<float>(activation, 4) * 0.75f;
    accumulatorB_ -= zoom_ * In<float>(activation, 3);
    const float triple[3] = {accumulatorA_, accumulatorB_, third_};
    WriteNativeOutput(activation, 0, triple, sizeof triple);
    NativeOutput(activation, 1, zoom_);
    NativeFire(activation, 2);
  }

 private:
  // The goal is followed only after it has stayed outside the band around
  // the filter's value for a while; then the filter accelerates toward it
  // and comes to rest on it.
  float Follow(float goal, bool tightBand) {
    const float dt = std::min(StepTime(), 10.0f);
    if (!filterStarted_) {
      filterStarted_ = true;
      value_ = goal;
      velocity_ = 0.0f;
      moving_ = false;
      holdTime_ = 0.0f;
    }
    if (!moving_) {
      // The band is relative to the filter's value: around 1000 it is 800 to 1200, or 950 to 1050
      // when the subject is more than 1800 from the centre line in x. The time outside must be
      // unbroken, as one step inside sets it back to 0.
      const float lo = tightBand ? 0.95f : 0.8f, hi = tightBand ? 1.05f : 1.2f;
      if (goal < lo * value_ || goal > hi * value_) holdTime_ += dt;
      else holdTime_ = 0.0f;
      if (holdTime_ > 50.0f) moving_ = true;
    }
    if (moving_) {
      const float toward = dt * velocity_ + goal - value_;
      velocity_ += (toward >= 0.0f ? 5e-6f : -5e-6f) * dt;
      const float next = value_ + dt * velocity_;
      // The product is zero or negative once the step reaches or passes the goal. With value 10,
      // goal 12 and next 13 it is -1 * 2, so the filter lands on 12 and rests; the band must be
      // left again before it moves.
      if ((goal - next) * (goal - value_) <= 0.0f) {
        value_ = goal;
        velocity_ = 0.0f;
        moving_ = false;
        holdTime_ = 0.0f;
      } else {
        value_ = next;
      }
    }
    return value_;
  }

  float zoom_ = 0.0f;
  // Running sums that a start through input 0 does not clear: it resets only the zoom and the
  // filter.
  float accumulatorA_ = 0.0f;
  float accumulatorB_ = 0.0f;
  float third_ = 0.0f;
  bool filterStarted_ = false;
  bool moving_ = false;
  float value_ = 0.0f;
  float velocity_ = 0.0f;
  float holdTime_ = 0.0f;
};

// 40008: the nearest or farthest of the point inputs; the winner is the handler's.
class ChoosePoint : public IBehaviour {
 public:
  void Activate(CBehaviourActivation* activation, int32_t input) override {
    if (Stopped(activation, input)) return;
    if (input != 0) return;
    activation->active = true;
    const int32_t rule = In<int32_t>(activation, 1);
    // Rule 3 measures from the shot reference and does not read input 0. Rule 1 looks for the
    // farthest point; the other rules look for the nearest.
    const Vector3 reference = rule == 3 ? KORUND_World().ShotReference() : In<Vector3>(activation, 0);
    const bool farthest = rule == 1;
    float best = farthest ? 0.0f : 1e8f;
    const int32_t points = activation->context->ExtraInputValues(activation);
    for (int32_t i = 0; i < points; ++i) {
      const Vector3 point = In<Vector3>(activation, 2 + i);
      const Vector3 gap = point - reference;
      const float distance = std::sqrt(Dot(gap, gap));
      // The strict comparison keeps the earlier of two equal points. If no point wins, as with no
      // point inputs, the previous winner is put out again.
      if (farthest ? distance > best : distance < best) {
        best = distance;
        winner_ = point;
      }
    }
    NativeOutput(activation, 0, winner_);
    NativeFire(activation, 0);
  }

 private:
  Vector3 winner_ = {0, 0, 0};
};

// 40009: the gameplay camera position, or the two-player point.
class GameplayPosition : public IBehaviour {
 public:
  void Activate(CBehaviourActivation* activation, int32_t input) override {
    if (Stopped(activation, input)) return;
    const bool first = !activation->privateData;
    auto* offset = static_cast<float*>(activation->AllocPrivate(sizeof(float)));
    if (!offset) return;
    float in[9];
    // Indices match the input numbers, so in[0] stays unset; input 0 is an integer and is read
    // separately below.
    for (int32_t k = 1; k < 9; ++k) in[k] = In<float>(activation, k);
    if (KORUND_GetMirror()) {
      // The two side offsets trade places and signs because Gameplay negates the finished z. With
      // -300 and 500 they become -500 and 300; a carrier on the positive side then aims for 300,
      // which the mirror turns into -300, the setting of the opposite side.
      const float sideMinus = in[1];
      in[1] = -in[2];
      in[2] = -sideMinus;
      std::swap(in[7], in[8]);
    }
    KorundSideTracker& tracker = KORUND_SideTracker();
    if (first) {
      const int32_t side = CarrierSide();
      // Settles the tracker on the present side at once, so the camera starts at its goal without
      // easing across.
      tracker = KorundSideTracker{side, side, 0.0f};
      *offset = side > 0 ? in[2] : (side < 0 ? in[1] : 0.0f);
      activation->active = true;
    } else {
      KORUND_AdvanceSideTracker(in[6]);
    }
    const float goal = tracker.settledSide > 0 ? in[2] : (tracker.settledSide < 0 ? in[1] : 0.0f);
    float speed = in[3];
    // On the way back to the middle the speed depends on where the offset is now: in[7] when it
    // lies on the side of in[2], in[8] otherwise.
    if (goal == 0.0f) speed = ((*offset > 0.0f) != (in[2] > 0.0f)) ? in[8] : in[7];
    Vector3 position = {0, 0, 0}, look = {0, 0, 0};
    float yaw = 0.0f;
    if (In<int32_t>(activation, 0) == 1) {
      position = look = TwoPlayerPoint(&yaw);
    } else if (!KORUND_IsIdle()) {
      Gameplay(offset, goal, speed, in[4], in[5], &position, &look);
    }
    NativeOutput(activation, 0, position);
    NativeOutput(activation, 1, look);
    if (!first) NativeOutput(activation, 2, yaw);
    NativeFire(activation, 0);
  }

 private:
  static void Gameplay(float* offset, float goal, float speed, float carrierLead, float puckLead, Vector3* position,
                       Vector3* look) {
    KorundWorld& world = KORUND_World();
    world.SetAimBone("origin");
    *offset = MoveToward(*offset, goal, speed, StepTime());
    KorundPuck puck;
    const bool havePuck = world.Puck(&puck);
    KorundPlayer carrier;
    const bool carried = havePuck && puck.carrier >= 0 && world.Player(puck.carrier, &carrier);
    int32_t code = carried ? puck.carrier + kPlayerTargetBase : 0;
    Vector3 lead = carried ? Horizontal(carrier.velocity, carrierLead)
                           : Horizontal(havePuck ? puck.velocity : Vector3{0, 0, 0}, puckLead);
    // Remembers the last carrier. In sub mode 4 a loose puck leaves the camera on that player,
    // without any lead, instead of following the puck.
    int32_t& lastCode = KORUND_LastTargetCode();
    if (code != 0) lastCode = code;
    if (KORUND_GetSubMode() == 4 && !carried) {
      code = lastCode;
      lead = {0, 0, 0};
    }
    const Vector3 base = TargetOrPuck(code);
    *position = {base.x + lead.x, base.y, base.z + *offset + lead.z};
    *look = {base.x, 0.0f, base.z};
    // Done last, so that base, offset and lead are turned around together.
    if (KORUND_GetMirror()) {
      position->z = -position->z;
      look->z = -look->z;
    }
    theLastTargetPoint = *position;
  }

  // The midpoint of the two players of the two-player record; in play
  // state 5, the first when byte 32 of the first team record is above 0.
  static Vector3 TwoPlayerPoint(float* yaw) {
    KorundWorld& world = KORUND_World();
    world.SetAimBone("midback");
    const KorundTwoShot& shot = KORUND_TwoShot();
    // A player without a position is replaced by the puck's point. The yaw below runs from the
    // first player to the second, in the same convention as DirectionToAngles.
    const Vector3 p1 = TargetOrPuck(shot.first + kPlayerTargetBase);
    const Vector3 p2 = TargetOrPuck(shot.second + kPlayerTargetBase);
    *yaw = std::atan2(p2.x - p1.x, -(p2.z - p1.z));
    if (world.PlayState() == 5) return world.TeamRecordByte(0) > 0 ? p1 : p2;
    return (p1 + p2) * 0.5f;
  }
};

// 40010: a limit easing between low and high as the zoom condition changes.
class EasedLimit : public IBehaviour {
 public:
  void Activate(CBehaviourActivation* activation, int32_t input) override {
    if (Stopped(activation, input)) return;
    const float low = In<float>(activation, 1), down = In<float>(activation, 2);
    const float high = In<float>(activation, 3), up = In<float>(activation, 4);
    const bool condition = KORUND_World().ZoomCondition();
    // A stop clears active, so the next activation starts afresh. The start value applies only
    // when it is not 0 and the condition already holds; otherwise the limit begins at high.
    if (!activation->active) {
      const float start = In<float>(activation, 5);
      value_ = start != 0.0f && condition ? start : high;
      activation->active = true;
    } else {
      const float goal = condition ? low : high;
      const float dt = StepTime();
      // Moves at a rate per unit of step time and stops at the limit: falling from 2 to 1 with a
      // rate of 0.1 and steps of 1 gives 1.9 first. The comparison with condition_ needs the
      // previous condition, so that field is updated only afterwards.
      if (goal > value_ || (condition_ && !condition)) value_ = std::min(value_ + up * dt, high);
      else if (goal < value_ || (!condition_ && condition)) value_ = std::max(value_ - down * dt, low);
    }
    condition_ = condition;
    NativeOutput(activation, 0, value_);
    NativeFire(activation, 0);
  }

 private:
  float value_ = 0.0f;
  bool condition_ = false;
};

constexpr NativeBehaviourEntry kCameraBehaviours[] = {
    {40002, MakeNativeBehaviour<SmoothedFloat<false>>}, {40003, MakeNativeBehaviour<SmoothedFloat<true>>},
    {40004, MakeNativeBehaviour<AccumulatedTurn>},      {40005, MakeNativeBehaviour<SmoothedVector<false>>},
    {40006, MakeNativeBehaviour<SmoothedVector<true>>}, {40007, MakeNativeBehaviour<FramingZoom>},
    {40008, MakeNativeBehaviour<ChoosePoint>},          {40009, MakeNativeBehaviour<GameplayPosition>},
    {40010, MakeNativeBehaviour<EasedLimit>},
};

NativeSet theCameraNatives;

}  // namespace

void RegisterCameraNatives() {
  // Clears what an earlier registration left behind, so a new one does not begin with an old
  // target or side.
  theLastTargetPoint = {0, 0, 0};
  theSideTracker = {0, 0, 0.0f};
  theCameraNatives.Register(40000, kCameraBehaviours, kCameraFunctions);
}

void ReleaseCameraNatives() { theCameraNatives.Release(); }
