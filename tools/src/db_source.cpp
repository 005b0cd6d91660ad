#include "db_source.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>

#include "cmn/db_/db_defaults.h"
#include "cmn/db_/table_catalogue.h"
#include "cmn/league/records/league_state_values.h"
#include "platform/text/date.h"
#include "tdb/engine.h"
#include "tdb/image.h"
#include "tdb/status.h"
#include "tdb/table.h"
#include "tdbgen/image_writer.h"
#include "tdbgen/table_text.h"

namespace tools {

namespace {

constexpr int32_t BUILD_SLOT = 0x6462;
constexpr int32_t CHECK_SLOT = 0x6463;
constexpr int32_t READ_SLOT = 0x6464;
// Schedule months 0 to 7 fall in the calendar year after the season's start.
constexpr int SEASON_FIRST_MONTH = 8;

// The shipped database's tables that start empty, with the rows they must
// make room for (created data, the league copies, the default tables).
const std::map<std::string, uint32_t> EMPTY_CAPACITIES = {
    {"CARE", 30},   {"CGAI", 100},  {"CPAI", 400},  {"CPBT", 500},  {"CTEA", 30},   {"FREE", 400},
    {"OPTS", 1},    {"RULE", 4},    {"STAT", 1},    {"TWKS", 4},    {"UNLO", 1},    {"GMDA", 30},
    {"GMHF", 10},   {"LARE", 128},  {"LAWA", 600},  {"LCAT", 30},   {"LCPT", 500},  {"LCTT", 30},
    {"LDP_", 150},  {"LFRE", 400},  {"LGAI", 400},  {"LGPS", 2000}, {"LGST", 1300}, {"LNWS", 200},
    {"LOPT", 1},    {"LPAI", 3000}, {"LPLA", 3500}, {"LPPS", 640},  {"LPSS", 1200}, {"LPRA", 1},
    {"LRBT", 150},  {"LRGA", 30},   {"LRPA", 150},  {"LROS", 3000}, {"LRUL", 8},    {"LSCH", 1300},
    {"LSTA", 64},   {"LTEA", 128},  {"LTPS", 200},  {"LTRA", 1},    {"LTSK", 64},   {"LTSS", 200},
    {"LTST", 128},  {"LTWK", 8},
};
// Tables that only side databases hold.
const char* const SIDE_TABLES[] = {"SAWA", "SCPG", "SCPP", "SCSG", "SCSP", "S3PT", "S3ST"};

constexpr int DRAFT_PLAYERS = 60;
constexpr int DRAFT_FIRST_ID = 3000;
constexpr int HISTORY_YEARS = 2;

// The generator's own deterministic sequence (a 32-bit LCG): the same data on
// every machine and every build.
class Draw {
 public:
  explicit Draw(uint32_t seed) : state(seed) {}
  int Range(int low, int high) {  // low..high inclusive
    state = state * 1664525u + 1013904223u;
    return low + int((state >> 8) % uint32_t(high - low + 1));
  }

