#pragma once
// The roster brain: holds one league team's roster while a game of the team
// is recorded or simulated.

#include <cstdint>

#include "cmn/league/records/league_roster_info_reader.h"

class RosterBrain {
 public:
  explicit RosterBrain(int32_t team);

  // Roster entries available to play that are not goalies.
  int32_t CountAvailableSkaters() const;
  // The roster position of a league player, or -1.
  int32_t FindPositionById(int32_t player) const;
  // Applies a player's new condition to his roster entry.
  void UpdateCondition(int32_t position, int32_t kind, int32_t endDay);
  // The brain's kind, and for kind 4 the team value the condition rules scale by.
  int32_t Kind() const { return 0; }
  int32_t TeamValue() const { return 0; }
  int32_t ConditionKind(int32_t position) const;

 private:
  int32_t team;
  LeagueTeamRoster roster{};
  int32_t conditionKind[LEAGUE_ROSTER_ROWS] = {};
  int32_t conditionEnd[LEAGUE_ROSTER_ROWS] = {};
};
