#pragma once
// The camera natives of library 40000 ("Korund.blb"): the functions and
// behaviours with which the camera graphs follow the puck, its carrier and
// the camera rows' targets, and the computations they share with the
// automatic replay shots.

#include <cstdint>

#include "platform/math/vecmath.h"

// Registers behaviours 40002-40010 and functions 40012-40029; the release
// deletes their handler objects (and so their working values).
void RegisterCameraNatives();
void ReleaseCameraNatives();

// True when RAND_next() taken unsigned, modulo 100, is below p.
bool RandomPercent(int32_t p);
// The point of a target code with the aim bone of kind (0 "origin", 1
// "upback", 2 "head", else unchanged) and an offset; codes 98-101 are the
// camera's own (subject, shot reference, puck or carrier with lead).
Vector3 TargetPoint(int32_t code, int32_t kind, const Vector3& offset);
// Pitch, yaw and roll (0) of a direction.
Vector3 DirectionToAngles(const Vector3& v);
float WrapNear(float angle, float reference);
float MoveToward(float value, float target, float speed, float dt);
float RemapClamped(float x, float x0, float x1, float y0, float y1);
float CurveThrough3(float x, float lo, float mid, float hi, float yLo, float yMid, float yHi);
Vector3 OrbitPoint(float angleDegrees, float distance, const Vector3& centre);
// One spring step over the camera step time; velocity is updated in place.
float SpringStep(float value, float* velocity, float target, float damping, float stiffness, float deadZone,
                 float maxSpeed);
// The carrier side: 0 loose, 1 with the carrier's side flag set, else -1.
int32_t CarrierSide();

// The top behaviour's focus point: the puck, or the followed player's
// point while the puck is controlled.
Vector3 KORUND_FocusPoint();

// The natives' shared values.
struct KorundSideTracker {
  int32_t rawSide;
  int32_t settledSide;
  float looseTime;
};
Vector3 KORUND_LastTargetPoint();
KorundSideTracker& KORUND_SideTracker();
// Advances the tracker by the step time; `looseDelay` is how long a loose
// puck takes to count as a side change.
void KORUND_AdvanceSideTracker(float looseDelay);
