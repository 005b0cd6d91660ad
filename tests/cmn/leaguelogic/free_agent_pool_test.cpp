/*
 * Checks FreeAgentPool against a small league whose rows the tests write themselves. Players 8 and
 * 9 both exist in the league but only 8 is on its free-agent list, so 9 is the one to add or to
 * miss. The pool works on a loaded copy of that list and hands out indexes into it; a successful
 * add or removal loads it again, a refused one does not.
 */
#include "cmn/leaguelogic/free_agent_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "cmn/db_/db_manager.h"
#include "cmn/league/records/league_player_links.h"
#include "cmn/league/records/player_rows.h"
#include "tdb/code.h"

namespace {

class FreeAgentPoolTest : public PlayerRowsTest {
 protected:
  void SetUp() override {
    PlayerRowsTest::SetUp();
    // Statements spell table codes backwards: 'ERFL' is LFRE, 'EERF' is FREE. Emptying them first
    // makes the rows below the only ones.
    for (const char* table : {"'EERF'", "'ERFL'", "'ALPL'"}) Empty(table);
    EnterLeague();
    const int32_t id = FirstShippedId();
    InsertLeaguePlayer(8, 0, id);
    InsertLeaguePlayer(9, 0, id);
    Run("insert into 'ERFL' set 'ERFL'.'XDNI' = %d4\n", 8);
  }
};

TEST_F(FreeAgentPoolTest, APlayerJustAddedIsFoundInTheReloadedList) {
  FreeAgentPool pool;
  ASSERT_EQ(pool.Count(), 1);
  EXPECT_EQ(pool.FindPlayer(9), -1);
  EXPECT_EQ(pool.AddFreeAgent(9), FREE_AGENT_OK);
  ASSERT_EQ(pool.Count(), 2);
  // An index is looked up after the add, because it is a position in the reloaded list and not the
  // player's id.
  const int32_t n = pool.FindPlayer(9);
  ASSERT_GE(n, 0);
  int32_t id = -1;
  pool.GetPlayerField(n, FREE_AGENT_PLAYER_ID, &id);
  EXPECT_EQ(id, 9);
  EXPECT_EQ(pool.RemoveFreeAgent(9), FREE_AGENT_OK);
  EXPECT_EQ(pool.FindPlayer(9), -1);
  EXPECT_EQ(pool.Count(), 1);
}

// Inside a league the pool answers from the league's own list (LFRE), not
// from the shipped FREE table whose ids are another numbering.
TEST_F(FreeAgentPoolTest, InALeagueTheQuestionLooksInTheLeaguesList) {
  Run("insert into 'EERF' set 'EERF'.'XDNI' = %d4\n", 9);
  FreeAgentPool pool;
  EXPECT_TRUE(pool.IsFreeAgent(8));
  EXPECT_FALSE(pool.IsFreeAgent(9)) << "only the shipped table lists 9";
  EXPECT_EQ(pool.AddFreeAgent(9), FREE_AGENT_OK);
  EXPECT_TRUE(pool.IsFreeAgent(9));
  EXPECT_EQ(pool.RemoveFreeAgent(8), FREE_AGENT_OK);
  EXPECT_FALSE(pool.IsFreeAgent(8));
}

TEST_F(FreeAgentPoolTest, ARefusedInsertLeavesTheListAsItWas) {
  const uint16_t capacity = dbManager::GetTableCapacity(TDB_StoredCode(std::string_view("LFRE")));
  FreeAgentPool pool;
  // With the row from SetUp this fills the table to its capacity. The rows go in after the pool
  // was loaded, so a count still at 1 proves that the refusal did not reload it.
  for (int32_t i = 1; i < capacity; ++i) Run("insert into 'ERFL' set 'ERFL'.'XDNI' = %d4\n", 1000 + i);
  EXPECT_EQ(pool.AddFreeAgent(9), FREE_AGENT_ADD_REFUSED);
  EXPECT_EQ(pool.Count(), 1) << "not reloaded";
  EXPECT_EQ(pool.FindPlayer(9), -1);
}

TEST_F(FreeAgentPoolTest, RatingsFieldsAndNames) {
  FreeAgentPool pool;
  LeagueFreeAgentsReader reader;
  reader.ReadAll();
  LeaguePlayerRecord record{};
  ASSERT_TRUE(reader.GetRecord(0, &record));
  EXPECT_EQ(pool.GetRating(0, 0), record.overall);
  EXPECT_EQ(pool.GetRating(0, 19), record.overall) << "kinds past the table give the overall";
  EXPECT_EQ(pool.GetRating(0, -3), record.overall);

  struct Case {
    int32_t which, expected;
  };
  for (const Case& c : {Case{FREE_AGENT_JERSEY, record.jersey}, Case{FREE_AGENT_POSITION, record.position},
                        Case{FREE_AGENT_PLAYER_ID, 8}, Case{FREE_AGENT_CREATED, 0}}) {
    // The odd start value exposes a field that was never written.
    int32_t out = -7;
    pool.GetPlayerField(0, c.which, &out);
    EXPECT_EQ(out, c.expected) << c.which;
  }
  int32_t adjusted = -7;
  pool.GetPlayerField(0, FREE_AGENT_ADJUSTED_OVERALL, &adjusted);
  EXPECT_GE(adjusted, 0);
  EXPECT_LE(adjusted, 49);

  char name[8];
  // Filling the buffer first makes a missing terminator visible: 8 bytes leave room for 7
  // characters.
  std::memset(name, 'x', sizeof name);
  pool.GetName(0, 1, name, sizeof name);
  EXPECT_EQ(std::string(name), std::string(record.lastName).substr(0, 7)) << "cut and terminated";
  pool.GetName(0, 0, name, sizeof name);
  EXPECT_EQ(std::string(name), std::string(record.firstName).substr(0, 7));
}

// Indexes come from the pages: outside the list nothing changes.
TEST_F(FreeAgentPoolTest, AnIndexOutsideTheListLeavesTheOutputUnchanged) {
  FreeAgentPool pool;
  // The list holds one player, so 1 is the first index past its end.
  for (int32_t n : {-1, 1, 1 << 30}) {
    int32_t out = 1234;
    for (int32_t which = 0; which <= 7; ++which) pool.GetPlayerField(n, which, &out);
    EXPECT_EQ(out, 1234);
    char name[4] = "abc";
    pool.GetName(n, 0, name, sizeof name);
    EXPECT_STREQ(name, "abc");
    EXPECT_EQ(pool.GetRating(n, 0), 0);
  }
  int32_t out = 1234;
  // Index 0 is valid here, so only the unknown field number can stop the write.
  pool.GetPlayerField(0, 7, &out);
  pool.GetPlayerField(0, 1, &out);
  EXPECT_EQ(out, 1234) << "fields outside the list of fields";
}

}  // namespace
