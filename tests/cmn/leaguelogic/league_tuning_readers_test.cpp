/*
 * Feeds short "Key: values" texts to the tuning loaders and reads the results back through the
 * LeagueTuning accessors. The tables are global and a load overwrites just the fields its keys
 * name, so the tests reset them to their defaults before and after use. Three fixtures do this for
 * the trading, rating and franchise tables. The last test loads the data set's own texts and
 * compares them with the built-in defaults.
 */
#include "cmn/leaguelogic/league_tuning_readers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "cmn/leaguelogic/league_tuning_tables.h"
#include "tuning_data.h"

namespace {

class TradingTuning : public ::testing::Test {
 protected:
  void SetUp() override { LeagueTuning_ResetTrading(); }
  void TearDown() override { LeagueTuning_ResetTrading(); }
  const LeagueTradingTuning& t() { return LeagueTuning_Trading(); }
};

// Puts a space before every number so the result can follow a key's colon directly: values(3, 100)
// gives " 100 101 102".
std::string values(int count, int first) {
  std::string text;
  for (int i = 0; i < count; ++i) text += " " + std::to_string(first + i);
  return text;
}

// Typed from the table of defaults: spans of picks and their deductions.
TEST_F(TradingTuning, DefaultsAreTheBuiltInTable) {
  EXPECT_EQ(t().draftPickChances, 10);
  EXPECT_EQ(t().offerInfluence, 8);
  EXPECT_EQ(t().minimumGames, 10);
  EXPECT_EQ(t().bestValue, 92);
  struct Span {
    int round, first, last, value;
  };
  // Rounds and picks count from 1 and the spans cover picks 1 to 30 of all five rounds. The span
  // {4, 11, 15, 11} checks that roundTable[3][10] to roundTable[3][14] hold 11.
  const Span spans[] = {{1, 1, 5, 0},    {1, 6, 15, 1},   {1, 16, 25, 2},  {1, 26, 30, 3},  {2, 1, 5, 3},
                        {2, 6, 15, 4},   {2, 16, 25, 5},  {2, 26, 30, 6},  {3, 1, 5, 6},    {3, 6, 15, 7},
                        {3, 16, 25, 8},  {3, 26, 30, 9},  {4, 1, 5, 9},    {4, 6, 10, 10},  {4, 11, 15, 11},
                        {4, 16, 20, 12}, {4, 21, 25, 13}, {4, 26, 30, 14}, {5, 1, 5, 15},   {5, 6, 10, 16},
                        {5, 11, 15, 17}, {5, 16, 20, 18}, {5, 21, 25, 19}, {5, 26, 30, 20}};
  for (const Span& s : spans)
    for (int pick = s.first; pick <= s.last; ++pick)
      EXPECT_EQ(t().roundTable[s.round - 1][pick - 1], s.value) << "round " << s.round << " pick " << pick;
}

TEST_F(TradingTuning, ARoundKeyFillsItsOwnRow) {
  // The thirty values are 100 to 129, so each cell shows which value reached it. Round 5 is row 4.
  LeagueTuning_LoadTradingText("Round5:" + values(30, 100) + "\n");
  for (int pick = 0; pick < 30; ++pick) EXPECT_EQ(t().roundTable[4][pick], 100 + pick);
  EXPECT_EQ(t().roundTable[0][29], 3) << "round 1 untouched";
  LeagueTuning_LoadTradingText("round2: 7 8\n");
  EXPECT_EQ(t().roundTable[1][0], 7);
  EXPECT_EQ(t().roundTable[1][1], 8);
  // Pick 3 of round 2 lies in the default span {2, 1, 5, 3}, hence the 3. The lower-case key also
  // shows that case does not matter.
  EXPECT_EQ(t().roundTable[1][2], 3) << "a short line keeps the rest";
}

TEST_F(TradingTuning, KeysNumbersAndBadInput) {
  struct Case {
    const char* text;
    int32_t chances, influence, best;
  };
  // Keys are found anywhere in the text, not just at the start of a line, and a key's values end
  // where the next key begins. Numbers may be hexadecimal: 0x40 is 64.
  const Case cases[] = {
      {"BestValue: 0x40\n", 10, 8, 64},
      {"bestvalue: 80 BestValue: 81\n", 10, 8, 81},   // applied twice, in order
      {"OfferInfluence: abc\n", 10, 0, 92},           // not a number reads 0
      {"OfferInfluence:\nBestValue: 70\n", 10, 8, 70},  // no value keeps the default
      {"BestValue 70\n", 10, 8, 92},                    // without its colon: no key
      {"DraftPickChances: 0\n", 1, 8, 92},              // kept to 1..100
      {"DraftPickChances: 250\n", 100, 8, 92},
      {"DraftPickChances: -4\n", 1, 8, 92},
      {"Unknown: 5 DraftPickChances: 25\n", 25, 8, 92},
  };
  for (const Case& c : cases) {
    // A load keeps whatever its text does not name. Without this reset the 81 left by the second
    // case would still stand in the third, which expects 92.
    LeagueTuning_ResetTrading();
    LeagueTuning_LoadTradingText(c.text);
    EXPECT_EQ(t().draftPickChances, c.chances) << c.text;
    EXPECT_EQ(t().offerInfluence, c.influence) << c.text;
    EXPECT_EQ(t().bestValue, c.best) << c.text;
  }
}

TEST_F(TradingTuning, ValuesPastTheRowAreDropped) {
  // A copy, not a reference, so it still holds the old values after the load.
  LeagueTradingTuning before = t();
  // The 45 values run from 500 to 544. The thirtieth, 529, is the last that fits; 530 is the one
  // that would land in round 2 if the row were not bounded.
  LeagueTuning_LoadTradingText("Round1:" + values(45, 500) + "\n");
  EXPECT_EQ(t().roundTable[0][29], 529);
  EXPECT_EQ(t().roundTable[1][0], before.roundTable[1][0]) << "nothing spills into round 2";
}

TEST_F(TradingTuning, AMissingFileGivesNoKeys) {
  LeagueTuning_LoadTradingText("");
  // Empty text holds no keys, so the tables must still equal a fresh set of defaults.
  const LeagueTradingTuning defaults = LeagueTuning_DefaultTrading();
  EXPECT_EQ(t().bestValue, defaults.bestValue);
  EXPECT_EQ(t().roundTable[2][10], defaults.roundTable[2][10]);
}

}  // namespace

