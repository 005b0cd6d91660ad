/*
 * Runs a league unattended from a name given by the caller or the environment. It loads the named
 * league, or makes it when its file is missing, prints every team's ratings, plays some franchise
 * seasons, one whole season or a single game, then prints the statistics and saves. One success
 * flag passes through all these steps: after a failure the later ones are skipped, but the league
 * is still taken down at the end. Because a run ends by saving, the next run with the same name
 * continues where this one stopped.
 */
#include "cmn/league/league_run_setting.h"

#include <string>

#include "cmn/db_/db_league_file.h"
#include "cmn/gameinterface/game_executor.h"
#include "cmn/league/league_game_view.h"
#include "cmn/league/league_holder.h"
#include "cmn/league/league_season_play.h"
#include "cmn/league/league_settings.h"
#include "cmn/league/league_structures.h"
#include "cmn/league/records/league_team_structure.h"
#include "cmn/league/league_sim.h"
#include "cmn/league/records/league_game_reader.h"
#include "cmn/league/records/league_team_info_reader.h"
#include "cmn/leaguelogic/league_file_manager.h"
#include "cmn/leaguelogic/roster_line_builder.h"
#include "cmn/leaguelogic/season_modes.h"
#include "cmn/leaguelogic/stats_query.h"
#include "cmn/leaguelogic/stats_units.h"
#include "cmn/leaguelogic/team_ratings.h"
#include "host/system/system.h"
#include "platform/events/event_manager.h"
#include "platform/files/fileloc.h"
#include "platform/runtime/print.h"
#include "platform/text/wordapi.h"

