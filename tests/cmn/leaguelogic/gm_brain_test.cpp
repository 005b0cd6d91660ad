#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "cmn/league/records/league_free_agents_reader.h"
#include "cmn/league/records/league_player_info_reader.h"
#include "cmn/league/records/league_player_rating.h"
#include "cmn/league/records/league_rookie_info_reader.h"
#include "cmn/league/records/league_rookie_writer.h"
#include "cmn/league/records/league_roster_info_reader.h"
#include "cmn/league/records/league_state_values.h"
#include "cmn/leaguelogic/contract_negotiation.h"
#include "cmn/leaguelogic/free_agent_pool.h"
#include "franchise_fixture.h"

namespace {

constexpr int32_t CHEAP_TEAM = 0;  // team 0's general manager is of the cheap category

class ContractNegotiationTest : public FranchiseTest {};
class GMBrainTest : public FranchiseTest {
 protected:
  // A league player who is a free agent (LFRE), born in the year.
  int32_t AddFreeAgent(int32_t position, int32_t rating, int32_t birthYear, int32_t money) {
    LeaguePlayerRecord record{};
    std::snprintf(record.firstName, sizeof record.firstName, "Free%d", int(nextIndex));
    std::snprintf(record.lastName, sizeof record.lastName, "Agent%d", int(nextIndex));
    record.position = int8_t(position);
    for (uint8_t& r : record.ratings) r = uint8_t(rating);
    record.birthYear = int16_t(birthYear);
    record.birthMonth = record.birthDay = 1;
    record.money = money;
    const int32_t index = nextIndex++;
    EXPECT_TRUE(LeaguePlayerContractWriter().InsertLeaguePlayer(&record, index, index, true));
    Run("insert into 'ERFL' set 'ERFL'.'XDNI' = %d4\n", index);
    return index;
  }
  static std::vector<int32_t> RosterIds(int32_t team) {
    RosterBrain roster(team);
    std::vector<int32_t> ids;
    for (int32_t pos = 0; pos < roster.GetPlayerCount(); ++pos) ids.push_back(roster.GetPlayerId(pos));
    return ids;
  }
  static bool OnFreeAgentList(int32_t player) { return FreeAgentPool().FindPlayer(player) >= 0; }

  // The fixture's valid team with every contract running two more years.
  static std::vector<FixtureRow> SignedTeam() {
    std::vector<FixtureRow> rows = ValidTeam();
    for (FixtureRow& row : rows) row.birthYear = 1975, row.money = 1000000, row.years = 2;
    return rows;
  }
};

}  // namespace

TEST_F(ContractNegotiationTest, SalaryScaleRunsFromTheFloorThroughATenthOfTheCapToTheCap) {
  struct Case {
    int32_t floor, cap, rating;
    double expected;
  };
  const Case cases[] = {{300000, 12000000, 0, 300000},   {300000, 12000000, 30, 1200000},
                        {300000, 12000000, 49, 12000000}, {500000, 20000000, 0, 500000},
                        {500000, 20000000, 30, 2000000},  {500000, 20000000, 49, 20000000},
                        {300000, 12000000, 15, 750000}};
  for (const Case& c : cases) {
    LeagueStateValueWriter().Write(21, c.floor);
    LeagueStateValueWriter().Write(22, c.cap);
    EXPECT_NEAR(ContractNegotiation::SalaryScale(c.rating), c.expected, 1.0) << c.rating;
  }
}

TEST_F(ContractNegotiationTest, PricesAreCappedAndLimitedByTheSeason) {
  struct Case {
    double base;
    int32_t years, legal, season, expected;
  };
  const Case cases[] = {
      {20000000, 2, 5, 2005, 15000000},  // over 13,000,000: 13 million and one a season since 2003
      {60000000, 2, 5, 2003, 13000000},  // the maximum first, then the limit
      {10000000, 1, 0, 2003, 10450000},  // 0.95 for one year, 1.1 for legal level 0
      {1000000, 6, 9, 2003, 1104000},    // 1.2 for six years, 0.92 for level 9
      {1000000, 9, 12, 2003, 1104000},   // years and level held to their tables
  };
  for (const Case& c : cases)
    EXPECT_NEAR(ContractNegotiation::PriceFromBase(c.base, c.years, c.legal, c.season), c.expected, 1) << c.base;
}