namespace {

class RatingTuning : public ::testing::Test {
 protected:
  void SetUp() override { LeagueTuning_ResetRatingTables(); }
  void TearDown() override { LeagueTuning_ResetRatingTables(); }
};

// A key is an area name plus a level from 1 to 10 without regard to case, and level n is stored at
// index n - 1: "lockerRoom3: -2" sets index 2.
TEST_F(RatingTuning, UpgradeKeysNameTheirAreaAndLevel) {
  LeagueTuning_LoadUpgradeEffectsText(
      "scouting1: 4\nSCOUTING10: 9\nlockerRoom3: -2\nmedical05: 7\ntravel11: 8\ncoaching0: 6\npractice2: 1 2 3\n");
  const LeagueUpgradeEffects& t = LeagueTuning_UpgradeEffects();
  EXPECT_EQ(t.effect[UPGRADE_SCOUTING][0], 4);
  EXPECT_EQ(t.effect[UPGRADE_SCOUTING][9], 9);
  EXPECT_EQ(t.effect[UPGRADE_LOCKER_ROOM][2], -2);
  EXPECT_EQ(t.effect[UPGRADE_PRACTICE][1], 1) << "the first value only";
  // The 2 that follows on the same line must not run on into level 3.
  EXPECT_EQ(t.effect[UPGRADE_PRACTICE][2], 0);
  // A leading zero, 11 and 0 name no level: nothing is written.
  for (int area : {UPGRADE_MEDICAL, UPGRADE_TRAVEL, UPGRADE_COACHING})
    for (int level = 0; level < LEAGUE_UPGRADE_LEVELS; ++level) EXPECT_EQ(t.effect[area][level], 0) << area;
}

// A key must match in full. A list shorter than its table leaves the remaining elements at their
// reset value, 0.
TEST_F(RatingTuning, MoraleKeysAreComparedWithoutTheirColon) {
  LeagueTuning_LoadMoraleModelText(
      "TeamPointsThresholds: 14 12 10 8 6\nlockermodifiers: 0 1 2 3 4 5 6 7 8 9 10 11\n"
      "MoralModifiers: 5 4\nVarrowModifier: 1.5 0.25 9\nTeamPointsModifiersX: 3\n");
  const LeagueMoraleModel& m = LeagueTuning_MoraleModel();
  EXPECT_EQ(m.teamPointsThresholds[0], 14);
  EXPECT_EQ(m.teamPointsThresholds[4], 6);
  EXPECT_EQ(m.lockerModifiers[9], 9) << "values past the list are dropped";
  EXPECT_EQ(m.moralModifiers[0], 5);
  EXPECT_EQ(m.moralModifiers[2], 0);
  EXPECT_FLOAT_EQ(m.varrowModifier[0], 1.5f);
  EXPECT_FLOAT_EQ(m.varrowModifier[1], 0.25f);
  EXPECT_EQ(m.teamPointsModifiers[0], 0) << "a longer key is another key";
  EXPECT_EQ(m.moralThresholds[1], 0);
}

}  // namespace

