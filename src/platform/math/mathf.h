#pragma once
// Single-precision wrappers of the trigonometric and root functions, so every
// caller computes in float with the same library routine.

#include <cmath>

#include "platform/math/vecmath.h"

inline float SinF(float x) { return std::sin(x); }
inline float CosF(float x) { return std::cos(x); }
inline float SqrtF(float x) { return std::sqrt(x); }
inline float AsinF(float x) { return std::asin(x); }
inline float AcosF(float x) { return std::acos(x); }
inline float Atan2F(float y, float x) { return std::atan2(y, x); }
inline void SinCosF(float x, float& sine, float& cosine) {
  sine = std::sin(x);
  cosine = std::cos(x);
}
inline float LengthF(const Vector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
// √(a² + b²) as written, not the library's hypot, whose rounding differs.
inline float HypotF(float a, float b) { return std::sqrt(a * a + b * b); }
