/*
 * Keeps the one current league in a process-wide cell and creates, loads and destroys it. The cell
 * must exist first; creating a league then shuts down the one held before. The season and
 * franchise lookups narrow the held league by asking it what it is, so an exhibition gives null
 * for both. The exhibition league itself only reads and writes its file and describes its matches.
 */
#include "cmn/league/league_holder.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "cmn/db_/db_league_file.h"
#include "cmn/db_/db_manager.h"
#include "cmn/gameinterface/game_executor.h"
#include "cmn/league/records/league_team_stats.h"
#include "cmn/leaguelogic/season_modes.h"
#include "host/system/system.h"
#include "platform/runtime/timer.h"
#include "platform/events/event_manager.h"
#include "platform/runtime/print.h"

namespace {

LeagueHolder* holder = nullptr;

constexpr int EXHIBITION_FILE = 0;
constexpr int32_t EXHIBITION_HOME = 17;
constexpr int32_t EXHIBITION_COMPETITION = 1;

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
    cell->league = new (std::nothrow) LeagueExhibition;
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
  // Shutdown runs while the cell still points to the league, so code called from it can still find
  // the league there. The pointer is cleared only after the delete.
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

int32_t League_ExhibitionSeed() {
  const char* text = host::environment(EXHIBITION_SEED_SETTING);
  if (!text || !*text) return EXHIBITION_DEFAULT_SEED;
  if (std::strcmp(text, "clock") == 0) return int32_t(TIMER_getticks());
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old error would
  // otherwise reject a good number.
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  // The whole text must be a number, so "12x" is refused. Signed and unsigned 32-bit values are
  // both accepted and keep their bits: 4294967295 becomes seed -1.
  if (*end == '\0' && errno == 0 && value >= INT32_MIN && value <= static_cast<long long>(UINT32_MAX)) return int32_t(uint32_t(value));
  PRINT_print(PRINT_GENERAL, "League_ExhibitionSeed - %s=%s is no seed: the default seed %d is played\n",
              EXHIBITION_SEED_SETTING, text, EXHIBITION_DEFAULT_SEED);
  return EXHIBITION_DEFAULT_SEED;
}

// Under League_Create this runs before the new league is stored in the cell, so a handler of the
// event finds none there.
LeagueExhibition::LeagueExhibition() { EVMGR_post(DB_EVENT_GM_DEFAULTS, true); }

// The file layer reports success as 0, which is turned into true here.
bool LeagueExhibition::LoadLeagueFile() { return dbLeagueFile().Load(EXHIBITION_FILE, Name().c_str()) == 0; }

bool LeagueExhibition::SaveLeagueFile() { return dbLeagueFile().Save(EXHIBITION_FILE, Name().c_str()) == 0; }

bool LeagueExhibition::Load() {
  // The point values are set before the file is read and stay set even if reading fails.
  LeagueStandings_SetPointValues(2, 1, 2, 1);
  return LoadLeagueFile();
}

void LeagueExhibition::GetGameDescriptor(int32_t kind, LeagueGameDescriptor* out) {
  out->home = EXHIBITION_HOME;
  out->away = 0;
  out->flag = 1;
  out->competition = EXHIBITION_COMPETITION;
  switch (kind) {
    case 0: out->gameKind = 1, out->seed = League_ExhibitionSeed(); break;
    case 1: out->gameKind = 2, out->seed = 0; break;
    case 2: out->gameKind = 3, out->seed = 0; break;
    case 3: out->gameKind = 10, out->seed = League_ExhibitionSeed(); break;
    // The seed is left untouched here, so a caller passing another kind must not rely on it.
    default: out->gameKind = 0;
  }
}

void LeagueExhibition::SetUpGameTeam(IGameTeams* teams, int side, int32_t arenaKind) {
  // loadTeamValues does not write value 3, so loading a team afterwards keeps this setting.
  teams->SetTeamOption(side, 3, arenaKind != 0 ? 2 : 0);
}
