#pragma once
// League modes a test makes current: active (the readers use the league's own
// tables) unless the test says otherwise (the readers use the shipped ones).

#include <cstdint>

#include "cmn/league/league_holder.h"
#include "cmn/leaguelogic/season_modes.h"

class ActiveLeague : public LeagueSeasonMode {
 public:
  explicit ActiveLeague(int32_t type) : LeagueSeasonMode(type) {}
  bool IsActiveLeague() const override { return active; }
  bool active = true;
};

// A franchise league, its teams and season left as the mode makes them.
class FranchiseLeague : public ActiveLeague {
 public:
  FranchiseLeague() : ActiveLeague(LEAGUE_TYPE_FRANCHISE) {}
};
