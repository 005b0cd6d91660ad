#pragma once
// The AI tuning record: constants of the match AI read by number or name.
// Least: only the two stoppage pauses the game flow waits, in AI frames
// (1.5 s and 4 s at 40 frames a second); the rest comes with the match AI.

#include <cstdint>

struct AITuningRecord {
  int32_t stoppagePause = 60;
  int32_t goalPause = 160;
};

extern AITuningRecord AI_Tuning;
