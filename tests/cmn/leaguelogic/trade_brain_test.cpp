/*
 * Exercises trades between fixture teams, both those a user proposes and those the computer
 * attempts by itself. A proposal names roster positions on two sides of a deal, and the tests then
 * compare the player ids of both teams before and after. Computer attempts depend on the random
 * generator, so seeds are chosen by their first draw to reach either an offer to the user or a
 * trade between computer teams. The trade brain is shared by the whole program, so the fixture
 * destroys it before and after each test. Roster limits, the news entry and the total number of
 * players are checked along the way.
 */
#include "cmn/leaguelogic/trade_brain.h"

#include <algorithm>
#include <vector>

#include "cmn/league/league_news.h"
#include "cmn/leaguelogic/roster_fixture.h"
#include "cmn/leaguelogic/roster_line_builder.h"
#include "platform/events/event_manager.h"
#include "platform/math/runtime_rand.h"
#include "platform/memory/memory.h"

namespace {

// Rows of the fixture's valid team: the spare forward, defenceman and goalie.
constexpr int32_t SPARE_FORWARD = 20, SPARE_DEFENCE = 21, SPARE_GOALIE = 22, FIRST_GOALIE = 18;

// Lists the ids in roster order, so a position such as SPARE_FORWARD can index the result, and
// comparing two lists also notices players that only changed places.
std::vector<int32_t> playersOf(int32_t team) {
  RosterBrain roster(team);
  std::vector<int32_t> ids;
  for (int32_t pos = 0; pos < roster.GetPlayerCount(); ++pos) ids.push_back(roster.GetPlayerId(pos));
  return ids;
}

bool holds(int32_t team, int32_t id) {
  const std::vector<int32_t> ids = playersOf(team);
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

class TradeBrainTest : public RosterFixtureTest {
 protected:
  void SetUp() override {
    RosterFixtureTest::SetUp();
    // Drops a brain left over from earlier code, so that no pending deal or acceptance setting
    // reaches this test.
    TradeBrain_Destroy();
    LeagueTuning_ResetTrading();
    // Team A is the user's, team B the computer's.
    league->teamCount = 2;
    league->teams[0] = TEAM_A;
    league->teams[1] = TEAM_B;
    league->computerFlags[0] = 0;
    league->computerFlags[1] = 1;
  }
  void TearDown() override {
    TradeBrain_Destroy();
    RosterFixtureTest::TearDown();
  }

  void twoValidTeams() {
    WriteTeam(ValidTeam(), TEAM_A);
    WriteTeam(ValidTeam(), TEAM_B);
  }

  // A user proposal of the given roster positions; -1 ends a side's list.
  int32_t propose(std::vector<int32_t> fromA, std::vector<int32_t> fromB, int32_t acceptance = 1) {
    TradeBrain* brain = TradeBrain_Get();
    // Begin comes first because it fixes which team each side stands for: side 0 gives from team
    // A, side 1 from team B.
    brain->Begin(TEAM_A, TEAM_B);
    // With 0 the offer is not judged for fairness, though the roster limits still apply.
    brain->SetAcceptanceCheck(acceptance);
    for (size_t i = 0; i < fromA.size(); ++i) brain->Deal().sides[0][i].SetPlayer(fromA[i]);
    for (size_t i = 0; i < fromB.size(); ++i) brain->Deal().sides[1][i].SetPlayer(fromB[i]);
    const int32_t result = brain->ProposeTrade();
    brain->End();
    return result;
  }
};

TEST_F(TradeBrainTest, EqualPlayersOutsideAFranchiseSwapTeams) {
  twoValidTeams();
  // The ids are read before the trade, because afterwards the same positions may hold other
  // players.
  const int32_t fromA = playersOf(TEAM_A)[SPARE_FORWARD], fromB = playersOf(TEAM_B)[SPARE_FORWARD];
  EXPECT_EQ(propose({SPARE_FORWARD}, {SPARE_FORWARD}), TRADE_DONE);
  EXPECT_TRUE(holds(TEAM_B, fromA));
  EXPECT_FALSE(holds(TEAM_A, fromA));
  EXPECT_TRUE(holds(TEAM_A, fromB));
  EXPECT_FALSE(holds(TEAM_B, fromB));
  for (int32_t team : {TEAM_A, TEAM_B}) {
    EXPECT_EQ(int(playersOf(team).size()), 23);
    EXPECT_EQ(RosterLineBuilder(team).Validate(), ROSTER_CHECK_VALID) << team;
    RosterBrain roster(team);
    // A newcomer can arrive with a number that is already worn, so every pair on the team is
    // compared once.
    for (int32_t i = 0; i < roster.GetPlayerCount(); ++i)
      for (int32_t j = i + 1; j < roster.GetPlayerCount(); ++j)
        EXPECT_NE(roster.GetJersey(i), roster.GetJersey(j)) << "team " << team << " positions " << i << ", " << j;
  }
  // The trade adds its news at the end of the list. Value 2 holds the player team A gave and value
  // 8 the one team B gave.
  const LeagueNewsItem* news = league->News()->GetItem(league->News()->Count() - 1);
  ASSERT_NE(news, nullptr);
  EXPECT_EQ(news->type, TRADE_NEWS_KIND);
  EXPECT_EQ(news->values[2], fromA);
  EXPECT_EQ(news->values[5], 1);
  EXPECT_EQ(news->values[8], fromB);
}

TEST_F(TradeBrainTest, RefusalsChangeNoRow) {
  struct Case {
    std::vector<int32_t> fromA, fromB;
    int32_t expected;
  };
  const Case cases[] = {
      {{SPARE_FORWARD, SPARE_DEFENCE, SPARE_GOALIE}, {SPARE_FORWARD}, TRADE_REFUSED},  // three items for one
      {{}, {SPARE_FORWARD}, TRADE_REFUSED},                                            // nothing offered
      {{TRADE_NO_POSITION}, {SPARE_FORWARD}, TRADE_REFUSED},                           // an unused item only
  };
  // The teams are written once for all cases, so a row changed by one refusal would also show up
  // in the cases after it.
  twoValidTeams();
  const std::vector<int32_t> beforeA = playersOf(TEAM_A), beforeB = playersOf(TEAM_B);
  for (const Case& c : cases) {
    EXPECT_EQ(propose(c.fromA, c.fromB), c.expected);
    EXPECT_EQ(playersOf(TEAM_A), beforeA);
    EXPECT_EQ(playersOf(TEAM_B), beforeB);
  }
}

TEST_F(TradeBrainTest, DraftPicksForDraftPicksAreRefused) {
  twoValidTeams();
  TradeBrain* brain = TradeBrain_Get();
  brain->Begin(TEAM_A, TEAM_B);
  // The deal is filled in here directly because propose can only enter players. Each side offers
  // one pick of its own with round 0.
  brain->Deal().sides[0][0].SetDraftPick(TEAM_A, 0);
  brain->Deal().sides[1][0].SetDraftPick(TEAM_B, 0);
  EXPECT_EQ(brain->ProposeTrade(), TRADE_REFUSED);
  brain->End();
}

TEST_F(TradeBrainTest, AcceptanceCheckZeroCarriesAnOfferOutUnjudged) {
  twoValidTeams();
  const int32_t given = playersOf(TEAM_A)[SPARE_GOALIE];
  // The same three for one is refused when judged. Unjudged it goes through and leaves team B with
  // 23 + 3 - 1 = 25 players.
  EXPECT_EQ(propose({SPARE_FORWARD, SPARE_DEFENCE, SPARE_GOALIE}, {SPARE_FORWARD}, 0), TRADE_DONE);
  EXPECT_TRUE(holds(TEAM_B, given));
  EXPECT_EQ(int(playersOf(TEAM_B).size()), 25);
}

TEST_F(TradeBrainTest, RosterLimitsComeBeforeAnyJudging) {
  std::vector<FixtureRow> eighteen = ValidTeam();
  // The end of the erased range is not included, so rows 20 and 21 go and the goalie in row 22
  // stays, leaving 21 rows.
  eighteen.erase(eighteen.begin() + SPARE_FORWARD, eighteen.begin() + SPARE_GOALIE);  // 18 skaters, 3 goalies
  std::vector<FixtureRow> twoGoalies = ValidTeam();
  twoGoalies.pop_back();  // 20 skaters, 2 goalies
  std::vector<FixtureRow> forty = ValidTeam();
  while (forty.size() < 40) forty.push_back({0, 0, 5});

  struct Case {
    const std::vector<FixtureRow>* teamA;
    const std::vector<FixtureRow>* teamB;
    std::vector<int32_t> fromA, fromB;
    int32_t expected;
  };
  const std::vector<FixtureRow> valid = ValidTeam();
  // Each case breaks one limit. Giving a skater for a goalie takes 18 skaters to 17, giving one of
  // two goalies for a forward leaves one, and a gift to a team of 40 makes 41.
  const Case cases[] = {
      {&eighteen, &valid, {0}, {SPARE_GOALIE}, TRADE_TOO_FEW_SKATERS},  // 17 available skaters left
      {&twoGoalies, &valid, {FIRST_GOALIE}, {SPARE_FORWARD}, TRADE_TOO_FEW_GOALIES},
      {&valid, &forty, {SPARE_FORWARD}, {}, TRADE_TOO_MANY_PLAYERS},    // 41 players for team B
  };
  for (const Case& c : cases) {
    WriteTeam(*c.teamA, TEAM_A);
    WriteTeam(*c.teamB, TEAM_B);
    // Without judging the limits alone decide.
    EXPECT_EQ(propose(c.fromA, c.fromB, 0), c.expected);
  }
}

// Seeds whose first draw (the computer attempt's x) is or is not a multiple of ten.
std::vector<uint32_t> seedsWhereXModTen(bool zero, int count) {
  // Seeds are tried upwards from 1, so each run gets the same list. With zero set they lead the
  // computer attempt towards a user partner, otherwise towards another computer team.
  std::vector<uint32_t> seeds;
  for (uint32_t seed = 1; int(seeds.size()) < count; ++seed) {
    RuntimeRandom probe;
    probe.Seed(seed);
    if ((probe.Next() % 10 == 0) == zero) seeds.push_back(seed);
  }
  return seeds;
}

TEST_F(TradeBrainTest, AComputerAttemptWithAUserPartnerBecomesAnOffer) {
  twoValidTeams();
  // The memory manager stays for the rest of the process, as other tests of
  // this program leave it: destroying it drops the pool stack that a later
  // Init would need.
  ASSERT_TRUE(CNSMem::Init());
  CNSMem::Get(0);
  EVMGR_create();
  const std::vector<int32_t> beforeA = playersOf(TEAM_A), beforeB = playersOf(TEAM_B);
  int offers = 0;
  // A suitable first draw does not promise an offer, since later draws can still end the attempt,
  // so 40 seeds are tried and at least one must leave a pending deal.
  for (uint32_t seed : seedsWhereXModTen(true, 40)) {
    RUNTIME_srand(seed);
    EXPECT_EQ(TradeBrain_Get()->TryCpuTrade(), 0) << "no trade without the user's answer";
    if (TradeBrain_Get()->PendingDeal().teamA != TRADE_NO_TEAM) ++offers;
  }
  EXPECT_EQ(playersOf(TEAM_A), beforeA);
  EXPECT_EQ(playersOf(TEAM_B), beforeB);
  ASSERT_GT(offers, 0);
  // Takes a copy of the deal left by the latest offer. Side A is the offering team here, the
  // reverse of a user proposal in this fixture.
  const TradeDeal offer = TradeBrain_Get()->PendingDeal();
  EXPECT_EQ(offer.teamA, TEAM_B) << "the computer team offers";
  EXPECT_EQ(offer.teamB, TEAM_A);
  EXPECT_GT(EVMGR_get()->QueuedCount(), 0);

  // The user accepts: the pending deal is carried out.
  EVMGR_get()->Reset();
  EVMGR_post(TRADE_ACCEPTED_EVENT, true);
  // The rosters are read straight after the post, so the deal has to be carried out within that
  // call.
  EXPECT_NE(playersOf(TEAM_A), beforeA);
  for (int32_t team : {TEAM_A, TEAM_B}) EXPECT_EQ(RosterLineBuilder(team).Validate(), ROSTER_CHECK_VALID);
  // TearDown would end the brain only after the event manager is gone, so it is ended here first.
  TradeBrain_Destroy();
  EVMGR_destroy();
}

TEST_F(TradeBrainTest, ComputerAttemptsGiveUpWhereNoPartnerOrNoPlayersExist) {
  twoValidTeams();
  // Both teams computer-run: an attempt that wants a user partner gives up.
  league->computerFlags[0] = 1;
  const std::vector<int32_t> beforeA = playersOf(TEAM_A);
  for (uint32_t seed : seedsWhereXModTen(true, 5)) {
    RUNTIME_srand(seed);
    EXPECT_EQ(TradeBrain_Get()->TryCpuTrade(), 0);
  }
  EXPECT_EQ(playersOf(TEAM_A), beforeA);
  // A team without players cannot fill its side of the deal.
  WriteTeam({}, TEAM_B);
  // These seeds steer away from a user partner, so the attempt gets as far as choosing players and
  // fails on the empty team.
  for (uint32_t seed : seedsWhereXModTen(false, 5)) {
    RUNTIME_srand(seed);
    EXPECT_EQ(TradeBrain_Get()->TryCpuTrade(), 0);
  }
  // No computer team at all: nothing is tried.
  league->computerFlags[0] = league->computerFlags[1] = 0;
  EXPECT_EQ(TradeBrain_Get()->TryCpuTrade(), 0);
}

TEST_F(TradeBrainTest, ComputerTeamsTradeBetweenThemselvesAndKeepValidRosters) {
  twoValidTeams();
  league->computerFlags[0] = 1;
  int trades = 0;
  // Rosters are not rewritten between seeds, so each attempt starts from whatever the earlier
  // trades left.
  for (uint32_t seed : seedsWhereXModTen(false, 60)) {
    RUNTIME_srand(seed);
    trades += TradeBrain_Get()->TryCpuTrade();
  }
  EXPECT_GT(trades, 0);
  for (int32_t team : {TEAM_A, TEAM_B}) {
    EXPECT_EQ(RosterLineBuilder(team).Validate(), ROSTER_CHECK_VALID) << team;
    RosterBrain roster(team);
    EXPECT_GE(roster.CountAvailableSkaters(), 18);
    EXPECT_GE(roster.CountGoalies(), 2);
  }
  // Two teams of 23 make 46, and uneven trades may shift the split but not the sum.
  EXPECT_EQ(playersOf(TEAM_A).size() + playersOf(TEAM_B).size(), 46u) << "players move, none is lost";
}

TEST(TradeAsset, SetPlayerAndSetDraftPick) {
  TradeAsset item;
  // Both the plain -1 and the named constant for no position must leave the item unused.
  for (int32_t pos : {-1, TRADE_NO_POSITION}) {
    item.SetPlayer(pos);
    EXPECT_FALSE(item.valid) << pos;
  }
  item.SetPlayer(4);
  EXPECT_TRUE(item.IsPlayer());
  // SetPlayer records only the roster position; the player id is still unset at this point.
  EXPECT_EQ(item.playerId, -1);
  // The same item is reused on purpose: turning it into a draft pick must also clear position 4
  // from the player it held.
  item.SetDraftPick(7, 2);
  EXPECT_TRUE(item.IsDraftPick());
  EXPECT_EQ(item.pickTeam, 7);
  EXPECT_EQ(item.pickRound, 2);
  EXPECT_EQ(item.rosterPosition, -1);
}

}  // namespace

namespace {

// Trades between three computer teams, one after another: every roster keeps
// the trade limits and no player is lost or doubled.
TEST_F(TradeBrainTest, RepeatedComputerTradesKeepEveryRosterWithinItsLimits) {
  twoValidTeams();
  WriteTeam(ValidTeam(), 2);
  league->teamCount = 3;
  league->teams[2] = 2;
  league->computerFlags[0] = league->computerFlags[1] = league->computerFlags[2] = 1;
  int trades = 0;
  for (uint32_t seed : seedsWhereXModTen(false, 80)) {
    RUNTIME_srand(seed);
    trades += TradeBrain_Get()->TryCpuTrade();
    // Counted anew after each attempt, so a failure names the seed that caused it. Three teams of
    // 23 must always add up to 69.
    size_t players = 0;
    for (int32_t team : {0, 1, 2}) {
      RosterBrain roster(team);
      ASSERT_GE(roster.CountAvailableSkaters(), 18) << "team " << team << " seed " << seed;
      ASSERT_GE(roster.CountGoalies(), 2) << "team " << team << " seed " << seed;
      ASSERT_LE(roster.GetPlayerCount(), 40);
      players += playersOf(team).size();
    }
    ASSERT_EQ(players, 69u);
  }
  // More than one trade is required, so that at least one of them started from rosters an earlier
  // trade had changed.
  EXPECT_GT(trades, 1);
}

}  // namespace