namespace {

constexpr int32_t DEFAULT_LEAGUE = 0;
// A position in the team selection, not a team number: the first team selected is the user's.
constexpr int32_t USER_TEAM_ENTRY = 0;

// The first scheduled game without its team statistics row, or -1.
int32_t nextGame() {
  LeagueGameReader games;
  games.ReadAllGames();
  for (int32_t i = 0; i < games.Count(); ++i) {
    LeagueGameRecord game;
    LeagueGameStats stats{};
    // A readable statistics row is what marks a game as played. The game's own index is returned,
    // not its position i in the reader's list, because the later reads and the simulation go by
    // that index.
    if (games.GetGame(i, &game) && !games.ReadGameStats(game.index, &stats)) return game.index;
  }
  return -1;
}

// The dressed players of both sides and the score of a game just played.
void printGame(IGameExecutor* game) {
  // Called back by League_SimulateGame with the executor, which play itself never gets to see.
  IGameTeams* teams = game->GetTeams();
  for (int side = 0; side < 2; ++side) {
    std::string names;
    for (int entry = 0; entry < LEAGUE_GAME_SLOTS; ++entry) {
      // A negative player index marks an empty slot; skipping it also keeps stray commas out of
      // the list.
      if (LeagueGameView::PlayerItem(game, side, LEAGUE_GAME_PLAYER_INDEX, entry) < 0) continue;
      if (!names.empty()) names += ", ";
      names += std::to_string(teams->GetPlayerOption(side, 9, entry)) + " " + teams->GetPlayerText(side, 0, entry) +
               " " + teams->GetPlayerText(side, 1, entry);
    }
    PRINT_print(PRINT_GENERAL, "League_PlayRunSetting - %s team %d dresses %s\n", side ? "away" : "home",
                int(teams->GetTeamOption(side, 0)), names.c_str());
  }
  IGameStats* stats = game->GetStats();
  PRINT_print(PRINT_GENERAL, "League_PlayRunSetting - the match ends %d - %d\n", int(stats->GetTeamStat(0, LEAGUE_GAME_TEAM_GOALS)),
              int(stats->GetTeamStat(1, LEAGUE_GAME_TEAM_GOALS)));
}

bool play(League* league, const char* name) {
  const int32_t game = nextGame();
  // Having no game left counts as a failure, so the caller then neither reports statistics nor
  // saves.
  if (game < 0) {
    PRINT_print(PRINT_GENERAL, "League_PlayRunSetting - league \"%s\" has no game left to play\n", name);
    return false;
  }
  if (!League_SimulateGame(league, game, printGame)) {
    PRINT_print(PRINT_GENERAL, "League_PlayRunSetting - game %d could not be played\n", int(game));
    return false;
  }
  LeagueGameRecord row;
  LeagueGameStats stats{};
  LeagueGameReader reader;
  // The result is read back through a new reader, so the score printed below is the recorded one
  // and not the executor's. A game that was simulated but left no row or no statistics fails here.
  if (!reader.ReadGame(game, &row) || !reader.ReadGameStats(game, &stats)) {
    PRINT_print(PRINT_GENERAL, "League_PlayRunSetting - game %d was played but not recorded\n", int(game));
    return false;
  }
  PRINT_print(PRINT_GENERAL, "League_PlayRunSetting - game %d recorded: team %d %d, team %d %d\n", int(game),
              int(row.home), int(stats.home.values[LeagueStatBlock::SCORE]), int(row.away),
              int(stats.away.values[LeagueStatBlock::SCORE]));
  return true;
}

// Each team's lines are built and its seven ratings printed.
void reportTeams(const League* league) {
  for (int32_t team = 0; team < league->teamCount; ++team) {
    RosterLineBuilder builder(team);
    const int32_t code = builder.BuildLines();
    // The builder's roster is given up before the ratings are worked out, so the two are not held
    // together for a team.
    builder.ReleaseRoster();
    TeamRatings ratings;
    ratings.Init(team);
    ratings.Compute();
    // The seven ratings are printed after this call, so Release must leave those fields as they
    // are.
    ratings.Release();
    PRINT_print(PRINT_GENERAL,
                "League_PlayRunSetting - team %d lines %d: offense %d, defence pairs %d, defense %d, power play %d, "
                "penalty kill %d, goaltending %d, overall %d\n",
                int(team), int(code), int(ratings.offense), int(ratings.defencePairs), int(ratings.defense),
                int(ratings.powerPlay), int(ratings.penaltyKill), int(ratings.goaltending), int(ratings.overall));
  }
}

constexpr int32_t REPORTED_ROWS = 5;

// A row or column that cannot be read, or a cell that is not text, gives an empty string, so a
// report line is still printed.
std::string cellText(const StatsQuery& query, int32_t row, int column) {
  StatsCell cell;
  return query.GetRow(row, column, &cell) && cell.type == STATS_CELL_TEXT ? cell.text : "";
}

std::string integerText(int32_t value) {
  char text[STATS_TEXT_BYTES];
  StatsBrain_FormatInteger(text, sizeof text, value);
  // When the formatter leaves the text empty, the plain decimal digits are used instead.
  return text[0] ? text : std::to_string(value);
}

// The top of the season's standings and its five leading scorers, in the
// current language's units; the front word table is loaded for the report
// when no word tables are and the word file is there.
void reportStatistics(const League* league) {
  // Null in two cases: word tables are already loaded and belong to someone else, or the word file
  // is not there. Only tables created here are destroyed at the end, so a caller's own tables
  // survive the report.
  WordTables* words = WORDAPI_get() || FILELOC_existsquiet(WORDAPI_WORDFILE) <= 0 ? nullptr : WORDAPI_create();
  if (words) WORDAPI_loadtable(words, 0, 0);
  StatsQuery standings(STATS_QUERY_STANDINGS, league->seasonYear, 0);
  standings.Sort(STATS_COLUMN_POINTS, 1, 2);
  // At most 5 rows, fewer when the query has fewer.
  for (int32_t row = 0; row < standings.GetRowCount() && row < REPORTED_ROWS; ++row)
    PRINT_print(PRINT_GENERAL, "League_PlayRunSetting - standings %d: %s, %s games, %s points\n", int(row + 1),
                cellText(standings, row, STATS_COLUMN_TEAM_NAME).c_str(), integerText(standings.Value(row, 86)).c_str(),
                integerText(standings.Value(row, STATS_COLUMN_POINTS)).c_str());
  StatsQuery scorers(STATS_QUERY_PLAYERS, league->seasonYear, 0);
  // Sorts by the column printed below as points; 47 and 48 are printed as goals and assists.
  scorers.Sort(49, 1, 2);
  for (int32_t row = 0; row < scorers.GetRowCount() && row < REPORTED_ROWS; ++row) {
    char height[STATS_TEXT_BYTES], weight[STATS_TEXT_BYTES];
    StatsBrain_FormatHeight(height, sizeof height, scorers.Value(row, 6), true);
    StatsBrain_FormatWeight(weight, sizeof weight, scorers.Value(row, 7));
    PRINT_print(PRINT_GENERAL, "League_PlayRunSetting - scorer %d: %s (%s) %s goals, %s assists, %s points, %s, %s\n",
                int(row + 1), cellText(scorers, row, 2).c_str(), cellText(scorers, row, 85).c_str(),
                integerText(scorers.Value(row, 47)).c_str(), integerText(scorers.Value(row, 48)).c_str(),
                integerText(scorers.Value(row, 49)).c_str(), height, weight);
  }
  if (words) WORDAPI_destroy();
}

}  // namespace

