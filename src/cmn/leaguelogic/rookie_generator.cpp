/*
 * Rolls a draft class one rookie at a time: an archetype is chosen, a record is filled from that
 * archetype's tuning row and the current quality, and the writer stores it. The counters keep the
 * skater archetypes evenly used, and quality drops a point whenever the curve falls to the
 * threshold, so later rookies tend to be weaker. GenerateClass resets this state for each class. A
 * single shared generator is made on demand.
 */
#include "cmn/leaguelogic/rookie_generator.h"

#include <algorithm>
#include <new>

#include "cmn/league/records/league_rookie_writer.h"
#include "cmn/league/records/league_team_links.h"
#include "cmn/leaguelogic/gm_brain.h"
#include "cmn/leaguelogic/league_tuning_readers.h"
#include "platform/math/runtime_rand.h"
#include "platform/runtime/print.h"

namespace {

// The starting quality is 0 to 6, but it may fall below zero as a class fills.
constexpr int32_t QUALITY_DRAWS = 7;
constexpr int32_t RATING_FLOOR = 50;
constexpr int32_t RATING_CEILING = 49;  // stored
constexpr int32_t HERO_BASE = 60;
constexpr int32_t MONTH_DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int32_t NATIONALITIES = 84;
constexpr int32_t STANDUP_GOALIE = 9;
constexpr int32_t FLOPPER_GOALIE = 13;
constexpr int32_t OFFENSIVE_DEFENSEMAN = 7;
constexpr int32_t DEFENSEMAN = 8;

// Where each tuned attribute's archetype entry goes in the record.
struct Tuned {
  // entry is the column in the archetype row; rating is the element number counted from 1, so
  // users subtract one to index the record's ratings.
  int8_t entry;
  int8_t rating;
};
constexpr Tuned SKATER_TUNED[15] = {
    {0, SkaterRating::SPEE},  {1, SkaterRating::ACCE},  {2, SkaterRating::AGIL},  {3, SkaterRating::BALA},
    {4, SkaterRating::SHPW},  {5, SkaterRating::ACCU},  {7, SkaterRating::PASS},  {8, SkaterRating::DEKG},
    {9, SkaterRating::FACE},  {10, SkaterRating::PENA}, {13, SkaterRating::AGGR}, {14, SkaterRating::CHKG},
    {15, SkaterRating::ENDU}, {16, SkaterRating::TOUG}, {17, SkaterRating::PUCK}};
constexpr Tuned GOALIE_TUNED[14] = {
    {0, GoalieRating::SPEE},  {1, GoalieRating::AGIL},  {2, GoalieRating::SREC},  {3, GoalieRating::GSH_},
    {4, GoalieRating::GSL_},  {6, GoalieRating::SSH_},  {7, GoalieRating::SSL_},  {8, GoalieRating::HOL5},
    {9, GoalieRating::REBC},  {10, GoalieRating::PASS}, {12, GoalieRating::POKE}, {13, GoalieRating::ENDU},
    {14, GoalieRating::INTE}, {18, GoalieRating::BRKA}};

RookieGenerator* shared = nullptr;

// A drawn value (at least 50) as the record stores it: less 50, at most 49.
uint8_t tunedByte(int32_t value) { return uint8_t(std::min(std::max(value, RATING_FLOOR) - RATING_FLOOR, RATING_CEILING)); }
// For ratings drawn directly on the stored scale, without the 50 that tunedByte takes off.
uint8_t plainByte(int32_t value) { return uint8_t(std::clamp(value, 0, RATING_CEILING)); }

// The bio's position code (0 goalie, 1 left wing, 2 centre, 3 right wing,
// 4 and 5 defence) as the record's playing position.
int8_t playingPosition(int32_t code) {
  // Both defence codes share position 3, and the clamp keeps any code inside the table.
  constexpr int8_t MAP[6] = {LEAGUE_POSITION_GOALIE, 1, 0, 2, 3, 3};
  return MAP[std::clamp(code, 0, 5)];
}

}  // namespace

// The quality drawn here matters only for rookies made directly through MakeRookie; GenerateClass
// draws its own.
RookieGenerator::RookieGenerator() {
  names.Load();
  LeagueTuning_LoadRookies();
  quality = int8_t(RUNTIME_rand() % QUALITY_DRAWS);
}

