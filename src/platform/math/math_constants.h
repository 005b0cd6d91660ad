#pragma once
// The math library's shared constants, each source file's own float copies.
// They are single precision on purpose: every peer computes with the same bits.

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = kPi + kPi;
constexpr float kHalfPi = kPi * 0.5f;
constexpr float kRadiansToDegrees = 360.0f / kTwoPi;
constexpr float kDegreesToRadians = kPi * 0.0055555557f;
constexpr float kFourOverPi = 4.0f / kPi;
constexpr float kTwoOverPi = 2.0f / kPi;
constexpr float kOneThirtieth = 1.0f / 30.0f;
// Miles per hour to rink units per simulation step.
constexpr float kMphToUnitsPerStep = 1.0f / 0.42613637f;
constexpr float kEpsilon5Squared = 0.00001f * 0.00001f;
constexpr float kEpsilon4Squared = 0.0001f * 0.0001f;
// One turn in revolutions-to-radians conversions of the MATH_ routines.
constexpr float kRevolutionsPerRadian = 0.15915494f;

constexpr double kTwoPiDouble = 6.283185307179586;
constexpr double kHalfPiDouble = 1.5707963267948966;
