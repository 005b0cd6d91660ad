/*
 * Keeps angles within one turn and turns, blends and limits them along the shorter way round.
 * Results are built through the CAngle constructor, which calls Wrap for values outside the range,
 * so the methods can treat anything above π as a turn the other way.
 */
#include "platform/math/angle.h"

#include <cmath>

#include "platform/runtime/print.h"

namespace {

constexpr float kFourPi = kTwoPi + kTwoPi;
constexpr float kTurnsPerRadian = 0.5f / kPi;

}  // namespace

float CAngle::Wrap(float x) {
  if (x >= 0.0f && x < kTwoPi) return x;
  if (!std::isfinite(x)) {
    PRINT_print(PRINT_MATH, "CAngle::Wrap - %f is not an angle\n", x);
    return 0.0f;
  }
  float result;
  if (x >= kFourPi || x < -kFourPi) {
    const float turns = x * kTurnsPerRadian;
    result = (turns - std::floor(turns)) * kTwoPi;
  } else if (x > 0.0f) {
    result = x - kTwoPi;
  } else {
    result = x + kTwoPi;
    // Values from -4π up to -2π need a second turn: -7 gives -0.717, then 5.566.
    if (result < 0.0f) result += kTwoPi;
  }
  // A tiny negative angle plus one turn rounds to 2π itself, which is 0.
  return result < kTwoPi ? result : 0.0f;
}

CAngle CAngle::Magnitude(CAngle angle) {
  return angle.value_ <= kPi ? angle : CAngle(kTwoPi - angle.value_);
}

CAngle CAngle::Negated(CAngle angle) { return CAngle(-angle.value_); }

CAngle CAngle::ScaleShortest(CAngle angle, float factor) {
  if (angle.value_ <= kPi) return angle * factor;
  // Half of 350° is 355° this way, not 175°.
  return Negated(Negated(angle) * factor);
}

CAngle CAngle::Lerp(CAngle a, CAngle b, float t) { return a + ScaleShortest(b - a, t); }

CAngle CAngle::ClampTurn(CAngle angle, CAngle limit) {
  const float size = Magnitude(limit).value_;
  if (angle.value_ <= kPi) return angle.value_ <= size ? angle : CAngle(size);
  // With a limit of 30°, a turn of 300° (60° backwards) becomes 330°.
  const float mirrored = kTwoPi - size;
  return angle.value_ > mirrored ? angle : CAngle(mirrored);
}
