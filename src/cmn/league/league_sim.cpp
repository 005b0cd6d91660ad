/*
 * Prepares a league game for an executor and takes its result back. League_SimulateGame runs the
 * full path for a quick simulation: the league sets up the match, rules and teams, the executor
 * plays, the league adjusts the result, and the game is recorded before the executor is destroyed.
 * PostGameResult can also copy the arena and write the statistics itself when asked to. The steps
 * share their data through the executor's settings, teams and strings, so their order matters.
 */
#include "cmn/league/league_sim.h"

#include "automation/level_sets.h"
#include "cmn/gameinterface/executor_manager.h"
#include "cmn/gameinterface/game_executor.h"
#include "cmn/league/league.h"
#include "cmn/league/league_column_maps.h"
#include "cmn/league/league_season_play.h"
#include "cmn/league/records/league_arena.h"
#include "cmn/league/records/league_game_reader.h"
#include "cmn/league/records/league_rules.h"
#include "cmn/league/records/league_state_values.h"
#include "cmn/leaguelogic/quick_sim.h"

namespace {

// Match values of the set-up.
constexpr int MATCH_ROW = 0;
constexpr int MATCH_SEED = 1;
constexpr int MATCH_COMPETITION = 2;
constexpr int MATCH_GAME_KIND = 3;
// Match settings.
constexpr int SETTING_ARENA_KIND = 0;
constexpr int SETTING_FIRST_ARENA_FLAG = 8;
constexpr int SETTING_SECOND_ARENA_FLAG = 9;
constexpr int SETTING_PERIOD = 10;
// A flag setting with this value is replaced after the game by the home arena's type.
constexpr int32_t SETTING_FROM_ARENA = 2;
// Team values.
constexpr int TEAM_ID = 0;
constexpr int TEAM_HOME_CREDIT = 5;
constexpr int TEAM_GOALIE_A = 8;
constexpr int TEAM_GOALIE_B = 9;
constexpr int TEAM_FLAG = 10;
// The rule level the tweak levels are chosen by (skill, 0 to 3).
constexpr int SKILL_RULE = 0;
constexpr int32_t TWEAK_LEVEL_SETS = 4;
constexpr int RULE_LEVELS = 13;
constexpr int TWEAK_LEVELS = 31;

}  // namespace

// Returns false only when no game could be started; true says that the steps ran, not how the game
// ended.
bool League_SimulateGame(League* league, int32_t index, void (*played)(IGameExecutor* game)) {
  CGameExecutorManager* manager = CGameExecutorManager::Get();
  if (!league || !manager) return false;
  manager->CreateExecutor(GAMEEXEC_QUICK_SIMULATION);
  IGameExecutor* executor = manager->GetExecutor();
  if (!executor) {
    manager->DestroyExecutor();
    return false;
  }
  league->SetUpGame(executor, index);
  executor->Execute();
  // Passing false keeps PostGameResult from writing the statistics; recording is left to
  // RecordPlayedGameForward below.
  league->PostGameResult(executor, false);
  // The callback sees the adjusted result before it is recorded. It must not keep the pointer,
  // because the executor is destroyed straight afterwards.
  if (played) played(executor);
  league->RecordPlayedGameForward(executor);
  manager->DestroyExecutor();
  return true;
}

void League::GetGameDescriptor(int32_t row, LeagueGameDescriptor* out) {
  LeagueGameRecord game;
  // If the row cannot be read, the descriptor keeps the teams it came with; the seed is set either
  // way.
  if (LeagueGameReader().ReadGame(row, &game)) {
    out->home = game.home;
    out->away = game.away;
  }
  out->seed = League_GameSeed();
}

