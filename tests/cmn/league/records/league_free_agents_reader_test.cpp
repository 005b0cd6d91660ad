/*
 * Tests the reader that lists free agents and turns each into a player record. The fixture puts a
 * different player in each of two tables, the shipped index in EERF and index 8 in ERFL, so the
 * index that comes back shows which table was read. ReadAll follows the current league state,
 * while ReadAllShipped reads EERF even inside a league.
 */
#include "cmn/league/records/league_free_agents_reader.h"

#include <gtest/gtest.h>

#include "cmn/league/records/league_player_links.h"
#include "player_rows.h"

namespace {

class FreeAgents : public PlayerRowsTest {
 protected:
  void SetUp() override {
    PlayerRowsTest::SetUp();
    for (const char* table : {"'EERF'", "'ERFL'", "'ALPL'"}) Empty(table);
    shippedIndex = LeaguePlayerLinks_FindShippedIndex(FirstShippedId());
    // A failed assertion here ends SetUp before the rows go in, and the test body is then skipped.
    ASSERT_GE(shippedIndex, 0);
    Run("insert into 'EERF' set 'EERF'.'XDNI' = %d4\n", shippedIndex);
    Run("insert into 'ERFL' set 'ERFL'.'XDNI' = %d4\n", 8);
    InsertLeaguePlayer(8, 0, FirstShippedId());
  }
  int32_t shippedIndex = 0;
};

TEST_F(FreeAgents, TheListOfTheCurrentTablesAsPlayerRecords) {
  struct Case {
    bool league;
    bool shippedOnly;
    int32_t index;
    int32_t money;
  };
  for (const Case& c : {Case{false, false, -1, 0}, Case{true, false, 8, 1200000}, Case{true, true, -1, 0}}) {
    SCOPED_TRACE(c.league * 2 + c.shippedOnly);
    if (c.league)
      EnterLeague();
    else
      LeaveLeague();
    // -1 in the case stands for shippedIndex, which is known at run time.
    const int32_t index = c.index < 0 ? shippedIndex : c.index;
    LeagueFreeAgentsReader reader;
    if (c.shippedOnly)
      reader.ReadAllShipped();
    else
      reader.ReadAll();
    ASSERT_EQ(reader.Count(), 1);
    LeaguePlayerRecord record{};
    ASSERT_TRUE(reader.GetRecord(0, &record));
    EXPECT_EQ(record.playerIndex, index);
    EXPECT_EQ(record.source, 0);
    EXPECT_EQ(record.money, c.money);
    EXPECT_GT(record.lastName[0], 0);
    EXPECT_FALSE(reader.GetRecord(1, &record));
    EXPECT_FALSE(reader.GetRecord(-1, &record));
  }
}

TEST_F(FreeAgents, AnEmptyListAndTheShippedListInALeague) {
  EnterLeague();
  Empty("'ERFL'");
  LeagueFreeAgentsReader reader;
  reader.ReadAll();
  EXPECT_EQ(reader.Count(), 0);
  // The question always looks in FREE.
  EXPECT_TRUE(reader.IsFreeAgent(shippedIndex));
  // Index 9 is put in ERFL but not in EERF, so a lookup that followed the league would answer
  // true.
  Run("insert into 'ERFL' set 'ERFL'.'XDNI' = %d4\n", 9);
  EXPECT_FALSE(reader.IsFreeAgent(9));
}

}  // namespace
