/*
 * Turns a match description and a names source into the bytes of a match set-up block. Both texts
 * are parsed first; the values then go through a CGameExecutor into the global g_GameSetup, whose
 * bytes become the image. BuildSetup borrows that global: it keeps a copy, resets and fills the
 * block, copies it out and puts the copy back. One generator state, started from the match seed,
 * runs through the players of both teams, so the order of the draws is part of the result.
 */
#include "setupgen/setup_writer.h"

#include <bit>
#include <cstring>
#include <map>
#include <sstream>

#include "cmn/ai/game_setup.h"
#include "cmn/ai/setup/setup_file.h"
#include "cmn/db_/db_defaults.h"
#include "cmn/gameinterface/game_executor.h"

namespace setupgen {

namespace {

constexpr int kPlayers = GAMESETUP_TEAM_PLAYERS;
// Players 0-11 are forwards, 12-17 defence, 18 and 19 goalies; the line tables, positions and
// jerseys below all rely on this order.
constexpr int kFirstGoalie = 18;
constexpr int kRatingKinds = 27;
// Upper limit for rating kinds 2 and up; a kind whose field is too narrow for 50 stops at its
// field's highest value.
constexpr int kHighestRating = 50;
constexpr uint32_t kHandednessBit = 1u << 30;
// Team options: 2 the team id, 5 the uniform variant (0 home, 1 away), 8 the
// uniform number (a league team t wears uniform 10 t + variant).
constexpr int kTeamIdOption = 2;
constexpr int kUniformVariantOption = 5;
constexpr int kUniformNumberOption = 8;
constexpr int kLineChangeOption = 3;
constexpr int kPlayerBiasOption = 12, kGoalieBiasOption = 13;
constexpr int kCentredBias = 8;  // neither team favoured
// Line options 8 and 9 are the strategy word's defence and offence levels;
// 18 and 19 the same levels in the base strategy word.
constexpr int kDefenceLineOption = 8, kOffenceLineOption = 9, kBaseOptions = 10;
// Player options: 1 position, 9 jersey.
constexpr int kPositionOption = 1;
constexpr int kJerseyOption = 9;
// Rule options.
constexpr int kLevelRule = 0, kPenaltiesRule = 2, kFightingRule = 3, kInjuriesRule = 7, kRinkRule = 9;
// By player index: twelve forwards, six defence, two goalies. The numbers must stay distinct
// within a team.
constexpr int kJerseys[kPlayers] = {9, 10, 11, 12, 14, 15, 16, 17, 19, 20, 21, 22, 2, 3, 4, 5, 6, 7, 30, 35};
// The bit width of each rating kind (the first view of the rating words).
constexpr int kRatingBits[kRatingKinds] = {10, 10, 6, 6, 6, 6, 6, 6, 6, 2, 6, 6, 6, 6, 4, 4, 6, 6, 6, 6, 6, 1, 6, 6, 6, 4, 2};

struct LeagueTeam {
  int id = 0;
  std::string city;
  std::string nickname;
};

// Teams are keyed by abbreviation, and a later line with the same one replaces the earlier. The
// name lists grow over as many lines as the source has.
struct Names {
  std::map<std::string, LeagueTeam> teams;
  std::vector<std::string> first;
  std::vector<std::string> last;
};

// These values stand for settings the description leaves out. The two teams have no default and
// must be named.
struct Settings {
  uint32_t seed = 1;
  int difficulty = 2, rink = 0, penalties = 1, injuries = 0, fighting = 0, offence = 2, defence = 2;
  int lineChange = 0;  // 0 no changes and no fatigue, 1 the controller's side menu or automatic, 2 automatic
  std::string teams[2];
};

// Strips blanks, tabs and the carriage return that getline leaves from CRLF files: " a b \r" gives
// "a b". Text of blanks alone gives an empty string.
std::string trim(const std::string& text) {
  size_t start = text.find_first_not_of(" \t\r");
  size_t end = text.find_last_not_of(" \t\r");
  return start == std::string::npos ? "" : text.substr(start, end - start + 1);
}

// Collects the teams and name lists. Lines with another first word are passed over, so the source
// may hold other data too.
bool readNames(const std::string& source, Names* names, std::string* error) {
  std::istringstream lines(source);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "team") {
      LeagueTeam team;
      std::string abbreviation, league;
      // The league word is read only to step past it; the rest of the line is the city and
      // nickname.
      words >> team.id >> abbreviation >> league;
      std::string rest;
      std::getline(words, rest);
      size_t bar = rest.find('|');
      if (!words.eof() && words.fail()) return *error = "a team line of the names source is malformed", false;
      // "A B | C" gives city "A B" and nickname "C". Without a bar, find returns npos, so the
      // whole rest is the city and the nickname is empty.
      team.city = trim(rest.substr(0, bar));
      team.nickname = bar == std::string::npos ? "" : trim(rest.substr(bar + 1));
      names->teams[abbreviation] = team;
    } else if (key == "first" || key == "last") {
      std::string name;
      while (words >> name) (key == "first" ? names->first : names->last).push_back(name);
    }
  }
  // fillPlayers takes indexes modulo the list sizes, so an empty list would divide by zero there.
  if (names->first.empty() || names->last.empty()) return *error = "the names source has no first or last names", false;
  return true;
}

