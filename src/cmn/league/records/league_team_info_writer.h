#pragma once
// League team rows made from team records, the league copies of created
// teams, team strategies and a league team's CONT value.

#include <cstdint>

#include "cmn/league/records/league_reader_writer.h"
#include "cmn/league/records/league_team_info_reader.h"

class LeagueTeamInfoWriter : public LeagueReaderWriterMixin {
 public:
  // Makes the league link and strategy rows of a team; its new league team
  // index (one past the largest held, so never one in use).
  int32_t CreateLeagueTeam(const LeagueTeamRecord& record);
  // Copies a created team into LCTT once; the id unchanged.
  int32_t EnsureLeagueCreatedTeam(int32_t id, const LeagueTeamRecord& record);
  // LTST in a league, else ETST.
  void WriteStrategy(const LeagueTeamRecord& record);
  // False outside a league or when the team has no LTEA row.
  bool SetContField(int32_t index, int32_t value);
};
