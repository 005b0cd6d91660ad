/*
 * Owns the single process-wide copy of each league tuning table and the built-in defaults some of
 * them start from. Accessors return mutable references, so the readers write into the same objects
 * that other code looks values up in, with no locking here. The Default functions build a fresh
 * table by value and touch no shared state; the Reset functions assign such tables over the shared
 * ones. A reset therefore discards loaded values, and loading has to come after it.
 */
#include "cmn/leaguelogic/league_tuning_tables.h"

#include <algorithm>
#include <iterator>

namespace {

LeagueUpgradeEffects upgradeEffects{};
LeagueMoraleModel moraleModel{};
// Filled by a function call during start-up. Static initializers in other source files may run
// earlier and find it not yet filled, so the accessors are meant for use after start-up; the same
// goes for the other tables with a Default function.
LeagueTradingTuning trading = LeagueTuning_DefaultTrading();
LeagueDayEffects dayEffects{};
LeagueAttendanceTuning attendance{};
LeagueTVContractTuning tvContract{};
LeagueAccomplishments accomplishments = LeagueTuning_DefaultAccomplishments();
LeagueGMContractLogic gmContractLogic = LeagueTuning_DefaultGMContractLogic();
LeagueRookieTuning rookies = LeagueTuning_DefaultRookies();

// Fills row entries [first, first + count) with value.
void fill(int32_t* row, int first, int count, int32_t value) {
  // The caller must keep first + count within the row, as no length is passed.
  for (int i = first; i < first + count; ++i) row[i] = value;
}

}  // namespace

LeagueUpgradeEffects& LeagueTuning_UpgradeEffects() { return upgradeEffects; }

LeagueMoraleModel& LeagueTuning_MoraleModel() { return moraleModel; }

// Clears only the upgrade and morale tables. Assigning in place keeps references from the
// accessors valid.
void LeagueTuning_ResetRatingTables() {
  upgradeEffects = LeagueUpgradeEffects{};
  moraleModel = LeagueMoraleModel{};
}

// Builds the trading settings used until a text overrides them. The pick table holds values from 0
// to 20, rising with later picks.
LeagueTradingTuning LeagueTuning_DefaultTrading() {
  LeagueTradingTuning t{};
  t.draftPickChances = 10;
  t.offerInfluence = 8;
  t.minimumGames = 10;
  t.bestValue = 92;
  // Rounds 1-3 in spans of picks 1-5, 6-15, 16-25 and 26-30.
  for (int round = 0; round < 3; ++round) {
    // Each round starts on the value the one before ended with: round 1 holds 0 to 3 and round 2
    // holds 3 to 6, so picks 26-30 of round 1 equal picks 1-5 of round 2.
    const int32_t base = 3 * round;
    fill(t.roundTable[round], 0, 5, base);
    fill(t.roundTable[round], 5, 10, base + 1);
    fill(t.roundTable[round], 15, 10, base + 2);
    fill(t.roundTable[round], 25, 5, base + 3);
  }
  // Rounds 4 and 5 in spans of five picks.
  for (int span = 0; span < 6; ++span) {
    // Round 4 runs from 9 to 14, beginning at round 3's last value, and round 5 from 15 to 20.
    // Picks 11-15 of round 4 are span 2 and get 11.
    fill(t.roundTable[3], 5 * span, 5, 9 + span);
    fill(t.roundTable[4], 5 * span, 5, 15 + span);
  }
  return t;
}

LeagueTradingTuning& LeagueTuning_Trading() { return trading; }

void LeagueTuning_ResetTrading() { trading = LeagueTuning_DefaultTrading(); }

