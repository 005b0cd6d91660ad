#include "cmn/leaguelogic/league_tuning_tables.h"

namespace {

LeagueUpgradeEffects upgradeEffects{};
LeagueMoraleModel moraleModel{};
LeagueTradingTuning trading = LeagueTuning_DefaultTrading();

// Fills row entries [first, first + count) with value.
void fill(int32_t* row, int first, int count, int32_t value) {
  for (int i = first; i < first + count; ++i) row[i] = value;
}

}  // namespace

LeagueUpgradeEffects& LeagueTuning_UpgradeEffects() { return upgradeEffects; }

LeagueMoraleModel& LeagueTuning_MoraleModel() { return moraleModel; }

void LeagueTuning_ResetRatingTables() {
  upgradeEffects = LeagueUpgradeEffects{};
  moraleModel = LeagueMoraleModel{};
}

LeagueTradingTuning LeagueTuning_DefaultTrading() {
  LeagueTradingTuning t{};
  t.draftPickChances = 10;
  t.offerInfluence = 8;
  t.minimumGames = 10;
  t.bestValue = 92;
  // Rounds 1-3 in spans of picks 1-5, 6-15, 16-25 and 26-30.
  for (int round = 0; round < 3; ++round) {
    const int32_t base = 3 * round;
    fill(t.roundTable[round], 0, 5, base);
    fill(t.roundTable[round], 5, 10, base + 1);
    fill(t.roundTable[round], 15, 10, base + 2);
    fill(t.roundTable[round], 25, 5, base + 3);
  }
  // Rounds 4 and 5 in spans of five picks.
  for (int span = 0; span < 6; ++span) {
    fill(t.roundTable[3], 5 * span, 5, 9 + span);
    fill(t.roundTable[4], 5 * span, 5, 15 + span);
  }
  return t;
}

LeagueTradingTuning& LeagueTuning_Trading() { return trading; }

void LeagueTuning_ResetTrading() { trading = LeagueTuning_DefaultTrading(); }
