/*
 * Runs the match clock held in g_AD: CLOCK_Tick counts ticks down within a second and takes a
 * second off when the countdown passes zero. CLOCK_GetTicksPerSecond chooses how many ticks a
 * second holds, so it sets the pace and also scales the tenths and hundredths. Display readers
 * turn seconds left into time elapsed when the referee type counts up. A separate replay copy is
 * filled from the live clock on recording and from a stored record on playback, so playback never
 * changes g_AD.
 */
#include "cmn/ai/flow/game_clock.h"

#include <cstring>

#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/flow_services.h"
#include "cmn/ai/flow/match_rules.h"
#include "cmn/ai/match_commands.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/state/match_state.h"
#include "platform/runtime/print.h"
#include "replay/data_provider.h"

namespace {

constexpr int kLastMinuteTicks = 29;
constexpr int kSlowTicks = 21;
constexpr int kBaseTicks = 5;
constexpr int kAnnouncedSeconds = 120;

ClockReplayRecord replayCopy{};
DataProvider* replayProvider = nullptr;
int periodLimit = 0;

bool refCountsUp() { return RULESWORD_RefType() == 1; }

// Hundredths of the second shown for a tick countdown, counted up when the
// referee type counts up.
int secondFraction(int ticks) {
  const int perSecond = CLOCK_GetTicksPerSecond();
  // With 21 ticks a second and 5 left, counting down shows 500 / 21 = 23 and counting up shows
  // 1600 / 21 = 76. Zero ticks is left alone, since 21 - 0 would give 100 instead of 0.
  if (refCountsUp() && ticks != 0) ticks = perSecond - ticks;
  return ticks * 100 / perSecond;
}

// The provider's callbacks: one 8-byte record a recorded step, taken back on playback.
void recordReplay() {
  ClockReplayRecord record;
  CLOCK_RecordReplay(&record);
  if (replayProvider) replayProvider->Submit(&record, sizeof record, 0);
}

void playReplay(const ReplayPlaybackInfo* info) {
  // The size must match before the copy, which would otherwise read past a shorter payload.
  // Copying into a local record means the payload needs no particular alignment.
  if (!info || !info->payload || info->size != static_cast<int32_t>(sizeof(ClockReplayRecord))) {
    PRINT_print(PRINT_GENERAL, "CLOCK playback - a record of %d bytes is not the clock's\n", info ? info->size : -1);
    return;
  }
  ClockReplayRecord record;
  std::memcpy(&record, info->payload, sizeof record);
  CLOCK_PlaybackReplay(record);
}

void ignoreMode(int) {}

}  // namespace

void CLOCK_Init() {
  replayCopy = {};
  CLOCK_SetStopped(true);
  replayProvider = DataProviderManager::Register(recordReplay, playReplay, ignoreMode, "Clock");
}

int CLOCK_GetTicksPerSecond() {
  // The order decides which pace wins: a frozen clock beats everything, and the last minute from
  // period 2 on beats overtime and uneven strength, so overtime with 59 seconds left runs at 29
  // ticks, not 21.
  if (CMatchCommands::ClockFrozen()) return CLOCK_FROZEN_TICKS;
  if (g_AD.period >= 2 && g_AD.secondsLeft < 60) return kLastMinuteTicks;
  if (g_AD.period == CLOCK_OVERTIME_PERIOD) return kSlowTicks;
  if (!GAME_IsEvenStrength()) return kSlowTicks;
  return RULESWORD_ClockSpeed() + kBaseTicks;
}

void CLOCK_Tick() {
  if (CLOCK_IsStopped()) return;
  if (--g_AD.tickCountdown < 0) {
    if (g_AD.secondsLeft > 0) {
      --g_AD.secondsLeft;
      // The countdown is -1 here, so 21 ticks a second gives 20, and the values 20 down to 0 make
      // exactly 21 ticks. The pace is read after the second is taken off, so a step from 60 to 59
      // can already use the last-minute pace.
      g_AD.tickCountdown = static_cast<int16_t>(g_AD.tickCountdown + CLOCK_GetTicksPerSecond());
      if (g_AD.secondsLeft % 60 == 0) ZYVBC_BroadcastEvent(96, -1, -1, -1, -1);
    } else {
      // At 0:00 the countdown is held at zero, so the events below repeat on each further tick
      // until the clock is stopped or set.
      g_AD.tickCountdown = 0;
    }
    if (g_AD.secondsLeft < kAnnouncedSeconds) ZYVBC_BroadcastEvent(23, g_AD.period, g_AD.secondsLeft, -1, -1);
    CLOCK_UpdatePeriodProgress(0);
  }
  if (g_AD.tickCountdown == 0) ZYVBC_BroadcastEvent(78, -1, -1, -1, -1);
}

int CLOCK_GetSeconds() { return g_AD.secondsLeft; }