TEST_F(ContractNegotiationTest, AnAskingPriceStartsFromTheLargerOfSalaryAndScale) {
  WriteTeam({{0, 0, 20, false, {}, NONE, -1, 1975, 5000000, 1}, {0, 0, 20, false, {}, NONE, -1, 1975, 100000, 1}});
  LeagueGMRecord gm = ReadGM(CHEAP_TEAM);
  gm.upgrades[UPGRADE_LEGAL] = 3;
  WriteGM(gm);
  // 5,000,000 x 1.05 x 1.03 (three years) x 1.03 (legal level 3).
  EXPECT_NEAR(ContractNegotiation::AskingPrice(FIXTURE_FIRST_INDEX, 3, CHEAP_TEAM), 5569725, 1);
  // The scale of his adjusted rating (about 900,000) beats a salary of 100,000.
  LeaguePlayerRecord record{};
  LeaguePlayerInfoReader().ReadPlayer(FIXTURE_FIRST_INDEX + 1, &record);
  const double scale = ContractNegotiation::SalaryScale(LeaguePlayer_ComputeAdjustedRating(record));
  EXPECT_GT(scale, 800000);
  EXPECT_NEAR(ContractNegotiation::AskingPrice(FIXTURE_FIRST_INDEX + 1, 2, CHEAP_TEAM), scale * 1.05 * 1.03, 1);
}

TEST_F(ContractNegotiationTest, TheMaximumIsAlwaysTakenAndAFullPriceNeverRefused) {
  WriteTeam({{0, 0, 20, false, {}, NONE, -1, 1975, 5000000, 1}});
  const int32_t price = ContractNegotiation::AskingPrice(FIXTURE_FIRST_INDEX, 2, CHEAP_TEAM);
  for (uint32_t seed = 1; seed <= 50; ++seed) {
    RUNTIME_srand(seed);
    EXPECT_EQ(ContractNegotiation::Accepts(FIXTURE_FIRST_INDEX, GM_MAX_SALARY, 2, CHEAP_TEAM), CONTRACT_ACCEPTED_MAXIMUM);
    EXPECT_EQ(ContractNegotiation::Accepts(FIXTURE_FIRST_INDEX, price, 2, CHEAP_TEAM), CONTRACT_ACCEPTED);
    // Below 80 % of the price every draw refuses.
    EXPECT_EQ(ContractNegotiation::Accepts(FIXTURE_FIRST_INDEX, int32_t(price * 0.79), 2, CHEAP_TEAM),
              CONTRACT_REFUSED);
  }
}

TEST_F(GMBrainTest, UpgradeCostsAreTheLevelsStepsAndTheFixedCosts) {
  LeagueGMRecord gm{};
  EXPECT_EQ(GMBrain::UpgradeCosts(gm), 7250000);
  std::fill(std::begin(gm.upgrades), std::end(gm.upgrades), 9);
  EXPECT_EQ(GMBrain::UpgradeCosts(gm), 9500000);
  gm.upgrades[0] = 0;
  EXPECT_EQ(GMBrain::UpgradeCosts(gm), 9275000);
}

