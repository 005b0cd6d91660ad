#include <gtest/gtest.h>

#include "cmn/leaguelogic/trade_brain.h"
#include "franchise_fixture.h"

namespace {


class GMBrainTrades : public FranchiseTest {
 protected:
  void SetUp() override {
    FranchiseTest::SetUp();
    TradeBrain_Destroy();
  }
  void TearDown() override {
    TradeBrain_Destroy();
    FranchiseTest::TearDown();
  }
  static uint32_t Payroll(int32_t team) {
    RosterBrain roster(team);
    uint32_t sum = 0;
    for (int32_t pos = 0; pos < roster.GetPlayerCount(); ++pos) sum += uint32_t(roster.Block()->players[pos].money);
    return sum;
  }
};

}  // namespace

// A carried-out trade in a franchise: both managers score its moves, their
// prestige is counted again and their payrolls follow the players.
TEST_F(GMBrainTrades, ATradeScoresItsMovesAndUpdatesBothManagers) {
  std::vector<FixtureRow> rows = ValidTeam();
  for (FixtureRow& row : rows) row.money = 1000000, row.years = 2;
  WriteTeam(rows, TEAM_A);
  rows[20].money = 3000000;  // B's spare forward earns more
  WriteTeam(rows, TEAM_B);
  LeagueGMRecord gm = ReadGM(TEAM_B);
  gm.points[GM_TPTS] = 45;  // five points short of the cap
  WriteGM(gm);
  TradeBrain* brain = TradeBrain_Get();
  brain->Begin(TEAM_A, TEAM_B);
  brain->SetAcceptanceCheck(0);
  brain->Deal().sides[0][0].SetPlayer(20);
  brain->Deal().sides[1][0].SetPlayer(20);
  ASSERT_EQ(brain->ProposeTrade(), TRADE_DONE);
  brain->End();
  const LeagueGMRecord a = ReadGM(TEAM_A), b = ReadGM(TEAM_B);
  EXPECT_EQ(a.points[GM_TPTS], 20) << "two moves at ten points";
  EXPECT_EQ(b.points[GM_TPTS], 50) << "held to the cap";
  EXPECT_EQ(a.points[GM_EPTS], 20);
  EXPECT_EQ(b.points[GM_EPTS], 5);
  EXPECT_EQ(a.sala, Payroll(TEAM_A));
  EXPECT_EQ(b.sala, Payroll(TEAM_B));
  EXPECT_EQ(a.sala, 22u * 1000000 + 3000000);
  EXPECT_GT(a.points[GM_PPTS], 15) << "its stars count beside the base of no playoff run";
}
