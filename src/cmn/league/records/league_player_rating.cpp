/*
 * Derives a player's figures from his record: an overall from weighted ratings, an adjusted
 * rating, a salary and a birth-place key. The functions write nothing back, so a freshly computed
 * overall reaches the adjusted rating and the salary only after the caller has put it in the
 * record's overall byte. The birth-place lookups share one constant table and go from code to
 * entry index to key.
 */
#include "cmn/league/records/league_player_rating.h"

#include <algorithm>

#include "cmn/leaguelogic/player_rating_adjustment.h"

namespace {

constexpr float GOALIE_FACTOR = 0.07407407f;   // 2/27
constexpr float SKATER_FACTOR = 0.053475935f;  // 10/187
constexpr float LOW_SALARY_FACTOR = 0.033333335f;  // 1/30
constexpr float HIGH_SALARY_FACTOR = 0.05263158f;  // 1/19
constexpr int MAX_RATING = 49;
constexpr int SALARY_KNEE = 30;

// Rounds half up by adding 0.5 and letting the int conversion drop the fraction, which works
// because unsigned ratings keep the sum from going below 0. The cap is needed since the factors
// overshoot: a goalie with 49 everywhere sums to 14 * 49 = 686, which gives about 50.8 and is cut
// to 49.
int RoundCapped(long double sum, float factor) {
  long double value = sum * factor + 0.5L;
  if (value > MAX_RATING) value = MAX_RATING;
  return int(value);
}

struct BirthPlace {
  int32_t code;
  const char* key;
};

// Entry index and code differ from the fifth row on: code 82 sits at index 4 and code 4 at index
// 5. Records hold codes, so moving a row leaves their meaning alone but changes what an index
// stands for.
constexpr BirthPlace BIRTH_PLACES[LEAGUE_BIRTH_PLACE_COUNT] = {
    {0, "CP_COUNTRY_ALASKA"},
    {1, "CP_COUNTRY_ALBERTA"},
    {2, "CP_COUNTRY_AUSTRIA"},
    {3, "CP_COUNTRY_BELARUS"},
    {82, "CP_COUNTRY_BELGIUM"},
    {4, "CP_COUNTRY_BRAZIL"},
    {5, "CP_COUNTRY_BRITISH_COLUMBIA"},
    {6, "CP_COUNTRY_CALIFORNIA"},
    {7, "CP_COUNTRY_CZECH_REPUBLIC"},
    {8, "CP_COUNTRY_CHINA"},
    {9, "CP_COUNTRY_COLORADO"},
    {12, "CP_COUNTRY_CONNECTICUT"},
    {14, "CP_COUNTRY_DC"},
    {15, "CP_COUNTRY_DELAWARE"},
    {80, "CP_COUNTRY_DENMARK"},
    {16, "CP_COUNTRY_ENGLAND"},
    {84, "CP_COUNTRY_ESTONIA"},
    {17, "CP_COUNTRY_FIJI_ISLANDS"},
    {18, "CP_COUNTRY_FINLAND"},
    {19, "CP_COUNTRY_FLORIDA"},
    {20, "CP_COUNTRY_FRANCE"},
    {21, "CP_COUNTRY_GEORGIA"},
    {22, "CP_COUNTRY_GERMANY"},
    {81, "CP_COUNTRY_HUNGARY"},
    {24, "CP_COUNTRY_ILLINOIS"},
    {25, "CP_COUNTRY_INDIANA"},
    {26, "CP_COUNTRY_IOWA"},
    {27, "CP_COUNTRY_ITALY"},
    {28, "CP_COUNTRY_JAPAN"},
    {29, "CP_COUNTRY_KAZAKSTAN"},
    {30, "CP_COUNTRY_NORTH_KOREA"},
    {31, "CP_COUNTRY_LATVIA"},
    {32, "CP_COUNTRY_LITHUANIA"},
    {33, "CP_COUNTRY_MAINE"},
    {34, "CP_COUNTRY_MANITOBA"},
    {35, "CP_COUNTRY_MARYLAND"},
    {36, "CP_COUNTRY_MASSACHUSETTS"},
    {37, "CP_COUNTRY_MICHIGAN"},
    {38, "CP_COUNTRY_MINNESOTA"},
    {39, "CP_COUNTRY_MISSOURI"},
    {40, "CP_COUNTRY_MONTANA"},
    {41, "CP_COUNTRY_NEW_BRUNSWICK"},
    {11, "CITY_NEW_ENGLAND"},
    {42, "CP_COUNTRY_NEW_HAMPSHIRE"},
    {43, "CP_COUNTRY_NEW_JERSEY"},
    {44, "CP_COUNTRY_NEW_YORK"},
    {45, "CP_COUNTRY_NEWFOUNDLAND"},
    {46, "CP_COUNTRY_NIGERIA"},
    {47, "CP_COUNTRY_NORTH_DAKOTA"},
    {48, "CP_COUNTRY_NORTHERN_IRELAND"},
    {49, "CP_COUNTRY_NORTHWEST_TERRITORIES"},
    {50, "CP_COUNTRY_NORWAY"},
    {51, "CP_COUNTRY_NOVA_SCOTIA"},
    {53, "CP_COUNTRY_NEW_YORK"},
    {54, "CP_COUNTRY_OHIO"},
    {55, "CP_COUNTRY_OKLAHOMA"},
    {56, "CP_COUNTRY_ONTARIO"},
    {13, "CP_COUNTRY_OREGON"},
    {57, "CP_COUNTRY_PENNSYLVANIA"},
    {58, "CP_COUNTRY_PHILIPPINES"},
    {59, "CP_COUNTRY_POLAND"},
    {60, "CP_COUNTRY_PRINCE_EDWARD_ISLAND"},
    {61, "CP_COUNTRY_QUEBEC"},
    {62, "CP_COUNTRY_RHODE_ISLAND"},
    {63, "CP_COUNTRY_RUSSIA"},
    {64, "CP_COUNTRY_SASKATCHEWAN"},
    {65, "CP_COUNTRY_SCOTLAND"},
    {66, "CP_COUNTRY_SLOVAKIA"},
    {67, "CP_COUNTRY_SOUTH_AFRICA"},
    {68, "CP_COUNTRY_SOUTH_CAROLINA"},
    {69, "CP_COUNTRY_SOUTH_KOREA"},
    {70, "CP_COUNTRY_SWEDEN"},
    {71, "CP_COUNTRY_SWITZERLAND"},
    {72, "CP_COUNTRY_TANZANIA"},
    {73, "CP_COUNTRY_TEXAS"},
    {74, "CP_COUNTRY_UKRAINE"},
    {75, "CP_COUNTRY_UTAH"},
    {76, "CP_COUNTRY_VERMONT"},
    {77, "CP_COUNTRY_VIRGINIA"},
    {78, "CP_COUNTRY_WASHINGTON"},
    {79, "CP_COUNTRY_WISCONSIN"},
    {83, "CP_COUNTRY_YUKON"},
    {52, "-Removed-"},
    {10, "-Removed-"},
};

}  // namespace