bool inRange(int value, int low, int high) { return value >= low && value <= high; }

// Reads one setting a line and stops at the first line it can't take. A repeated key overwrites
// the earlier value.
bool readSettings(const std::string& description, Settings* settings, std::string* error) {
  std::istringstream lines(description);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    // Blank and comment lines count too, so the number in the error is the line's place in the
    // text.
    ++number;
    // Without a '#', find returns npos and substr keeps the whole line.
    line = trim(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    std::istringstream words(line);
    std::string key;
    words >> key;
    long long value = 0;
    bool ok = true;
    if (key == "team") {
      int slot = -1;
      std::string abbreviation;
      // The slot is checked before it is used as an array index.
      ok = static_cast<bool>(words >> slot >> abbreviation) && (slot == 0 || slot == 1);
      if (ok) settings->teams[slot] = abbreviation;
    } else if (key == "seed") {
      ok = static_cast<bool>(words >> value) && inRange(static_cast<int>(value >> 16), 0, 0xFFFF) && value >= 0;
      settings->seed = static_cast<uint32_t>(value);
    } else {
      // Each key maps to its target field and highest value, the lowest being 0: "offence 5" fails
      // against 4. A new numeric setting needs only a row here and a field with a default.
      std::map<std::string, std::pair<int*, int>> fields = {
          {"difficulty", {&settings->difficulty, 3}}, {"rink", {&settings->rink, 3}},
          {"penalties", {&settings->penalties, 7}},   {"injuries", {&settings->injuries, 1}},
          {"fighting", {&settings->fighting, 3}},     {"offence", {&settings->offence, 4}},
          {"defence", {&settings->defence, 4}},       {"linechange", {&settings->lineChange, 3}}};
      auto field = fields.find(key);
      ok = field != fields.end() && static_cast<bool>(words >> value) && inRange(static_cast<int>(value), 0, field->second.second);
      if (ok) *field->second.first = static_cast<int>(value);
    }
    // A leftover word rejects the line, so "rink 1 2" is an error and not read as "rink 1".
    std::string extra;
    if (!ok || (words >> extra)) {
      *error = "line " + std::to_string(number) + " of the description is not understood: " + line;
      return false;
    }
  }
  // Only presence is checked here; BuildSetup looks the abbreviations up in the names source.
  if (settings->teams[0].empty() || settings->teams[1].empty()) return *error = "the description names no two teams", false;
  return true;
}

// The gameplay tweak defaults ("key: rookie pro allstar expert" lines in the
// tweak order) at the level into the set-up's slider nibbles, as the front
// end sets them for a match at that level.
bool applyTweakDefaults(const std::string& tweaksSource, int level, CGameExecutor& executor, std::string* error) {
  std::istringstream lines(tweaksSource);
  std::string line;
  uint32_t found = 0;  // bit i: tweak i given
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string key;
    int values[4] = {};
    if (!(words >> key)) continue;
    for (int index = 0; index < DB_TWEAK_COUNT; ++index) {
      if (key != dbDefaults_TweakKey(index)) continue;
      // All four levels must be present although only the one at level is used. level indexes
      // values, so it must be 0 to 3.
      if (!(words >> values[0] >> values[1] >> values[2] >> values[3])) {
        *error = "tweak defaults: " + key + " needs four levels";
        return false;
      }
      executor.SetSlider(index, values[level]);
      // A repeated tweak sets the same bit again, so a duplicate can't hide a missing tweak from
      // the count below.
      found |= 1u << index;
    }
  }
  static_assert(DB_TWEAK_COUNT < 32, "one bit a tweak");
  if (const int given = std::popcount(found); given != DB_TWEAK_COUNT) {
    *error = "tweak defaults: " + std::to_string(given) + " of " + std::to_string(DB_TWEAK_COUNT) + " tweaks given";
    return false;
  }
  return true;
}