TEST_F(GMBrainTest, ANegativeInterestEndsASigningUnchanged) {
  WriteTeam(SignedTeam());
  GMBrain brain(CHEAP_TEAM);
  EXPECT_FALSE(brain.TrySign(0, -0.1f, false));
  EXPECT_EQ(Contract(FIXTURE_FIRST_INDEX).years, 2);
  // An interest below 0.45 offers half the price: every answer refuses.
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    RUNTIME_srand(seed);
    EXPECT_FALSE(brain.TrySign(0, 0.3f, false));
  }
  EXPECT_EQ(Contract(FIXTURE_FIRST_INDEX).years, 2);
  EXPECT_EQ(Contract(FIXTURE_FIRST_INDEX).money, 1000000);
  // A forced signing ignores the interest and writes the full offer.
  EXPECT_TRUE(brain.TrySign(0, -0.1f, true));
  EXPECT_GE(Contract(FIXTURE_FIRST_INDEX).years, 1);
}

TEST_F(GMBrainTest, AGoalieWithAnExpiringContractOnATwoGoalieTeamIsKeptWhenEveryOfferFails) {
  std::vector<FixtureRow> rows = SignedTeam();
  rows.pop_back();                 // the spare goalie: two goalies left
  rows[18].years = 0;              // the starting goalie's contract runs out
  LeagueTuning_GMContractLogic().categories[GM_CHEAP].renewingNumberOnePlayer = -5.0f;  // no offer is made
  WriteTeam(rows);
  const int32_t goalie = FIXTURE_FIRST_INDEX + 18;
  GMBrain(CHEAP_TEAM).ResignPlayers();
  const std::vector<int32_t> ids = RosterIds(CHEAP_TEAM);
  EXPECT_NE(std::find(ids.begin(), ids.end(), goalie), ids.end());
  EXPECT_FALSE(OnFreeAgentList(goalie));
  EXPECT_GE(Contract(goalie).years, 1) << "signed by force";
  // Everyone else lost a year.
  EXPECT_EQ(Contract(FIXTURE_FIRST_INDEX).years, 1);
  EXPECT_EQ(ReadGM(CHEAP_TEAM).sala, [&] {
    uint32_t sum = 0;
    for (int32_t id : ids) sum += uint32_t(Contract(id).money);
    return sum;
  }());
}

// When the salary test fails, re-signing adds the category's value of
// "INTEREST_IN_HIGH_PRICED_PLAYERS_WHEN_TEAM_SALARY_IS_LOW:".
TEST_F(GMBrainTest, ResigningAddsTheLowSalaryInterestWhenTheSalaryTestFails) {
  struct Case {
    float low, high;
    bool leaves;
  };
  for (const Case& c : {Case{-5.0f, 5.0f, true}, Case{1.0f, -5.0f, false}}) {
    std::vector<FixtureRow> rows = SignedTeam();
    rows[20].years = 0;  // the spare forward, a centre among five
    rows[20].money = 0;  // far below 1.25 x his scale
    WriteTeam(rows);
    Empty("'ERFL'");
    LeagueGMContractLogic& logic = LeagueTuning_GMContractLogic();
    logic.categories[GM_CHEAP].highPricedWhenSalaryLow = c.low;
    logic.categories[GM_CHEAP].highPricedWhenSalaryHigh = c.high;
    const int32_t spare = nextIndex - 3;
    GMBrain(CHEAP_TEAM).ResignPlayers();
    const std::vector<int32_t> ids = RosterIds(CHEAP_TEAM);
    EXPECT_EQ(std::find(ids.begin(), ids.end(), spare) == ids.end(), c.leaves) << c.low;
    EXPECT_EQ(OnFreeAgentList(spare), c.leaves) << c.low;
    if (!c.leaves) {
      EXPECT_GT(Contract(spare).money, 0);
    }
  }
}