LeagueSettings League_RunSettingLeague(int32_t type) {
  LeagueSettings settings;
  LeagueTeamSelection& selection = settings.selection;
  // These types get their teams from the built structure, which fills the selection itself; the
  // tree is needed only for that call and is dropped. The other types take the default league's
  // teams in the reader's order.
  if (type >= LEAGUE_TYPE_TOURNAMENT || type == LEAGUE_TYPE_TWO_CONFERENCES) {
    LeagueTeamStructure tree;
    League_BuildStructureForType(0, type, &tree, &selection);  // 0: a full tournament
  } else {
    LeagueTeamInfoReader teams;
    teams.ReadAllTeams(DEFAULT_LEAGUE, true);
    // The second test keeps the writes inside the selection's array when the reader holds more
    // teams than it has room for.
    for (int32_t i = 0; i < teams.Count() && selection.count < LEAGUE_MAX_TEAMS; ++i) {
      LeagueTeamRecord team{};
      teams.GetTeamRecord(i, &team);
      selection.teams[selection.count++] = team.teamIndex;
    }
  }
  // Needs the finished selection, so it comes after both branches. Four teams get the flags 0, 1,
  // 1, 1.
  for (int32_t i = 0; i < selection.count; ++i) selection.computerFlags[i] = i == USER_TEAM_ENTRY ? 0 : 1;
  settings.rosterSource = LEAGUE_ROSTERS_SHIPPED;
  League_DefaultRules(type, &settings.ruleLevels);
  settings.state30 = LeagueSeason_StartingOvertimeLossPoints(type);
  settings.playoffFormat = League_RunSettingPlayoffFormat();
  // The computer-run teams trade among themselves and offer trades to the user.
  settings.state27 = 1;
  return settings;
}

bool League_PlayRunSetting(const char* name) {
  // The environment is asked only when the argument is null. An empty name passed in is not
  // replaced and ends the run on the next line.
  if (!name) name = host::environment(LEAGUE_RUN_SETTING);
  if (!name || !name[0]) return false;
  // Comes before the league is made and before any game is simulated, so both run under the seed
  // setting.
  League_ApplySeedSetting();
  LeagueHolder* holder = League_GetCurrent();
  if (!holder) return false;
  // The queued database events first: after a match the database opens again (event 4).
  EVMGR_processall();
  const int32_t type = League_RunSettingType();
  const int32_t fileType = LeagueFileManager().MapLeagueType(LeagueFileManager_FileTypeOf(type));
  const std::string folder = FILELOC_makepath(FILELOC_DB, false);
  // Whatever league the holder had is dropped without being saved here. The returns above happen
  // earlier and leave it alone.
  League_DestroyCurrent(holder);

  bool ok = false;
  // The file decides the path: the first run with a name makes the league, and later runs load it.
  if (dbLeagueFile().IsMissing(fileType, name)) {
    // The shipped teams are read before a league makes its own tables current.
    const LeagueSettings settings = League_RunSettingLeague(type);
    League* league = League_Create(holder, type);
    if (league) {
      league->CreateFromSettings(name, settings);
      // Making the league is judged by its file: the name that was missing above must now be
      // found.
      ok = !dbLeagueFile().IsMissing(fileType, name);
      PRINT_print(PRINT_GENERAL, "League_PlayRunSetting - league \"%s\" made with %d teams\n", name,
                  int(league->teamCount));
    }
  } else {
    ok = League_CreateAndLoad(holder, type, name);
    if (ok)
      PRINT_print(PRINT_GENERAL, "League_PlayRunSetting - league \"%s\" loaded with %d teams\n", name,
                  int(holder->league->teamCount));
  }
  if (!ok) PRINT_print(PRINT_GENERAL, "League_PlayRunSetting - league \"%s\" could not be made or loaded\n", name);
  if (ok) reportTeams(holder->league);
  // The test on ok sits in this condition too, so after a failure control drops to the branches
  // below, where ok guards each step and nothing is played.
  if (const int32_t seasons = League_FranchiseSeasonsToPlay(); seasons > 0 && ok) {
    ok = holder->league->IsFranchise();
    if (!ok) PRINT_print(PRINT_GENERAL, "League_PlayRunSetting - league \"%s\" is no franchise\n", name);
    for (int32_t season = 0; ok && season < seasons; ++season) {
      // The first pass plays the season the league is already in. With 3 seasons the order is
      // play, start, play, start, play, and the first failure ends the loop.
      if (season > 0) ok = League_StartNextSeason(holder->league);
      ok = ok && League_PlaySeason(holder->league);
      if (ok) League_ReportSeason(holder->league);
    }
  } else if (League_PlaysWholeSeason()) {
    ok = ok && League_PlaySeason(holder->league);
    if (ok) League_ReportSeason(holder->league);
  } else {
    ok = ok && play(holder->league, name);
  }
  if (ok) reportStatistics(holder->league);
  // Skipped after any failure, so a run that broke off does not store its half-finished state
  // here.
  ok = ok && holder->league->SaveLeague();
  if (ok) PRINT_print(PRINT_GENERAL, "League_PlayRunSetting - league \"%s\" saved in %s\n", name, folder.c_str());
  // Reached on success and failure alike, so the holder is not left with this run's league.
  League_DestroyCurrent(holder);
  return ok;
}
