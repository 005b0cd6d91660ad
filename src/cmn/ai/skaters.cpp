// Least skater upkeep: the period start and the snapshot requests only; no
// skater or role records, so the players' ends and orders are not set.
#include "cmn/ai/skaters.h"

#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/match_rules.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/milestone.h"
#include "cmn/ai/state/match_state.h"

namespace {
// Periods count from 0, so 3 is the fourth one.
constexpr int kOvertimePeriod = 3;
bool snapshotRequested = false;
int restoreState = 0;
}  // namespace

// The period stops at 3 while the period count keeps rising, which tells later overtimes apart.
// The period must be -1 before the first call, so that the match opens in period 0.
void GAMEFLOW_BeginPeriod() {
  if (g_AD.period < kOvertimePeriod) {
    ++g_AD.period;
    if (g_AD.period == kOvertimePeriod) g_GameSetup.stats.overtimeReached = 1;
  }
  ++g_AD.periodCount;
  ZYVBC_BroadcastEvent(14, g_AD.period, g_AD.periodCount, -1, -1);
  CLOCK_SetSeconds(CLOCK_GetPeriodLength());
  // Ends stay for the opening period and for overtime under a nonzero tie-break rule; otherwise
  // the XOR swaps them.
  bool endsStay = g_AD.period == 0 || (g_AD.period == kOvertimePeriod && RULESWORD_TieBreak() != 0);
  if (!endsStay) g_AD.endsFlag ^= 1;
}

void MILESTONE_RequestSnapshot() { snapshotRequested = true; }

void MILESTONE_RequestRestore() { restoreState = 1; }

// Both restore requests share one variable, so the later request replaces the earlier.
void MILESTONE_RequestInitialRestore() { restoreState = 5; }

bool MILESTONE_IsRestorePending() { return restoreState == 1; }

bool MILESTONE_IsSnapshotRequested() { return snapshotRequested; }

void Milestone_Service() {
  // The snapshot comes first, so one requested together with a restore is taken before the state
  // is replaced.
  if (snapshotRequested) {
    Milestone_TakeSnapshot();
    snapshotRequested = false;
  }
  if (restoreState == 1 || restoreState == 5) {
    if (restoreState == 1) Milestone_RestoreLatest();
    else Milestone_RestoreInitial();
    restoreState = 0;
  }
  if (restoreState == 2 || restoreState == 3) ++restoreState;
}

void MILESTONE_ResetRequests() {
  snapshotRequested = false;
  restoreState = 0;
}