int CLOCK_GetTicks() { return g_AD.tickCountdown; }

int CLOCK_GetTenths() { return g_AD.tickCountdown * 10 / CLOCK_GetTicksPerSecond(); }

int CLOCK_GetSecondFraction() { return secondFraction(g_AD.tickCountdown); }

bool CLOCK_IsZero() { return g_AD.secondsLeft == 0 && g_AD.tickCountdown == 0; }

void CLOCK_SetSeconds(int seconds) {
  g_AD.secondsLeft = static_cast<int16_t>(seconds);
  g_AD.tickCountdown = 0;
}

int CLOCK_GetPeriod() { return g_AD.period; }

int CLOCK_PeriodLength(int period, int tieBreak) {
  bool shortOvertime = period == CLOCK_OVERTIME_PERIOD && tieBreak >= 2 && tieBreak <= 4;
  return shortOvertime ? CLOCK_SHORT_OVERTIME_SECONDS : CLOCK_REGULATION_SECONDS;
}

int CLOCK_GetPeriodLength() {
  const int length = CLOCK_PeriodLength(g_AD.period, RULESWORD_TieBreak());
  // The limit can only shorten: 120 cuts a 300-second overtime to 120, while 600 leaves it at 300.
  return periodLimit > 0 && periodLimit < length ? periodLimit : length;
}

void CLOCK_SetPeriodLimit(int seconds) { periodLimit = seconds > 0 ? seconds : 0; }

void CLOCK_UpdatePeriodProgress(int flag) {
  int length = CLOCK_GetPeriodLength();
  if (length <= 0) return;
  float progress = static_cast<float>(length - g_AD.secondsLeft) / static_cast<float>(length);
  if (flag == 1 && CLOCK_IsZero()) progress = 0.0f;
  FLOW_Services().RenderSetPeriodProgress(progress, flag != 0);
}

bool CLOCK_IsStopped() { return g_AD.clockStopped != 0; }

void CLOCK_SetStopped(bool stopped) { g_AD.clockStopped = stopped ? 1 : 0; }

bool CLOCK_IsSlowPace() { return CLOCK_GetTicksPerSecond() >= kSlowTicks; }

bool CLOCK_IsCountingUp() { return refCountsUp(); }

bool CLOCK_InLastMinute() { return g_AD.secondsLeft >= 1 && g_AD.secondsLeft <= 60; }

namespace {
int shownSeconds() { return CLOCK_IsCountingUp() ? CLOCK_GetPeriodLength() - g_AD.secondsLeft : g_AD.secondsLeft; }
}  // namespace

int CLOCK_GetMinutes() { return shownSeconds() / 60; }

int CLOCK_GetShownSeconds() { return shownSeconds() % 60; }

bool CLOCK_InFirstMinute() { return CLOCK_GetMinutes() == 0; }

void CLOCK_GetMinSec(int* minutes, int* seconds) {
  if (minutes) *minutes = CLOCK_GetMinutes();
  if (seconds) *seconds = CLOCK_GetShownSeconds();
}

void CLOCK_RecordReplay(ClockReplayRecord* out) {
  replayCopy.secondsLeft = g_AD.secondsLeft;
  replayCopy.ticks = g_AD.tickCountdown;
  replayCopy.periodLength = static_cast<int16_t>(CLOCK_GetPeriodLength());
  *out = replayCopy;
}

void CLOCK_PlaybackReplay(const ClockReplayRecord& record) {
  replayCopy.secondsLeft = record.secondsLeft;
  replayCopy.ticks = record.ticks;
  replayCopy.periodLength = record.periodLength;
}

const ClockReplayRecord& CLOCK_ReplayCopy() { return replayCopy; }

namespace {
int replayShownSeconds(bool roundUp) {
  if (!refCountsUp()) return replayCopy.secondsLeft;
  int elapsed = replayCopy.periodLength - replayCopy.secondsLeft;
  // Counting up, 10 elapsed seconds with 1 tick of 21 left read 10.95, so at zero ticks the
  // seconds step to 11 beside a fraction of 0 instead of falling back to 10. A period not yet
  // started stays at 0.
  if (roundUp && replayCopy.ticks == 0 && elapsed != 0) ++elapsed;
  return elapsed;
}
}  // namespace

int CLOCK_GetReplayMinutes() { return replayShownSeconds(false) / 60; }

int CLOCK_GetReplaySecondsOfMinute() { return replayShownSeconds(true) % 60; }

int CLOCK_GetReplaySecondFraction() { return secondFraction(replayCopy.ticks); }

void CLOCK_GetReplayMinSec(int* minutes, int* seconds) {
  if (minutes) *minutes = CLOCK_GetReplayMinutes();
  if (seconds) *seconds = CLOCK_GetReplaySecondsOfMinute();
}