 private:
  uint32_t state;
};

std::string num(long value) { return std::to_string(value); }

struct Table {
  tdbgen::TableText text;
  Table(const char* name, std::vector<std::string> columns, uint32_t capacity = 0) {
    text.name = name;
    text.file = std::string(name) + " (generated)";
    text.columns = std::move(columns);
    text.capacity = capacity;
  }
  void Row(std::vector<std::string> values) {
    text.rows.push_back(std::move(values));
    text.rowLines.push_back(int(text.rows.size()));
  }
};

enum Position { CENTRE = 0, LEFT_WING = 1, RIGHT_WING = 2, DEFENCE = 3, GOALIE = 4 };

struct Player {
  int id;
  int team;  // -1 for the draft pool
  int position;
  int jersey;
  int rank;  // order within the position on the team, best first
};

// Whether a player stands in a line slot: forwards by position and rank,
// defencemen in pairs, goalies by rank; special units take the best.
bool inSlot(const Player& p, std::string_view slot) {
  const int f = p.rank;  // rank among the team's players of the same position
  const char a = slot[0], b = slot[1];
  const std::string_view role = slot.substr(2);
  auto forward = [&](int line) {
    if (role == "C_") return p.position == CENTRE && f == line;
    if (role == "LW") return p.position == LEFT_WING && f == line;
    if (role == "RW") return p.position == RIGHT_WING && f == line;
    return false;
  };
  auto defence = [&](int pair) {
    if (role == "LD") return p.position == DEFENCE && f == 2 * pair;
    if (role == "RD") return p.position == DEFENCE && f == 2 * pair + 1;
    return false;
  };
  if (a == 'L') return forward(b - '1') || defence(b - '1');
  if (a == 'P' || a == '4' || a == 'K' || a == '3') return forward(b - '1') || defence(b - '1');
  if (a == 'X') return p.position == CENTRE && f == b - '1' + 1;
  if (a == 'G') return p.position == GOALIE && f == b - '1';
  if (a == 'S') return p.position <= RIGHT_WING && f * 3 + p.position == b - '1';
  if (a == 'H') return p.position == DEFENCE && f == b - '1';
  return false;
}

std::vector<Player> makePlayers(const DatabaseSource& source) {
  std::vector<Player> players;
  for (const DatabaseTeam& team : source.teams) {
    const int forwards = 14 + team.id % 3, defence = 7 + team.id % 2, goalies = 3;
    int rank[5] = {};
    bool jerseyTaken[100] = {};
    Draw draw(0x5EED0000u + uint32_t(team.id));
    auto add = [&](int position) {
      int jersey = draw.Range(2, 98);
      while (jerseyTaken[jersey]) jersey = jersey % 98 + 1;
      jerseyTaken[jersey] = true;
      players.push_back(Player{int(players.size()), team.id, position, jersey, rank[position]++});
    };
    for (int i = 0; i < forwards; ++i) add(i % 3 == 0 ? CENTRE : i % 3 == 1 ? LEFT_WING : RIGHT_WING);
    for (int i = 0; i < defence; ++i) add(DEFENCE);
    for (int i = 0; i < goalies; ++i) add(GOALIE);
  }
  for (int i = 0; i < DRAFT_PLAYERS; ++i)
    players.push_back(Player{DRAFT_FIRST_ID + i, -1, i % 10 == 9 ? GOALIE : i % 4 == 3 ? DEFENCE : i % 3, 0, 0});
  return players;
}

// Biography columns shared by SPBT and DPBT.
void bioRow(Table& table, const DatabaseSource& source, const Player& p, bool shipped) {
  Draw draw(0xB10u * 7919u + uint32_t(p.id));
  const std::string& first = source.firstNames[size_t(draw.Range(0, int(source.firstNames.size()) - 1))];
  const std::string& last = source.lastNames[size_t(draw.Range(0, int(source.lastNames.size()) - 1))];
  const int place = draw.Range(0, int(source.places.size()) - 1);
  const bool goalie = p.position == GOALIE;
  std::vector<std::string> row = {
      first, last, source.places[size_t(place)], num(place),
      num(shipped ? draw.Range(30, 43) : 45),                       // YEAD: draft year - 1959
      num(shipped ? draw.Range(1, 250) : 0),                        // POSD
      num(shipped ? draw.Range(14, 26) : draw.Range(26, 27)),       // YEAR: birth year - 1959
      num(draw.Range(1, 12)), num(draw.Range(1, 28)),               // MONT, DAY_
      num(draw.Range(14, 24)), num(draw.Range(20, 80)),             // HEIG - 54, WEIG - 150
      num(draw.Range(0, 1)), num(p.position),                       // HAND, POS_
      num(p.id), num(p.id % 5000),                                  // ART_, AUDI
      num(p.jersey),
      num(goalie ? draw.Range(0, 1) : 0),                           // NECK
      num(draw.Range(0, 5)),                                        // STIC
      num(goalie ? 0 : draw.Range(0, 5)), num(goalie ? 0 : draw.Range(0, 5)),  // HBRA, SKAT
      num(draw.Range(0, 3)),                                        // SKIN
      num(goalie ? draw.Range(2, 3) : draw.Range(0, 1)),            // HELM
  };
  if (shipped) {
    row.push_back(num(draw.Range(0, 9) == 0 ? 1 : 0));  // ROOK
    row.push_back(num(p.rank < 2 ? 1 : 0));              // PORT
  }
  row.push_back(num(p.id));
  table.Row(std::move(row));
}

std::vector<std::string> bioColumns(bool shipped) {
  std::vector<std::string> columns = {"FNME", "LNME", "CITY", "STAT", "YEAD", "POSD", "YEAR", "MONT",
                                      "DAY_", "HEIG", "WEIG", "HAND", "POS_", "ART_", "AUDI", "JERS",
                                      "NECK", "STIC", "HBRA", "SKAT", "SKIN", "HELM"};
  if (shipped) columns.insert(columns.end(), {"ROOK", "PORT"});
  columns.push_back("INDX");
  return columns;
}

const std::vector<std::string> SKATER_RATINGS = {"HERO", "SPEE", "ACCE", "AGIL", "BALA", "SHPW", "ACCU", "PASS",
                                                 "DEKG", "FACE", "PENA", "SPBI", "PCBI", "AGGR", "CHKG", "ENDU",
                                                 "TOUG", "PUCK", "INJU", "ODBI", "FIGH", "POTE"};
const std::vector<std::string> GOALIE_RATINGS = {"SPEE", "AGIL", "SREC", "GSH_", "GSL_", "PADL", "SSH_",
                                                 "SSL_", "5HOL", "REBC", "PASS", "CONS", "POKE", "ENDU",
                                                 "INTE", "POSI", "FLOP", "STYL", "BRKA", "POTE"};

// Ratings are stored as 50 + the 0..49 rating the league reads.
constexpr int STORED_RATING = 50, TOP_RATING = 49;
// How far a team's players stand above or below the league's middle, and how
// far a player strays from his team and rank.
constexpr int TEAM_SPREAD = 7, PLAYER_SPREAD = 7;
// Shooting below and endurance above a player's other ratings: goals are
// rarer than shots.
constexpr int SHOOTING_BELOW = 13, ENDURANCE_ABOVE = 8;

// A team's strength: every player's ratings move by it, so that the teams of
// a league differ as much as the players of a team.
int teamStrength(int team) {
  if (team < 0) return 0;
  Draw draw(0x57E0u + uint32_t(team));
  return draw.Range(-TEAM_SPREAD, TEAM_SPREAD);
}

// The mean rating of a player of his rank: the first line, pair and goalie best.
int rankQuality(const Player& p) {
  if (p.team < 0) return 14;
  if (p.position == GOALIE) return p.rank == 0 ? 46 : 34 - 4 * p.rank;
  const int rank = p.position == DEFENCE ? p.rank / 2 : p.rank;
  return 27 - 4 * std::min(rank, 4);
}

// Some ratings count only in their low bits where a quick-simulated game reads
// them: the low four bits of SPBI (below 8 they add shots), the low two of
// FIGH (penalty minutes). A value keeps its size and takes the bits given.
int withLowBits(int value, int bits, int width) {
  const int mask = (1 << width) - 1;
  int v = (value & ~mask) | bits;
  while (v > TOP_RATING) v -= mask + 1;
  return std::max(v, bits);
}

// What a skater stands out in. Every team's first two lines have their
// specialists, as real rosters do: the wings skate, the centres and the first
// pair's defencemen check, the second pair's defencemen skate. The game picks
// them out by these columns: speed at 42 and checking at 40 show a roster
// icon, checking at 40 makes a key player. Shooting stays below the rest
// (quick-simulated goals grow with its square, and seasons would score twice
// as much as hockey) but for the shooters below.
enum Specialty { NO_SPECIALTY, SPEED, CHECKING };

Specialty specialtyOf(const Player& p) {
  if (p.team < 0 || p.position == GOALIE) return NO_SPECIALTY;
  if (p.position == DEFENCE) return p.rank < 2 ? CHECKING : p.rank < 4 ? SPEED : NO_SPECIALTY;
  if (p.rank > 1) return NO_SPECIALTY;
  return p.position == CENTRE ? CHECKING : SPEED;
}

bool isSpecialtyColumn(Specialty s, const std::string& c) {
  switch (s) {
    case SPEED:
      return c == "SPEE" || c == "ACCE" || c == "AGIL";
    case CHECKING:
      return c == "CHKG" || c == "AGGR" || c == "TOUG";
    default:
      return false;
  }
}

// A specialist's column: 42-49 on the first line or pair, 38-45 on the second.
constexpr int SPECIALTY_TOP = 42, SPECIALTY_STEP = 4, SPECIALTY_SPREAD = 7;

int specialtyRating(const Player& p, Draw& draw) {
  const int line = p.position == DEFENCE ? p.rank / 2 % 2 : p.rank;
  return SPECIALTY_TOP - SPECIALTY_STEP * line + draw.Range(0, SPECIALTY_SPREAD);
}

// A shooting specialist: the right wing of each of the first two lines. His
// shot power reaches the 40 that shows the shooter's icon, and his accuracy
// (then his endurance) gives back what the power adds: a quick-simulated skater's goals grow with
// (power + 2 x accuracy) x (power + endurance + 50 + 29 x the low shot bias),
// and that product stays as the player's other ratings made it, so the
// scoring lines gain shooters without their goals doubling.
constexpr int SHOOTER_TOP = 40, SHOOTER_SPREAD = 5;

bool isShooter(const Player& p) { return p.team >= 0 && p.position == RIGHT_WING && p.rank < 2; }

int shooterPower(const Player& p) {
  Draw draw(0x5407u * 7919u + uint32_t(p.id));  // its own draw: no other rating moves
  return SHOOTER_TOP + draw.Range(0, SHOOTER_SPREAD - 2 * p.rank);
}

// The accuracy and endurance that keep the power-accuracy-endurance product
// of the quick-simulated goals at its value for the player's own ratings, at
// the new power: the accuracy gives back first; when it reaches 0 the
// endurance gives back the rest (as far as it can).
void keepGoalProduct(int newPower, std::map<std::string, int>* ratings) {
  int& power = (*ratings)["SHPW"];
  int& accuracy = (*ratings)["ACCU"];
  int& endurance = (*ratings)["ENDU"];
  const int shotBias = (*ratings)["SPBI"];
  const int lowBias = shotBias < 8 ? 7 - shotBias : 0;
  const int base = 50 + 29 * lowBias;
  const double product = double(power + 2 * accuracy) * double(power + endurance + base);
  const double kept = (product / double(newPower + endurance + base) - newPower) / 2.0;
  accuracy = std::clamp(int(std::lround(kept)), 0, TOP_RATING);
  if (kept < 0) endurance = std::clamp(int(std::lround(product / double(newPower) - newPower - base)), 0, endurance);
  power = newPower;
}

void ratingRow(Table& table, const std::vector<std::string>& columns, const Player& p) {
  Draw draw(0xA7u * 104729u + uint32_t(p.id));
  const int quality = rankQuality(p) + teamStrength(p.team);
  const bool goalie = p.position == GOALIE;
  const Specialty specialty = specialtyOf(p);
  std::map<std::string, int> ratings;
  for (size_t i = 0; i + 1 < columns.size(); ++i) {
    const std::string& c = columns[i];
    int rating = quality + draw.Range(-PLAYER_SPREAD, PLAYER_SPREAD);
    if (isSpecialtyColumn(specialty, c)) {
      rating = std::max(rating, specialtyRating(p, draw));
    } else if (!goalie && c == "SPBI") {
      // Below 8 the low bits add shots, 7 - bits of them: one, two for
      // a third of the first-line forwards.
      const bool sniper = p.team >= 0 && p.position <= RIGHT_WING && p.rank == 0 && draw.Range(0, 2) == 0;
      rating = withLowBits(rating, sniper ? 5 : 6, 4);
    } else if (!goalie && c == "FIGH") {
      // One player in eight fights.
      rating = withLowBits(rating, draw.Range(0, 7) == 0 ? draw.Range(1, 3) : 0, 2);
    } else if (!goalie && c == "PENA") {
      rating = draw.Range(10, 30);
    } else if (!goalie && (c == "SHPW" || c == "ACCU")) {
      rating -= SHOOTING_BELOW;
    } else if (!goalie && c == "ENDU") {
      rating += ENDURANCE_ABOVE;
    }
    ratings[c] = std::clamp(rating, 0, TOP_RATING);
  }
  if (!goalie && isShooter(p)) keepGoalProduct(shooterPower(p), &ratings);
  std::vector<std::string> row;
  for (size_t i = 0; i + 1 < columns.size(); ++i) row.push_back(num(STORED_RATING + ratings[columns[i]]));
  row.push_back(num(p.id));
  table.Row(std::move(row));
}

std::vector<std::string> withIndex(std::vector<std::string> columns) {
  columns.push_back("INDX");
  return columns;
}

// A round robin of n teams (circle method), played on every second day from
// 8 October: games rounds in turn until each team has played gamesPerTeam.
// The fixed team changes sides every round and the other pairs every cycle,
// so every team's home and away games stay within one of each other.
std::vector<ScheduleGame> roundRobin(int teams, int gamesPerTeam) {
  const int n = teams + teams % 2;  // an odd field gets a bye
  int month = SCHEDULE_FIRST_MONTH, day = SCHEDULE_FIRST_DAY;
  std::vector<ScheduleGame> games;
  std::vector<int> played(size_t(n), 0);
  std::vector<int> homeSurplus(size_t(n), 0);  // home games less away games
  // Rounds in turn until a whole cycle of rounds adds no game: every team has
  // its games, or the last ones have no partner left.
  for (int round = 0, idle = 0; idle < n - 1; ++round) {
    const int r = round % (n - 1);
    bool added = false;
    for (int i = 0; i < n / 2; ++i) {
      int home = i == 0 ? n - 1 : (r + i) % (n - 1);
      int away = (r + n - 1 - i) % (n - 1);
      if (i == 0 ? round % 2 : (round / (n - 1) + i) % 2) std::swap(home, away);
      if (home >= teams || away >= teams) continue;
      if (played[size_t(home)] >= gamesPerTeam || played[size_t(away)] >= gamesPerTeam) continue;
      // In an odd field the bye upsets the sides: a team already a home game
      // ahead meets one behind at the other's rink.
      if (teams % 2 && homeSurplus[size_t(home)] > 0 && homeSurplus[size_t(away)] < 0) std::swap(home, away);
      ++homeSurplus[size_t(home)];
      --homeSurplus[size_t(away)];
      ++played[size_t(home)];
      ++played[size_t(away)];
      games.push_back({month, day, home, away});
      added = true;
    }
    idle = added ? 0 : idle + 1;
    if (!added) continue;
    day += 2;
    if (day >= scheduleMonthDays(month)) {
      day -= scheduleMonthDays(month);
      month = (month + 1) % 12;
    }
  }
  return games;
}

void schedule(Table& table, int teams, int gamesPerTeam) {
  int index = 0;
  for (const ScheduleGame& g : roundRobin(teams, gamesPerTeam))
    table.Row({num(g.month), num(g.day), num(g.home), num(g.away), num(index++), "0", "0"});
}

// Builds the tables in the build slot, writes the image and checks it as
// "tdbgen --check" does.
bool writeImage(const std::string& name, std::vector<Table>& tables, std::vector<BigfMember>* images,
                std::string* error) {
  TDB_CloseSlot(BUILD_SLOT);
  TDB_CloseSlot(CHECK_SLOT);
  if (TDB_OpenSlot(BUILD_SLOT, 0) != TDB_OK || TDB_OpenSlot(CHECK_SLOT, 0) != TDB_OK) {
    *error = name + ": the table database did not start";
    return false;
  }
  bool ok = true;
  for (Table& table : tables)
    if (!tdbgen::BuildTable(BUILD_SLOT, table.text, error)) ok = false;
  std::vector<uint8_t> image;
  if (ok) image = tdbgen::WriteImage(BUILD_SLOT);
  if (ok) {
    const TdbMemoryImage memory{image.data(), image.size()};
    const TdbFileOps ops = TDB_MemoryFileOps(&memory);
    const int status = TDB_LoadImage(CHECK_SLOT, name.c_str(), TDB_LOAD_REPLACE, &ops);
    std::vector<std::string> problems;
    if (status != TDB_OK) problems.push_back("does not load (status " + num(status) + ")");
    else tdbgen::CheckSlot(CHECK_SLOT, &problems);
    for (const std::string& problem : problems) *error += name + ": " + problem + "\n";
    ok = problems.empty();
  }
  TDB_CloseSlot(BUILD_SLOT);
  TDB_CloseSlot(CHECK_SLOT);
  if (ok) images->push_back(BigfMember{name, std::move(image)});
  return ok;
}

std::vector<std::string> words(std::string_view line) {
  std::vector<std::string> out;
  std::istringstream in{std::string(line)};
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

std::string trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

bool isDatabaseSource(const std::string& memberName) {
  return memberName.size() > 6 && memberName.compare(memberName.size() - 6, 6, ".dbgen") == 0;
}

bool readDatabaseSource(std::string_view text, DatabaseSource* source, std::string* error) {
  int lineNumber = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++lineNumber;
    const std::vector<std::string> list = words(line);
    if (list.empty() || list[0][0] == '#') continue;
    const std::string where = "line " + num(lineNumber) + ": ";
    if (list[0] == "team") {
      const size_t bar = line.find('|');
      DatabaseTeam team;
      std::istringstream head{std::string(line.substr(0, bar == std::string_view::npos ? 0 : bar))};
      std::string keyword;
      if (bar == std::string_view::npos || !(head >> keyword >> team.id >> team.abbreviation >> team.league)) {
        *error = where + "expected: team ID ABBR LEAG CITY | NICKNAME";
        return false;
      }
      std::string city;
      std::getline(head, city);
      team.city = trimmed(city);
      team.nickname = trimmed(line.substr(bar + 1));
      if (team.id != int(source->teams.size()) || team.city.empty() || team.nickname.empty() ||
          team.city.size() > 15 || team.nickname.size() > 15 || team.abbreviation.size() > 7 || team.league < 0 ||
          team.league > 8) {
        *error = where + "team ids run from 0 in order; city and nickname 1-15, abbreviation 1-7 characters";
        return false;
      }
      source->teams.push_back(team);
    } else if (list[0] == "first" || list[0] == "last" || list[0] == "place") {
      std::vector<std::string>& names =
          list[0] == "first" ? source->firstNames : list[0] == "last" ? source->lastNames : source->places;
      for (size_t i = 1; i < list.size(); ++i) {
        if (list[i].size() > 15) {
          *error = where + "name " + list[i] + " is longer than 15 characters";
          return false;
        }
        names.push_back(list[i]);
      }
    } else {
      *error = where + "unknown keyword " + list[0];
      return false;
    }
  }
  if (source->teams.empty() || source->firstNames.empty() || source->lastNames.empty() || source->places.empty()) {
    *error = "the source needs teams, first and last names and places";
    return false;
  }
  return true;
}

bool buildDatabaseImages(const DatabaseSource& source, std::vector<BigfMember>* images, std::string* error) {
  if (!TDB_IsRunning() && TDB_Init(nullptr) != TDB_OK) {
    *error = "the table database did not start";
    return false;
  }
  const std::vector<Player> players = makePlayers(source);
  const int teamCount = int(source.teams.size());
  const int teamRoom = std::max(128, teamCount + 30);
  const uint32_t playerRoom = uint32_t(players.size()) + 500;

  std::vector<Table> shipped;
  Table stea("STEA", {"INDX", "FNME", "ABBR", "SNME", "LEAG", "JRSY", "INAU", "ORIG", "ART_", "AUDI", "TRAD"});
  Table team("TEAM", {"INDX", "ID__", "TBLE"}, uint32_t(teamRoom));
  Table etst("ETST", {"OFF1", "OFF2", "OFF3", "OFF4", "DEFE", "PP__", "PK__", "FORE", "OPRE", "DPRE", "INDX"},
             uint32_t(teamRoom));
  Table sare("SARE", {"NAME", "CITY", "MAXA", "AVGA", "PUCK", "TRIM", "BADD", "LINE", "LOGO", "DOOR", "AD1_", "AD2_",
                      "AD3_", "LOW_", "MED_", "HIGH", "STEP", "ROOF", "TRON", "CREA", "TYPE", "WALL", "RAIL",
                      "ICON", "BAON", "ICE_", "PHOR", "GHOR", "CROW", "CAID", "ACID", "AAID", "INDX"});
  Table aren("AREN", {"INDX", "ID__", "TBLE"}, uint32_t(teamRoom));
  for (const DatabaseTeam& t : source.teams) {
    Draw draw(0x7EA0u + uint32_t(t.id));
    stea.Row({num(t.id), t.city, t.abbreviation, t.nickname, num(t.league),
              num(draw.Range(2, 7)), num(draw.Range(1, 90)), num(draw.Range(0, 3)), num(t.id), num(t.id),
              num(t.league == 0 ? 1 : 0)});
    team.Row({num(t.id), num(t.id), "0"});
    // A team has at least its home and away jerseys (JRSY above); each
    // strategy value is among the choices its list offers (four offensive
    // lines, defence, power play and penalty kill 0..2, forecheck 0..5); the
    // two pressures 0..3.
    static constexpr int kHighestStrategy[10] = {2, 2, 2, 2, 2, 2, 2, 5, 3, 3};
    std::vector<std::string> strategy;
    for (int i = 0; i < 10; ++i) strategy.push_back(num(draw.Range(0, kHighestStrategy[i])));
    strategy.push_back(num(t.id));
    etst.Row(strategy);
    std::vector<std::string> arena = {t.city + " Arena", t.city, num(draw.Range(9000, 21000))};
    for (int i = 0; i < 29; ++i) arena.push_back(num(draw.Range(0, 7)));
    arena.push_back(num(t.id));
    sare.Row(arena);
    aren.Row({num(t.id), num(t.id), "0"});
  }

  Table spbt("SPBT", bioColumns(true));
  Table dpbt("DPBT", bioColumns(false));
  Table spai("SPAI", withIndex(SKATER_RATINGS)), dpai("DPAI", withIndex(SKATER_RATINGS));
  Table sgai("SGAI", withIndex(GOALIE_RATINGS)), dgai("DGAI", withIndex(GOALIE_RATINGS));
  Table play("PLAY", {"INDX", "TBLE", "ID__"}, playerRoom);
  Table szyv("SZYV", {"INDX", "MONE", "YEAR"}, playerRoom);
  std::vector<std::string> rosterColumns = {"TEAM", "INDX", "JERS", "DRES"};
  rosterColumns.insert(rosterColumns.end(), DB_ROSTER_LINE_SLOTS, DB_ROSTER_LINE_SLOTS + 64);
  rosterColumns.push_back("CAPT");
  Table rost("ROST", rosterColumns, playerRoom);
  for (const Player& p : players) {
    const bool draft = p.team < 0;
    bioRow(draft ? dpbt : spbt, source, p, !draft);
    if (p.position == GOALIE)
      ratingRow(draft ? dgai : sgai, withIndex(GOALIE_RATINGS), p);
    else
      ratingRow(draft ? dpai : spai, withIndex(SKATER_RATINGS), p);
    if (draft) continue;
    play.Row({num(p.id), "0", num(p.id)});
    Draw draw(0xC0u * 31u + uint32_t(p.id));
    szyv.Row({num(p.id), num(draw.Range(45, 900) * 1000), num(draw.Range(1, 5))});
    const bool dressed = (p.position == GOALIE && p.rank < 2) || (p.position == DEFENCE && p.rank < 6) ||
                         (p.position <= RIGHT_WING && p.rank < 4);
    std::vector<std::string> row = {num(p.team), num(p.id), num(p.jersey), num(dressed ? 1 : 0)};
    for (const char* slot : DB_ROSTER_LINE_SLOTS) row.push_back(num(inSlot(p, slot) ? 1 : 0));
    const int captaincy = p.position == CENTRE && p.rank == 0 ? 1 : p.position == DEFENCE && p.rank == 0 ? 2 : 0;
    row.push_back(num(captaincy));
    rost.Row(row);
  }
  for (Table* table : {&stea, &team, &etst, &sare, &aren, &spbt, &dpbt, &spai, &dpai, &sgai, &dgai, &play, &szyv, &rost})
    shipped.push_back(*table);
  std::vector<std::string> named;
  for (const Table& table : shipped) named.push_back(table.text.name);
  for (const dbCatalogueTable& entry : dbCatalogue_Tables()) {
    const std::string name = entry.name;
    if (std::find(named.begin(), named.end(), name) != named.end()) continue;
    if (std::find(std::begin(SIDE_TABLES), std::end(SIDE_TABLES), name) != std::end(SIDE_TABLES)) continue;
    const auto capacity = EMPTY_CAPACITIES.find(name);
    if (capacity == EMPTY_CAPACITIES.end()) {
      *error = "no capacity for the shipped table " + name;
      return false;
    }
    shipped.push_back(Table(entry.name, {}, capacity->second));
  }
  if (!writeImage("GelvaroPC.tdb", shipped, images, error)) return false;

  // The default roster: the shipped rosters and an empty free-agent list.
  std::vector<Table> roster = {rost, Table("FREE", {}, EMPTY_CAPACITIES.at("FREE"))};
  if (!writeImage("zyvrost.tdb", roster, images, error)) return false;

  // History statistics of the league's players and teams, two past seasons
  // (years stored minus 1958).
  Table scpg("SCPG", {"INDX", "YEAR", "MIN_", "GA__", "SA__", "PIM_", "GP__", "G___", "A___", "W___", "L___", "SO__"});
  Table scsg("SCSG", {"INDX", "YEAR", "MIN_", "GA__", "SA__", "PIM_", "GP__", "G___", "A___", "W___", "L___", "T___",
                      "SO__"});
  Table scpp("SCPP", {"INDX", "YEAR", "PIM_", "GP__", "G___", "A___", "SHOT", "PPG_", "SHG_", "GWG_", "PLMN"});
  Table scsp("SCSP", {"INDX", "YEAR", "PIM_", "GP__", "G___", "A___", "SHOT", "PPG_", "SHG_", "GWG_", "GTG_", "PLMN"});
  const std::vector<std::string> teamHistory = {"INDX", "W___", "L___", "T___", "OTL_", "GF__", "GA__",
                                                "PPT_", "PPGF", "PPGA", "TSH_", "SHGF", "SHGA"};
  Table s3pt("S3PT", teamHistory), s3st("S3ST", teamHistory);
  for (int year = 44 - HISTORY_YEARS + 1; year <= 44; ++year) {
    for (const Player& p : players) {
      if (p.team < 0 || source.teams[size_t(p.team)].league != 0) continue;
      Draw draw(uint32_t(p.id) * 131u + uint32_t(year));
      const int games = draw.Range(10, 82);
      if (p.position == GOALIE) {
        scsg.Row({num(p.id), num(year), num(games * 58), num(games * 3), num(games * 28), num(draw.Range(0, 20)),
                  num(games), "0", num(draw.Range(0, 3)), num(games / 2), num(games / 3), num(games / 10),
                  num(draw.Range(0, 6))});
        scpg.Row({num(p.id), num(year), num(games * 6), num(games / 3), num(games * 3), "0", num(games / 10), "0",
                  "0", num(games / 20), num(games / 20), "0"});
      } else {
        const int goals = draw.Range(0, 40);
        scsp.Row({num(p.id), num(year), num(draw.Range(0, 120)), num(games), num(goals), num(draw.Range(0, 50)),
                  num(goals * 6 + games), num(goals / 4), num(goals / 15), num(goals / 6), num(goals / 10),
                  num(draw.Range(-20, 25))});
        scpp.Row({num(p.id), num(year), num(draw.Range(0, 20)), num(games / 10), num(goals / 8),
                  num(draw.Range(0, 8)), num(goals), num(goals / 20), "0", num(goals / 30), num(draw.Range(-5, 5))});
      }
    }
  }
  for (const DatabaseTeam& t : source.teams) {
    if (t.league != 0) continue;
    Draw draw(0x57A7u + uint32_t(t.id));
    const int wins = draw.Range(20, 52);
    s3st.Row({num(t.id), num(wins), num(72 - wins), num(draw.Range(0, 10)), num(draw.Range(0, 10)),
              num(draw.Range(180, 300)), num(draw.Range(180, 300)), num(draw.Range(250, 400)), num(draw.Range(40, 80)),
              num(draw.Range(40, 80)), num(draw.Range(250, 400)), num(draw.Range(2, 15)), num(draw.Range(2, 15))});
    s3pt.Row({num(t.id), num(wins / 8), num(4), "0", "0", num(wins / 2), num(wins / 2), num(60), num(10), num(10),
              num(60), "1", "1"});
  }
  std::vector<Table> stats = {scpg, scpp, scsg, scsp, s3pt, s3st};
  if (!writeImage("zyvstats.tdb", stats, images, error)) return false;

  std::vector<Table> awards = {Table("SAWA", {}, 1)};
  if (!writeImage("zyvawards.tdb", awards, images, error)) return false;

  // Every schedule is checked in a season whose February has 29 days and in
  // one whose February has 28.
  for (const ScheduleSpec& s : shippedSchedules(source)) {
    Table lsch("LSCH", {"MON_", "DAY_", "HOME", "AWAY", "INDX", "STAT", "ROUN"});
    schedule(lsch, s.teams, s.gamesPerTeam);
    lsch.text.capacity = std::max<uint32_t>(EMPTY_CAPACITIES.at("LSCH"), uint32_t(lsch.text.rows.size()));
    std::vector<Table> tables = {lsch};
    if (!writeImage(s.file, tables, images, error)) return false;
    std::vector<ScheduleGame> games;
    for (int year : {LEAGUE_FIRST_SEASON_YEAR, LEAGUE_FIRST_SEASON_YEAR + 1}) {
      if (!readScheduleImage(images->back().data, &games, error) ||
          !checkSchedule(games, s.teams, s.gamesPerTeam, year, error)) {
        *error = std::string(s.file) + ": " + *error;
        return false;
      }
    }
  }
  return true;
}

std::vector<ScheduleSpec> shippedSchedules(const DatabaseSource& source) {
  int leagueTeams = 0;
  for (const DatabaseTeam& t : source.teams) leagueTeams += t.league == 0;
  return {{"zyvsch_s.tdb", leagueTeams, 29}, {"zyvsch_m.tdb", leagueTeams, 58}, {"zyvsch_l.tdb", leagueTeams, 82},
          {"zyvsch_2.tdb", leagueTeams, 41}, {"zyv_sml.tdb", 13, 56},           {"zyv_elit.tdb", 12, 50},
          {"zyv_del.tdb", 14, 52}};
}

int scheduleMonthDays(int month) { return DATE_daysbefore(month + 1, 0) - DATE_daysbefore(month, 0); }

bool checkSchedule(const std::vector<ScheduleGame>& games, int teams, int gamesPerTeam, int seasonYear,
                   std::string* error) {
  std::vector<int> home(size_t(teams), 0), away(size_t(teams), 0);
  std::map<std::pair<int, int>, std::vector<bool>> playing;  // (month, day): teams on the day
  for (size_t i = 0; i < games.size(); ++i) {
    const ScheduleGame& g = games[i];
    const std::string game = "game " + num(long(i)) + " ";
    const int year = g.month < SEASON_FIRST_MONTH ? seasonYear + 1 : seasonYear;
    int backYear = 0, backMonth = -1, backDay = -1;
    if (g.month >= 0 && g.month < 12 && g.day >= 0)
      DATE_toymd(DATE_fromymd(nullptr, year, g.month, g.day), &backYear, &backMonth, &backDay, nullptr);
    if (backYear != year || backMonth != g.month || backDay != g.day) {
      *error = game + "is on month " + num(g.month) + " day " + num(g.day) + ", no day of the season " +
               num(seasonYear);
      return false;
    }
    if (g.home < 0 || g.home >= teams || g.away < 0 || g.away >= teams || g.home == g.away) {
      *error = game + "pairs teams " + num(g.home) + " and " + num(g.away);
      return false;
    }
    std::vector<bool>& day = playing[{g.month, g.day}];
    day.resize(size_t(teams), false);
    for (int team : {g.home, g.away}) {
      if (day[size_t(team)]) {
        *error = game + "is team " + num(team) + "'s second game on month " + num(g.month) + " day " + num(g.day);
        return false;
      }
      day[size_t(team)] = true;
    }
    ++home[size_t(g.home)];
    ++away[size_t(g.away)];
  }
  // With an odd number of team games in all, one team is a game short.
  int shortTeams = (teams * gamesPerTeam) % 2;
  for (int t = 0; t < teams; ++t) {
    const int h = home[size_t(t)], a = away[size_t(t)];
    const bool shortOne = h + a == gamesPerTeam - 1 && shortTeams-- > 0;
    if ((h + a != gamesPerTeam && !shortOne) || h - a > 1 || a - h > 1) {
      *error = "team " + num(t) + " plays " + num(h) + " home and " + num(a) + " away games of " + num(gamesPerTeam);
      return false;
    }
  }
  return true;
}

bool readScheduleImage(const std::vector<uint8_t>& image, std::vector<ScheduleGame>* games, std::string* error) {
  games->clear();
  TDB_CloseSlot(READ_SLOT);
  const TdbMemoryImage memory{image.data(), image.size()};
  const TdbFileOps ops = TDB_MemoryFileOps(&memory);
  TdbTable* table = nullptr;
  int status = TDB_OpenSlot(READ_SLOT, 0);
  if (status == TDB_OK) status = TDB_LoadImage(READ_SLOT, "schedule", TDB_LOAD_REPLACE, &ops);
  if (status == TDB_OK) status = TDB_LookupTable(READ_SLOT, TDB_StoredCode("LSCH"), &table);
  const char* const names[] = {"INDX", "MON_", "DAY_", "HOME", "AWAY"};
  uint8_t fields[5] = {};
  for (int f = 0; status == TDB_OK && f < 5; ++f) {
    fields[f] = TDB_FindField(table, TDB_StoredCode(std::string_view(names[f])));
    if (fields[f] == TDB_FIELD_NONE) status = TDB_NO_FIELD;
  }
  std::vector<std::pair<int32_t, ScheduleGame>> rows;
  for (uint16_t row = 0; status == TDB_OK && row < table->rowsUsed; ++row) {
    if (!TDB_IsRowLive(table, row)) continue;
    int32_t values[5] = {};
    for (int f = 0; status == TDB_OK && f < 5; ++f)
      status = TDB_ReadField(table, table->fields[fields[f]], table->Record(row), &values[f], sizeof values[f]);
    rows.push_back({values[0], ScheduleGame{values[1], values[2], values[3], values[4]}});
  }
  TDB_CloseSlot(READ_SLOT);
  if (status != TDB_OK) {
    *error = "the schedule table does not read (status " + num(status) + ")";
    return false;
  }
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& row : rows) games->push_back(row.second);
  return true;
}

bool buildDatabaseMembers(const std::filesystem::path& folder, std::vector<BigfMember>& members, std::string& error) {
  std::vector<BigfMember> built;
  for (auto it = members.begin(); it != members.end();) {
    if (!isDatabaseSource(it->name)) {
      ++it;
      continue;
    }
    DatabaseSource source;
    const std::string text(it->data.begin(), it->data.end());
    if (!readDatabaseSource(text, &source, &error) || !buildDatabaseImages(source, &built, &error)) {
      error = (folder / it->name).string() + ": " + error;
      return false;
    }
    it = members.erase(it);
  }
  members.insert(members.end(), built.begin(), built.end());
  std::sort(members.begin(), members.end(), [](const BigfMember& a, const BigfMember& b) { return a.name < b.name; });
  return true;
}

}  // namespace tools
