#pragma once
// The game clock: seconds left in the period and, within each second, a
// countdown of clock ticks, one tick per AI frame of live play. A game second
// lasts clock speed + 5 ticks, 21 in overtime and during power plays, 29 in
// the last minute from the third period on; the clock announces its minutes,
// the last two minutes' seconds and every second boundary as game events.

#include <cstdint>

constexpr int CLOCK_REGULATION_SECONDS = 1200;
constexpr int CLOCK_SHORT_OVERTIME_SECONDS = 300;
constexpr int CLOCK_OVERTIME_PERIOD = 3;  // the period number of overtime
constexpr int CLOCK_FROZEN_TICKS = 1650;

// The replay copy of the clock (8 bytes), submitted each recorded frame.
struct ClockReplayRecord {
  int16_t secondsLeft;
  int16_t ticks;
  int16_t periodLength;
  uint8_t padding[2];
};
static_assert(sizeof(ClockReplayRecord) == 8);

// Clears the replay copy and registers the replay data provider "Clock"
// (record, playback and a mode callback that does nothing); the clock stands
// stopped until play begins.
void CLOCK_Init();
// The per-frame clock step while play is live.
void CLOCK_Tick();
int CLOCK_GetTicksPerSecond();
int CLOCK_GetSeconds();
int CLOCK_GetTicks();
int CLOCK_GetTenths();
// Percent of the current second shown on the clock display.
int CLOCK_GetSecondFraction();
// True when the clock reads exactly 0:00 (no seconds and no ticks left).
bool CLOCK_IsZero();
// Sets the period clock: seconds left and tick countdown 0.
void CLOCK_SetSeconds(int seconds);
int CLOCK_GetPeriod();

// The rules' length of a period in seconds: 1200, and 300 in overtime
// (period 3) under the overtime modes 2, 3 and 4.
int CLOCK_PeriodLength(int period, int tieBreak);
// The seconds the current period begins with: the rules' length under the
// match's overtime mode, cut to the run setting's limit. Every reader of the
// period length (period start, period-started tests, line choice, line-change
// stop, progress, replay copy, elapsed display, practice time) asks here.
int CLOCK_GetPeriodLength();
// A run setting outside the match rules: periods begin with at most this many
// seconds on the clock (0, the default: their full length).
void CLOCK_SetPeriodLimit(int seconds);

// The period progress handed to the render scene (flag 1: 0:00 reads 0).
void CLOCK_UpdatePeriodProgress(int flag);
// The match world's name for the same (start 1: 0:00 reads 0).
inline void GAMEFLOW_SetPeriodProgress(int start) { CLOCK_UpdatePeriodProgress(start); }
bool CLOCK_IsStopped();
// The side menus' name for the same flag.
inline bool ClockStoppedFlag() { return CLOCK_IsStopped(); }
void CLOCK_SetStopped(bool stopped);
// True when a game second lasts 21 ticks or more.
bool CLOCK_IsSlowPace();

// The clock display: RefType 1 shows the time elapsed.
bool CLOCK_IsCountingUp();
// The overlays' name for the same setting (its value 1 makes the display count up).
inline bool CLOCK_IsCountingDown() { return CLOCK_IsCountingUp(); }
// Seconds left are 1 to 60.
bool CLOCK_InLastMinute();
// Minutes shown: elapsed (period length - seconds left) / 60 when counting
// up, else seconds left / 60.
int CLOCK_GetMinutes();
// The seconds of that minute shown, 0 to 59. The display code also calls
// it CLOCK_GetSeconds, the name of the seconds left, which most callers
// read: the display value is named apart.
int CLOCK_GetShownSeconds();
// The shown minute is 0 (the scoreboard's tenths): counting down, under 60
// seconds left; counting up, under 60 seconds played.
bool CLOCK_InFirstMinute();
// The shown minutes and seconds together, for a "%d:%02d" line; a null out
// is skipped.
void CLOCK_GetMinSec(int* minutes, int* seconds);

// The replay data provider's callbacks and the replay screen's values.
void CLOCK_RecordReplay(ClockReplayRecord* out);
void CLOCK_PlaybackReplay(const ClockReplayRecord& record);
const ClockReplayRecord& CLOCK_ReplayCopy();
int CLOCK_GetReplayMinutes();
int CLOCK_GetReplaySecondsOfMinute();
int CLOCK_GetReplaySecondFraction();
// The replay clock's minutes and seconds of the minute together.
void CLOCK_GetReplayMinSec(int* minutes, int* seconds);
