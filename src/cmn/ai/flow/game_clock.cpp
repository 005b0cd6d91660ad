// The replay data provider "Clock" is not registered yet (there is no
// provider manager): the record and playback callbacks are called directly.
#include "cmn/ai/flow/game_clock.h"

#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/flow_services.h"
#include "cmn/ai/flow/match_rules.h"
#include "cmn/ai/match_commands.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/state/match_state.h"

namespace {

constexpr int kLastMinuteTicks = 29;
constexpr int kSlowTicks = 21;
constexpr int kBaseTicks = 5;
constexpr int kAnnouncedSeconds = 120;

ClockReplayRecord replayCopy{};

bool refCountsUp() { return RULESWORD_RefType() == 1; }

// Hundredths of the second shown for a tick countdown, counted up when the
// referee type counts up.
int secondFraction(int ticks) {
  const int perSecond = CLOCK_GetTicksPerSecond();
  if (refCountsUp() && ticks != 0) ticks = perSecond - ticks;
  return ticks * 100 / perSecond;
}

}  // namespace

void CLOCK_Init() {
  replayCopy = {};
  CLOCK_SetStopped(true);
}

int CLOCK_GetTicksPerSecond() {
  if (CMatchCommands::ClockFrozen()) return CLOCK_FROZEN_TICKS;
  if (g_AD.period >= 2 && g_AD.secondsLeft < 60) return kLastMinuteTicks;
  if (g_AD.period == CLOCK_OVERTIME_PERIOD) return kSlowTicks;
  if (MATCH_GetCoach(0).skatersOnIce != MATCH_GetCoach(1).skatersOnIce) return kSlowTicks;
  return RULESWORD_ClockSpeed() + kBaseTicks;
}

void CLOCK_Tick() {
  if (CLOCK_IsStopped()) return;
  if (--g_AD.tickCountdown < 0) {
    if (g_AD.secondsLeft > 0) {
      --g_AD.secondsLeft;
      g_AD.tickCountdown = static_cast<int16_t>(g_AD.tickCountdown + CLOCK_GetTicksPerSecond());
      if (g_AD.secondsLeft % 60 == 0) ZYVBC_BroadcastEvent(96, -1, -1, -1, -1);
    } else {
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

int CLOCK_GetPeriodLength() { return CLOCK_PeriodLength(g_AD.period, RULESWORD_TieBreak()); }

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
  if (roundUp && replayCopy.ticks == 0 && elapsed != 0) ++elapsed;
  return elapsed;
}
}  // namespace

int CLOCK_GetReplayMinutes() { return replayShownSeconds(false) / 60; }

int CLOCK_GetReplaySecondsOfMinute() { return replayShownSeconds(true) % 60; }

int CLOCK_GetReplaySecondFraction() { return secondFraction(replayCopy.ticks); }
