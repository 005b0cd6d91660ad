/*
 * Turns a roster's stored player attributes into single ratings of 0 to 49 and weighted composite
 * ratings of 0 to 50, counts players by position and availability, and exchanges two players in
 * the lines. Composites read their inputs through Rated, scale the weighted sum back to the range
 * of one rating and pass it through Finish, which adds the star bonus and clamps. The counts walk
 * all roster positions on every call, so nothing is cached here.
 */
#include "cmn/leaguelogic/rated_roster.h"

#include <algorithm>

#include "cmn/league/records/league_player_record.h"
#include "cmn/leaguelogic/line_slots.h"

namespace {

constexpr int32_t RATING_MAX = 49;
constexpr int32_t COMPOSITE_MAX = 50;
constexpr int32_t SKATER_STAR_BONUS = 7, SKATER_STAR_ABOVE = 37;
constexpr int32_t GOALIE_STAR_BONUS = 15, GOALIE_STAR_FROM = 30;

namespace S = SkaterRating;
namespace G = GoalieRating;
// Indexed by rating kind, so the order of both tables must follow the kind numbers, with an entry
// for each kind up to RATING_PENA.
constexpr int32_t SKATER_ELEMENTS[19] = {0,      S::SPEE, S::AGIL, S::ENDU, S::HERO, S::PASS, S::POTE,
                                         S::AGGR, S::ACCE, S::BALA, S::SHPW, S::ACCU, S::DEKG, S::PUCK,
                                         S::FACE, S::CHKG, S::TOUG, S::INJU, S::PENA};
constexpr int32_t GOALIE_ELEMENTS[19] = {0,      G::SPEE, G::AGIL,  G::ENDU, G::INTE, G::PASS, G::POTE,
                                         G::SREC, G::HOL5, G::GSH_, G::GSL_, G::SSH_, G::SSL_, G::REBC,
                                         G::POKE, G::BRKA, 0,       0,       0};

}  // namespace

// Gives 0 for a kind out of range and for kinds without an element: kind 0, and 16 to 18 for
// goalies.
int32_t RatingKind_Element(bool goalie, int32_t kind) {
  if (kind < 0 || kind > RATING_PENA) return 0;
  return goalie ? GOALIE_ELEMENTS[kind] : SKATER_ELEMENTS[kind];
}

int32_t RatedRoster::GetRating(int32_t pos, int32_t kind, int32_t level, int32_t flag) const {
  const int32_t value = GetPosition(pos) == LEAGUE_POSITION_GOALIE ? GetGoalieAttribute(pos, kind, level, flag)
                                                                    : GetSkaterAttribute(pos, kind, level, flag);
  return std::clamp(value, 0, RATING_MAX);
}

// Level and flag are fixed at 1 here, so the flag passed to a composite affects only the star
// bonus in Finish.
int32_t RatedRoster::Rated(int32_t pos, int32_t kind) const { return GetRating(pos, kind, 1, 1); }

// The bonus applies only with flag 0. A star skater at 37 stays there while 38 becomes 45; a star
// goalie at 29 stays there while 30 becomes 45. The clamp comes last, so a skater's 44 plus 7 ends
// at 50.
int32_t RatedRoster::Finish(int32_t pos, int32_t flag, int32_t value, bool goalieBonus) const {
  if (flag == 0 && IsStarPlayer(pos)) {
    if (goalieBonus && value >= GOALIE_STAR_FROM) value += GOALIE_STAR_BONUS;
    if (!goalieBonus && value > SKATER_STAR_ABOVE) value += SKATER_STAR_BONUS;
  }
  return std::clamp(value, 0, COMPOSITE_MAX);
}

int32_t RatedRoster::GetOffenseRating(int32_t pos, int32_t flag) const {
  // The weights add up to 8, hence the division by 800: six ratings of 40 sum to 320 and give 40.
  // The other composites divide by their own weight totals in the same way.
  const int32_t sum = 2 * Rated(pos, RATING_SPEE) + 2 * Rated(pos, RATING_SHPW) + Rated(pos, RATING_ACCU) +
                      Rated(pos, RATING_PUCK) + Rated(pos, RATING_DEKG) + Rated(pos, RATING_HERO);
  return Finish(pos, flag, sum * 100 / 800, false);
}