namespace {

class FranchiseTuning : public ::testing::Test {
 protected:
  void SetUp() override { LeagueTuning_ResetFranchiseTables(); }
  void TearDown() override { LeagueTuning_ResetFranchiseTables(); }
};

// A key is an archetype name followed by an attribute name, and the two choose the row and column
// of archetypes. "offensive_defenseman_passing" and "defenseman_passing" share column 7 but must
// land in separate rows, 7 and 8.
TEST_F(FranchiseTuning, RookieArchetypesTakeTheLastNameThatBeginsTheKey) {
  LeagueTuning_LoadRookiesText(
      "offensive_defenseman_passing: 31\ndefenseman_passing: 17\nbutterfly_goalie_breakaway: 9\n"
      "butterfly_goalie_shotpower: 5\ngrinder_glovehigh: 4\nnobody_speed: 3\nspeedster_PUCKCONTROL: 0x10\n"
      "potential_high_min: 300\npotential_low_percentage: 12\n");
  const LeagueRookieTuning& r = LeagueTuning_Rookies();
  EXPECT_EQ(r.archetypes[7][7], 31);
  EXPECT_EQ(r.archetypes[8][7], 17);
  EXPECT_EQ(r.archetypes[10][18], 9);
  EXPECT_EQ(r.archetypes[5][17], 16);
  // 300 % 256 is 44: the value wraps and is not held at 255.
  EXPECT_EQ(r.potentialHighMin, 300 % 256) << "stored in 8 bits";
  EXPECT_EQ(r.potentialLowPercentage, 12);
  // A goalie attribute on a skater, a skater-only one on a goalie, an unknown archetype: nothing.
  int16_t sum = 0;
  for (int a = 0; a < LEAGUE_ARCHETYPES; ++a)
    for (int e = 0; e < LEAGUE_ARCHETYPE_ENTRIES; ++e) sum = int16_t(sum + r.archetypes[a][e]);
  // The four accepted values add up to 73. The rejected 5, 4 and 3 would raise the sum wherever
  // they were stored, so this one check covers the whole table. It relies on the entries being 0
  // after the reset.
  EXPECT_EQ(sum, 31 + 17 + 9 + 16);
}

TEST_F(FranchiseTuning, TheDefaultsAreTheBuiltInTables) {
  const LeagueAccomplishments& a = LeagueTuning_Accomplishments();
  EXPECT_EQ(a.tradePoints, 10);
  EXPECT_EQ(a.tradeCap, 50);
  EXPECT_EQ(a.awardPoints, 5);
  EXPECT_EQ(a.sellOutPoints, 2);
  // Each row is lower bound, upper bound and points. The bands follow on without a gap: one ends
  // at 5 and the next starts at 6.
  const int profit[5][3] = {{0, 1, 125}, {2, 5, 75}, {6, 10, 60}, {11, 20, 35}, {21, 30, 20}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(a.profit[i].lower, profit[i][0]);
    EXPECT_EQ(a.profit[i].upper, profit[i][1]);
    EXPECT_EQ(a.profit[i].points, profit[i][2]);
  }
  const int playoffs[5] = {20, 30, 40, 60, 100};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a.playoffs[i].points, playoffs[i]);
  EXPECT_EQ(a.gmRankings[5].lower, 30);
  EXPECT_EQ(a.gmRankings[5].points, 20);
  EXPECT_EQ(a.draftPosition[2].points, 25);
  EXPECT_EQ(a.attendance[4].points, 10);

  const LeagueGMContractLogic& g = LeagueTuning_GMContractLogic();
  const float expenses[3] = {1.0f, 0.5f, 0.2f};
  // Of the fields checked here, expensesTooMuch alone differs between the three categories.
  for (int c = 0; c < 3; ++c) {
    const LeagueGMCategory& cat = g.categories[c];
    EXPECT_EQ(cat.prestigePositionsWanted[0], 3);
    EXPECT_EQ(cat.prestigePositionsWanted[1], 2);
    EXPECT_EQ(cat.prestigePositionsWanted[2], 1);
    EXPECT_FLOAT_EQ(cat.expensesTooMuch, expenses[c]);
    EXPECT_FLOAT_EQ(cat.signingDraftPicksWhenSalaryHigh, -20.0f);
    EXPECT_FLOAT_EQ(cat.draftPickPositionFillingInterest, -0.2f);
    EXPECT_FLOAT_EQ(cat.lastTenLostWorry, 0.5f);
    EXPECT_EQ(cat.evaluateEveryXOf100, 25);
    EXPECT_FLOAT_EQ(cat.freeAgentInterest[4][3], 0.2f);
  }
  const LeagueRookieTuning& r = LeagueTuning_Rookies();
  // Minimum and range alternate for high, medium and low, in the same order as got below.
  const int potentials[6] = {85, 10, 65, 20, 50, 15};
  const uint8_t got[6] = {r.potentialHighMin, r.potentialHighRange, r.potentialMediumMin,
                          r.potentialMediumRange, r.potentialLowMin, r.potentialLowRange};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], potentials[i]);
  EXPECT_EQ(r.potentialHighPercentage, 85);
  EXPECT_EQ(r.potentialMediumPercentage, 50);
}

