/*
 * Checks the task that generates a season's rookies and the bounded transaction log. The fixture
 * empties the draft tables and seeds the random generator, so each run draws from the same
 * sequence. Afterwards it frees the rookie template and sets the seed to 1.
 */
#include <gtest/gtest.h>

#include "cmn/league/league_tasks.h"
#include "cmn/league/league_transactions.h"
#include "cmn/league/records/records_fixture.h"
#include "cmn/leaguelogic/rookie_generator.h"
#include "platform/math/runtime_rand.h"

namespace {

class LeagueRookieTask : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    EnterLeague();
    for (const char* table : {"'TBRL'", "'APRL'", "'AGRL'", "'_PDL'"}) Empty(table);
    RUNTIME_srand(3);
  }
  void TearDown() override {
    Rookie_FreeTemplate();
    RUNTIME_srand(1);
    RecordsTest::TearDown();
  }
};

}  // namespace

// The season's class is generated once, then every team gets its five picks.
TEST_F(LeagueRookieTask, TheTaskWritesOneClassAndTheDraftTablesOnce) {
  LeagueRookieGenerationTask task(0);
  EXPECT_FLOAT_EQ(task.Progress(), 0.0f);
  EXPECT_EQ(task.Step(), 1);
  EXPECT_FLOAT_EQ(task.Progress(), 1.0f);
  EXPECT_EQ(CountRows("TBRL"), LEAGUE_ROOKIE_CLASS);
  // The two tables share the class between them, so only the sum of their rows is fixed.
  EXPECT_EQ(CountRows("APRL") + CountRows("AGRL"), LEAGUE_ROOKIE_CLASS);
  // Five picks for each of 30 teams make 150 rows.
  EXPECT_EQ(CountRows("_PDL"), 150);
  EXPECT_EQ(task.Step(), 0) << "done";
  EXPECT_EQ(CountRows("TBRL"), LEAGUE_ROOKIE_CLASS);
}

TEST(LeagueTransactions, TheLogKeepsTheNewestSixtyFour) {
  // The log is shared state, so it is cleared before and after the test.
  LeagueTransactions_Clear();
  for (int32_t i = 0; i < LEAGUE_TRANSACTIONS + 3; ++i) {
    LeagueTransaction entry;
    entry.player = i;
    LeagueTransactions_Append(entry);
  }
  ASSERT_EQ(LeagueTransactions_Count(), LEAGUE_TRANSACTIONS);
  // Three entries more than the log holds push out players 0, 1 and 2, so the oldest one left is
  // 3.
  EXPECT_EQ(LeagueTransactions_Get(0)->player, 3);
  EXPECT_EQ(LeagueTransactions_Get(LEAGUE_TRANSACTIONS - 1)->player, LEAGUE_TRANSACTIONS + 2);
  EXPECT_EQ(LeagueTransactions_Get(LEAGUE_TRANSACTIONS), nullptr);
  EXPECT_EQ(LeagueTransactions_Get(-1), nullptr);
  LeagueTransactions_Clear();
  EXPECT_EQ(LeagueTransactions_Count(), 0);
}