// Goalies and skaters number their ratings differently (ENDU is 15 for one, 16 for the other), so
// each branch opens only its own namespace. An extra 50 not yet removed by
// LeaguePlayer_CleanRatings would inflate the sum.
int LeaguePlayer_ComputeOverall(const LeaguePlayerRecord& r) {
  if (r.position == LEAGUE_POSITION_GOALIE) {
    using namespace GoalieRating;
    // The weights add up to 14: 45 in each rating gives 630, about 46.67 after the factor, and an
    // overall of 47.
    const long double sum = (long double)r.Rating(SPEE) + r.Rating(AGIL) + r.Rating(SREC) + 2.0L * r.Rating(GSH_) +
                            2.0L * r.Rating(GSL_) + 2.0L * r.Rating(SSH_) + 2.0L * r.Rating(SSL_) + r.Rating(HOL5) +
                            r.Rating(ENDU) + r.Rating(REBC);
    return RoundCapped(sum, GOALIE_FACTOR);
  }
  using namespace SkaterRating;
  // The weights add up to 19.5: 40 in each rating gives 780, about 41.7 after the factor, and an
  // overall of 42.
  const long double sum = 2.5L * r.Rating(SPEE) + r.Rating(ACCE) + r.Rating(AGIL) + r.Rating(BALA) +
                          2.0L * r.Rating(SHPW) + 2.0L * r.Rating(ACCU) + r.Rating(PASS) + r.Rating(DEKG) +
                          2.0L * r.Rating(PUCK) + r.Rating(AGGR) + 1.5L * r.Rating(CHKG) + r.Rating(ENDU) +
                          1.5L * r.Rating(HERO) + r.Rating(TOUG);
  return RoundCapped(sum, SKATER_FACTOR);
}

int LeaguePlayer_GetOverall(const LeaguePlayerRecord& record) { return record.overall; }

int LeaguePlayer_ComputeAdjustedRating(const LeaguePlayerRecord& record) {
  const int adjusted = record.overall + PlayerRating_PositionAdjustment(record.position, 0, record.modifiers[0],
                                                                        record.modifiers[1], record.modifiers[2],
                                                                        record.modifiers[3]);
  // Overall plus adjustment can leave the scale: 47 with an adjustment of 5 is held at 49.
  return std::clamp(adjusted, 0, MAX_RATING);
}

int32_t LeaguePlayer_ComputeSalary(const LeaguePlayerRecord& record) {
  const int x = record.overall;
  // Each point up to the knee adds 30000, so an overall of 15 gives 750000. The float factor is a
  // hair above 1/30, so cutting the fraction does not lose a unit where the result should be
  // whole.
  if (x <= SALARY_KNEE) return 300000 + int32_t((long double)x * LOW_SALARY_FACTOR * 900000.0L);
  // Above the knee a point is worth about 568421: 40 gives 1200000 + 5684210 = 6884210. The base
  // must equal the lower line's value at 30, or the salary would jump there.
  return 1200000 + int32_t((long double)(x - SALARY_KNEE) * HIGH_SALARY_FACTOR * 10800000.0L);
}

const char* LeaguePlayer_GetBirthPlaceKey(const LeaguePlayerRecord& record) {
  // An unknown code comes back as LEAGUE_BIRTH_PLACE_COUNT, which the key lookup takes as out of
  // range and turns into entry 0. Code 23, which no row has, ends at CP_COUNTRY_ALASKA.
  return LeaguePlayer_BirthPlaceKeyByIndex(LeaguePlayer_BirthPlaceIndexByCode(record.birthPlace));
}

const char* LeaguePlayer_BirthPlaceKeyByIndex(int index) {
  if (index < 0 || index >= LEAGUE_BIRTH_PLACE_COUNT) index = 0;
  return BIRTH_PLACES[index].key;
}

int32_t LeaguePlayer_BirthPlaceCodeByIndex(int index) {
  if (index < 0 || index >= LEAGUE_BIRTH_PLACE_COUNT) index = 0;
  return BIRTH_PLACES[index].code;
}

int LeaguePlayer_BirthPlaceIndexByCode(int32_t code) {
  for (int i = 0; i < LEAGUE_BIRTH_PLACE_COUNT; ++i)
    if (BIRTH_PLACES[i].code == code) return i;
  return LEAGUE_BIRTH_PLACE_COUNT;
}
