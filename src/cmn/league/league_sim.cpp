// Least league simulation: the set-up carries the teams and the seed only;
// the rosters, lines and ratings wait for the database manager's team reads.
#include "cmn/league/league_sim.h"

#include "cmn/gameinterface/executor_manager.h"

namespace {

constexpr int kTeamChoice = 0;
constexpr int kTeamId = 2;
constexpr int kMatchSeed = 1;
constexpr int kGoals = 0;

}  // namespace

bool League_SimulateGame(LeagueScheduledGame* game) {
  CGameExecutorManager* manager = CGameExecutorManager::Get();
  if (!game || !manager) return false;
  manager->CreateExecutor(GAMEEXEC_QUICK_SIMULATION);
  IGameExecutor* executor = manager->GetExecutor();
  if (!executor) {
    manager->DestroyExecutor();
    return false;
  }
  executor->ResetSetup();
  executor->SetModeOption(kMatchSeed, static_cast<int32_t>(game->seed));
  IGameTeams* teams = executor->GetTeams();
  const int32_t ids[2] = {game->homeTeam, game->awayTeam};
  for (int team = 0; team < 2; ++team) {
    teams->SetTeamOption(team, kTeamChoice, ids[team]);
    teams->SetTeamOption(team, kTeamId, ids[team]);
  }
  executor->SetReady();
  executor->Execute();
  IGameStats* stats = executor->GetStats();
  game->homeGoals = stats->GetTeamStat(0, kGoals);
  game->awayGoals = stats->GetTeamStat(1, kGoals);
  manager->DestroyExecutor();
  return true;
}