int32_t RatedRoster::GetDefenseRating(int32_t pos, int32_t flag) const {
  const int32_t sum = 2 * Rated(pos, RATING_CHKG) + 2 * Rated(pos, RATING_AGGR) + Rated(pos, RATING_BALA) +
                      Rated(pos, RATING_AGIL) + Rated(pos, RATING_HERO);
  return Finish(pos, flag, sum * 100 / 700, false);
}

int32_t RatedRoster::GetPlaymakingRating(int32_t pos, int32_t flag) const {
  const int32_t sum = 2 * Rated(pos, RATING_PASS) + 2 * Rated(pos, RATING_PUCK) + Rated(pos, RATING_DEKG) +
                      Rated(pos, RATING_BALA) + Rated(pos, RATING_HERO);
  return Finish(pos, flag, sum * 100 / 700, false);
}

int32_t RatedRoster::GetGoaltendingRating(int32_t pos, int32_t flag) const {
  const int32_t sum = 2 * Rated(pos, RATING_OVERALL) + Rated(pos, RATING_POTE) + Rated(pos, RATING_ENDU);
  return Finish(pos, flag, sum * 100 / 400, true);
}

int32_t RatedRoster::GetOverallRating(int32_t pos, int32_t flag) const {
  return Finish(pos, flag, Rated(pos, RATING_OVERALL), GetPosition(pos) == LEAGUE_POSITION_GOALIE);
}

int32_t RatedRoster::GetCombinedRating(int32_t pos, int32_t flag) const {
  if (GetPosition(pos) == LEAGUE_POSITION_GOALIE) return GetGoaltendingRating(pos, flag);
  // Both parts already carry their star bonus and clamp, so the mean needs no Finish: 47 and 35
  // give 211 / 5 = 42.
  return (3 * GetOffenseRating(pos, flag) + 2 * GetDefenseRating(pos, flag)) / 5;
}

int32_t RatedRoster::CountGoalies() const {
  int32_t count = 0;
  for (int32_t pos = 0; pos < GetPlayerCount(); ++pos) count += GetPosition(pos) == LEAGUE_POSITION_GOALIE;
  return count;
}

int32_t RatedRoster::CountSkaters() const { return GetPlayerCount() - CountGoalies(); }

int32_t RatedRoster::CountAvailableSkaters() const {
  int32_t count = 0;
  for (int32_t pos = 0; pos < GetPlayerCount(); ++pos)
    count += GetPosition(pos) != LEAGUE_POSITION_GOALIE && IsAvailable(pos);
  return count;
}

int32_t RatedRoster::CountAvailableGoalies() const {
  int32_t count = 0;
  for (int32_t pos = 0; pos < GetPlayerCount(); ++pos)
    count += GetPosition(pos) == LEAGUE_POSITION_GOALIE && IsAvailable(pos);
  return count;
}

void RatedRoster::SwapInAllLines(int32_t a, int32_t b) {
  for (int32_t kind = 0; kind < LINE_KINDS; ++kind) SwapInLine(kind, a, b);
}

void RatedRoster::SwapInLine(int32_t kind, int32_t a, int32_t b) {
  int32_t holders[LINE_MAX_SLOTS];
  const int32_t slots = LineSlot_Count(kind);
  // The holders are read before the first move, so a slot just handed from a to b is not taken for
  // one b held and moved back.
  for (int32_t slot = 0; slot < slots; ++slot) holders[slot] = GetLineEntry(kind, slot);
  for (int32_t slot = 0; slot < slots; ++slot) {
    if (holders[slot] == a) MoveLineSlot(kind, slot, a, b);
    else if (holders[slot] == b) MoveLineSlot(kind, slot, b, a);
  }
}