// Keys of one list fill its entries in the order they appear. "playoffs_final" is the first
// playoff key in the text, so it replaces entry 0 despite its ending.
TEST_F(FranchiseTuning, ListKeysFillTheNextEntryAndPairedKeysTheirFields) {
  GMBrain::LoadAccomplishmentsText(
      "profit1: 0 3 200\nprofit2: 4 8 150\ntrade_moves: 12\nplayoffs_final: 4 500\n"
      "draft_position_a: 1 1 1\ndraft_position_b: 2 2 2\ndraft_position_c: 3 3 3\ndraft_position_d: 4 4 4\n");
  const LeagueAccomplishments& a = LeagueTuning_Accomplishments();
  EXPECT_EQ(a.profit[0].points, 200);
  EXPECT_EQ(a.profit[1].lower, 4);
  EXPECT_EQ(a.profit[1].points, 150);
  EXPECT_EQ(a.profit[2].points, 60) << "the rest keep their defaults";
  EXPECT_EQ(a.tradePoints, 12);
  EXPECT_EQ(a.tradeCap, 50) << "a missing second value keeps its default";
  // With two values the first is the lower bound and the second the points; a profit key has the
  // upper bound between them.
  EXPECT_EQ(a.playoffs[0].lower, 4);
  EXPECT_EQ(a.playoffs[0].points, 500);
  EXPECT_EQ(a.draftPosition[2].points, 3) << "a fourth entry is dropped";
}

// The loader remembers the last category key and applies later keys to that category:
// GMCATEGORY_CHEAP selects index 2 and GMCATEGORY_AVERAGE_MONEY index 1. The order of lines
// therefore matters. A position name picks the element to set, here DEFENSE for 1 and goalies for
// 2.
TEST_F(FranchiseTuning, CategoriesTakeTheKeysThatFollowThem) {
  LeagueTuning_LoadGMContractLogicText(
      "PRESTIGE_POSITIONS_WANTED: DEFENSE 4\nGMCATEGORY_CHEAP:\nPRESTIGE_POSITIONS_WANTED: goalies 7\n"
      "PRESTIGE_POSITIONS_WANTED: 5\nPERCENTAGE_OF_AVERAGE_TEAM_EXPENSES_IS_TOO_MUCH_WHEN_OVER: 40\n"
      "GMCATEGORY_AVERAGE_MONEY:\nNUMBER_OF_LAST_TEN_GAMES_LOST_TO_GET_US_WORRIED: 7\n"
      "INTEREST_IN_CHEAP_FREE_AGENTS_WHEN_COSTS_HIGH: 0.9\nINTEREST_IN_YOUNG_FREE_AGENTS_WHEN_TEAM_SUCKS: 0.7\n"
      "EVALUATE_FREE_AGENTS_AND_ROSTER_EVERY_X_TIMES_OUT_OF_100:\n");
  const LeagueGMContractLogic& g = LeagueTuning_GMContractLogic();
  EXPECT_EQ(g.categories[0].prestigePositionsWanted[1], 4) << "category 0 before the first category key";
  EXPECT_EQ(g.categories[2].prestigePositionsWanted[2], 7);
  EXPECT_EQ(g.categories[2].prestigePositionsWanted[0], 3) << "one value is too few";
  EXPECT_EQ(g.categories[1].prestigePositionsWanted[2], 1);
  EXPECT_EQ(g.categories[0].prestigePositionsWanted[2], 1);
  // The text gives a percentage, so 40 is stored as 0.4.
  EXPECT_FLOAT_EQ(g.categories[2].expensesTooMuch, 0.4f);
  // The text gives games out of ten, so 7 is stored as 0.7.
  EXPECT_FLOAT_EQ(g.categories[1].lastTenLostWorry, 0.7f);
  EXPECT_FLOAT_EQ(g.categories[1].freeAgentInterest[3][2], 0.9f) << "cheap, costs high";
  EXPECT_FLOAT_EQ(g.categories[1].freeAgentInterest[4][0], 0.7f) << "young, team sucks";
  EXPECT_EQ(g.categories[1].evaluateEveryXOf100, 25) << "a key without values is ignored";
}

