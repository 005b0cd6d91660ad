#pragma once
// Stores team rosters as one row per player in LROS (league) or ROST, replaces
// or clears a team's rows, removes one player, and moves and deletes the
// league's draft-pick rows (LDP_).

#include <cstdint>

#include "cmn/league/records/league_reader_writer.h"
#include "cmn/league/records/league_roster_info_reader.h"

// CAPT of a roster row: 1 captain, 2 alternate, 0 otherwise (both flags or none).
int32_t LeagueRoster_CaptaincyCode(int32_t captain, int32_t alternate);

class LeagueRosterWriter : public LeagueReaderWriterMixin {
 public:
  LeagueRosterWriter();
  ~LeagueRosterWriter() override;

  // False at the first failed insert; the rows before it stay.
  bool WriteRoster(int32_t team, const LeagueTeamRoster& roster);
  bool ReplaceRoster(int32_t team, const LeagueTeamRoster& roster);
  // True when the player of roster row `row` had a row on the team.
  bool RemovePlayer(int32_t team, int32_t row, const LeagueTeamRoster& roster);
  // Deletes the team's shipped (ROST) rows.
  bool ClearTeam(int32_t team);
  bool MoveDraftPick(const LeagueDraftPick& pick);
  // True when a row matched.
  bool DeleteDraftPicksOfPlayer(int32_t player);
  // True when a row matched.
  bool DeleteDraftPicksOwnedBy(int32_t owner);
};

// Adds and removes players in the free-agent list (LFRE in a league, else FREE).
class LeagueFreeAgentWriter : public LeagueReaderWriterMixin {
 public:
  bool Add(int32_t player);
  bool Remove(int32_t player);
};