// A small deterministic generator, so a description always gives the same block.
uint32_t nextValue(uint32_t* state) {
  *state = *state * 1664525u + 1013904223u;
  // The low bits of such a generator repeat quickly, the lowest one simply alternating, so they
  // are dropped and 24 bits are returned. Callers take small remainders, which would show that
  // pattern.
  return *state >> 8;
}

void fillLines(CGameExecutor& executor, int team) {
  // Four forward lines of three (players 0-11), three defence pairs (12-17), the goalies.
  for (int line = 0; line < 4; ++line)
    for (int position = 0; position < 3; ++position) executor.SetLineSlot(0, team, line, position, line * 3 + position);
  for (int pair = 0; pair < 3; ++pair)
    for (int position = 0; position < 2; ++position) executor.SetLineSlot(1, team, pair, position, 12 + pair * 2 + position);
  // In these tables a unit lists its forwards first and then a whole defence pair: 12 and 13 for
  // unit 0, 14 and 15 for unit 1.
  const int powerPlay[2][5] = {{0, 1, 2, 12, 13}, {3, 4, 5, 14, 15}};
  const int shortHanded[2][4] = {{6, 7, 12, 13}, {8, 9, 14, 15}};
  const int fourOnFour[2][4] = {{0, 1, 12, 13}, {3, 4, 14, 15}};
  const int threeOnThree[2][3] = {{0, 12, 13}, {3, 14, 15}};
  for (int unit = 0; unit < 2; ++unit) {
    for (int i = 0; i < 5; ++i) executor.SetLineSlot(2, team, unit, i, powerPlay[unit][i]);
    for (int i = 0; i < 4; ++i) executor.SetLineSlot(3, team, unit, i, shortHanded[unit][i]);
    for (int i = 0; i < 4; ++i) executor.SetLineSlot(4, team, unit, i, fourOnFour[unit][i]);
    for (int i = 0; i < 3; ++i) executor.SetLineSlot(5, team, unit, i, threeOnThree[unit][i]);
  }
  executor.SetLineSlot(6, team, 0, 0, kFirstGoalie);
  executor.SetLineSlot(6, team, 0, 1, kFirstGoalie + 1);
  executor.SetLineSlot(7, team, 0, 0, 0);
  executor.SetLineSlot(7, team, 0, 1, 1);
  for (int i = 0; i < 9; ++i) executor.SetLineSlot(8, team, 0, i, i);
  for (int i = 0; i < 5; ++i) executor.SetLineSlot(9, team, 0, i, i);
}

// Tests from the highest index down. Forwards get kCentre plus their place in the line, so player
// 7 gets 1, the same place fillLines gives him.
int positionOf(int player) {
  if (player >= kFirstGoalie) return kGoalie;
  if (player >= 12) return kDefence;
  return kCentre + player % 3;
}

