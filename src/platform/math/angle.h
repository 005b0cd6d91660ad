#pragma once
// The angle of the match world: one float in radians kept in [0, 2π) after
// every operation. A heading of 0 points along +z, π/2 along +x.

#include <cstdint>

#include "platform/math/math_constants.h"

class CAngle {
 public:
  constexpr CAngle() = default;
  // The value wrapped into [0, 2π) when it lies outside.
  constexpr explicit CAngle(float radians)
      : value_(radians < 0.0f || !(radians < kTwoPi) ? Wrap(radians) : radians) {}

  constexpr float Value() const { return value_; }

  CAngle operator+(CAngle other) const { return CAngle(value_ + other.value_); }
  CAngle operator+(float radians) const { return CAngle(value_ + radians); }
  CAngle operator-(CAngle other) const { return CAngle(value_ - other.value_); }
  CAngle operator*(float factor) const { return CAngle(value_ * factor); }
  CAngle& operator+=(CAngle other) { return *this = *this + other; }
  CAngle& operator-=(CAngle other) { return *this = *this - other; }
  CAngle& operator*=(float factor) { return *this = *this * factor; }

  // n degrees; n eighths of a turn.
  static CAngle FromDegrees(int32_t degrees) { return CAngle(static_cast<float>(degrees) * (kPi * (1.0f / 180.0f))); }
  static CAngle FromUnits(int32_t eighths) { return CAngle(static_cast<float>(eighths) * (kPi * 0.25f)); }
  // The float brought into [0, 2π).
  static float Normalized(float radians) { return CAngle(radians).value_; }
  // 0 <= angle < π.
  bool IsBelowPi() const { return value_ >= 0.0f && value_ < kPi; }

  // x brought into [0, 2π): values of size 4π or more by the fraction of their
  // turns, nearer ones by whole turns. A value in range comes back unchanged;
  // one that is not a number gives 0.
  static float Wrap(float x);
  // The size of the turn, in [0, π]: the angle, or 2π − angle above π.
  static CAngle Magnitude(CAngle angle);
  static CAngle Negated(CAngle angle);
  // angle × factor along the shorter way round: an angle above π is negated,
  // scaled and negated back.
  static CAngle ScaleShortest(CAngle angle, float factor);
  // From a toward b along the shorter way, by t of the turn.
  static CAngle Lerp(CAngle a, CAngle b, float t);
  // The turn limited in size to the size of limit, its direction kept.
  static CAngle ClampTurn(CAngle angle, CAngle limit);

 private:
  float value_ = 0.0f;
};

static_assert(sizeof(CAngle) == 4);

// Constant angles of the match world, π times a factor.
inline constexpr CAngle g_Angle0{0.0f};
inline constexpr CAngle g_Angle5{kPi * (1.0f / 36.0f)};
inline constexpr CAngle g_Angle10{kPi * (1.0f / 18.0f)};
inline constexpr CAngle g_Angle15{kPi * (1.0f / 12.0f)};
inline constexpr CAngle g_Angle20{kPi * (1.0f / 9.0f)};
inline constexpr CAngle g_Angle22_5{kPi * 0.125f};
inline constexpr CAngle g_Angle30{kPi * (1.0f / 6.0f)};
inline constexpr CAngle g_Angle45{kPi * 0.25f};
inline constexpr CAngle g_Angle60{kPi * (1.0f / 3.0f)};
inline constexpr CAngle g_Angle90{kPi * 0.5f};
inline constexpr CAngle g_Angle135{kPi * 0.75f};
inline constexpr CAngle g_Angle180{kPi * 1.0f};
inline constexpr CAngle g_Angle225{kPi * 1.25f};
inline constexpr CAngle g_Angle270{kPi * 1.5f};
inline constexpr CAngle g_Angle315{kPi * 1.75f};
// The bench code's own copies of 3π/2 and π/2.
inline constexpr CAngle g_BenchAngle270{kPi * 1.5f};
inline constexpr CAngle g_BenchAngle90{kPi * 0.5f};
// Degrees to radians, for angles made from degrees.
inline constexpr float g_AngleDegreeFactor = kPi * (1.0f / 180.0f);
