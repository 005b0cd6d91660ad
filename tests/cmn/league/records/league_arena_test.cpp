/*
 * Tests how arenas are stored and linked to teams, inside and outside a league. A team's link
 * holds a table kind, 0 for a shipped arena and 1 for a created one, and an id in that table.
 * Writing a created arena stores a row and a link, while a shipped one needs only the link;
 * reading follows the link back. Table codes are spelled backwards in the statements and forwards
 * in storedRows, so 'TACL' and LCAT are the same table.
 */
#include "cmn/league/records/league_arena.h"

#include <cstring>

#include "cmn/db_/db_cached_table.h"
#include "records_fixture.h"

namespace {

LeagueArenaRecord createdArena(const char* name, uint8_t seed) {
  // Zeroing the whole record ends the copied names with a zero and keeps unused bytes equal, which
  // the memcmp comparisons rely on.
  LeagueArenaRecord arena{};
  std::strncpy(arena.name, name, sizeof arena.name - 1);
  std::strncpy(arena.city, "Harrowgate", sizeof arena.city - 1);
  arena.MAXA = 18000;
  // Treats the 24 single-byte fields from AVGA on as one run, so they must stay adjacent. Each
  // gets its own value, and a swapped column would show up in the comparison.
  uint8_t* bytes = &arena.AVGA;
  for (int i = 0; i < 24; ++i) bytes[i] = uint8_t(seed + i);
  arena.source = 1;
  return arena;
}


}  // namespace

class LeagueArenas : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    for (const char* table : {"'NERA'", "'ERAL'", "'ERAC'", "'TACL'"}) Empty(table);
  }

  // A created arena written and read back as the reader fills it.
  static LeagueArenaRecord asRead(LeagueArenaRecord arena, int32_t index) {
    // The reader sets these two fields itself, so they differ from the record that was written.
    arena.marker = LEAGUE_CREATED_ARENA_MARKER;
    arena.rowIndex = uint8_t(index);
    return arena;
  }
};

TEST_F(LeagueArenas, ACreatedArenaReadsBackAsWritten) {
  LeagueArenaWriter writer;
  LeagueArenaInfoReader reader;
  const LeagueArenaRecord arena = createdArena("North Hall", 3);
  ASSERT_TRUE(writer.WriteTeamArena(7, arena));
  LeagueArenaRecord back{};
  reader.ReadTeamArena(7, &back);
  const LeagueArenaRecord expected = asRead(arena, 0);
  EXPECT_EQ(std::memcmp(&back, &expected, sizeof back), 0);
  // A team without a link leaves the record alone; a missing created row zeroes it.
  back.MAXA = 5;
  reader.ReadTeamArena(8, &back);
  EXPECT_EQ(back.MAXA, 5);
  reader.ReadCreatedArena(40, &back);
  // The sum is zero only if the earlier contents were cleared, as MAXA was 5 before the call.
  EXPECT_EQ(back.MAXA + back.marker + back.name[0], 0);
}

TEST_F(LeagueArenas, LeagueTeamsLinkShippedArenasAndCopyCreatedOnes) {
  // The test uses shipped arena 3, so the cached table needs at least four rows.
  ASSERT_GT(dbCachedTable::Get()->Count(DB_CACHE_ARENAS), 3);
  EnterLeague();
  LeagueArenaWriter writer;
  LeagueArenaInfoReader reader;
  LeagueArenaRecord shipped{};
  reader.ReadShippedArena(3, &shipped);
  EXPECT_EQ(shipped.source, 0);
  EXPECT_EQ(shipped.marker, 3);
  EXPECT_TRUE(writer.WriteTeamArena(0, shipped));
  EXPECT_TRUE(writer.WriteTeamArena(1, shipped));
  const LeagueArenaRecord created = createdArena("Third Rink", 9);
  EXPECT_TRUE(writer.WriteTeamArena(2, created));
  EXPECT_EQ(storedRows("LCAT"), 1);  // the shipped arenas made no copies
  const LeagueArenaLink shippedLink = LeagueArenaLinks_ReadLeague(1);
  EXPECT_EQ(shippedLink.tableKind, 0);
  EXPECT_EQ(shippedLink.id, 3);
  const LeagueArenaLink createdLink = LeagueArenaLinks_ReadLeague(2);
  EXPECT_EQ(createdLink.tableKind, 1);
  // In a league the id is the team's own number: team 2 gets id 2 although this is the only copy
  // stored.
  EXPECT_EQ(createdLink.id, 2);
  LeagueArenaRecord back{};
  reader.ReadTeamArena(2, &back);
  const LeagueArenaRecord expected = asRead(created, 2);
  EXPECT_EQ(std::memcmp(&back, &expected, sizeof back), 0);
  reader.ReadTeamArena(0, &back);
  EXPECT_EQ(std::memcmp(&back, &shipped, sizeof back), 0);
  EXPECT_EQ(LeagueArenaLinks_ReadShipped(2).tableKind, -1);  // nothing outside the league
}

