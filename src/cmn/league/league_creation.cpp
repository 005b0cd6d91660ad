// A new league made from its settings: its tables, its teams with their
// players and arenas, its season, rules, tweaks and calendar, saved and
// loaded back.

#include <iterator>
#include <memory>

#include "automation/level_sets.h"
#include "cmn/db_/db_manager.h"
#include "cmn/league/league.h"
#include "cmn/league/league_settings.h"
#include "cmn/league/records/league_arena.h"
#include "cmn/league/records/league_player_contracts.h"
#include "cmn/league/records/league_player_info_reader.h"
#include "cmn/league/records/league_player_links.h"
#include "cmn/league/records/league_roster_info_reader.h"
#include "cmn/league/records/league_roster_writer.h"
#include "cmn/league/records/league_rules.h"
#include "cmn/league/records/league_state_values.h"
#include "cmn/league/records/league_team_info_reader.h"
#include "cmn/league/records/league_team_info_writer.h"
#include "cmn/leaguelogic/league_team_table.h"
#include "cmn/leaguelogic/roster_line_builder.h"
#include "platform/events/event_manager.h"
#include "platform/text/named_value_list.h"

namespace {

constexpr int TWEAK_LEVEL_SETS = 4;
constexpr int32_t ROSTER_DRESSED_0_OR_1 = 2;

// Held between 0 and LEAGUE_MAX_TEAMS, so loops over the selection's arrays can rely on the
// result.
int32_t selectedCount(const LeagueTeamSelection& selection) {
  return selection.count < 0 ? 0 : selection.count > LEAGUE_MAX_TEAMS ? LEAGUE_MAX_TEAMS : selection.count;
}

// The readers and writers one team set-up holds open for all its teams.
struct TeamSetUp {
  // The contract reader exists only in leagues that manage contracts; AddPlayer takes its absence
  // as the sign to skip them.
  explicit TeamSetUp(bool contracts) {
    if (contracts) contractReader = std::make_unique<LeaguePlayerContractReader>();
  }

  // The league team of a shipped or created team with its arena; its index.
  int32_t CreateTeam(int32_t source) {
    LeagueTeamRecord base{};
    teamReader.ReadTeamBase(source, &base);
    const int32_t team = teamWriter.CreateLeagueTeam(base);
    LeagueArenaRecord arena{};
    arenaReader.ReadTeamArenaShipped(source, &arena);
    arenaWriter.WriteTeamArena(team, arena);
    return team;
  }

  // A shipped player entered into the league with his contract; his league index.
  int32_t AddPlayer(int32_t shippedIndex, bool userTeam, LeaguePlayerRecord* record) {
    playerReader.ReadPlayerShipped(shippedIndex, record);
    // The contract is put into the record before AddPlayer stores it, and the league index is
    // taken from the record only afterwards.
    if (contractReader) LeagueContract_Assign(contractReader.get(), record, shippedIndex, userTeam);
    contractWriter.AddPlayer(record);
    return record->playerIndex;
  }

  std::unique_ptr<LeaguePlayerContractReader> contractReader;
  LeagueArenaWriter arenaWriter;
  LeagueTeamInfoWriter teamWriter;
  LeagueRosterWriter rosterWriter;
  LeaguePlayerContractWriter contractWriter;
  LeagueArenaInfoReader arenaReader;
  LeagueTeamInfoReader teamReader;
  LeagueRosterInfoReader rosterReader;
  LeaguePlayerInfoReader playerReader;
};

}  // namespace

int32_t League::ScheduleLengthFor(const LeagueSettings& settings) const {
  const int32_t index = settings.scheduleLengthIndex;
  // An index outside the table gives the default length.
  return index >= 0 && index < int32_t(std::size(LEAGUE_SCHEDULE_LENGTHS)) ? LEAGUE_SCHEDULE_LENGTHS[index]
                                                                           : LEAGUE_DEFAULT_SCHEDULE_LENGTH;
}

void League::CollectNewLeagueTables(NamedValueList* list, const LeagueSettings& settings) {
  scheduleLength = ScheduleLengthFor(settings);
  userTeam = 0;
  const int32_t n = selectedCount(settings.selection);
  // Running backwards lets the lowest team not run by the computer win: flags 1, 0, 1, 0 set 3 and
  // then 1. With no such team the user team stays 0.
  for (int32_t i = n - 1; i >= 0; --i)
    if (settings.selection.computerFlags[i] == 0) userTeam = i;
  // WriteSettings reads the members, so both must be set by now.
  WriteSettings(list);
}

void League::WriteSettings(NamedValueList* list) const {
  list->SetInt("MODE", DatabaseMode());
  list->SetInt("SCHEDULE LENGTH", scheduleLength);
  list->SetInt("USER TEAM", userTeam);
}

// Uses the same names as WriteSettings, which must stay in step; the mode is written but not read
// back here.
void League::ReadSettings(const NamedValueList& list) {
  list.GetInt("SCHEDULE LENGTH", &scheduleLength);
  list.GetInt("USER TEAM", &userTeam);
}

