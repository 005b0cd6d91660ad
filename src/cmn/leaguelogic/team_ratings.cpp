/*
 * Rates a team by averaging player ratings over the dressed players and over groups of line slots,
 * then shifting the means onto the team scale. Init chooses the team and rating level and drops an
 * older roster; Compute loads the roster and lines when none is held and fills the result fields.
 * Later Compute calls reuse that roster until Release or Init drops it, so roster changes made
 * elsewhere call for one of these first.
 */
#include "cmn/leaguelogic/team_ratings.h"

#include <algorithm>
#include <initializer_list>

#include "cmn/league/league_holder.h"

namespace {

constexpr int32_t RATING_SHIFT = 55;
constexpr int32_t LOWEST_MEAN = -54;
constexpr int32_t TEAM_RATING_MAX = 100;
constexpr int32_t GOALIE_RATING_SHIFT = 50;

}  // namespace

// The division drops the fraction, then 55 is added: a sum of 122 over 4 is 30 and gives 85. Means
// of 45 and more all reach the cap of 100.
int32_t TeamRatings_MapMean(int32_t sum, int32_t count) {
  if (count <= 0) return TEAM_RATING_EMPTY;
  const int16_t mean = int16_t(sum / count);
  if (mean < LOWEST_MEAN) return 0;
  return std::min(mean + RATING_SHIFT, TEAM_RATING_MAX);
}

void TeamRatings::Init(int32_t teamId) {
  Release();
  team = teamId;
  // Compute hands this level to each rating lookup, so Init has to run before it.
  level = RosterBrain_CurrentLeagueType() == LEAGUE_TYPE_FRANCHISE ? 1 : 0;
}

void TeamRatings::Release() { roster.reset(); }

void TeamRatings::Compute() {
  if (!roster) {
    roster.reset(new RosterBrain(team));
    for (int32_t kind = 0; kind < LINE_KINDS; ++kind)
      for (int32_t slot = 0; slot < LINE_MAX_SLOTS; ++slot)
        lines[kind][slot] = slot < LineSlot_Count(kind) ? roster->GetLineEntry(kind, slot) : -1;
  }
  const RosterBrain& r = *roster;
  auto rating = [&](int32_t pos, int32_t kind) { return r.GetRating(pos, kind, level, 1); };
  auto sumOf = [&](int32_t pos, std::initializer_list<int32_t> kinds) {
    int32_t sum = 0;
    for (int32_t kind : kinds) sum += rating(pos, kind);
    return sum;
  };
  int32_t offenseSum = 0, defenseSum = 0, dressed = 0;
  for (int32_t pos = 0; pos < r.GetPlayerCount(); ++pos) {
    if (!r.IsDressed(pos)) continue;
    ++dressed;
    // Each player's ratings are averaged in whole numbers before being added up, so fractions are
    // lost per player and not just once at the end.
    offenseSum += sumOf(pos, {RATING_SPEE, RATING_PUCK, RATING_SHPW, RATING_ACCU, RATING_PASS, RATING_HERO,
                              RATING_DEKG}) / 7;
    defenseSum += sumOf(pos, {RATING_CHKG, RATING_BALA, RATING_AGGR, RATING_AGIL, RATING_HERO}) / 5;
  }
  offense = TeamRatings_MapMean(offenseSum, dressed);
  defense = TeamRatings_MapMean(defenseSum, dressed);
  // Empty slots count for nothing; a mean of no filled slot is the empty value.
  auto slotMean = [&](std::initializer_list<int32_t> kinds, auto value) {
    int32_t sum = 0, count = 0;
    for (int32_t kind : kinds)
      for (int32_t slot = 0; slot < LineSlot_Count(kind); ++slot) {
        const int32_t pos = lines[kind][slot];
        // A line entry can be -1 for an empty slot, and a position past the roster's end is
        // skipped in the same way.
        if (pos < 0 || pos >= r.GetPlayerCount()) continue;
        sum += value(pos);
        ++count;
      }
    return TeamRatings_MapMean(sum, count);
  };
  defencePairs = slotMean({LINE_D1, LINE_D2, LINE_D3}, [&](int32_t pos) { return rating(pos, RATING_OVERALL); });
  auto special = [&](int32_t pos) { return sumOf(pos, {RATING_PUCK, RATING_SHPW, RATING_ACCU, RATING_PASS}) / 4; };
  powerPlay = slotMean({LINE_5PP1, LINE_5PP2, LINE_4PP1, LINE_4PP2}, special);
  penaltyKill = slotMean({LINE_4PK1, LINE_4PK2, LINE_3PK1, LINE_3PK2}, special);
  auto goalieOverall = [&](int32_t slot) {
    const int32_t pos = lines[LINE_GOAL][slot];
    return pos >= 0 && pos < r.GetPlayerCount() ? rating(pos, RATING_OVERALL) : 0;
  };
  // The first goalie weighs four times the second. Overalls of 40 and 30 give 32 + 6 = 38, then 88
  // after the shift; a missing goalie counts as 0.
  const int32_t goalie = int32_t(0.2 * goalieOverall(1) + 0.8 * goalieOverall(0)) + GOALIE_RATING_SHIFT;
  goaltending = std::clamp(goalie, 0, TEAM_RATING_MAX);
  // Uses the values set above, so it must stay last. The penalty kill takes no part in this mean.
  overall = (goaltending + defense + powerPlay + offense + defencePairs) / 5;
}
