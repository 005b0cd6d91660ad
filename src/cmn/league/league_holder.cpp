#include "cmn/league/league_holder.h"

#include <new>

#include "cmn/db_/db_league_file.h"
#include "cmn/db_/db_manager.h"
#include "cmn/leaguelogic/season_modes.h"
#include "platform/events/event_manager.h"

namespace {

LeagueHolder* holder = nullptr;

constexpr int EXHIBITION_FILE = 0;

}  // namespace

bool League_CreateHolder() {
  if (holder) return false;
  holder = new (std::nothrow) LeagueHolder;
  return holder != nullptr;
}

void League_DestroyHolder() {
  delete holder;
  holder = nullptr;
}

LeagueHolder* League_GetCurrent() { return holder; }

League* League_Create(LeagueHolder* cell, int32_t type) {
  if (!cell || type < LEAGUE_TYPE_CREATED_DATA || type > LEAGUE_TYPE_8) return nullptr;
  // The holder keeps one league: a league still held is shut down, not leaked.
  League_DestroyCurrent(cell);
  if (type == LEAGUE_TYPE_CREATED_DATA)
    cell->league = new (std::nothrow) LeagueCreatedData;
  else
    cell->league = LeagueSeason_Create(type);
  return cell->league;
}

bool League_CreateAndLoad(LeagueHolder* cell, int32_t type, const char* name) {
  League_Create(cell, type);
  return cell && cell->league && cell->league->LoadLeague(name);
}

bool League_DestroyCurrent(LeagueHolder* cell) {
  if (!cell || !cell->league) return false;
  cell->league->Shutdown();
  delete cell->league;
  cell->league = nullptr;
  return true;
}

League* League_GetActiveSeason(LeagueHolder* cell) {
  if (!cell || !cell->league || !cell->league->IsActiveLeague()) return nullptr;
  return cell->league->AsSeason();
}

League* League_GetFranchise(LeagueHolder* cell) {
  League* season = League_GetActiveSeason(cell);
  return season && season->IsFranchise() ? season->AsFranchise() : nullptr;
}

LeagueCreatedData::LeagueCreatedData() { EVMGR_post(DB_EVENT_GM_DEFAULTS, true); }

bool LeagueCreatedData::LoadLeagueFile() { return dbLeagueFile().Load(EXHIBITION_FILE, Name().c_str()) == 0; }

bool LeagueCreatedData::SaveLeagueFile() { return dbLeagueFile().Save(EXHIBITION_FILE, Name().c_str()) == 0; }
