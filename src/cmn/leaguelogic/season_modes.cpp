// Least season modes: league type, league file, the day's tasks and the end of conditions only; no schedule generation, other calendar actions, settings or structures yet.
#include "cmn/leaguelogic/season_modes.h"

#include <new>

#include "cmn/db_/db_league_file.h"
#include "cmn/league/league_condition.h"

namespace {

// League file types by league type 2 to 8.
constexpr int32_t FILE_TYPES[7] = {4, 1, 5, 3, 6, 7, 8};
// The calendar period of the regular season's days.
constexpr int32_t CONDITION_PERIOD = 14;

}  // namespace

int32_t LeagueSeason_FileType(int32_t leagueType) {
  return leagueType >= 2 && leagueType <= 8 ? FILE_TYPES[leagueType - 2] : -1;
}

void LeagueSeasonMode::OnCalendarEvent(int32_t periodType) {
  if (periodType == CONDITION_PERIOD) LeagueCondition_EndExpired(currentDay);
}

bool LeagueSeasonMode::IsFranchise() const { return type == 4; }

bool LeagueSeasonMode::LoadLeagueFile() { return dbLeagueFile().Load(LeagueSeason_FileType(type), Name().c_str()) == 0; }

bool LeagueSeasonMode::SaveLeagueFile() { return dbLeagueFile().Save(LeagueSeason_FileType(type), Name().c_str()) == 0; }

League* LeagueSeason_Create(int32_t type) {
  if (type < 2 || type > 8) return nullptr;
  return new (std::nothrow) LeagueSeasonMode(type);
}
