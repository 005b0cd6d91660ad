// hockeytable [MATCHES] [--period-seconds N] [--rules WORD] [--faceoff-rating R]:
// plays MATCHES (default 30) default exhibitions of the seeds 1 to MATCHES with
// full periods (or periods of at most N game seconds), under the set-up's rules
// or the rules word WORD as the in-game rules menu posts it (tools/run-game
// posts 0x281042: penalty setting 1, injuries on; 0x2811C2 calls penalties
// at the strictest setting, 7), with the players'
// own faceoff ratings or every player's at R (the share of the draws follows
// the centres' ratings: the set-up's home centres are rated higher), each in a
// child process, a few side by side, and
// prints per team per game: goals, shots on goal, save fraction, penalties,
// power-play percentage, short-handed goals, faceoffs won and the home share,
// hits, pass completion, attacking-zone possession seconds, and the share of
// matches that went to overtime. A match whose records hold more goals than
// shots on goal for a team is named. Exit status 1 when a match did not end,
// 2 for bad arguments.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/listeners/stats_records.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/state/match_state.h"
#include "exhibition_match.h"
#include "cmn/ai/skaters/skaters.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kDefaultMatches = 30;

struct TeamGame {
  int goals, shotsOnGoal, shotsFaced, goalsAgainstGoalies, penalties, powerPlays, powerPlayGoals, shortHandedGoals,
      faceoffsWon, hits, passes, passesCompleted, zoneSeconds;
};

constexpr int TeamGame::*kFields[] = {
    &TeamGame::goals,          &TeamGame::shotsOnGoal,  &TeamGame::shotsFaced, &TeamGame::goalsAgainstGoalies,
    &TeamGame::penalties,      &TeamGame::powerPlays,   &TeamGame::powerPlayGoals, &TeamGame::shortHandedGoals,
    &TeamGame::faceoffsWon,    &TeamGame::hits,         &TeamGame::passes,     &TeamGame::passesCompleted,
    &TeamGame::zoneSeconds};

struct Match {
  int steps;
  int overtime;  // the match went beyond regulation (overtime or shootout)
  TeamGame team[2];
};

TeamGame teamGame(int team) {
  TeamGame game{};
  game.goals = MATCH_GetCoach(team).score;
  game.shotsOnGoal = STATS_TeamWord(team, TEAMSTAT_SHOTS_ON_GOAL);
  for (int index = STATS_FIRST_GOALIE_INDEX; index < GAMESETUP_TEAM_PLAYERS; ++index) {
    const uint8_t* goalie = STATS_PlayerRecord(team * GAMESETUP_TEAM_PLAYERS + index);
    game.shotsFaced += STATS_Read16(goalie, GOALIESTAT_SHOTS_FACED);
    game.goalsAgainstGoalies += goalie[GOALIESTAT_GOALS_AGAINST];
  }
  game.penalties = STATS_TeamWord(team, TEAMSTAT_PENALTIES);
  game.powerPlays = STATS_TeamWord(team, TEAMSTAT_POWER_PLAY_CHANCES);
  game.powerPlayGoals = STATS_TeamWord(team, TEAMSTAT_POWER_PLAY_GOALS);
  game.shortHandedGoals = STATS_TeamWord(team, TEAMSTAT_SHORT_HANDED_GOALS);
  game.faceoffsWon = STATS_TeamWord(team, TEAMSTAT_FACEOFFS_WON);
  game.hits = STATS_TeamWord(team, TEAMSTAT_HITS);
  game.passes = STATS_TeamWord(team, TEAMSTAT_PASSES);
  game.passesCompleted = STATS_TeamWord(team, TEAMSTAT_PASSES_COMPLETED);
  game.zoneSeconds = STATS_TeamWord(team, TEAMSTAT_ATTACK_ZONE_SECONDS);
  return game;
}

// The set-up's own rules word, the players' own faceoff ratings.
constexpr int64_t kSetupRules = -1;
constexpr int kOwnRatings = -1;
constexpr int kFaceoffRating = 9;

struct Options {
  int matches = kDefaultMatches;
  int periodSeconds = 0;
  int64_t rules = kSetupRules;
  int faceoffRating = kOwnRatings;
};

Match play(uint32_t seed, const Options& options) {
  Match match{};
  match.steps = -1;
  PRINT_setdevice(PRINT_DEVICE_CONSOLE, false);
  if (!ExhibitionMatch_Start(seed, -1, options.periodSeconds)) return match;
  if (options.rules != kSetupRules) g_GameSetup.data.rulesWord = static_cast<uint32_t>(options.rules);
  if (options.faceoffRating != kOwnRatings)
    for (int handle = 0; handle < SKATER_PLAYERS; ++handle)
      if (Skater* record = SKATER_Get(handle))
        record->ratings[kFaceoffRating] = record->baseRatings[kFaceoffRating] = static_cast<uint8_t>(options.faceoffRating);
  int steps = 0;
  for (; steps < EXHIBITION_MAX_STEPS && !ExhibitionMatch_Over(); ++steps) {
    ExhibitionMatch_Step();
    if (g_AD.period >= CLOCK_OVERTIME_PERIOD) match.overtime = 1;
  }
  if (!ExhibitionMatch_Over()) return match;
  match.steps = steps;
  for (int team = 0; team < 2; ++team) match.team[team] = teamGame(team);
  return match;
}

