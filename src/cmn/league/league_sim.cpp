// Least match set-up from a schedule row: teams, seed, game index and the 20 dressed players (index, position, condition); no ratings, lines, names or rules yet.
#include "cmn/league/league_sim.h"

#include "cmn/gameinterface/executor_manager.h"
#include "cmn/league/league.h"
#include "cmn/league/league_game_view.h"
#include "cmn/league/records/league_game_reader.h"
#include "cmn/league/records/league_player_info_reader.h"
#include "cmn/league/records/league_roster_info_reader.h"

namespace {

constexpr int TEAM_CHOICE = 0;
constexpr int TEAM_ID = 2;
constexpr int MATCH_SEED = 1;
constexpr int32_t DRESSED = 1;
constexpr int32_t NO_PLAYER = -1;

// Executor position codes are the record's positions counted from 1 (5 the goalie).
int32_t positionCode(const LeaguePlayerRecord& record) { return record.position + 1; }

void setUpPlayers(IGameTeams* teams, int side, int32_t team) {
  LeagueTeamRoster roster{};
  roster.selection = DRESSED;
  LeagueRosterInfoReader().ReadRoster(team, &roster);
  LeaguePlayerInfoReader players;
  for (int slot = 0; slot < LEAGUE_GAME_SLOTS; ++slot) {
    if (slot >= roster.playerCount) {
      teams->SetPlayerOption(side, LEAGUE_GAME_PLAYER_INDEX, slot, NO_PLAYER);
      continue;
    }
    LeaguePlayerRecord record{};
    players.ReadPlayer(roster.playerIndex[slot], &record);
    teams->SetPlayerOption(side, LEAGUE_GAME_PLAYER_INDEX, slot, roster.playerIndex[slot]);
    teams->SetPlayerOption(side, LEAGUE_GAME_PLAYER_POSITION, slot, positionCode(record));
    teams->SetPlayerOption(side, LEAGUE_GAME_PLAYER_CONDITION, slot, record.conditionKind);
  }
}

}  // namespace

void League::SetUpMatchFromSchedule(IGameExecutor* executor, int32_t game) {
  LeagueGameRecord row;
  if (!executor || !LeagueGameReader().ReadGame(game, &row)) return;
  executor->ResetSetup();
  executor->SetGameIndex(game);
  executor->SetModeOption(MATCH_SEED, game);
  IGameTeams* teams = executor->GetTeams();
  const int32_t ids[2] = {row.home, row.away};
  for (int side = 0; side < 2; ++side) {
    teams->SetTeamOption(side, TEAM_CHOICE, ids[side]);
    teams->SetTeamOption(side, TEAM_ID, ids[side]);
    setUpPlayers(teams, side, ids[side]);
  }
  executor->SetReady();
}

bool League_SimulateGame(League* league, int32_t index) {
  CGameExecutorManager* manager = CGameExecutorManager::Get();
  if (!league || !manager) return false;
  manager->CreateExecutor(GAMEEXEC_QUICK_SIMULATION);
  IGameExecutor* executor = manager->GetExecutor();
  if (!executor) {
    manager->DestroyExecutor();
    return false;
  }
  league->SetUpMatchFromSchedule(executor, index);
  executor->Execute();
  league->PostMatchToSetUp(executor, false);
  league->RecordPlayedGame(executor);
  manager->DestroyExecutor();
  return true;
}