// A day row is set as a whole or not at all: two values change nothing, and a fourth is ignored.
TEST_F(FranchiseTuning, DayRowsNeedThreeValuesAndListsStayInTheirTables) {
  LeagueTuning_LoadDayEffectText("game: 1 2 3 4\ndayoff: 5 6\nDAYOFF: 7 8 9\nlongPractice: x 0x1F -3\n");
  const LeagueDayEffects& d = LeagueTuning_DayEffects();
  EXPECT_EQ(d.rows[0][2], 3);
  EXPECT_EQ(d.rows[4][0], 7) << "the two-value line left the row, the later one set it";
  // The x is not a number and reads 0, yet it still takes its place, so 0x1F (31) and -3 stay in
  // the second and third columns.
  EXPECT_EQ(d.rows[3][0], 0);
  EXPECT_EQ(d.rows[3][1], 31);
  EXPECT_EQ(d.rows[3][2], -3);

  LeagueTuning_LoadAttendanceText("NightOfWeekModifier: 4 9 11 13\nPlayoffModifier: 1 2\nFranchiseYearModifier: 6 7\n"
                                  "prestigemodifier: 1 2 3 4 5 6 7 8\n");
  const LeagueAttendanceTuning& t = LeagueTuning_Attendance();
  EXPECT_EQ(t.nightOfWeek[1], 9);
  EXPECT_EQ(t.playoff[1], 2);
  // Two values were given, so the third element keeps its reset value.
  EXPECT_EQ(t.playoff[2], 0);
  EXPECT_EQ(t.franchiseYear, 6);
  EXPECT_EQ(t.prestige[6], 7);
  // The prestige line has eight values; the seventh is stored above, and the eighth must not reach
  // this table.
  EXPECT_EQ(t.marketingLevel[0], 0) << "what follows a table is not spilled into the next";

  // The GMBrain loaders fill the same global tables as the LeagueTuning ones, so the fixture's
  // reset covers them too.
  GMBrain::LoadTVContractText("ContractDollars: 1000 2000\nPrestige: 90 80 70 60 50 40 30\nMissing: 1\n");
  const LeagueTVContractTuning& tv = LeagueTuning_TVContract();
  EXPECT_EQ(tv.contractDollars[1], 2000);
  EXPECT_EQ(tv.prestige[5], 40);
  // The text has no key for this field, and neither the seventh prestige value nor the unknown key
  // may change it.
  EXPECT_EQ(tv.franchiseYear, 0);
}

}  // namespace

namespace {

std::string dataText(const char* name) { return TuningDataText(name); }

// The data set's texts restate the built-in tables where the Part gives them.
TEST(TuningData, TheShippedTextsHoldTheBuiltInValues) {
  // This test has no fixture, so it resets the tables itself. Starting from the defaults, a value
  // in a text that differs from the built-in one shows up in the comparisons below.
  LeagueTuning_ResetTrading();
  LeagueTuning_ResetFranchiseTables();
  LeagueTuning_LoadTradingText(dataText("tuneTrading.txt"));
  GMBrain::LoadAccomplishmentsText(dataText("tuneGMAccomplishments.txt"));
  LeagueTuning_LoadRookiesText(dataText("tuneRookies.txt"));
  const LeagueTradingTuning trading = LeagueTuning_DefaultTrading();
  // The comparison is byte by byte over the whole struct, so it covers fields that no other test
  // names.
  EXPECT_EQ(std::memcmp(&trading, &LeagueTuning_Trading(), sizeof trading), 0);
  const LeagueAccomplishments accomplishments = LeagueTuning_DefaultAccomplishments();
  EXPECT_EQ(std::memcmp(&accomplishments, &LeagueTuning_Accomplishments(), sizeof accomplishments), 0);
  const LeagueRookieTuning rookies = LeagueTuning_DefaultRookies();
  EXPECT_EQ(rookies.potentialHighMin, LeagueTuning_Rookies().potentialHighMin);
  EXPECT_EQ(rookies.potentialMediumPercentage, LeagueTuning_Rookies().potentialMediumPercentage);
  // Failed EXPECT checks do not end a test, so these resets still run and later tests find the
  // defaults.
  LeagueTuning_ResetTrading();
  LeagueTuning_ResetFranchiseTables();
}

}  // namespace