double share(double part, double whole) { return whole > 0 ? part / whole : 0.0; }

bool readRules(const char* text, int64_t* out) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 0);
  if (!*text || *text == '-' || *end || value > UINT32_MAX) return false;
  *out = static_cast<int64_t>(value);
  return true;
}

bool readCount(const char* text, int lowest, int* out, int highest = 100000) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (!*text || *end || value < lowest || value > highest) return false;
  *out = static_cast<int>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const char* option = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    bool read = false;
    if (std::strcmp(option, "--period-seconds") == 0) read = value && readCount(value, 1, &options.periodSeconds);
    else if (std::strcmp(option, "--rules") == 0) read = value && readRules(value, &options.rules);
    else if (std::strcmp(option, "--faceoff-rating") == 0) read = value && readCount(value, 0, &options.faceoffRating, 255);
    else read = readCount(option, 1, &options.matches);
    if (!read) {
      std::fprintf(stderr, "usage: hockeytable [MATCHES] [--period-seconds N] [--rules WORD] [--faceoff-rating R]\n");
      return 2;
    }
    if (option[0] == '-') ++i;
  }
  const int matches = options.matches;
  // The data set is built once, in the folder the match processes share.
  if (!ExhibitionMatch_BuildFiles()) {
    std::fprintf(stderr, "hockeytable: the default data set could not be built\n");
    return 1;
  }
  std::vector<Match> played(static_cast<size_t>(matches));
  if (!ExhibitionMatch_RunInChildren(matches, played.data(), [&](int index) {
        return play(static_cast<uint32_t>(index) + 1, options);
      })) {
    std::fprintf(stderr, "hockeytable: a match's process did not answer\n");
    return 1;
  }
  TeamGame sum[2] = {};
  int overtime = 0, unfinished = 0;
  for (int index = 0; index < matches; ++index) {
    const Match& match = played[static_cast<size_t>(index)];
    if (match.steps < 0) {
      std::fprintf(stderr, "hockeytable: the match of seed %d did not end\n", index + 1);
      ++unfinished;
      continue;
    }
    overtime += match.overtime;
    for (int team = 0; team < 2; ++team) {
      const TeamGame& t = match.team[team];
      if (t.goals > t.shotsOnGoal)
        std::printf("seed %d: team %d scored %d goals on %d shots on goal\n", index + 1, team, t.goals, t.shotsOnGoal);
      for (int TeamGame::*field : kFields) sum[team].*field += t.*field;
    }
  }
  const double games = matches - unfinished;
  if (games <= 0) return 1;
  char rulesText[32] = "the set-up's rules";
  if (options.rules != kSetupRules)
    std::snprintf(rulesText, sizeof rulesText, "rules word 0x%llX", static_cast<unsigned long long>(options.rules));
  std::printf("%d default matches (seeds 1-%d), %s periods, %s%s; per team per game:\n", matches, matches,
              options.periodSeconds ? (std::to_string(options.periodSeconds) + "-second").c_str() : "full", rulesText,
              options.faceoffRating != kOwnRatings
                  ? (", every faceoff rating " + std::to_string(options.faceoffRating)).c_str()
                  : "");
  std::printf("%-32s %10s %10s\n", "", "home", "away");
  const auto row = [&](const char* name, double home, double away, const char* format) {
    char cells[2][32];
    std::snprintf(cells[0], sizeof cells[0], format, home);
    std::snprintf(cells[1], sizeof cells[1], format, away);
    std::printf("%-32s %10s %10s\n", name, cells[0], cells[1]);
  };
  const auto perGame = [&](const char* name, int TeamGame::*field) {
    row(name, sum[0].*field / games, sum[1].*field / games, "%.2f");
  };
  perGame("goals", &TeamGame::goals);
  perGame("shots on goal", &TeamGame::shotsOnGoal);
  row("save fraction", 1.0 - share(sum[0].goalsAgainstGoalies, sum[0].shotsFaced),
      1.0 - share(sum[1].goalsAgainstGoalies, sum[1].shotsFaced), "%.3f");
  perGame("penalties", &TeamGame::penalties);
  perGame("power plays", &TeamGame::powerPlays);
  row("power-play percentage", 100.0 * share(sum[0].powerPlayGoals, sum[0].powerPlays),
      100.0 * share(sum[1].powerPlayGoals, sum[1].powerPlays), "%.1f");
  perGame("short-handed goals", &TeamGame::shortHandedGoals);
  perGame("faceoffs won", &TeamGame::faceoffsWon);
  perGame("hits", &TeamGame::hits);
  row("pass completion", share(sum[0].passesCompleted, sum[0].passes), share(sum[1].passesCompleted, sum[1].passes),
      "%.3f");
  perGame("attacking-zone possession s", &TeamGame::zoneSeconds);
  std::printf("faceoffs: home share %.3f\n", share(sum[0].faceoffsWon, sum[0].faceoffsWon + sum[1].faceoffsWon));
  std::printf("overtime share %.3f (%d of %.0f matches)\n", share(overtime, games), overtime, games);
  return unfinished ? 1 : 0;
}
