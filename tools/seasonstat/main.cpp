// seasonstat: quick-simulates whole regular seasons and playoffs of the
// default league (30 teams, 82 games, the main season's default rules) from
// the database the data tools generate, one season for each seed, and prints
// what a hockey fan would check of them: goals a game, save fraction, the
// goal and points leaders, power plays a team a game, the span of the team
// overalls and how often the better-rated team wins.
//
// Usage: seasonstat [SEED...]   (default seeds 1 2 3 4)
// Exit code 0, 1 when a season could not be made or played, 2 for bad arguments.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cmn/gameinterface/executor_manager.h"
#include "cmn/league/league.h"
#include "cmn/league/league_holder.h"
#include "cmn/league/league_run_setting.h"
#include "cmn/league/league_season_play.h"
#include "cmn/league/league_settings.h"
#include "cmn/league/records/league_game_reader.h"
#include "cmn/leaguelogic/stats_query.h"
#include "cmn/leaguelogic/team_ratings.h"
#include "default_database.h"
#include "platform/files/fileloc.h"

namespace {

// The league type given to both the run setting and League_Create, so the settings and the league
// agree.
constexpr int32_t SEASON_TYPE = LEAGUE_TYPE_SEASON;
constexpr int DEFAULT_SEEDS[] = {1, 2, 3, 4};

// One season's results. The counters and leaders grow from their zeros, so playSeason needs a
// fresh object for each season; main also uses one as the accumulator of the mean row.
struct SeasonFigures {
  int seed = 0;
  int games = 0;
  // Save fraction and better-win share are fractions from 0 to 1; the share becomes a percentage
  // only when printed.
  double goalsPerGame = 0, saveFraction = 0, powerPlaysPerTeamGame = 0, betterWinShare = 0;
  int goalLeader = 0, pointsLeader = 0, lowestOverall = 0, highestOverall = 0;
};

// Plays one season and fills out, which must come in zeroed. It needs setUp to have succeeded. A
// false return can leave the league current and out partly filled, which is enough for main
// because it ends the run there.
bool playSeason(int seed, SeasonFigures* out) {
  out->seed = seed;
  // The seed travels through the environment. The last argument, 1, overwrites the previous
  // season's value; without it every season after the first would keep the first seed.
  setenv(LEAGUE_SEED_SETTING, std::to_string(seed).c_str(), 1);
  League_ApplySeedSetting();
  LeagueHolder* holder = League_GetCurrent();
  // Whatever league is current goes first, so each seed starts from a newly created one.
  League_DestroyCurrent(holder);
  // The league a user makes from the default teams: the run setting's.
  const LeagueSettings settings = League_RunSettingLeague(SEASON_TYPE);
  League* league = League_Create(holder, SEASON_TYPE);
  if (!league) return false;
  const std::string name = "SeasonStat" + std::to_string(seed);
  if (!league->CreateFromSettings(name.c_str(), settings)) return false;

  // Indexed by team number, the same number the game records carry in home and away. The ratings
  // are taken before the season is played, so the later comparison uses the strength the teams
  // started with.
  std::vector<int32_t> overall(size_t(league->teamCount), 0);
  for (int32_t team = 0; team < league->teamCount; ++team) {
    TeamRatings ratings;
    ratings.Init(team);
    ratings.Compute();
    ratings.Release();
    overall[size_t(team)] = ratings.overall;
  }
  // Dereferencing the result needs at least one team in the league.
  out->lowestOverall = *std::min_element(overall.begin(), overall.end());
  out->highestOverall = *std::max_element(overall.begin(), overall.end());

  if (!League_PlaySeason(league)) return false;

  int64_t goals = 0, powerPlays = 0;
  int decided = 0, betterWon = 0;
  LeagueGameReader reader;
  reader.ReadAllGames();
  for (int32_t i = 0; i < reader.Count(); ++i) {
    const LeagueGameRecord& g = reader.Games()[i];
    LeagueGameStats stats{};
    // Only games of round 0 whose statistics can be read are counted, so games is the right
    // divisor for the goal and power-play sums below. The statistics are looked up by the record's
    // own index, not by the loop position.
    if (g.round != 0 || !reader.ReadGameStats(g.index, &stats)) continue;
    ++out->games;
    const int32_t home = stats.home.values[LeagueStatBlock::SCORE], away = stats.away.values[LeagueStatBlock::SCORE];
    // A shootout adds one goal to the winner's score that no goalie let in.
    goals += home + away - (stats.shootout ? 1 : 0);
    powerPlays += stats.home.values[LeagueStatBlock::PP_CHANCES] + stats.away.values[LeagueStatBlock::PP_CHANCES];
    const int32_t homeRating = overall[size_t(g.home)], awayRating = overall[size_t(g.away)];
    // A level score or two equal overalls has no better-rated winner, so such a game stays out of
    // the share altogether instead of counting as a miss.
    if (home == away || homeRating == awayRating) continue;
    ++decided;
    // Adds 1 when the winner and the higher overall are on the same side. An away win of 4-2 with
    // overalls 80 at home and 85 away compares false with false and counts.
    betterWon += (home > away) == (homeRating > awayRating);
  }
  if (out->games == 0) return false;
  out->goalsPerGame = double(goals) / out->games;
  // Two teams play each game: 492 chances in 82 games are 492 / 164 = 3.0 a team a game.
  out->powerPlaysPerTeamGame = double(powerPlays) / (2.0 * out->games);
  out->betterWinShare = decided ? double(betterWon) / decided : 0;

  int64_t shotsAgainst = 0, goalsAgainst = 0;
  StatsQuery players(STATS_QUERY_PLAYERS, league->seasonYear, 0);
  for (const StatsPlayerRow& row : players.PlayerRows()) {
    // Goalies feed only the league-wide save fraction and never the scoring leaders. Summing shots
    // and goals first weights each goalie by the shots he faced.
    if (row.record.position == LEAGUE_POSITION_GOALIE) {
      shotsAgainst += row.stats.shotsAgainst;
      goalsAgainst += row.stats.goalsAgainst;
      continue;
    }
    out->goalLeader = std::max(out->goalLeader, int(row.stats.goals));
    out->pointsLeader = std::max(out->pointsLeader, int(row.stats.goals + row.stats.assists));
  }
  // 1000 shots with 90 goals give 0.910; with no shots the fraction stays 0 instead of dividing by
  // zero.
  out->saveFraction = shotsAgainst ? 1.0 - double(goalsAgainst) / double(shotsAgainst) : 0;
  League_DestroyCurrent(holder);
  return true;
}

// Prepares the process once, before the first season. The environment comes first, then the
// folders, the database, and last the league holder and executor manager.
bool setUp() {
  // mkdtemp rewrites the X characters in place, so this must be a writable array and not a pointer
  // to a literal.
  char home[] = "/tmp/gelvaro-seasonstat-XXXXXX";
  if (!mkdtemp(home)) return false;
  // Both folders are redirected before the database and folder calls below, so a lookup of these
  // variables there finds the temporary place and not the user's own.
  setenv("XDG_DATA_HOME", (std::string(home) + "/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (std::string(home) + "/config").c_str(), 1);
  benchdb::database();
  FILELOC_initfolders();
  std::filesystem::create_directories(FILELOC_makepath(FILELOC_DB, false));
  dbManager* manager = dbManager::Get();
  // A manager that is already open is accepted as it is.
  if (!manager->IsOpen() && !manager->Open()) return false;
  League_CreateHolder();
  CGameExecutorManager::CreateInstance();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> seeds;
  for (int i = 1; i < argc; ++i) {
    char* end = nullptr;
    const long seed = std::strtol(argv[i], &end, 10);
    // An empty argument is tested on its own because strtol also stops at its terminator. "12x"
    // fails on *end, and the upper bound keeps the later cast to int exact.
    if (!argv[i][0] || *end || seed < 0 || seed > 0x7FFFFFFF) {
      std::fprintf(stderr, "usage: seasonstat [SEED...] (seeds are numbers 0 to 2147483647)\n");
      return 2;
    }
    seeds.push_back(int(seed));
  }
  if (seeds.empty()) seeds.assign(std::begin(DEFAULT_SEEDS), std::end(DEFAULT_SEEDS));
  if (!setUp()) {
    std::fprintf(stderr, "seasonstat: the default database did not open\n");
    return 1;
  }
  std::printf("%6s %6s %11s %6s %12s %14s %13s %16s %12s\n", "seed", "games", "goals/game", "save",
              "goal leader", "points leader", "PP/team/game", "team overalls", "better wins");
  SeasonFigures sum;
  for (int seed : seeds) {
    SeasonFigures f;
    // The first failing season ends the run: the rows already printed stay, and no mean row
    // follows.
    if (!playSeason(seed, &f)) {
      std::fprintf(stderr, "seasonstat: the season of seed %d could not be made or played\n", seed);
      return 1;
    }
    std::printf("%6d %6d %11.2f %6.3f %12d %14d %13.2f %13d-%2d %11.1f%%\n", f.seed, f.games, f.goalsPerGame,
                f.saveFraction, f.goalLeader, f.pointsLeader, f.powerPlaysPerTeamGame, f.lowestOverall,
                f.highestOverall, 100.0 * f.betterWinShare);
    // Shows each row as soon as its season is done, even when the output is a pipe.
    std::fflush(stdout);
    sum.games += f.games;
    // Every season weighs the same, 1/4 each with four seeds, whatever its number of games. Only
    // games is a plain sum, so the mean row shows the total there.
    sum.goalsPerGame += f.goalsPerGame / double(seeds.size());
    sum.saveFraction += f.saveFraction / double(seeds.size());
    sum.powerPlaysPerTeamGame += f.powerPlaysPerTeamGame / double(seeds.size());
    sum.betterWinShare += f.betterWinShare / double(seeds.size());
  }
  std::printf("%6s %6d %11.2f %6.3f %12s %14s %13.2f %16s %11.1f%%\n", "mean", sum.games, sum.goalsPerGame,
              sum.saveFraction, "", "", sum.powerPlaysPerTeamGame, "", 100.0 * sum.betterWinShare);
  return 0;
}
