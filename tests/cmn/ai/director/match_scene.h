#pragma once
// What the tests that play scenes of a match share.

// The period length the scenes play, in seconds.
inline constexpr int kPeriodSeconds = 60;
// The most steps a scene waits for play to reach the state it sets up.
inline constexpr int kWaitSteps = 3000;
// The goal lines' distance from centre ice along the rink.
inline constexpr float kGoalLine = 4176.0f;
// The print device the tests read a channel's lines from.
inline constexpr int kTextDevice = 7;