void League::GetTeamDescriptor(IGameExecutor* game, LeagueTeamDescriptor* out) {
  // Side 0 is the home team, so its arena supplies both flags.
  out->homeTeam = game->GetTeams()->GetTeamOption(0, TEAM_ID);
  LeagueArenaRecord arena{};
  LeagueArenaInfoReader().ReadTeamArena(out->homeTeam, &arena);
  out->arenaFlag = arena.TYPE;
  out->arenaFlagCopy = arena.TYPE;
  out->strength = 1.0f;
  // In playoff rounds 1 to 4 the value comes from the league's state. Otherwise it is the game's
  // own setting, which PostGameResult then writes back unchanged.
  if (playoffRound >= 1 && playoffRound <= 4) {
    LeagueStateValueReader().Read(LEAGUE_STATE_SETTING_26, &out->periodValue);
  } else {
    out->periodValue = game->GetSettings()->GetRuleOption(SETTING_PERIOD);
  }
}

void League::ApplyRulesToGame(IGameSettings* settings) {
  if (!settings) return;
  RuleLevelSet rules;
  LeagueRulesReader().ReadLevels(&rules);
  for (int k = 0; k < RULE_LEVELS; ++k) settings->SetRuleOption(LeagueColumnMap::RuleToSetUpSlot(k), rules.Get(k));
  // Read back after the rules are written, because the league's rules decide which tweak set
  // applies. A level outside 0 to 3, such as 4 or -1, uses set 0.
  int32_t levelSet = settings->GetRuleOption(SKILL_RULE);
  if (levelSet < 0 || levelSet >= TWEAK_LEVEL_SETS) levelSet = 0;
  TweakLevelSet tweaks;
  LeagueTweaksReader().ReadLevels(levelSet, &tweaks);
  for (int k = 0; k < TWEAK_LEVELS; ++k) settings->SetSlider(LeagueColumnMap::TweakToSetUpSlot(k), tweaks.Get(k));
}

void League::SetUpGame(IGameExecutor* game, int32_t row) {
  if (!game) return;
  LeagueGameDescriptor descriptor;
  GetGameDescriptor(row, &descriptor);
  // The reset comes before any option is written, so that it cannot undo them, and SetReady comes
  // last, once both teams are loaded.
  game->ResetSetup();
  game->SetGameIndex(row);
  game->SetModeOption(MATCH_ROW, row);
  game->SetModeOption(MATCH_SEED, descriptor.seed);
  game->SetModeOption(MATCH_COMPETITION, descriptor.competition);
  game->SetModeOption(MATCH_GAME_KIND, descriptor.gameKind);
  ApplyRulesToGame(game->GetSettings());
  // A playoff game is played to a result whatever the season's tie-break:
  // under one that lets a game end tied it goes to overtime until a goal.
  IGameSettings* settings = game->GetSettings();
  // This has to follow ApplyRulesToGame, as it judges the tie-break found in the settings the
  // league's rules were just written into.
  if (League_IsPlayoffGameKind(descriptor.gameKind) &&
      !QuickSim_TieBreakDecides(settings->GetRuleOption(QUICKSIM_RULE_TIE_BREAK)))
    settings->SetRuleOption(QUICKSIM_RULE_TIE_BREAK, QUICKSIM_SUDDEN_DEATH);
  IGameTeams* teams = game->GetTeams();
  for (int side = 0; side < 2; ++side) teams->SetTeamOption(side, TEAM_FLAG, descriptor.flag);
  const int32_t arenaKind = game->GetSettings()->GetRuleOption(SETTING_ARENA_KIND);
  for (int side = 0; side < 2; ++side) SetUpGameTeam(teams, side, arenaKind);
  LoadTeamIntoGame(teams, 0, descriptor.home);
  LoadTeamIntoGame(teams, 1, descriptor.away);
  game->SetReady();
}

void League::SetUpGameTeam(IGameTeams* teams, int side, int32_t arenaKind) {
  // Arena kinds 0 and 1 give 0 here, and 2 or more gives 1; the other values are the same for
  // every game.
  teams->SetTeamOption(side, 11, arenaKind > 1 ? 1 : 0);
  teams->SetTeamOption(side, 3, 2);
  teams->SetTeamOption(side, 12, 8);
  teams->SetTeamOption(side, 13, 8);
  teams->SetTeamOption(side, 14, 0);
}

