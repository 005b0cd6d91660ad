#pragma once
// Teams read into team records: one by index, the teams of a league, or a
// team's abbreviation, each resolved through its team link.

#include <cstdint>
#include <string>

#include "cmn/league/records/league_reader_writer.h"
#include "cmn/league/records/league_team_links.h"

constexpr int LEAGUE_STRATEGY_VALUES = 10;
// Created teams' colours are stored less this.
constexpr int LEAGUE_COLOUR_OFFSET = 100;

struct LeagueTeamRecord {
  // OFF1, OFF2, OFF3, OFF4, DEFE, PP__, PK__, FORE, DPRE, OPRE.
  int32_t strategy[LEAGUE_STRATEGY_VALUES];
  uint8_t teamIndex;
  uint8_t art;
  uint8_t audi;
  char fullName[40];
  char abbreviation[10];
  char shortName[30];
  uint8_t homeColour;
  uint8_t awayColour;
  uint8_t jersey;
  uint8_t inau;
  uint8_t orig;
  uint8_t league;
  uint8_t spare[3];
  int32_t source;  // 0 shipped, 1 created
  int32_t cont;
};

namespace LeagueStrategy {
constexpr int OFF1 = 0, OFF2 = 1, OFF3 = 2, OFF4 = 3, DEFE = 4, PP = 5, PK = 6, FORE = 7, DPRE = 8, OPRE = 9;
}

class LeagueTeamInfoReader : public LeagueReaderWriterMixin {
 public:
  ~LeagueTeamInfoReader() override;

  void ReadTeam(int32_t index, LeagueTeamRecord* out);
  void ReadTeamBase(int32_t index, LeagueTeamRecord* out);
  void ReadTeamLeague(int32_t index, LeagueTeamRecord* out);
  void ReadTeamAbbreviation(int32_t index, char* text, size_t size);
  int32_t ReadTeamCont(int32_t index);
  // Lists the teams of a league; the status of the cursor close.
  int ReadAllTeams(int32_t league, bool skipCreated);
  int32_t Count() const { return count; }
  // An all-zero record past the count.
  void GetTeamRecord(int32_t index, LeagueTeamRecord* out) const;

 private:
  void ReadTeamFromLink(int32_t index, const LeagueTeamLink& link, LeagueTeamRecord* out);

  int32_t count = 0;
  LeagueTeamRecord* records = nullptr;
};

// The created-team row of an id (LCTT in a league, else CTEA) into a record.
bool LeagueTeamInfo_ReadCreated(int32_t id, LeagueTeamRecord* out);

// The team's full name for reports, "team N" when it has none.
std::string LeagueTeam_DisplayName(int32_t team);