// Each player takes 28 draws: two for kinds 0 and 1, 25 for the other ratings, one for handedness.
// Adding, dropping or moving a draw changes all later values for the same seed.
void fillPlayers(CGameExecutor& executor, int team, const LeagueTeam& league, const Names& names, uint32_t* random) {
  for (int player = 0; player < kPlayers; ++player) {
    // Team and player step through the lists with different strides, so names depend on the team
    // and not on the seed. Team 3, player 2 gives 39 + 14 = 53, which is entry 13 in a list of 40.
    size_t first = (static_cast<size_t>(league.id) * 13 + static_cast<size_t>(player) * 7) % names.first.size();
    size_t last = (static_cast<size_t>(league.id) * 17 + static_cast<size_t>(player) * 11) % names.last.size();
    executor.SetPlayerText(team, 0, player, names.first[first].c_str());
    executor.SetPlayerText(team, 1, player, names.last[last].c_str());
    // Distinct for each player of differently numbered teams, since player stays below 100: team
    // 7, player 18 gives 718.
    executor.SetPlayerOption(team, 0, player, league.id * 100 + player);
    executor.SetPlayerOption(team, kPositionOption, player, positionOf(player));
    executor.SetPlayerOption(team, kJerseyOption, player, kJerseys[player]);
    executor.SetPlayerRating(team, 0, player, 68 + static_cast<int32_t>(nextValue(random) % 10));
    executor.SetPlayerRating(team, 1, player, 175 + static_cast<int32_t>(nextValue(random) % 50));
    for (int kind = 2; kind < kRatingKinds; ++kind) {
      // A 6-bit kind gets min(50, 63) = 50, a 4-bit kind 15 and a 1-bit kind 1. The + 1 in the
      // remainder below makes the highest value reachable.
      int32_t highest = std::min(kHighestRating, (1 << kRatingBits[kind]) - 1);
      executor.SetPlayerRating(team, kind, player, static_cast<int32_t>(nextValue(random) % (highest + 1)));
    }
    // Handedness has no executor option: it is a free bit of the flags word.
    if (nextValue(random) % 3 == 0) g_GameSetup.data.teams[team].players[player].flags |= kHandednessBit;
  }
  // Runs after the loop, when all names of the team are in place.
  executor.MarkDuplicateNames(team);
}

}  // namespace

// Returns false with a message in error and leaves image untouched on failure. Both texts are
// parsed before the global is changed, so that early return has nothing to restore.
bool BuildSetup(const std::string& description, const std::string& namesSource, std::vector<uint8_t>* image,
                std::string* error, const std::string& tweaksSource) {
  Names names;
  Settings settings;
  if (!readNames(namesSource, &names, error) || !readSettings(description, &settings, error)) return false;
  // From here to the restore at the end there must be no return: failures set ok to false and fall
  // through, so the caller's set-up comes back either way.
  const GameSetupBlock kept = g_GameSetup;
  CGameExecutor executor;
  // Clears what the block held before, so the image depends only on the given texts.
  executor.ResetSetup();
  executor.SetModeOption(1, static_cast<int32_t>(settings.seed));
  executor.SetRuleOption(kLevelRule, settings.difficulty);
  executor.SetRuleOption(kRinkRule, settings.rink);
  executor.SetRuleOption(kPenaltiesRule, settings.penalties);
  executor.SetRuleOption(kInjuriesRule, settings.injuries);
  executor.SetRuleOption(kFightingRule, settings.fighting);
  // Shared by both teams and not restarted, so the away team's draws continue where the home
  // team's ended.
  uint32_t random = settings.seed;
  bool ok = tweaksSource.empty() || applyTweakDefaults(tweaksSource, settings.difficulty, executor, error);
  for (int team = 0; team < 2 && ok; ++team) {
    auto found = names.teams.find(settings.teams[team]);
    if (found == names.teams.end()) {
      *error = "no team " + settings.teams[team] + " in the names source";
      ok = false;
      break;
    }
    const LeagueTeam& league = found->second;
    executor.SetTeamOption(team, kTeamIdOption, league.id);
    executor.SetTeamText(team, 0, (league.city + " " + league.nickname).c_str());
    executor.SetTeamText(team, 1, league.city.c_str());
    executor.SetTeamText(team, 2, league.nickname.c_str());
    executor.SetTeamText(team, 3, settings.teams[team].c_str());
    executor.SetTeamOption(team, kUniformNumberOption, league.id);
    // The slot number doubles as the variant: 0 home, 1 away.
    executor.SetTeamOption(team, kUniformVariantOption, team);
    // Writes options 8 and 9, then 18 and 19, so the strategy word and its base word hold the same
    // levels.
    for (int base : {0, kBaseOptions}) {
      executor.SetLineOption(team, base + kDefenceLineOption, settings.defence);
      executor.SetLineOption(team, base + kOffenceLineOption, settings.offence);
    }
    executor.SetTeamOption(team, kLineChangeOption, settings.lineChange);
    executor.SetTeamOption(team, kPlayerBiasOption, kCentredBias);
    executor.SetTeamOption(team, kGoalieBiasOption, kCentredBias);
    fillLines(executor, team);
    fillPlayers(executor, team, league, names, &random);
  }
  if (ok) {
    // The image is the block's raw memory, so its layout is that of the structure itself.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&g_GameSetup);
    image->assign(bytes, bytes + SETUPFILE_BYTES);
  }
  g_GameSetup = kept;
  return ok;
}

}  // namespace setupgen