namespace {

// The home team's arena: its two texts, its capacity and its 23 look values.
void copyArena(IGameStrings* result, int32_t team) {
  LeagueArenaRecord arena{};
  LeagueArenaInfoReader().ReadTeamArena(team, &arena);
  result->SetVenueText(0, arena.name);
  result->SetVenueText(1, arena.city);
  result->SetOption16(arena.MAXA);
  // The order is fixed by the slot map: entry i goes to TeamResultToSlot(i), so PUCK at index 6
  // goes to the slot for 6. Moving an entry would send its value to another slot.
  const uint8_t values[23] = {arena.AVGA, arena.ACID, arena.AAID, arena.PHOR, arena.GHOR, arena.CAID,
                              arena.PUCK, arena.TRIM, arena.BADD, arena.LINE, arena.LOGO, arena.DOOR,
                              arena.AD1_, arena.AD2_, arena.AD3_, arena.LOW_, arena.MED_, arena.HIGH,
                              arena.STEP, arena.ROOF, arena.TRON, arena.WALL, arena.RAIL};
  for (int i = 0; i < 23; ++i) result->SetByteOption(LeagueColumnMap::TeamResultToSlot(i), values[i]);
}

// The goalie credit over team values 5, 8, 9 and 10 of the two sides.
void creditGoalies(IGameTeams* teams) {
  const auto value = [teams](int side, int kind) { return teams->GetTeamOption(side, kind); };
  bool awayKept;
  // Side 0's flag alone picks the branch. With flag 1, side 0 keeps value 8 when its value 5 is 1,
  // and side 1 keeps value 9 when its value 5 is 0; with another flag the two cases swap. A side
  // that does not keep its value copies the other one, 9 into 8 for side 0 and 8 into 9 for side
  // 1. A value 5 of 2 therefore always leads to a copy.
  if (value(0, TEAM_FLAG) == 1) {
    if (value(0, TEAM_HOME_CREDIT) != 1) teams->SetTeamOption(0, TEAM_GOALIE_A, value(0, TEAM_GOALIE_B));
    awayKept = value(1, TEAM_HOME_CREDIT) == 0;
  } else {
    if (value(0, TEAM_HOME_CREDIT) != 0) teams->SetTeamOption(0, TEAM_GOALIE_A, value(0, TEAM_GOALIE_B));
    awayKept = value(1, TEAM_HOME_CREDIT) == 1;
  }
  if (!awayKept) teams->SetTeamOption(1, TEAM_GOALIE_B, value(1, TEAM_GOALIE_A));
}

}  // namespace

int32_t League::PostGameResult(IGameExecutor* game, bool withStats) {
  if (!game) return 0;
  LeagueTeamDescriptor descriptor;
  // The descriptor is filled before any setting is changed, since it may take the period value
  // from those settings.
  GetTeamDescriptor(game, &descriptor);
  IGameStrings* result = game->GetStrings();
  result->SetFloatOption(descriptor.strength);
  if (withStats) copyArena(result, descriptor.homeTeam);
  IGameSettings* settings = game->GetSettings();
  if (settings->GetRuleOption(SETTING_SECOND_ARENA_FLAG) == SETTING_FROM_ARENA)
    settings->SetRuleOption(SETTING_SECOND_ARENA_FLAG, descriptor.arenaFlagCopy);
  if (settings->GetRuleOption(SETTING_FIRST_ARENA_FLAG) == SETTING_FROM_ARENA)
    settings->SetRuleOption(SETTING_FIRST_ARENA_FLAG, descriptor.arenaFlag);
  settings->SetRuleOption(SETTING_PERIOD, descriptor.periodValue);
  // The statistics are written before creditGoalies changes the team values.
  if (withStats) WriteGameStats(game);
  creditGoalies(game->GetTeams());
  return game->GetStats()->GetStatus();
}

void League::WriteGameStats(IGameExecutor* game) {
  RecordGameResult(game);
  FinishGame(game);
}

// Any round outside 0 to 4 leaves both outputs untouched, so the caller must give them a value
// first.
void League::GetPlayoffFlags(int32_t* a, int32_t* b) const {
  if (playoffRound == 0) *a = *b = 0;
  if (playoffRound >= 1 && playoffRound <= 4) *a = *b = 1;
}
