/*
 * Smooths camera position, angles and field of view, each channel on its own. A channel either
 * follows its target on a damped spring or runs a timed cubic move begun by FLT_StartMove.
 * FLT_UpdateChannel advances whichever is current, and a finished move hands its value and speed
 * to the spring. The easing, Hermite and line functions at the end are plain arithmetic without
 * state.
 */
#include "camera/camera_filter.h"

#include <algorithm>
#include <cmath>

#include "platform/math/math_constants.h"

namespace {

bool IsAngle(int channel) { return channel >= FLT_ANGLE_FIRST && channel < FLT_FOV; }

bool Valid(int channel) { return channel >= 0 && channel < FLT_CHANNELS; }

// Brings an angle channel's value within π of the value it heads for.
void Unwrap(MotionFilter& filter, int channel, float goal) {
  if (!IsAngle(channel)) return;
  float& value = filter.value[channel];
  // Shifts by a single turn, which suffices while the two are less than 3π apart. For value 3.0
  // and goal -3.0 the difference is 6.0, so the value becomes about -3.28 and the channel turns
  // 0.28 instead of 6.0.
  if (value - goal > kPi) value -= kTwoPi;
  else if (value - goal < -kPi) value += kTwoPi;
}

void SpringStep(MotionFilter& filter, int channel, float h) {
  const FilterSpring& spring = filter.spring[channel];
  // Counts the whole tenths in the capped frame: 0.25 gives 2.5 - 0.499999, which rounds to 2, and
  // the remainder is dropped, not carried over. The subtraction is just under a half so that an
  // exact tenth still counts.
  const long steps = std::lround(std::min(h, FLT_LONGEST_FRAME) * 10.0f - 0.499999f);
  Unwrap(filter, channel, filter.target[channel]);
  // Works on the offset from the target, so the spring's rest position is zero.
  float x = filter.value[channel] - filter.target[channel];
  float v = filter.velocity[channel];
  for (long i = 0; i < steps; ++i) {
    // Position and speed are both computed from the state at the start of the step. With x = -10,
    // v = 0 and stiffness 0.2, the first step leaves x alone and sets v to 2 * FLT_STEP.
    const float nextX = x + v * FLT_STEP;
    float nextV = v - (spring.damping * v + spring.stiffness * x) * FLT_STEP;
    // The limit must not be negative, since std::clamp needs its lower bound at or below its upper
    // one.
    nextV = std::clamp(nextV, -spring.speedLimit, spring.speedLimit);
    x = nextX;
    v = nextV;
  }
  filter.value[channel] = filter.target[channel] + x;
  filter.velocity[channel] = v;
}

void CubicStep(MotionFilter& filter, int channel, float h) {
  FilterCubic& cubic = filter.cubic[channel];
  cubic.elapsed += h;
  if (cubic.elapsed >= cubic.duration) {
    // The move lands on its end value at its duration and carries on at its
    // end speed for the rest of the frame.
    filter.state[channel] = FLT_SPRING;
    // The segment's slope is per whole move, so dividing by the duration gives speed: slope 8 over
    // duration 4 is 2. If elapsed has reached 4.5, the value lies 0.5 * 2 = 1 past the end value.
    filter.velocity[channel] = HERMITE_Slope(cubic.segment, 1.0f) * cubic.invDuration;
    filter.value[channel] =
        HERMITE_Value(cubic.segment, 1.0f) + filter.velocity[channel] * (cubic.elapsed - cubic.duration);
    filter.target[channel] = filter.value[channel];
    return;
  }
  const float t = cubic.elapsed * cubic.invDuration;
  // The target moves along with the value, so a cancelled move leaves no old target behind.
  filter.value[channel] = filter.target[channel] = HERMITE_Value(cubic.segment, t);
  filter.velocity[channel] = HERMITE_Slope(cubic.segment, t) * cubic.invDuration;
}

}  // namespace

void FLT_Init(MotionFilter& filter) {
  filter = MotionFilter{};
  for (int channel = 0; channel < FLT_CHANNELS; ++channel) filter.state[channel] = FLT_SPRING;
  // Angles are in radians; this is 30 degrees.
  filter.value[FLT_FOV] = filter.target[FLT_FOV] = kPi / 6.0f;
  FLT_SetPositionParams(filter, 7.0f, 0.2f, 100.0f);
  FLT_SetAngleParams(filter, 7.0f, 0.2f, kPi * 0.025f);
  FLT_SetFovParams(filter, 7.0f, 0.2f, kPi * 0.01f);
}

void FLT_SetChannelParams(MotionFilter& filter, int channel, float damping, float stiffness, float speedLimit) {
  if (Valid(channel)) filter.spring[channel] = FilterSpring{damping, stiffness, speedLimit};
}

void FLT_SetPositionParams(MotionFilter& filter, float damping, float stiffness, float speedLimit) {
  for (int channel = 0; channel < FLT_ANGLE_FIRST; ++channel)
    FLT_SetChannelParams(filter, channel, damping, stiffness, speedLimit);
}

void FLT_SetAngleParams(MotionFilter& filter, float damping, float stiffness, float speedLimit) {
  for (int channel = FLT_ANGLE_FIRST; channel < FLT_FOV; ++channel)
    FLT_SetChannelParams(filter, channel, damping, stiffness, speedLimit);
}

void FLT_SetFovParams(MotionFilter& filter, float damping, float stiffness, float speedLimit) {
  FLT_SetChannelParams(filter, FLT_FOV, damping, stiffness, speedLimit);
}

