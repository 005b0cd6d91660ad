/*
 * Checks how free agents and the players of the team table become rows of the league's own player
 * table. The fixture empties the league tables, keeps the ids and indexes of two shipped players,
 * adds one created player and enters the league. Each test makes one pooling call and compares the
 * source ids of the rows it left, and reading those rows also checks that each player is listed as
 * a free agent.
 */
#include "cmn/league/league_player_pool.h"

#include <gtest/gtest.h>

#include <set>

#include "cmn/league/records/league_player_links.h"
#include "cmn/league/records/player_rows.h"
#include "cmn/leaguelogic/league_team_table.h"

namespace {

class PlayerPool : public PlayerRowsTest {
 protected:
  void SetUp() override {
    PlayerRowsTest::SetUp();
    for (const char* table : {"'EERF'", "'ERFL'", "'ALPL'", "'ATSL'", "'TPCL'", "'IAPL'", "'IAGL'", "'VYZS'"})
      Empty(table);
    dbBioRecord bio{};
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(dbCachedTable::Get()->GetBioAt(i, &bio));
      shippedIds[i] = int32_t(dbBio_Get(bio, dbBio::INDX));
      // Both numbers are kept because the free agent rows are inserted by index, while the pooled
      // rows are compared by id.
      shippedIndexes[i] = LeaguePlayerLinks_FindShippedIndex(shippedIds[i]);
      ASSERT_GE(shippedIndexes[i], 0);
    }
    // Created players of the default data do not count here.
    RunOnAny("delete from 'YALP' where 'YALP'.'ELBT' >= %d4\n", 1);
    InsertPlay(kCreatedIndex, 1, 5);
    InsertCreatedBio("TBPC", 5, "Edda", "Created", "Harth");
    InsertSkaterRatings("IAPC", 5);
    EnterLeague();
  }
  // A multiset keeps duplicates, so a player pooled twice fails the comparison. Rows of kind 1 are
  // entered as -1 instead of their id.
  std::multiset<int32_t> LeagueSources() {
    std::multiset<int32_t> ids;
    TdbCursorHandle cursor{};
    TdbResult result{};
    int32_t id = 0, kind = 0, index = 0;
    TDB_Execute(&result,
                "declare %c fastcursor for select 'ALPL'.'__DI' into %d4 and 'ALPL'.'ELBT' into %d4 and 'ALPL'.'XDNI' "
                "into %d4 from 'ALPL'\n",
                &cursor, &id, &kind, &index);
    // The row count is copied first because each fetch overwrites result. The fetches name no
    // targets: they refill id, kind and index, which were bound when the cursor was declared.
    for (int i = 0, rows = result.rows; i < rows; ++i) {
      TDB_Execute(&result, "fetch from %c\n", &cursor);
      ids.insert(kind == 1 ? -1 : id);
      EXPECT_TRUE(ListedAsFreeAgent(index)) << index;
    }
    TDB_CloseCursor(&cursor);
    return ids;
  }
  bool ListedAsFreeAgent(int32_t index) {
    int32_t count = 0;
    TdbResult result{};
    TDB_Execute(&result, "select count(*) into %d4 from 'ERFL' where 'ERFL'.'XDNI' = %d4\n", &count, index);
    // Exactly one row is wanted, so a player listed twice fails as well as a missing one.
    return count == 1;
  }
  static constexpr int32_t kCreatedIndex = 4000;
  int32_t shippedIds[2] = {};
  int32_t shippedIndexes[2] = {};
};

TEST_F(PlayerPool, ShippedFreeAgentsEnterTheLeagueWithContracts) {
  for (int32_t index : {shippedIndexes[0], shippedIndexes[1], kCreatedIndex})
    Run("insert into 'EERF' set 'EERF'.'XDNI' = %d4\n", index);
  LeagueSeason_ProcessFreeAgents(false, true);
  // -1 stands for the created player, whose row links to itself.
  EXPECT_EQ(LeagueSources(), (std::multiset<int32_t>{shippedIds[0], shippedIds[1], -1}));
  EXPECT_EQ(CountRows("ALPL"), 3);
  EXPECT_EQ(CountRows("TPCL"), 1);
  int32_t money = 0, years = 0;
  TdbResult result{};
  TDB_Execute(&result, "select 'ALPL'.'ENOM' into %d4 and 'ALPL'.'RAEY' into %d4 from 'ALPL' where 'ALPL'.'XDNI' = %d4\n",
              &money, &years, 0);
  EXPECT_GE(money, 30000);  // at least the lowest computed salary, in tens
  EXPECT_GE(years, 1);
  EXPECT_LE(years, 3);
  // League indexes count from 0, so three pooled players leave 3 as the next free index.
  int32_t next = 0;
  LeagueStateValueReader().Read(LEAGUE_STATE_NEXT_PLAYER, &next);
  EXPECT_EQ(next, 3);
}

TEST_F(PlayerPool, CreatedOnlySkipsTheShippedFreeAgents) {
  for (int32_t index : {shippedIndexes[0], kCreatedIndex}) Run("insert into 'EERF' set 'EERF'.'XDNI' = %d4\n", index);
  LeagueSeason_ProcessFreeAgents(true, false);
  EXPECT_EQ(LeagueSources(), (std::multiset<int32_t>{-1}));
}

TEST_F(PlayerPool, EveryTeamTablePlayerAndEveryCreatedPlayerIsPooled) {
  LeagueTeamTable* table = LeagueTeamTable_Get();
  // No free agent rows are inserted in this test: the shipped players come from the team table
  // alone and the created one from the fixture.
  table->AddTeam({shippedIds[0], 999999});  // an id no player has is passed over
  table->AddTeam({shippedIds[1]});
  LeagueSeason_PoolAllPlayers(false);
  EXPECT_EQ(LeagueSources(), (std::multiset<int32_t>{shippedIds[0], shippedIds[1], -1}));
  LeagueTeamTable_Release();
  // Getting the table after its release must give an empty one. That one is released too, so no
  // later test inherits it.
  EXPECT_EQ(LeagueTeamTable_Get()->TeamCount(), 0);
  LeagueTeamTable_Release();
}

}  // namespace
