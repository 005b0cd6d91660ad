/*
 * Turns fields of a player record between stored and usable form: offsets become real values, a
 * helmet code becomes two flags, and ratings lose an added 50. The record does not note which form
 * it is in, so converting twice in one direction shifts the fields twice.
 */
#include "cmn/league/records/league_player_record.h"

namespace {

constexpr int YEAR_BASE = 1959;
constexpr int WEIGHT_BASE = 150;
constexpr int HEIGHT_BASE = 54;
constexpr int RATING_FLAG = 50;

}  // namespace

void LeaguePlayer_ConvertStoredFields(int direction, LeaguePlayerRecord* record) {
  const int sign = direction == LEAGUE_PLAYER_TO_STORED ? -1 : 1;
  // A stored birth year of 25 becomes 1984; the other direction turns 1984 back into 25.
  record->birthYear = int16_t(record->birthYear + sign * YEAR_BASE);
  record->draftYear = int16_t(record->draftYear + sign * YEAR_BASE);
  record->weight = int16_t(record->weight + sign * WEIGHT_BASE);
  record->height = int8_t(record->height + sign * HEIGHT_BASE);
}

void LeaguePlayer_ApplyHelmet(int helm, LeaguePlayerRecord* record) {
  switch (helm) {
    case 0:
    case 2:
      record->helmetA = 0;
      record->helmetB = 0;
      break;
    case 1:
      record->helmetA = 1;
      record->helmetB = 0;
      break;
    case 3:
      record->helmetA = 0;
      record->helmetB = 1;
      break;
    default:
      break;
  }
}

void LeaguePlayer_CleanRatings(LeaguePlayerRecord* record) {
  const bool goalie = record->position == LEAGUE_POSITION_GOALIE;
  // For a goalie, position 7 is PADL, a rating in use, so it must not be cleared.
  if (!goalie) record->ratings[SkaterRating::UNUSED7 - 1] = 0;
  const int count = goalie ? LEAGUE_GOALIE_RATING_COUNT : LEAGUE_PLAYER_RATING_COUNT;
  if (record->overall >= RATING_FLAG) record->overall = uint8_t(record->overall - RATING_FLAG);
  for (int i = 0; i < count; ++i)
    if (record->ratings[i] >= RATING_FLAG) record->ratings[i] = uint8_t(record->ratings[i] - RATING_FLAG);
}