void RookieGenerator::FitCurve() {
  // The parabola through (0, 100), (50, 35) and (100, 0).
  constexpr double X1 = 50, Y1 = 35, X2 = 100, Y2 = 0, Y0 = 100;
  c = Y0;
  // Second difference of the two slopes: (-1 + 1.3) / 50 gives a = 0.006, and then b = -1.3 - 0.3
  // = -1.6. At x = 50 the curve is 15 - 80 + 100 = 35.
  a = ((Y2 - c) / X2 - (Y1 - c) / X1) / (X2 - X1);
  b = (Y1 - c) / X1 - a * X1;
}

int32_t RookieGenerator::DrawPotential() {
  const LeagueRookieTuning& t = LeagueTuning_Rookies();
  const int32_t p = RUNTIME_rand() % 100;
  int32_t minimum = t.potentialLowMin, range = t.potentialLowRange;
  // The high tier is tested first, so with bounds of 60 and 90 a draw of 95 is high, 70 medium and
  // 20 low.
  if (p >= t.potentialHighPercentage)
    minimum = t.potentialHighMin, range = t.potentialHighRange;
  else if (p >= t.potentialMediumPercentage)
    minimum = t.potentialMediumMin, range = t.potentialMediumRange;
  // A range of zero or less yields the minimum and avoids a modulo by zero.
  const int32_t potential = minimum + (range > 0 ? RUNTIME_rand() % range : 0);
  return std::min(potential, 99);
}

// Also counts the choice, so each call shifts the odds of the next. A skater archetype drops out
// once it is five or more ahead of the least used one.
int32_t RookieGenerator::ChooseArchetype() {
  const int32_t lowest = *std::min_element(counters, counters + LEAGUE_SKATER_ARCHETYPES);
  int32_t candidates[LEAGUE_SKATER_ARCHETYPES + 1], n = 0;
  for (int32_t k = 0; k < LEAGUE_SKATER_ARCHETYPES; ++k)
    if (counters[k] - lowest < 5) candidates[n++] = k;
  int32_t goalies = 0;
  for (int32_t k = ROOKIE_FIRST_GOALIE_ARCHETYPE; k < LEAGUE_ARCHETYPES; ++k) goalies += counters[k];
  // The goalies share one entry, so together they weigh as much as one skater archetype, and none
  // is offered once the class has 40.
  if (goalies < ROOKIE_GOALIE_LIMIT) candidates[n++] = RUNTIME_rand() % 5 + ROOKIE_FIRST_GOALIE_ARCHETYPE;
  // n is at least 1, because the least used skater archetype always qualifies.
  const int32_t chosen = candidates[RUNTIME_rand() % n];
  ++counters[chosen];
  return chosen;
}