TEST_F(GMBrainTest, ATeamOfFortyOrAPlayerOffTheListSignsNobody) {
  std::vector<FixtureRow> rows = SignedTeam();
  while (rows.size() < 40) rows.push_back({0, 0, 10, false, {}, NONE, 50 + int32_t(rows.size()), 1980, 500000, 1});
  WriteTeam(rows);
  const int32_t agent = AddFreeAgent(0, 30, 1980, 800000);
  GMBrain brain(CHEAP_TEAM);
  EXPECT_FALSE(brain.SignFreeAgent(agent, 900000, 2, true));
  EXPECT_TRUE(OnFreeAgentList(agent));
  EXPECT_EQ(RosterIds(CHEAP_TEAM).size(), 40u);
  EXPECT_EQ(ReadGM(CHEAP_TEAM).expe, 0);
  EXPECT_FALSE(brain.SignFreeAgent(FIXTURE_FIRST_INDEX, 900000, 2, true)) << "not a free agent";
  EXPECT_EQ(LeagueTransactions_Count(), 0);
}

TEST_F(GMBrainTest, ASignedFreeAgentJoinsChargesTheExpensesUpToTheirCapAndScoresAMove) {
  WriteTeam(SignedTeam());
  const int32_t agent = AddFreeAgent(3, 30, 1980, 800000);
  LeagueGMRecord gm = ReadGM(CHEAP_TEAM);
  gm.expe = 1999999000;
  gm.reve = 5000000;
  WriteGM(gm);
  GMBrain brain(CHEAP_TEAM);
  ASSERT_TRUE(brain.SignFreeAgent(agent, 60000000, 3, true));
  const std::vector<int32_t> ids = RosterIds(CHEAP_TEAM);
  EXPECT_NE(std::find(ids.begin(), ids.end(), agent), ids.end());
  EXPECT_FALSE(OnFreeAgentList(agent));
  EXPECT_EQ(Contract(agent).money, GM_MAX_SALARY);
  EXPECT_EQ(Contract(agent).years, 3);
  gm = ReadGM(CHEAP_TEAM);
  EXPECT_EQ(gm.expe, GM_MAX_EXPENSES);
  EXPECT_EQ(gm.prof, 0) << "never below 0";
  EXPECT_EQ(gm.sala, uint32_t(int64_t(ids.size() - 1) * 1000000 + GM_MAX_SALARY));
  EXPECT_EQ(gm.points[GM_TPTS], 10) << "one trade move at the default points";
  EXPECT_EQ(gm.points[GM_EPTS], 10);
  ASSERT_EQ(LeagueTransactions_Count(), 1);
  EXPECT_EQ(LeagueTransactions_Get(0)->kind, LEAGUE_TRANSACTION_SIGNING);
  EXPECT_EQ(LeagueTransactions_Get(0)->player, agent);
}

// Every contract pays at least the league's salary floor (state value 21,
// 300,000 while there is none) and at most the maximum.
TEST_F(GMBrainTest, AContractPaysAtLeastTheSalaryFloor) {
  EXPECT_EQ(Contract_Salary(45000), 300000);
  EXPECT_EQ(Contract_Salary(GM_MAX_SALARY + 10), GM_MAX_SALARY);
  LeagueStateValueWriter().Write(21, 500000);
  EXPECT_EQ(Contract_Salary(499999), 500000);
  EXPECT_EQ(Contract_Salary(812345), 812340);
  WriteTeam(SignedTeam());
  const int32_t agent = AddFreeAgent(3, 30, 1980, 40000);
  GMBrain brain(CHEAP_TEAM);
  ASSERT_TRUE(brain.SignFreeAgent(agent, 45000, 2, false));
  EXPECT_EQ(Contract(agent).money, 500000);
}

