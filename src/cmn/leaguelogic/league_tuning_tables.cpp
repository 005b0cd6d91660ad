#include "cmn/leaguelogic/league_tuning_tables.h"

namespace {

LeagueUpgradeEffects upgradeEffects{};
LeagueMoraleModel moraleModel{};

}  // namespace

LeagueUpgradeEffects& LeagueTuning_UpgradeEffects() { return upgradeEffects; }

LeagueMoraleModel& LeagueTuning_MoraleModel() { return moraleModel; }

void LeagueTuning_ResetRatingTables() {
  upgradeEffects = LeagueUpgradeEffects{};
  moraleModel = LeagueMoraleModel{};
}