// Leaves the counters and quality alone but draws heavily on the random sequence, so moving a draw
// changes every later one.
LeaguePlayerRecord RookieGenerator::MakeRookie(int32_t archetype, int32_t seasonYear) {
  LeaguePlayerRecord r{};
  int32_t number = 0;
  names.PickName(r.firstName, int32_t(sizeof r.firstName), r.lastName, int32_t(sizeof r.lastName), &number);
  const bool goalie = archetype >= ROOKIE_FIRST_GOALIE_ARCHETYPE;
  const int32_t hand = RUNTIME_rand() & 1;
  // A hand of 1 gives defence code 5 or the right wing, 0 gives code 4 or the left wing; one
  // forward in three is a centre instead.
  int32_t code = 0;
  if (archetype == OFFENSIVE_DEFENSEMAN || archetype == DEFENSEMAN)
    code = hand ? 5 : 4;
  else if (!goalie)
    code = RUNTIME_rand() % 3 == 0 ? 2 : hand ? 3 : 1;
  const int32_t month = RUNTIME_rand() % 12;
  const int32_t day = RUNTIME_rand() % MONTH_DAYS[month];
  // One rookie in 50 is born 17 to 19 years before the season, the others 18 or 19.
  const int32_t year = RUNTIME_rand() % 50 == 0 ? seasonYear - 17 - RUNTIME_rand() % 3 : seasonYear - 18 - RUNTIME_rand() % 2;
  // t ties height to weight: t = 4 gives height 73 and weight 201 to 210.
  const int32_t t = RUNTIME_rand() % 10;
  const int32_t weight = 181 + 5 * t + RUNTIME_rand() % 10;
  int32_t nationality = RUNTIME_rand() % NATIONALITIES;
  // The three skipped numbers pass to their successors, which are therefore twice as likely; 53 is
  // still within the range.
  if (nationality == 10 || nationality == 23 || nationality == 52) ++nationality;
  const int32_t injury = RUNTIME_rand() % 50 + 50;
  const int32_t potential = DrawPotential();

  r.hand = int8_t(hand);
  r.position = playingPosition(code);
  r.birthMonth = int8_t(month + 1);
  r.birthDay = int8_t(day + 1);
  r.birthYear = int16_t(year);
  r.height = int8_t(69 + t);
  r.weight = int16_t(weight);
  r.birthPlace = int16_t(nationality);
  r.source = int8_t(LEAGUE_TABLE_CREATED);
  r.art = ROOKIE_ART_ID;
  r.audi = number;

  const int16_t* row = LeagueTuning_Rookies().archetypes[archetype];
  // With a row value of 70, quality 3 and a roll of 2 the result is 71, stored as 21. The roll
  // takes off 0 to spread - 1.
  const auto tuned = [&](int32_t entry) { return tunedByte(row[entry] + quality - RUNTIME_rand() % spread); };
  if (goalie) {
    for (const Tuned& a : GOALIE_TUNED) r.ratings[a.rating - 1] = tuned(a.entry);
    r.ratings[GoalieRating::PADL - 1] = uint8_t(RUNTIME_rand() & 1);
    r.ratings[GoalieRating::CONS - 1] = uint8_t(RUNTIME_rand() % 3);
    r.ratings[GoalieRating::POSI - 1] = uint8_t(RUNTIME_rand() % 3);
    r.ratings[GoalieRating::FLOP - 1] = archetype == STANDUP_GOALIE ? 0 : archetype == FLOPPER_GOALIE ? 2 : 1;
    r.ratings[GoalieRating::POTE - 1] = tunedByte(potential);
  } else {
    for (const Tuned& a : SKATER_TUNED) r.ratings[a.rating - 1] = tuned(a.entry);
    r.ratings[SkaterRating::HERO - 1] = tunedByte(HERO_BASE + quality - RUNTIME_rand() % spread);
    // The draw runs from -10 to 12, so 13 of 23 outcomes end at 2 and the upper clamp is not
    // reached.
    r.ratings[SkaterRating::SPBI - 1] = plainByte(std::clamp(RUNTIME_rand() % 23 - 10, 2, 15));
    // Here the draw runs from 0 to 22, so 8 of 23 outcomes end at 15.
    r.ratings[SkaterRating::PCBI - 1] = plainByte(std::clamp(RUNTIME_rand() % 23, 2, 15));
    r.ratings[SkaterRating::ODBI - 1] = plainByte(RUNTIME_rand() % 15);
    r.ratings[SkaterRating::FIGH - 1] = plainByte(RUNTIME_rand() % 3);
    r.ratings[SkaterRating::POTE - 1] = tunedByte(potential);
    r.ratings[SkaterRating::INJU - 1] = tunedByte(injury);
  }
  return r;
}

// Returns n even when some inserts fail; a failed rookie is logged and still counts toward the
// class.
int32_t RookieGenerator::GenerateClass(int32_t n) {
  quality = int8_t(RUNTIME_rand() % QUALITY_DRAWS);
  std::fill(std::begin(counters), std::end(counters), 0);
  threshold = 100.0f;
  generated = 0;
  classSize = n;
  const int32_t seasonYear = GMBrain_SeasonYear();
  LeagueRookieWriter writer;
  for (int32_t i = 0; i < n; ++i) {
    FitCurve();
    const int32_t archetype = ChooseArchetype();
    LeaguePlayerRecord rookie = MakeRookie(archetype, seasonYear);
    // generated still excludes this rookie, so x starts at 0 and stays below 100.
    const double x = double(generated) / double(n) * 100.0;
    // At x = 0 both sides are 100, so quality drops right after the first rookie. The next drop
    // waits for the curve to reach 96, which in a class of 100 is at x = 3. At most one drop
    // happens per rookie.
    if (threshold >= Curve(x)) {
      --quality;
      threshold -= 4.0f;
    }
    if (!writer.InsertRookie(&rookie))
      PRINT_print(PRINT_GENERAL, "RookieGenerator::GenerateClass - rookie %d of %d not written\n", int(i), int(n));
    ++generated;
  }
  return n;
}

// Returns null if the allocation fails, and the next call tries again.
RookieGenerator* Rookie_CreateTemplate() {
  if (!shared) shared = new (std::nothrow) RookieGenerator;
  return shared;
}

RookieGenerator* Rookie_GetTemplate() { return Rookie_CreateTemplate(); }

// Pointers handed out earlier become invalid; the next request builds a new generator and reloads
// its files.
void Rookie_FreeTemplate() {
  delete shared;
  shared = nullptr;
}
