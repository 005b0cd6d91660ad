// Least season modes: league type, league file and the day's tasks only; no schedule generation, calendar actions, settings or structures yet.
#include "cmn/leaguelogic/season_modes.h"

#include <new>

#include "cmn/db_/db_league_file.h"

namespace {

// League file types by league type 2 to 8.
constexpr int32_t FILE_TYPES[7] = {4, 1, 5, 3, 6, 7, 8};

}  // namespace

int32_t LeagueSeason_FileType(int32_t leagueType) {
  return leagueType >= 2 && leagueType <= 8 ? FILE_TYPES[leagueType - 2] : -1;
}

bool LeagueSeasonMode::IsFranchise() const { return type == 4; }

bool LeagueSeasonMode::LoadLeagueFile() { return dbLeagueFile().Load(LeagueSeason_FileType(type), Name().c_str()) == 0; }

bool LeagueSeasonMode::SaveLeagueFile() { return dbLeagueFile().Save(LeagueSeason_FileType(type), Name().c_str()) == 0; }

League* LeagueSeason_Create(int32_t type) {
  if (type < 2 || type > 8) return nullptr;
  return new (std::nothrow) LeagueSeasonMode(type);
}
