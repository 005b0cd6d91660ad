#pragma once
// A league's season awards (LAWA, one row per award and year, the year stored
// minus 2003), chosen by the award brain and written at the end of a season.

#include <cstdint>
#include <string>
#include <vector>

#include "cmn/league/records/league_reader_writer.h"

constexpr int LEAGUE_AWARD_LABEL_CHARS = 50;

struct LeagueTeamAwardRecord {
  int32_t team = 0;
  char teamName[50] = {};
};

struct LeaguePlayerAwardRecord {
  int32_t team = 0;
  char label[LEAGUE_AWARD_LABEL_CHARS + 1] = {};
  int32_t playerKey = -1;
};

// The player label: the second value in decimal, blank-padded or cut to four
// characters, then the name (at most 46 characters).
void LeagueAward_MakeLabel(int32_t secondValue, const char* name, char label[LEAGUE_AWARD_LABEL_CHARS + 1]);

class LeagueAwardsWriter : public LeagueReaderWriterMixin {
 public:
  // The engine's status of the insert.
  int WriteTeamAward(int32_t awardId, int32_t year, const LeagueTeamAwardRecord& record);
  // The player key is stored as decimal text.
  int WritePlayerAward(int32_t awardId, int32_t year, const LeaguePlayerAwardRecord& record);
};

// Run the award brain for the year and write its winners: the player awards
// 1 (a team award), 4 to 8 and 10 to 17; the team awards 0, 2 and 3 and 9 (a
// player award). Nothing is deleted first.
void LeagueSeason_WritePlayerAwards(int32_t year);
void LeagueSeason_WriteTeamAwards(int32_t year);

// One stored award: its id, the team, the player label (empty for a team
// award) and the player key text.
struct LeagueAwardRow {
  int32_t awardId = 0;
  int32_t team = 0;
  std::string label;
  std::string key;
};

// The awards stored for the season year, in the order of their rows.
std::vector<LeagueAwardRow> LeagueAwards_ReadSeason(int32_t year);