TEST_F(GMBrainTest, UpgradeSpendingRaisesAreasUntilThePointsOrTheLevelsRunOut) {
  struct Case {
    int32_t points;
    std::vector<int32_t> levels;
    int32_t pointsLeft;
    int32_t levelSum;
  };
  const std::vector<Case> cases = {
      {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
      {4, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, 4, 90},
      {5, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 5},
      {5, {9, 9, 9, 9, 9, 9, 9, 9, 9, 7}, 3, 90},
      {12, {9, 2, 9, 9, 9, 9, 9, 9, 9, 9}, 5, 90},
  };
  for (uint32_t seed : {1u, 7u, 99u})
    for (const Case& c : cases) {
      RUNTIME_srand(seed);
      LeagueGMRecord gm{};
      gm.points[GM_UPTS] = c.points;
      std::copy(c.levels.begin(), c.levels.end(), gm.upgrades);
      GMUpgrades::Spend(&gm);
      EXPECT_EQ(gm.points[GM_UPTS], c.pointsLeft) << c.points;
      int32_t sum = 0;
      for (int32_t level : gm.upgrades) {
        EXPECT_LE(level, 9);
        sum += level;
      }
      EXPECT_EQ(sum, c.levelSum) << c.points;
    }
}

// Interests above 1 (here up to 2.9) are held to 1 for the offer factor.
TEST_F(GMBrainTest, AFreeAgentOfAnyInterestGetsAnOfferFromTheTable) {
  WriteTeam({{0, 0, 20, false, {}, NONE, -1, 1975, 1000000, 2}, {4, 0, 20, false, {}, NONE, -1, 1975, 1000000, 2}});
  LeagueGMContractLogic& logic = LeagueTuning_GMContractLogic();
  logic.categories[GM_CHEAP].evaluateEveryXOf100 = 100;
  for (auto& kind : logic.categories[GM_CHEAP].freeAgentInterest)
    for (float& v : kind) v = 0.5f;
  const int32_t agent = AddFreeAgent(0, 30, 1985, 0);
  GMBrain(CHEAP_TEAM).EvaluateFreeAgents();
  const std::vector<int32_t> ids = RosterIds(CHEAP_TEAM);
  EXPECT_NE(std::find(ids.begin(), ids.end(), agent), ids.end());
  EXPECT_GT(Contract(agent).money, 0);
}

TEST_F(GMBrainTest, NoEvaluationWithoutTheDrawOrAReason) {
  WriteTeam(SignedTeam());
  const int32_t agent = AddFreeAgent(0, 30, 1985, 0);
  LeagueGMContractLogic& logic = LeagueTuning_GMContractLogic();
  logic.categories[GM_CHEAP].evaluateEveryXOf100 = 0;
  GMBrain(CHEAP_TEAM).EvaluateFreeAgents();
  EXPECT_TRUE(OnFreeAgentList(agent));
  // A winning team with average money has no reason to look.
  logic.categories[GM_CHEAP].evaluateEveryXOf100 = 100;
  WriteSeasonStats(CHEAP_TEAM, 10, 0);
  GMBrain(CHEAP_TEAM).EvaluateFreeAgents();
  EXPECT_TRUE(OnFreeAgentList(agent));
}

TEST_F(GMBrainTest, ANewLeagueDrawsEveryValueSixTimesAndGivesEveryManagerNewNames) {
  for (int32_t team = 0; team < GM_TEAMS; ++team) {
    LeagueGMRecord gm = ReadGM(team);
    gm.tvam = 20;
    WriteGM(gm);
  }
  GMBrain::SetUpNewLeague();
  int32_t draws[6] = {};
  std::vector<std::string> firsts, lasts;
  for (int32_t team = 0; team < GM_TEAMS; ++team) {
    const LeagueGMRecord gm = ReadGM(team);
    ASSERT_GE(gm.tend, 1);
    ASSERT_LE(gm.tend, 5);
    ++draws[gm.tend];
    firsts.push_back(gm.firstName);
    lasts.push_back(gm.lastName);
    EXPECT_EQ(gm.reve, 20000000);
    EXPECT_EQ(gm.prof, 20000000 - 7250000);
  }
  for (int32_t v = 1; v <= 5; ++v) EXPECT_EQ(draws[v], 6);
  for (auto* names : {&firsts, &lasts}) {
    std::sort(names->begin(), names->end());
    EXPECT_EQ(std::adjacent_find(names->begin(), names->end()), names->end());
    EXPECT_FALSE(names->front().empty());
  }
}

TEST_F(GMBrainTest, ASeasonStartClearsTheSeasonAndRaisesTicketPrices) {
  LeagueGMRecord gm = ReadGM(CHEAP_TEAM);
  gm.points[GM_YPTS] = gm.points[GM_TPTS] = gm.expe = gm.mora = 7;
  gm.points[GM_EPTS] = 300;
  gm.tpse = 149;
  gm.tppl = 60;
  WriteGM(gm);
  GMBrain::LoadTVContractText("ContractDollars: 30 20 10 5 4 3\nPrestige: 90 80 70 60 50 40\n");
  franchise->computerFlags[CHEAP_TEAM] = 0;  // a user team keeps its contract
  gm.tvam = 12;
  WriteGM(gm);
  GMBrain::StartSeason();
  gm = ReadGM(CHEAP_TEAM);
  EXPECT_EQ(gm.points[GM_YPTS] + gm.points[GM_TPTS] + gm.expe + gm.mora, 0);
  EXPECT_EQ(gm.points[GM_EPTS], 300);
  EXPECT_EQ(gm.tpse, 150);
  EXPECT_EQ(gm.tppl, 62);
  EXPECT_EQ(gm.tvam, 12);
  EXPECT_EQ(gm.reve, 12000000);
  EXPECT_EQ(gm.prof, 12000000 - 7250000);
}

// A drafted rookie below the bar, or one the roster has no room for, loses
// his pick; one above it signs, joins the roster and his pick is used up.
TEST_F(GMBrainTest, DraftedRookiesSignOrLoseTheirPick) {
  for (const char* table : {"'TBRL'", "'APRL'", "'AGRL'"}) Empty(table);
  LeagueRookieWriter writer;
  for (uint8_t rating : {5, 30}) {
    LeaguePlayerRecord rookie{};
    std::snprintf(rookie.lastName, sizeof rookie.lastName, "Rookie%d", int(rating));
    rookie.position = 1;
    rookie.birthYear = 1985;
    for (uint8_t& r : rookie.ratings) r = rating;
    ASSERT_TRUE(writer.InsertRookie(&rookie));
  }
  const auto pick = [&](int32_t index, int32_t rookie) {
    Run("insert into '_PDL' set '_PDL'.'XDNI' = %d4 and '_PDL'.'MAET' = %d4 and '_PDL'.'_NWO' = %d4 and "
        "'_PDL'.'NUOR' = %d4 and '_PDL'.'YALP' = %d4\n",
        index, CHEAP_TEAM, CHEAP_TEAM, 0, rookie);
  };
  WriteTeam(SignedTeam());
  pick(0, 0);
  pick(1, 1);
  GMBrain(CHEAP_TEAM).SignDraftPicks();
  EXPECT_EQ(CountRows("_PDL"), 0);
  const std::vector<int32_t> ids = RosterIds(CHEAP_TEAM);
  ASSERT_EQ(ids.size(), SignedTeam().size() + 1) << "only the rookie above the bar";
  LeaguePlayerRecord signedRookie{};
  LeaguePlayerInfoReader().ReadPlayer(ids.back(), &signedRookie);
  EXPECT_STREQ(signedRookie.lastName, "Rookie30");
  EXPECT_EQ(signedRookie.draftYear, 2004);
  EXPECT_GT(Contract(ids.back()).money, 0);
  EXPECT_GE(Contract(ids.back()).years, 1);
  EXPECT_LE(Contract(ids.back()).years, 3);
  EXPECT_EQ(ReadGM(CHEAP_TEAM).sala, uint32_t(SignedTeam().size()) * 1000000 + uint32_t(Contract(ids.back()).money));

  // A full roster has no room: the pick goes.
  std::vector<FixtureRow> rows = SignedTeam();
  while (rows.size() < 40) rows.push_back({0, 0, 10, false, {}, NONE, 50 + int32_t(rows.size()), 1980, 500000, 1});
  WriteTeam(rows);
  pick(2, 1);
  GMBrain(CHEAP_TEAM).SignDraftPicks();
  EXPECT_EQ(CountRows("_PDL"), 0);
  EXPECT_EQ(RosterIds(CHEAP_TEAM).size(), 40u);
}

// The computer teams draft in the order given, round by round, each pick
// owned by a computer team taking the best rookie left at its owner's
// neediest position (defence for an empty roster), else the best left; a
// user team's pick stays unused.
TEST_F(GMBrainTest, ComputerTeamsDraftTheRookiesTheyNeedInDraftOrder) {
  for (const char* table : {"'TBRL'", "'APRL'", "'AGRL'", "'_PDL'"}) Empty(table);
  LeagueRookieWriter writer;
  const struct {
    const char* name;
    uint8_t position, rating;
  } rookies[] = {{"Defence", 3, 20}, {"Centre", 0, 40}, {"Goalie", 4, 30}};
  for (const auto& r : rookies) {
    LeaguePlayerRecord rookie{};
    std::snprintf(rookie.lastName, sizeof rookie.lastName, "%s", r.name);
    rookie.position = r.position;
    rookie.birthYear = 1985;
    for (uint8_t& rating : rookie.ratings) rating = r.rating;
    ASSERT_TRUE(writer.InsertRookie(&rookie));
  }
  constexpr int32_t A = 20, B = 21;  // teams without roster rows
  const auto pick = [&](int32_t index, int32_t team, int32_t round, int32_t owner) {
    Run("insert into '_PDL' set '_PDL'.'XDNI' = %d4 and '_PDL'.'MAET' = %d4 and '_PDL'.'_NWO' = %d4 and "
        "'_PDL'.'NUOR' = %d4 and '_PDL'.'YALP' = %d4\n",
        index, team, owner, round, 255);
  };
  pick(0, A, 0, A);
  pick(1, B, 0, A);  // B's first pick traded to A
  pick(2, A, 1, A);
  pick(3, B, 1, B);
  std::vector<bool> computer(GM_TEAMS, false);
  computer[A] = true;
  EXPECT_EQ(GMBrain::Draft({A, B}, computer), 3);
  const auto drafted = [](int32_t team, int32_t round) {
    LeagueDraftPick p{};
    EXPECT_EQ(LeagueRosterInfoReader().ReadDraftPick(team, round, &p), 0);
    LeaguePlayerRecord rookie{};
    if (p.player == 255 || !LeagueRookieInfoReader().ReadRookie(p.player, &rookie)) return std::string("nobody");
    return std::string(rookie.lastName);
  };
  EXPECT_EQ(drafted(A, 0), "Defence");
  EXPECT_EQ(drafted(B, 0), "Centre") << "no defence left: the best rookie";
  EXPECT_EQ(drafted(A, 1), "Goalie");
  EXPECT_EQ(drafted(B, 1), "nobody") << "the user team drafts on its own screens";
  EXPECT_EQ(GMBrain::Draft({A, B}, computer), 0) << "a class drafts once";
}

// On random levels and points: the points spent are the fewer of the points
// and the levels missing to 9, every area only rises, and none passes 9.
TEST_F(GMBrainTest, UpgradeSpendingOnRandomLevelsSpendsWhatFits) {
  std::mt19937 random(76);
  for (int trial = 0; trial < 300; ++trial) {
    LeagueGMRecord gm{};
    int32_t missing = 0;
    for (int32_t& level : gm.upgrades) {
      level = int32_t(random() % 10);
      missing += 9 - level;
    }
    const int32_t points = int32_t(random() % 40);
    gm.points[GM_UPTS] = points;
    const LeagueGMRecord before = gm;
    RUNTIME_srand(uint32_t(random()));
    GMUpgrades::Spend(&gm);
    int32_t raised = 0;
    for (int a = 0; a < 10; ++a) {
      ASSERT_GE(gm.upgrades[a], before.upgrades[a]);
      ASSERT_LE(gm.upgrades[a], 9);
      raised += gm.upgrades[a] - before.upgrades[a];
    }
    ASSERT_EQ(raised, std::min(points, missing)) << trial;
    ASSERT_EQ(gm.points[GM_UPTS], points - raised) << trial;
  }
}

// The situation picks the column of the free-agent interest table: costs
// high when the team spends far above the managers' average, revenues low
// when it earns far below it, nothing for an average winning team.
TEST_F(GMBrainTest, TheTeamsMoneyPicksTheSituationOfTheInterest) {
  struct Case {
    int32_t expenses, revenue;
    int situation;  // the column given interest; -1: none
    bool signs;
  };
  const Case cases[] = {{10000000, 1000000, 2, true},  {1000000, 0, 1, true},  {1000000, 1000000, 2, false},
                        {10000000, 1000000, 1, false}, {1000000, 0, 2, false}};
  for (const Case& c : cases) {
    WriteTeam({{0, 0, 20, false, {}, NONE, -1, 1975, 1000000, 2}, {4, 0, 20, false, {}, NONE, -1, 1975, 1000000, 2}});
    WriteSeasonStats(CHEAP_TEAM, 10, 0);  // a winning team
    Empty("'ERFL'");
    for (int32_t team = 0; team < GM_TEAMS; ++team) {
      LeagueGMRecord gm = ReadGM(team);
      gm.expe = team == CHEAP_TEAM ? c.expenses : 1000000;
      gm.reve = team == CHEAP_TEAM ? c.revenue : 1000000;
      WriteGM(gm);
    }
    LeagueGMContractLogic& logic = LeagueTuning_GMContractLogic();
    logic = LeagueTuning_DefaultGMContractLogic();
    logic.categories[GM_CHEAP].evaluateEveryXOf100 = 100;
    logic.categories[GM_CHEAP].revenuesTooLow = 0.5f;
    for (auto& kind : logic.categories[GM_CHEAP].freeAgentInterest)
      for (int s = 0; s < LEAGUE_FREE_AGENT_SITUATIONS; ++s) kind[s] = s == c.situation ? 0.5f : 0.0f;
    // Cheap and young (0.5 each in the column), created (-0.2), at a position
    // short of its minimum (0.4): 1.2 in the column given interest, else 0.2.
    const int32_t agent = AddFreeAgent(0, 30, 1985, 0);
    GMBrain(CHEAP_TEAM).EvaluateFreeAgents();
    EXPECT_EQ(!OnFreeAgentList(agent), c.signs) << c.expenses << " " << c.revenue << " " << c.situation;
  }
}

// Contracts of a user team age: a player the roster can spare goes to the
// free agents; one it cannot spare stays a year at his salary, off the list.
TEST_F(GMBrainTest, AgeingContractsKeepsThePlayersTheRosterCannotSpare) {
  struct Case {
    bool spareSkaters;
    bool leaves;
  };
  for (const Case& c : {Case{true, true}, Case{false, false}}) {
    std::vector<FixtureRow> rows = SignedTeam();
    if (!c.spareSkaters) rows.erase(rows.begin() + 20, rows.begin() + 22);  // 18 skaters left
    rows[0].years = 0;
    rows[0].money = 1234560;
    WriteTeam(rows);
    Empty("'ERFL'");
    const int32_t player = nextIndex - int32_t(rows.size());
    GMBrain(CHEAP_TEAM).AgeContracts();
    const std::vector<int32_t> ids = RosterIds(CHEAP_TEAM);
    EXPECT_EQ(std::find(ids.begin(), ids.end(), player) == ids.end(), c.leaves);
    EXPECT_EQ(OnFreeAgentList(player), c.leaves);
    if (!c.leaves) {
      EXPECT_EQ(Contract(player).years, 1);
      EXPECT_EQ(Contract(player).money, 1234560);
    }
    EXPECT_EQ(Contract(player + 1).years, 1) << "the others lose a year";
  }
}
