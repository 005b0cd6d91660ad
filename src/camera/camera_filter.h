#pragma once
// The camera's motion filter and its small curve library. A filter moves
// seven channels (position x, y, z; pitch, yaw, roll; field of view) toward
// what a camera row asks: each channel follows its target through a damped
// spring integrated in fixed sub-steps of 0.1 camera units, or plays a cubic
// move to a given end value and end speed, after which the spring takes over.
// The angle channels are unwrapped so that they always turn the short way.

#include <cstdint>

#include "platform/math/vecmath.h"

constexpr int FLT_CHANNELS = 7;
constexpr int FLT_ANGLE_FIRST = 3;
constexpr int FLT_FOV = 6;
constexpr int FLT_SPRING = 1;
constexpr int FLT_CUBIC = 2;
constexpr int FLT_MODE_FOLLOW = 0;
constexpr int FLT_MODE_SNAP = 4;
// The spring's integration step in camera units, and the most sub-steps a frame.
constexpr float FLT_STEP = 0.1f;
constexpr float FLT_LONGEST_FRAME = 12.0f;

// c3 t³ + c2 t² + c1 t + c0 over t in 0..1.
struct HermiteSegment {
  float c3, c2, c1, c0;
};

struct FilterSpring {
  float damping, stiffness, speedLimit;
};

struct FilterCubic {
  HermiteSegment segment;
  float invDuration, elapsed, duration;
};

struct MotionFilter {
  int32_t state[FLT_CHANNELS];
  float value[FLT_CHANNELS];
  float target[FLT_CHANNELS];
  float velocity[FLT_CHANNELS];  // channel units per camera unit
  FilterSpring spring[FLT_CHANNELS];
  FilterCubic cubic[FLT_CHANNELS];
};

// Every channel a spring at rest at 0, the field of view at π/6.
void FLT_Init(MotionFilter& filter);
// Channels outside 0..6 are ignored.
void FLT_SetChannelParams(MotionFilter& filter, int channel, float damping, float stiffness, float speedLimit);
void FLT_SetPositionParams(MotionFilter& filter, float damping, float stiffness, float speedLimit);
void FLT_SetAngleParams(MotionFilter& filter, float damping, float stiffness, float speedLimit);
void FLT_SetFovParams(MotionFilter& filter, float damping, float stiffness, float speedLimit);
// One frame of dt camera units (at least one sub-step): mode 0 follows by the
// channel's state, mode 4 snaps to targetValue at rest, other modes do nothing.
void FLT_UpdateChannel(MotionFilter& filter, float dt, int channel, float targetValue, int mode);
void FLT_UpdatePosition(MotionFilter& filter, float dt, const Vector3& point, int mode);
void FLT_UpdateFov(MotionFilter& filter, float dt, float fov, int mode);
// A cubic move over a whole number of camera units (the fraction is dropped);
// a move shorter than one unit ends at once at its end value and speed.
void FLT_StartMove(MotionFilter& filter, int channel, float duration, float endValue, float endSpeed);
void FLT_StartPositionMove(MotionFilter& filter, float duration, const Vector3& endPoint, const Vector3& endVelocity);
void FLT_StartFovMove(MotionFilter& filter, float duration, float endFov);
// Every channel in a cubic move goes back to its spring where it stands.
void FLT_CancelMoves(MotionFilter& filter);
Vector3 FLT_GetPosition(const MotionFilter& filter);

float EASE_Smooth(float x);
float EASE_In(float x);
float EASE_Out(float x);
void HERMITE_Init(HermiteSegment& segment, float startValue, float startSlope, float endValue, float endSlope);
float HERMITE_Value(const HermiteSegment& segment, float t);
float HERMITE_Slope(const HermiteSegment& segment, float t);
// The line through (x0, y0) and (x1, y1) at x; y0 when the line is flat or vertical.
float LINE_Interpolate(float x0, float y0, float x1, float y1, float x);