LeagueAccomplishments LeagueTuning_DefaultAccomplishments() {
  LeagueAccomplishments a{};
  a.tradePoints = 10, a.tradeCap = 50;
  a.awardPoints = 5, a.awardCap = 50;
  a.sellOutPoints = 2, a.sellOutSecond = 0;
  // Each bracket is lower, upper, points. The ranges follow on without gap or overlap, and the
  // points fall as the numbers rise.
  const LeagueAccomplishmentBracket draft[3] = {{0, 1, 75}, {2, 5, 40}, {6, 10, 25}};
  const LeagueAccomplishmentBracket seats[5] = {{0, 1, 75}, {2, 5, 50}, {6, 10, 30}, {11, 20, 20}, {21, 30, 10}};
  const LeagueAccomplishmentBracket profit[5] = {{0, 1, 125}, {2, 5, 75}, {6, 10, 60}, {11, 20, 35}, {21, 30, 20}};
  // Here lower is the round and upper stays 0, matching the reader, which takes only two values
  // for the playoffs.
  const LeagueAccomplishmentBracket playoffs[5] = {{0, 0, 20}, {1, 0, 30}, {2, 0, 40}, {3, 0, 60}, {4, 0, 100}};
  const LeagueAccomplishmentBracket ranks[6] = {{0, 1, 125},   {2, 5, 85},   {6, 10, 60},
                                                {11, 20, 40}, {21, 29, 25}, {30, 31, 20}};
  // std::copy does not check the target's length, so each list must fit its array; the sizes also
  // have to agree with those in readAccomplishments.
  std::copy(std::begin(draft), std::end(draft), a.draftPosition);
  std::copy(std::begin(seats), std::end(seats), a.attendance);
  std::copy(std::begin(profit), std::end(profit), a.profit);
  std::copy(std::begin(playoffs), std::end(playoffs), a.playoffs);
  std::copy(std::begin(ranks), std::end(ranks), a.gmRankings);
  return a;
}

LeagueGMContractLogic LeagueTuning_DefaultGMContractLogic() {
  LeagueGMContractLogic logic{};
  // The only default that differs between the categories. As fractions they correspond to 100, 50
  // and 20 percent in the text.
  const float expenses[LEAGUE_GM_CATEGORIES] = {1.0f, 0.5f, 0.2f};
  for (int c = 0; c < LEAGUE_GM_CATEGORIES; ++c) {
    LeagueGMCategory& g = logic.categories[c];
    g.prestigePositionsWanted[0] = 3, g.prestigePositionsWanted[1] = 2, g.prestigePositionsWanted[2] = 1;
    g.prestigePositionFillingInterest = 0.2f;
    g.draftPickPositionFillingInterest = -0.2f;
    g.highPricedWhenSalaryLow = 0.2f;
    g.highPricedWhenSalaryHigh = 0.2f;
    g.signingDraftPicksWhenSalaryHigh = -20.0f;
    g.moreExperiencedFreeAgents = 0.2f;
    g.renewingNumberOnePlayer = 0.2f;
    g.expensesTooMuch = expenses[c];
    g.revenuesTooLow = 0.0f;
    g.lastTenLostWorry = 0.5f;
    g.evaluateEveryXOf100 = 25;
    for (auto& kind : g.freeAgentInterest)
      for (float& v : kind) v = 0.2f;
  }
  return logic;
}

// Sets the potentials only; the archetype rows stay as the empty initializer leaves them until a
// text fills them.
LeagueRookieTuning LeagueTuning_DefaultRookies() {
  LeagueRookieTuning r{};
  r.potentialHighMin = 85, r.potentialHighRange = 10;
  r.potentialMediumMin = 65, r.potentialMediumRange = 20;
  r.potentialLowMin = 50, r.potentialLowRange = 15;
  r.potentialHighPercentage = 85, r.potentialMediumPercentage = 50, r.potentialLowPercentage = 0;
  return r;
}

LeagueDayEffects& LeagueTuning_DayEffects() { return dayEffects; }
LeagueAttendanceTuning& LeagueTuning_Attendance() { return attendance; }
LeagueTVContractTuning& LeagueTuning_TVContract() { return tvContract; }
LeagueAccomplishments& LeagueTuning_Accomplishments() { return accomplishments; }
LeagueGMContractLogic& LeagueTuning_GMContractLogic() { return gmContractLogic; }
LeagueRookieTuning& LeagueTuning_Rookies() { return rookies; }

// Puts back the six tables named here; the trading, upgrade and morale tables have their own reset
// functions and keep their values.
void LeagueTuning_ResetFranchiseTables() {
  dayEffects = LeagueDayEffects{};
  attendance = LeagueAttendanceTuning{};
  tvContract = LeagueTVContractTuning{};
  accomplishments = LeagueTuning_DefaultAccomplishments();
  gmContractLogic = LeagueTuning_DefaultGMContractLogic();
  rookies = LeagueTuning_DefaultRookies();
}
