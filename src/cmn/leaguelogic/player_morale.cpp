#include "cmn/leaguelogic/player_morale.h"

#include <iterator>

#include "cmn/leaguelogic/league_tuning_tables.h"

int32_t PlayerMorale::Modifier(int32_t morale) {
  const LeagueMoraleModel& model = LeagueTuning_MoraleModel();
  for (size_t i = 0; i < std::size(model.moralThresholds); ++i)
    if (morale >= model.moralThresholds[i]) return model.moralModifiers[i];
  return 0;
}
