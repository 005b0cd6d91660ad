/*
 * Refills players' energy over time and drains it as they act. LINECHG_UpdateEnergy walks both
 * teams and picks a full refill, bench recovery or idle recovery for each player, while
 * LINECHG_DrainEnergy charges one player for his current action; both do nothing unless play is
 * live. Changes pass through LINECHG_SetEnergy, which clamps them, so callers may hand it raw
 * sums. Many rolls are made only when earlier tests let them through, so reordering conditions
 * changes how many random numbers are drawn.
 */
#include "cmn/ai/ai_random.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/flow/match_rules.h"
#include "cmn/ai/lines/line_change.h"
#include "cmn/ai/lines/line_settings.h"
#include "cmn/ai/sliders/sliders.h"
#include "cmn/ai/state/match_state.h"

namespace {

constexpr int kSlowClockDivisor = 2;
constexpr int kSlowClockTicks = 20;
constexpr int kGoalieObjectKind = 5;

int32_t chance(int slot) { return SLIDERS_GetInt(slot); }

void addEnergy(Skater* record, int32_t amount) { LINECHG_SetEnergy(record, record->energy + amount); }

void idleRecovery(Skater* record) {
  if (record->fourFrameCounter == 0 && record->object->action == 0) addEnergy(record, 1);
}

// Bench recovery of a player off the ice: the recovery chance, then three
// rolls against his tiredness and endurance; a failed endurance roll leaves
// him to the idle rule.
void benchRecovery(Skater* record) {
  // This roll stands apart from those below, so one call can add up to 4: 2 here and 2 for
  // endurance.
  if (AI_Random(100) < chance(SLIDERS_RECOVERY_CHANCE_SLOT)) addEnergy(record, 2);
  if (AI_Random(100) < 33) return;
  if (AI_Random(100) < LINECHG_TirednessChance(record)) return;
  if (AI_Random(100) <= record->ratings[SKATER_ENDURANCE_RATING]) addEnergy(record, 2);
  else idleRecovery(record);
}

}  // namespace

void LINECHG_SetEnergy(Skater* record, int32_t value) {
  if (!record) return;
  record->energy = value < 0 ? 0 : (value > SKATER_FULL_ENERGY ? SKATER_FULL_ENERGY : value);
}

void LINECHG_ResetEnergy() {
  for (int handle = 0; handle < SKATER_PLAYERS; ++handle) LINECHG_SetEnergy(SKATER_Get(handle), SKATER_FULL_ENERGY);
}

int LINECHG_TirednessChance(const Skater* record) {
  // Before the first period there is no tiredness, and the division below never meets a zero
  // period.
  if (g_AD.period <= 0) return 0;
  const int ticks = RULESWORD_ClockSpeed() + 5;
  const float factor = ticks == 5 ? 4.0f : ticks == 10 ? 2.0f : ticks == 15 ? 1.3333334f : 1.0f;
  // The constant is 1/1200. With 7200 frames on the ice at 5 ticks, 6 times 4 gives 24 in period
  // 1, a chance of 30; in period 2 it halves to 12, a chance of 20.
  const float d = static_cast<float>(record->framesOnIce) * 0.00083333335f * factor / static_cast<float>(g_AD.period);
  if (d < 5) return 0;
  if (d < 10) return 10;
  if (d < 15) return 20;
  return 30;
}

void LINECHG_UpdateEnergy() {
  if (!GAMEFLOW_IsPlayLive()) return;
  for (int team = 0; team < 2; ++team) {
    const bool noFatigue = LINES_LineChangeSetting(team) == 0;
    for (int i = 0; i < SKATER_TEAM_PLAYERS; ++i) {
      Skater* record = SKATER_Get(team * SKATER_TEAM_PLAYERS + i);
      if (noFatigue) {
        // Adding a full amount to any lower value clamps to exactly full.
        if (record->energy < SKATER_FULL_ENERGY) addEnergy(record, SKATER_FULL_ENERGY);
      } else if (record->placementStatus != 0) {
        benchRecovery(record);
      } else {
        idleRecovery(record);
      }
    }
  }
}

void LINECHG_DrainEnergy(Skater* record) {
  if (!record || record->team < 0 || !LINES_FatigueSwitch()) return;
  if (!GAMEFLOW_IsPlayLive() || CLOCK_IsStopped()) return;
  const PlayerObjectState& object = *record->object;
  if (SKATER_IsGoalie(record->handle) || object.kind == kGoalieObjectKind) return;
  if (LINES_LineChangeSetting(record->team) == 0 || object.action == 0) return;
  // On counter 0 the drain is certain and no roll is made; on other frames it needs a roll below
  // the drain chance.
  if (record->fourFrameCounter != 0 && AI_Random(100) >= chance(SLIDERS_DRAIN_CHANCE_SLOT)) return;
  // Action 3 with a burst at level 3 costs 6 + 5 + 2 = 13, or 6 when the clock runs above 20
  // ticks. Actions beyond 3 start from 0 but still pay for burst and level.
  int32_t amount = object.action == 1 || object.action == 2 ? 3 : object.action == 3 ? 6 : 0;
  if (object.userBurst) amount += 5;
  const int level = SLIDERS_Level();
  if (level == 2) amount += 1;
  if (level == 3) amount += 2;
  if (CLOCK_GetTicksPerSecond() > kSlowClockTicks) amount /= kSlowClockDivisor;
  addEnergy(record, -amount);
}