bool League::CreateFromSettings(const char* leagueName, const LeagueSettings& settings) {
  if (leagueName) SetName(leagueName);

  NamedValueList tables;
  CollectNewLeagueTables(&tables, settings);
  // The tables are made first because the state, team and rule writers below store into the new
  // league.
  if (dbManager* manager = dbManager::Get()) manager->CreateLeagueTables(tables);
  tables.Free();

  {
    // The block ends the writer's lifetime before the team set-up opens its own readers and
    // writers.
    LeagueStateValueWriter state;
    state.Write(LEAGUE_STATE_SETTING_26, settings.state26);
    state.Write(LEAGUE_STATE_CPU_TRADES, settings.state27);
    state.Write(LEAGUE_STATE_SETTING_30, settings.state30);
  }

  const bool contracts = ManagesContracts();
  // Loaded before any player is given a contract and cleared after Initialise.
  if (contracts) LeaguePlayerContractReader().ReadMoneyHistory();
  // The custom roster path looks up shipped players through these links, so they must be loaded
  // before the teams are set up.
  LeaguePlayerLinks_Load(true);

  if (settings.rosterSource == LEAGUE_ROSTERS_CUSTOM) {
    SetUpTeamsFromCustomRosters(settings.selection);
  } else if (settings.rosterSource == LEAGUE_ROSTERS_ROSTER_DB) {
    // The order of these posts matters: the team set-up has to run after the roster database event
    // and before the restore. The last branch makes the same call without any events.
    EVMGR_post(DB_EVENT_SNAPSHOT, true);
    EVMGR_post(DB_EVENT_ROSTER_DB, true);
    SetUpTeamsFromRosters(settings.selection);
    EVMGR_post(DB_EVENT_RESTORE, true);
  } else {
    SetUpTeamsFromRosters(settings.selection);
  }

  SetUpSeason(settings);

  LeagueRulesWriter().WriteLevels(&settings.ruleLevels);
  // Unlike the rule levels, the tweak levels do not come from the settings: each of the four sets
  // is written from its defaults.
  for (int set = 0; set < TWEAK_LEVEL_SETS; ++set) {
    TweakLevelSet levels;
    LeagueTweaksReader().ReadDefaultLevels(set, &levels);
    LeagueTweaksWriter().WriteLevels(set, &levels);
  }

  Initialise();

  LeaguePlayerLinks_Free();
  // Only the custom path uses the team table, and it needs it throughout the team set-up, so the
  // release waits until here.
  if (settings.rosterSource == LEAGUE_ROSTERS_CUSTOM) LeagueTeamTable_Release();
  if (contracts) LeaguePlayerContractReader().ClearMoneyHistory();

  // The save has to come first, as the load that follows reads the league back by name.
  SaveLeague();
  LoadLeague(leagueName);
  return true;
}

void League::SetUpTeamsFromRosters(const LeagueTeamSelection& selection) {
  const int32_t n = selectedCount(selection);
  // One set of readers and writers serves all teams instead of being opened again for each.
  TeamSetUp setUp(ManagesContracts());
  for (int32_t i = 0; i < n; ++i) {
    const int32_t source = selection.teams[i];
    setUp.CreateTeam(source);
    // A new league's rosters come from the shipped table although the league is current.
    LeagueTeamRoster roster{};
    roster.selection = ROSTER_DRESSED_0_OR_1;
    setUp.rosterReader.ReadShippedRoster(source, &roster);
    for (int32_t j = 0; j < roster.playerCount; ++j) {
      LeaguePlayerRecord record{};
      // Replaces the shipped index with the league index in the same row, so the other roster
      // columns still match their player.
      roster.playerIndex[j] = int16_t(setUp.AddPlayer(roster.playerIndex[j], selection.computerFlags[i] == 0, &record));
    }
    // Written under the selection position i, which relies on teams being created in that same
    // order.
    setUp.rosterWriter.WriteRoster(i, roster);
  }
  SetTeamEntries(n, selection.computerFlags, n);
}

void League::SetUpTeamsFromCustomRosters(const LeagueTeamSelection& selection) {
  LeagueTeamTable* table = LeagueTeamTable_Get();
  // Without a table there are no teams to create.
  const int32_t count = table ? table->TeamCount() : 0;
  const int32_t selected = selectedCount(selection);
  {
    // This block ends the writers' lifetime before the line builders below work on the stored
    // rosters.
    TeamSetUp setUp(ManagesContracts());
    for (int32_t t = 0; t < count; ++t) {
      // Table team t pairs with selection entry t. Teams past the selection use source team 0 and
      // count as computer teams, which also keeps the flags from being read past the selected
      // count.
      const bool inSelection = t < selected;
      setUp.CreateTeam(inSelection ? selection.teams[t] : 0);
      const bool userTeam = inSelection && selection.computerFlags[t] == 0;
      LeagueTeamRoster roster{};
      const int32_t last = table->PlayerValue(t);
      // The table gives the last entry's index, not a count, hence the inclusive bound. The row
      // limit stops a long list from overrunning the roster arrays.
      for (int32_t entry = 0; entry <= last && roster.playerCount < LEAGUE_ROSTER_ROWS; ++entry) {
        const int32_t shippedIndex =
            LeaguePlayerLinks_FindShippedIndex(table->TeamPlayerId(t, entry));
        // An unknown player takes up no row: if the second of three entries is unknown, the other
        // two fill rows 0 and 1.
        if (shippedIndex < 0) continue;
        LeaguePlayerRecord record{};
        const int32_t row = roster.playerCount;
        roster.playerIndex[row] = int16_t(setUp.AddPlayer(shippedIndex, userTeam, &record));
        // The jersey comes from the record that AddPlayer has just filled, so it must be read
        // after that call.
        roster.jersey[row] = uint8_t(record.jersey);
        // Nobody is dressed yet; the lines are built once every roster is stored.
        roster.dressed[row] = 0;
        ++roster.playerCount;
      }
      setUp.rosterWriter.WriteRoster(t, roster);
    }
  }
  // The selected count goes along with the team count because the flags cover only the selected
  // teams.
  SetTeamEntries(count, selection.computerFlags, selected);
  // Only custom rosters need this step, since they carry no line-up of their own.
  for (int32_t i = 0; i < teamCount; ++i) {
    RosterLineBuilder builder(i);
    builder.Reset();
    builder.BuildLines();
    builder.ReleaseRoster();
  }
}
