// A whole season of a fresh 30-team, 82-game league with its playoffs (and
// the same as a franchise, general managers and off-season included),
// quick-simulated headless through the run setting (made, played to the
// season's end, reported and saved), beside SQLite in memory replaying the
// same season's results: per game day one transaction with the two teams'
// box-score rows and their standings updates. Before timing, the played
// season is read back (its games, scores and standings) and SQLite's
// standings are checked against the league's points team by team.
// SQLite's side is a floor, not a peer (its name and label say so): the
// league also reads and rewrites every player's season row and writes his
// per-game row after each game, besides the simulation, conditions, news and
// the calendar.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cmn/db_/db_file_ops.h"
#include "cmn/gameinterface/executor_manager.h"
#include "cmn/league/league_holder.h"
#include "cmn/league/league_run_setting.h"
#include "cmn/league/league_season_play.h"
#include "cmn/league/records/league_game_reader.h"
#include "cmn/league/records/league_state_values.h"
#include "cmn/league/records/league_team_stats.h"
#include "cmn/leaguelogic/stats_query.h"
#include "cmn/leaguelogic/trade_brain.h"
#include "default_database.h"
#include "platform/files/fileloc.h"
#include "platform/runtime/print.h"

namespace {

// One regular-season or playoff game as the league recorded it.
struct PlayedGame {
  int32_t day, home, away, homeGoals, awayGoals, homeShots, awayShots;
  bool afterRegulation;
};

struct Season {
  std::vector<PlayedGame> games;
  std::map<int32_t, int32_t> points;  // team -> regular-season points
  int32_t pointValues[4] = {};          // win, overtime loss, overtime win, tie
};

bool ready() {
  static const bool ok = [] {
    char home[] = "/tmp/gelvaro-bench-home-XXXXXX";
    if (!mkdtemp(home)) return false;
    setenv("XDG_DATA_HOME", (std::string(home) + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (std::string(home) + "/config").c_str(), 1);
    benchdb::database();
    FILELOC_initfolders();
    std::filesystem::create_directories(FILELOC_makepath(FILELOC_DB, false));
    dbManager* manager = dbManager::Get();
    if (!manager->IsOpen() && !manager->Open()) return false;
    League_CreateHolder();
    CGameExecutorManager::CreateInstance();
    setenv(LEAGUE_PLAY_SETTING, "season", 1);
    setenv(LEAGUE_SEED_SETTING, "11", 1);
    if (std::getenv("GELVARO_BENCH_PRINT")) {
      PRINT_setchannel(PRINT_GENERAL, true);
      PRINT_setchannel(PRINT_DATABASE, true);
      PRINT_installdevice(4, "stderr", [](int, const char* text) { std::fputs(text, stderr); });
      PRINT_setdevice(4, true);
    }
    return true;
  }();
  return ok;
}

bool playSeason(int number) {
  const std::string name = "BenchSeason" + std::to_string(number);
  return League_PlayRunSetting(name.c_str());
}

// The season of a saved league, loaded again: its games and standings.
Season readSeason(const char* name) {
  Season season;
  LeagueHolder* holder = League_GetCurrent();
  if (!League_CreateAndLoad(holder, LEAGUE_TYPE_SEASON, name)) return season;
  LeagueGameReader reader;
  reader.ReadAllGames();
  for (int32_t i = 0; i < reader.Count(); ++i) {
    const LeagueGameRecord& g = reader.Games()[i];
    LeagueGameStats stats{};
    if (g.round != 0 || !reader.ReadGameStats(g.index, &stats)) continue;
    season.games.push_back({g.month * 32 + g.day, g.home, g.away, stats.home.values[LeagueStatBlock::SCORE],
                            stats.away.values[LeagueStatBlock::SCORE], stats.home.values[LeagueStatBlock::SHOTS],
                            stats.away.values[LeagueStatBlock::SHOTS], stats.overtime != 0 || stats.shootout != 0});
  }
  LeagueStandings_GetPointValues(season.pointValues);
  StatsQuery standings(STATS_QUERY_STANDINGS, holder->league->seasonYear, 0);
  for (int32_t row = 0; row < standings.GetRowCount(); ++row)
    season.points[standings.Value(row, 9)] = standings.Value(row, 92);
  League_DestroyCurrent(holder);
  return season;
}

// SQLite's replay: box rows and standings, one transaction per game day.
std::map<int32_t, int32_t> sqliteReplay(const Season& season) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db,
               "CREATE TABLE box(game INTEGER, team INTEGER, goals INTEGER, shots INTEGER);"
               "CREATE TABLE standings(team INTEGER PRIMARY KEY, wins INTEGER, losses INTEGER, otl INTEGER,"
               " goals_for INTEGER, goals_against INTEGER, points INTEGER);",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* box = nullptr;
  sqlite3_stmt* team = nullptr;
  sqlite3_stmt* result = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO box VALUES(?, ?, ?, ?)", -1, &box, nullptr);
  sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO standings VALUES(?, 0, 0, 0, 0, 0, 0)", -1, &team, nullptr);
  sqlite3_prepare_v2(db,
                     "UPDATE standings SET wins = wins + ?2, losses = losses + ?3, otl = otl + ?4,"
                     " goals_for = goals_for + ?5, goals_against = goals_against + ?6, points = points + ?7"
                     " WHERE team = ?1",
                     -1, &result, nullptr);
  int32_t day = -1;
  for (size_t i = 0; i < season.games.size(); ++i) {
    const PlayedGame& g = season.games[i];
    if (g.day != day) {
      if (day >= 0) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
      sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
      day = g.day;
    }
    const int32_t sides[2][4] = {{g.home, g.homeGoals, g.awayGoals, g.homeShots},
                                 {g.away, g.awayGoals, g.homeGoals, g.awayShots}};
    for (const auto& side : sides) {
      sqlite3_bind_int(box, 1, int(i));
      sqlite3_bind_int(box, 2, side[0]);
      sqlite3_bind_int(box, 3, side[1]);
      sqlite3_bind_int(box, 4, side[3]);
      sqlite3_step(box);
      sqlite3_reset(box);
      sqlite3_bind_int(team, 1, side[0]);
      sqlite3_step(team);
      sqlite3_reset(team);
      const bool won = side[1] > side[2], tie = side[1] == side[2];
      const bool otLoss = !won && !tie && g.afterRegulation;
      sqlite3_bind_int(result, 1, side[0]);
      sqlite3_bind_int(result, 2, won);
      sqlite3_bind_int(result, 3, !won && !tie && !otLoss);
      sqlite3_bind_int(result, 4, otLoss);
      sqlite3_bind_int(result, 5, side[1]);
      sqlite3_bind_int(result, 6, side[2]);
      const int32_t* value = season.pointValues;
      sqlite3_bind_int(result, 7, won ? (g.afterRegulation ? value[2] : value[0]) : otLoss ? value[1] : tie ? value[3] : 0);
      sqlite3_step(result);
      sqlite3_reset(result);
    }
  }
  if (day >= 0) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  std::map<int32_t, int32_t> points;
  sqlite3_stmt* read = nullptr;
  sqlite3_prepare_v2(db, "SELECT team, points FROM standings", -1, &read, nullptr);
  while (sqlite3_step(read) == SQLITE_ROW) points[sqlite3_column_int(read, 0)] = sqlite3_column_int(read, 1);
  for (sqlite3_stmt* s : {box, team, result, read}) sqlite3_finalize(s);
  sqlite3_close(db);
  return points;
}

// The first season played, read back, and SQLite's standings checked against it.
const Season& checkedSeason(benchmark::State& state) {
  static const Season season = [] {
    if (!ready() || !playSeason(0)) return Season{};
    return readSeason("BenchSeason0");
  }();
  if (season.games.empty()) state.SkipWithError("the season was not played");
  else if (sqliteReplay(season) != season.points) state.SkipWithError("SQLite's standings differ from the league's");
  return season;
}

void BM_LeagueSeasonQuickSimulated_Gelvaro(benchmark::State& state) {
  const Season& season = checkedSeason(state);
  if (season.games.empty()) return;
  int number = 1;
  for (auto _ : state) {
    if (!playSeason(number++)) {
      state.SkipWithError("a season failed");
      return;
    }
  }
  state.counters["seasons_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["games"] = double(season.games.size());
}
BENCHMARK(BM_LeagueSeasonQuickSimulated_Gelvaro)->Unit(benchmark::kSecond)->Iterations(2);

void BM_LeagueSeasonReplayFloor_Sqlite(benchmark::State& state) {
  const Season& season = checkedSeason(state);
  if (season.games.empty()) return;
  for (auto _ : state) benchmark::DoNotOptimize(sqliteReplay(season));
  state.counters["games"] = double(season.games.size());
  state.SetLabel("floor: box rows and standings only, no player statistics");
}
BENCHMARK(BM_LeagueSeasonReplayFloor_Sqlite)->Unit(benchmark::kMillisecond);

// A fresh 30-team franchise league, quick-simulated through its 82 games, its
// playoffs and its off-season (free agents, re-signing, retirement, money
// days, the draft) to the end of its calendar: the plain season above is its
// peer, the general managers' work the difference. Checked: the run reports
// success and the saved franchise loads again with a champion.
bool playFranchise(int number) {
  const std::string name = "BenchFranchise" + std::to_string(number);
  setenv(LEAGUE_TYPE_SETTING, "4", 1);
  setenv(LEAGUE_PLAY_SETTING, "franchise:1", 1);
  bool ok = League_PlayRunSetting(name.c_str());
  setenv(LEAGUE_PLAY_SETTING, "season", 1);
  LeagueHolder* holder = League_GetCurrent();
  int32_t champion = -1;
  ok = ok && League_CreateAndLoad(holder, LEAGUE_TYPE_FRANCHISE, name.c_str()) &&
       LeagueStateValueReader().Read(LEAGUE_STATE_CHAMPION, &champion) && champion >= 0;
  League_DestroyCurrent(holder);
  unsetenv(LEAGUE_TYPE_SETTING);
  return ok;
}

void BM_FranchiseSeasonQuickSimulated_Gelvaro(benchmark::State& state) {
  if (!ready()) {
    state.SkipWithError("no database");
    return;
  }
  int number = 0;
  for (auto _ : state) {
    if (!playFranchise(number++)) {
      state.SkipWithError("a franchise season failed");
      return;
    }
  }
  state.counters["seasons_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FranchiseSeasonQuickSimulated_Gelvaro)->Unit(benchmark::kSecond)->Iterations(2);

// Computer trade attempts over the default league after its season
// (reported without a peer: no other engine runs these rules).
void BM_LeagueTryCpuTrade_Gelvaro(benchmark::State& state) {
  const Season& season = checkedSeason(state);
  if (season.games.empty()) return;
  LeagueHolder* holder = League_GetCurrent();
  if (!League_CreateAndLoad(holder, LEAGUE_TYPE_SEASON, "BenchSeason0")) {
    state.SkipWithError("the league did not load");
    return;
  }
  int64_t trades = 0;
  for (auto _ : state) trades += TradeBrain_Get()->TryCpuTrade();
  League_DestroyCurrent(holder);
  state.counters["attempts_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["trades"] = double(trades);
}
BENCHMARK(BM_LeagueTryCpuTrade_Gelvaro)->Unit(benchmark::kMicrosecond);

}  // namespace
