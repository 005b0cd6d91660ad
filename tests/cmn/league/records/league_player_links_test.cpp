/*
 * Checks the step from a player index to a link holding table kind, id and contract, and the way
 * back from an id to an index. Shipped links come from a statement on 'YALP' or, once
 * LeaguePlayerLinks_Load has filled it, from a cache shared by the free functions; the two paths
 * differ for created players and high indexes. LeaguePlayerLinks_Read chooses between shipped and
 * league links by whether a league is active.
 */
#include "cmn/league/records/league_player_links.h"

#include "player_rows.h"

class LeaguePlayerLinking : public PlayerRowsTest {
 protected:
  // The cache belongs to the free functions and not to the fixture, so without this a loaded cache
  // would reach the next test.
  void TearDown() override {
    LeaguePlayerLinks_Free();
    PlayerRowsTest::TearDown();
  }
};

TEST_F(LeaguePlayerLinking, ShippedLinksWithAndWithoutTheCache) {
  const int32_t shippedId = FirstShippedId();
  const int32_t shippedIndex = LeaguePlayerLinks_FindShippedIndex(shippedId);
  ASSERT_GE(shippedIndex, 0);
  InsertPlay(4000, 1, 3999);       // a created player
  InsertPlay(5000, 0, shippedId);  // beyond the cache's 4096 entries
  for (bool cached : {false, true}) {
    if (cached) {
      LeaguePlayerLinks_Load(false);
      // The count covers all 'YALP' rows, even 5000, which the cache cannot return.
      ASSERT_EQ(LeaguePlayerLinks_CachedCount(), CountRows("YALP"));
    }
    const LeaguePlayerLink created = LeaguePlayerLinks_ReadShipped(4000);
    EXPECT_EQ(created.tableKind, 1);
    EXPECT_EQ(created.id, 3999);
    EXPECT_EQ(created.money, 0);
    EXPECT_EQ(LeaguePlayerLinks_ReadShipped(shippedIndex).id, shippedId);
    const LeaguePlayerLink none = LeaguePlayerLinks_ReadShipped(4500);
    EXPECT_EQ(none.tableKind, -1);
    EXPECT_EQ(none.id, -1);
    EXPECT_EQ(LeaguePlayerLinks_ReadShipped(-1).id, -1);
    // The cache ignores created players and rows it could not hold; the
    // statement finds any kind.
    EXPECT_EQ(LeaguePlayerLinks_FindShippedIndex(3999), cached ? -1 : 4000) << cached;
    EXPECT_EQ(LeaguePlayerLinks_ReadShipped(5000).id, cached ? -1 : shippedId) << cached;
    // Rows shippedIndex and 5000 share this id; the lower one is returned on both paths.
    EXPECT_EQ(LeaguePlayerLinks_FindShippedIndex(shippedId), shippedIndex);
    EXPECT_EQ(LeaguePlayerLinks_FindShippedIndex(123456), -1);
  }
  LeaguePlayerLinks_Free();
  EXPECT_EQ(LeaguePlayerLinks_CachedCount(), 0);
  EXPECT_EQ(LeaguePlayerLinks_ReadShipped(5000).id, shippedId);
}

TEST_F(LeaguePlayerLinking, InALeagueOnlyAForcedLoadFillsTheCache) {
  EnterLeague();
  LeaguePlayerLinks_Load(false);
  EXPECT_EQ(LeaguePlayerLinks_CachedCount(), 0);
  LeaguePlayerLinks_Load(true);
  EXPECT_EQ(LeaguePlayerLinks_CachedCount(), CountRows("YALP"));
}

TEST_F(LeaguePlayerLinking, LeagueLinksCarryContractAndCondition) {
  Empty("'ALPL'");
  InsertLeaguePlayer(4012, 1, 7, 2, 300);
  // Index 4012 now exists in both tables with different kinds, so the kind read at the end shows
  // which table LeaguePlayerLinks_Read used.
  InsertPlay(4012, 0, FirstShippedId());
  const LeaguePlayerLink link = LeaguePlayerLinks_ReadLeague(4012);
  EXPECT_EQ(link.tableKind, 1);
  EXPECT_EQ(link.id, 7);
  EXPECT_EQ(link.modifiers[0], 7);
  EXPECT_EQ(link.modifiers[3], 0);
  EXPECT_EQ(link.morale, -5);
  EXPECT_EQ(link.conditionKind, 2);
  EXPECT_EQ(link.conditionEnd, 300);
  EXPECT_EQ(link.money, 1200000);
  EXPECT_EQ(link.contractYears, 2);
  EXPECT_EQ(link.rookie, 1);

  const LeaguePlayerLink missing = LeaguePlayerLinks_ReadLeague(4013);
  EXPECT_EQ(missing.tableKind, -1);
  EXPECT_EQ(missing.id, -1);
  EXPECT_EQ(missing.money, 0);

  EXPECT_EQ(LeaguePlayerLinks_Read(4012).tableKind, 0);
  EnterLeague();
  EXPECT_EQ(LeaguePlayerLinks_Read(4012).tableKind, 1);
}