// A running move ignores targetValue in follow mode, whereas a snap ends the move. A mode that is
// neither leaves the channel as it is, apart from bringing an angle within reach of the target.
void FLT_UpdateChannel(MotionFilter& filter, float dt, int channel, float targetValue, int mode) {
  if (!Valid(channel)) return;
  Unwrap(filter, channel, targetValue);
  // A zero or negative dt counts as one FLT_STEP.
  const float h = std::max(dt, FLT_STEP);
  if (mode == FLT_MODE_SNAP) {
    filter.value[channel] = filter.target[channel] = targetValue;
    filter.velocity[channel] = 0.0f;
    filter.state[channel] = FLT_SPRING;
  } else if (mode == FLT_MODE_FOLLOW && filter.state[channel] == FLT_CUBIC) {
    CubicStep(filter, channel, h);
  } else if (mode == FLT_MODE_FOLLOW) {
    filter.target[channel] = targetValue;
    SpringStep(filter, channel, h);
  }
}

void FLT_UpdatePosition(MotionFilter& filter, float dt, const Vector3& point, int mode) {
  FLT_UpdateChannel(filter, dt, 0, point.x, mode);
  FLT_UpdateChannel(filter, dt, 1, point.y, mode);
  FLT_UpdateChannel(filter, dt, 2, point.z, mode);
}

void FLT_UpdateFov(MotionFilter& filter, float dt, float fov, int mode) {
  FLT_UpdateChannel(filter, dt, FLT_FOV, fov, mode);
}

// Starts from the current value and velocity, so a move begun during another one continues without
// a jump.
void FLT_StartMove(MotionFilter& filter, int channel, float duration, float endValue, float endSpeed) {
  if (!Valid(channel)) return;
  // Durations are cut to whole units: 2.9 runs as 2, and 0.9 becomes 0 and takes the immediate
  // branch below. An infinite or NaN duration also counts as 0.
  const float whole = std::isfinite(duration) ? std::trunc(std::min(duration, 1e9f)) : 0.0f;
  Unwrap(filter, channel, endValue);
  if (whole < 1.0f) {
    filter.state[channel] = FLT_SPRING;
    filter.value[channel] = filter.target[channel] = endValue;
    filter.velocity[channel] = endSpeed;
    return;
  }
  FilterCubic& cubic = filter.cubic[channel];
  filter.state[channel] = FLT_CUBIC;
  cubic.duration = whole;
  cubic.elapsed = 0.0f;
  cubic.invDuration = 1.0f / whole;
  // Speeds are multiplied by the duration because the segment runs from 0 to 1; CubicStep divides
  // it out again.
  HERMITE_Init(cubic.segment, filter.value[channel], filter.velocity[channel] * whole, endValue, endSpeed * whole);
}

void FLT_StartPositionMove(MotionFilter& filter, float duration, const Vector3& endPoint, const Vector3& endVelocity) {
  FLT_StartMove(filter, 0, duration, endPoint.x, endVelocity.x);
  FLT_StartMove(filter, 1, duration, endPoint.y, endVelocity.y);
  FLT_StartMove(filter, 2, duration, endPoint.z, endVelocity.z);
}

void FLT_StartFovMove(MotionFilter& filter, float duration, float endFov) {
  FLT_StartMove(filter, FLT_FOV, duration, endFov, 0.0f);
}

// Value and velocity are kept, so the spring takes over from the middle of the move.
void FLT_CancelMoves(MotionFilter& filter) {
  for (int32_t& state : filter.state)
    if (state == FLT_CUBIC) state = FLT_SPRING;
}

Vector3 FLT_GetPosition(const MotionFilter& filter) { return {filter.value[0], filter.value[1], filter.value[2]}; }

// Runs from 0 to 1 with zero slope at both ends; 0.25 gives 0.15625.
float EASE_Smooth(float x) { return 3.0f * x * x - 2.0f * x * x * x; }

// Starts with slope 0 and ends with slope 1; 0.5 gives 0.375.
float EASE_In(float x) { return 2.0f * x * x - x * x * x; }

// Starts with slope 1 and ends with slope 0; 0.5 gives 0.625.
float EASE_Out(float x) { return x + x * x - x * x * x; }

// Solves for the cubic that meets both values and both slopes at t = 0 and t = 1. From 0 to 1 with
// zero slopes it gives c3 = -2 and c2 = 3, the same curve as EASE_Smooth.
void HERMITE_Init(HermiteSegment& segment, float startValue, float startSlope, float endValue, float endSlope) {
  segment.c1 = startSlope;
  segment.c0 = startValue;
  segment.c3 = 2.0f * (startValue - endValue) + startSlope + endSlope;
  segment.c2 = 3.0f * (endValue - startValue) - endSlope - 2.0f * startSlope;
}

float HERMITE_Value(const HermiteSegment& s, float t) { return ((s.c3 * t + s.c2) * t + s.c1) * t + s.c0; }

float HERMITE_Slope(const HermiteSegment& s, float t) { return 3.0f * s.c3 * t * t + 2.0f * s.c2 * t + s.c1; }

float LINE_Interpolate(float x0, float y0, float x1, float y1, float x) {
  // Equal x values would divide by zero, so y0 is returned. Nothing is clamped: the line from (0,
  // 10) to (4, 18) gives 12 at x = 1 and 20 at x = 5.
  if (y0 == y1 || x0 == x1) return y0;
  return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}
