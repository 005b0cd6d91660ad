#pragma once
// One player as the game holds him in memory: biography, equipment, overall,
// ratings and, for league players, the link's contract and condition fields.
// Birth year, draft year, height and weight are kept in stored form while the
// record travels to or from the tables and converted by
// LeaguePlayer_ConvertStoredFields.

#include <cstddef>
#include <cstdint>

constexpr int LEAGUE_POSITION_GOALIE = 4;
constexpr int LEAGUE_PLAYER_RATING_COUNT = 23;
constexpr int LEAGUE_GOALIE_RATING_COUNT = 20;

// Rating positions (1-based) of a skater.
namespace SkaterRating {
enum : int {
  SPEE = 1, ACCE, AGIL, BALA, SHPW, ACCU, UNUSED7, PASS, DEKG, FACE, PENA, SPBI,
  PCBI, AGGR, CHKG, ENDU, TOUG, PUCK, INJU, POTE, HERO, ODBI, FIGH
};
}  // namespace SkaterRating

// Rating positions (1-based) of a goalie.
namespace GoalieRating {
enum : int {
  SPEE = 1, AGIL, POTE, SREC, GSH_, GSL_, PADL, SSH_, SSL_, HOL5, REBC, PASS, CONS,
  POKE, ENDU, INTE, POSI, FLOP, STYL, BRKA
};
}  // namespace GoalieRating

struct LeaguePlayerRecord {
  char firstName[256];
  char lastName[256];
  char birthCity[64];
  int16_t birthPlace;  // STAT
  int16_t draftYear;
  int16_t draftRound;
  int16_t birthYear;
  int8_t birthMonth;
  int8_t birthDay;
  int32_t playerIndex;
  int32_t art;
  int32_t audi;
  int8_t hand;
  int8_t height;
  int16_t weight;
  int8_t position;
  int8_t source;
  int8_t port;
  int8_t helmetA;
  int8_t neck;
  int8_t skin;
  int8_t helmetB;
  int8_t rookie;
  int8_t featured;  // set by the line builder for the best dressed skaters
  int8_t jersey;
  // Filled only in copies made by RosterBrain::CopyPlayerInfo.
  int8_t captainCopy;
  int8_t alternateCopy;
  int8_t stick;   // STIC
  int8_t hbra;    // HBRA
  int8_t skates;  // SKAT
  uint8_t overall;
  uint8_t ratings[LEAGUE_PLAYER_RATING_COUNT];  // ratings[0] is rating position 1
  int8_t modifiers[4];
  int8_t morale;
  int8_t conditionKind;   // status: 0..5 available, other values out
  int16_t conditionEnd;   // status duration
  int32_t money;
  int8_t contractYears;

  // Rating by its 1-based position.
  int Rating(int position) const { return ratings[position - 1]; }
  // Rating element 0..23: 0 the overall, 1..23 the ratings (0 outside).
  int RatingElement(int element) const {
    if (element == 0) return overall;
    return element >= 1 && element <= LEAGUE_PLAYER_RATING_COUNT ? ratings[element - 1] : 0;
  }
  void SetRatingElement(int element, uint8_t value) {
    if (element == 0) overall = value;
    else if (element >= 1 && element <= LEAGUE_PLAYER_RATING_COUNT) ratings[element - 1] = value;
  }
};

static_assert(sizeof(LeaguePlayerRecord) == 660);
static_assert(offsetof(LeaguePlayerRecord, lastName) == 256);
static_assert(offsetof(LeaguePlayerRecord, birthCity) == 512);
static_assert(offsetof(LeaguePlayerRecord, birthPlace) == 576);
static_assert(offsetof(LeaguePlayerRecord, draftYear) == 578);
static_assert(offsetof(LeaguePlayerRecord, birthYear) == 582);
static_assert(offsetof(LeaguePlayerRecord, birthDay) == 585);
static_assert(offsetof(LeaguePlayerRecord, playerIndex) == 588);
static_assert(offsetof(LeaguePlayerRecord, art) == 592);
static_assert(offsetof(LeaguePlayerRecord, audi) == 596);
static_assert(offsetof(LeaguePlayerRecord, hand) == 600);
static_assert(offsetof(LeaguePlayerRecord, weight) == 602);
static_assert(offsetof(LeaguePlayerRecord, position) == 604);
static_assert(offsetof(LeaguePlayerRecord, rookie) == 611);
static_assert(offsetof(LeaguePlayerRecord, jersey) == 613);
static_assert(offsetof(LeaguePlayerRecord, stick) == 616);
static_assert(offsetof(LeaguePlayerRecord, overall) == 619);
static_assert(offsetof(LeaguePlayerRecord, ratings) == 620);
static_assert(offsetof(LeaguePlayerRecord, modifiers) == 643);
static_assert(offsetof(LeaguePlayerRecord, morale) == 647);
static_assert(offsetof(LeaguePlayerRecord, conditionKind) == 648);
static_assert(offsetof(LeaguePlayerRecord, conditionEnd) == 650);
static_assert(offsetof(LeaguePlayerRecord, money) == 652);
static_assert(offsetof(LeaguePlayerRecord, contractYears) == 656);

enum LeaguePlayerConversion { LEAGUE_PLAYER_FROM_STORED = 0, LEAGUE_PLAYER_TO_STORED = 1 };

// Direction 0 after reading (stored to real values), 1 before writing. The
// draft round is not converted.
void LeaguePlayer_ConvertStoredFields(int direction, LeaguePlayerRecord* record);

// HELM 1 sets helmet A, 3 sets helmet B, 0 and 2 clear both; other values
// leave the record as it was.
void LeaguePlayer_ApplyHelmet(int helm, LeaguePlayerRecord* record);

// After ratings are read: a skater's rating 7 becomes 0, then every value from
// the overall on (23 ratings for skaters, 20 for goalies) of 50 or more loses 50.
void LeaguePlayer_CleanRatings(LeaguePlayerRecord* record);