TEST_F(LeagueArenas, UpdateAndDeleteTouchOnlyCreatedArenasOfTheRightTable) {
  LeagueArenaWriter writer;
  LeagueArenaInfoReader reader;
  // Outside a league: team 1 has created arena 0, team 2 the shipped arena 0.
  ASSERT_TRUE(writer.InsertCreatedArena(1, createdArena("Old Barn", 1)));
  // Gives team 2 the same id, 0, as team 1's created arena. Only the table kind tells them apart,
  // so an update that ignored it would overwrite Old Barn.
  writer.InsertArenaLink(2, 0, 0);
  LeagueArenaRecord changed = createdArena("New Barn", 50);
  EXPECT_FALSE(writer.UpdateArena(2, changed));  // a shipped link id is no CARE row
  LeagueArenaRecord back{};
  reader.ReadCreatedArena(0, &back);
  EXPECT_STREQ(back.name, "Old Barn");
  EXPECT_TRUE(writer.UpdateArena(1, changed));
  reader.ReadTeamArena(1, &back);
  LeagueArenaRecord expected = asRead(changed, 0);
  EXPECT_EQ(std::memcmp(&back, &expected, sizeof back), 0);

  // In a league the league copy changes, not the created arena.
  EnterLeague();
  ASSERT_TRUE(writer.WriteTeamArena(0, createdArena("League Copy", 7)));
  EXPECT_TRUE(writer.UpdateArena(0, changed));
  reader.ReadTeamArena(0, &back);
  EXPECT_STREQ(back.name, "New Barn");
  EXPECT_TRUE(writer.DeleteArena(0));
  EXPECT_EQ(storedRows("LCAT"), 0);
  EXPECT_EQ(LeagueArenaLinks_ReadLeague(0).tableKind, -1);  // no link left pointing at nothing
  LeaveLeague();
  EXPECT_EQ(storedRows("CARE"), 1);

  // Succeeds, yet both the created row and team 2's link stay.
  EXPECT_TRUE(writer.DeleteArena(2));  // shipped: nothing goes
  EXPECT_EQ(storedRows("CARE"), 1);
  EXPECT_EQ(LeagueArenaLinks_ReadShipped(2).tableKind, 0);
  EXPECT_TRUE(writer.DeleteArena(1));
  EXPECT_EQ(storedRows("CARE"), 0);
  EXPECT_EQ(LeagueArenaLinks_ReadShipped(1).tableKind, -1);
}

TEST_F(LeagueArenas, NewCreatedArenasDoNotReuseAnIndexAfterADelete) {
  LeagueArenaWriter writer;
  for (int team = 0; team < 3; ++team) ASSERT_TRUE(writer.InsertCreatedArena(team, createdArena("Rink", uint8_t(team))));
  // Leaves two rows, with indexes 1 and 2. An index taken from the row count would be 2, which
  // team 2 still uses; the new arena must get 3.
  writer.DeleteArena(0);
  ASSERT_TRUE(writer.InsertCreatedArena(3, createdArena("Fresh", 1)));
  EXPECT_EQ(LeagueArenaLinks_ReadShipped(3).id, 3);
  LeagueArenaInfoReader reader;
  LeagueArenaRecord back{};
  reader.ReadTeamArena(2, &back);
  EXPECT_STREQ(back.name, "Rink");
}
