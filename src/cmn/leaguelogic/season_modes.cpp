// Least season modes: no schedule generation, standings-seeded playoffs or calendar actions beyond conditions, playoffs and awards yet.
#include "cmn/leaguelogic/season_modes.h"

#include <new>

#include "cmn/db_/db_file_ops.h"
#include "cmn/league/league_condition.h"
#include "cmn/league/league_holder.h"
#include "cmn/league/league_settings.h"
#include "cmn/league/league_playoffs.h"
#include "cmn/league/league_season_calendar.h"
#include "cmn/league/league_structures.h"
#include "cmn/league/records/league_awards_writer.h"
#include "cmn/league/records/league_game_reader.h"
#include "cmn/league/records/league_team_structure.h"
#include "cmn/leaguelogic/league_file_manager.h"
#include "platform/runtime/print.h"

namespace {

// Database modes and fixed schedule lengths (0: the settings' length) by
// league type 2 to 8.
constexpr int32_t DATABASE_MODES[7] = {6, 1, 2, 7, 4, 3, 5};
constexpr int32_t SCHEDULE_LENGTHS[7] = {0, 0, 82, 0, 50, 56, 52};
// Calendar periods the modes act on.
constexpr int32_t PLAYOFFS_START_PERIOD = 8;
constexpr int32_t CONDITION_PERIOD = 14;
// Playoff rounds of the two families; past the final the round is this.
constexpr int32_t MAIN_FIRST_ROUND = 1;
constexpr int32_t LAST_ROUND = 4;
constexpr int32_t SEASON_OVER = LAST_ROUND + 1;

}  // namespace

LeagueSeasonMode::LeagueSeasonMode(int32_t type) : type(type) {
  League_BuildStructureForType(0, type, &layout, nullptr);
  if (SingleTable())
    tablePlayoffs.reset(new (std::nothrow) LeaguePlayoffStructures(layout.Name()));
  else
    mainPlayoffs.reset(new (std::nothrow) LeagueSeasonStructures);
  if (!tablePlayoffs && !mainPlayoffs) PRINT_print(PRINT_DATABASE, "LeagueSeasonMode - no room for the playoffs\n");
}

LeagueSeasonMode::~LeagueSeasonMode() = default;

int32_t LeagueSeasonMode::DatabaseMode() const { return type >= 2 && type <= 8 ? DATABASE_MODES[type - 2] : 0; }

int32_t LeagueSeasonMode::ScheduleLengthFor(const LeagueSettings& settings) const {
  const int32_t fixed = type >= 2 && type <= 8 ? SCHEDULE_LENGTHS[type - 2] : 0;
  return fixed ? fixed : League::ScheduleLengthFor(settings);
}

void LeagueSeasonMode::GenerateScheduleAndCalendar(int32_t year, CWorkQueue*) {
  playoffRound = 0;
  if (LeagueGameReader().CountGames() <= 0) {
    PRINT_print(PRINT_DATABASE, "LeagueSeasonMode::GenerateScheduleAndCalendar - the league has no schedule\n");
    return;
  }
  if (SingleTable()) {
    LeagueSeasonStructureHolder::BuildCalendar(currentDay);
    return;
  }
  LeagueSeasonCommon::BuildCalendar(currentDay, year);
}

bool LeagueSeasonMode::InPlayoffs() const { return playoffRound >= MAIN_FIRST_ROUND && playoffRound <= LAST_ROUND; }

void LeagueSeasonMode::StartPlayoffs() {
  if (tablePlayoffs) {
    tablePlayoffs->StartPlayoffs(currentDay, seasonYear, layout);
    playoffRound = LeaguePlayoffStructures::FIRST_ROUND;
  } else if (mainPlayoffs) {
    // Round 1 keeps the two-group layout's own order until standings seed it;
    // the tournament's pools are its two groups.
    const LeagueTeamStructure first(type == LEAGUE_TYPE_TOURNAMENT ? layout
                                                                   : *mainPlayoffs->GetStructure(MAIN_FIRST_ROUND));
    mainPlayoffs->StartPlayoffs(currentDay, first);
    playoffRound = MAIN_FIRST_ROUND;
  }
}

void LeagueSeasonMode::AdvancePlayoffs() {
  if (!InPlayoffs()) return;
  const bool finished = tablePlayoffs ? tablePlayoffs->AdvanceRound(currentDay, playoffRound)
                                      : mainPlayoffs && mainPlayoffs->AdvanceRound(currentDay, playoffRound);
  if (!finished) return;
  const bool running = tablePlayoffs ? tablePlayoffs->PlayoffsRunning() : mainPlayoffs->PlayoffsRunning();
  if (running && playoffRound < LAST_ROUND) {
    ++playoffRound;
    return;
  }
  playoffRound = SEASON_OVER;
  LeagueSeason_WriteTeamAwards(seasonYear);
  if (type != LEAGUE_TYPE_TWO_CONFERENCES) LeagueSeason_WritePlayerAwards(seasonYear);
}

void LeagueSeasonMode::OnCalendarEvent(int32_t periodType) {
  if (periodType == CONDITION_PERIOD) LeagueCondition_EndExpired(currentDay);
  if (periodType == PLAYOFFS_START_PERIOD && playoffRound == 0) StartPlayoffs();
  if (periodType == LEAGUE_PLAYOFF_PERIOD) AdvancePlayoffs();
}

bool LeagueSeasonMode::FinishLoad() {
  if (!InPlayoffs()) return true;
  if (tablePlayoffs) tablePlayoffs->ReadStateValues();
  if (mainPlayoffs) mainPlayoffs->ReadStateValues(*mainPlayoffs->GetStructure(MAIN_FIRST_ROUND));
  return true;
}

bool LeagueSeasonMode::PrepareSave() {
  if (!InPlayoffs()) return true;
  if (tablePlayoffs) tablePlayoffs->WriteStateValues();
  if (mainPlayoffs) mainPlayoffs->WriteStateValues();
  return true;
}

bool LeagueSeasonMode::IsFranchise() const { return type == 4; }

bool LeagueSeasonMode::LoadLeagueFile() {
  return LeagueFileManager().LoadLeague(LeagueFileManager_FileTypeOf(type), Name().c_str()) == 0;
}

bool LeagueSeasonMode::SaveLeagueFile() {
  return LeagueFileManager().SaveLeague(LeagueFileManager_FileTypeOf(type), Name().c_str(), 0) == 0;
}

League* LeagueSeason_Create(int32_t type) {
  if (type < 2 || type > 8) return nullptr;
  return new (std::nothrow) LeagueSeasonMode(type);
}
