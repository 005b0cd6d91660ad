/*
 * Writes rosters, draft picks and free agents and checks the outcome through the matching reader
 * or a direct select. Outside a league the roster and free agent writers change the shipped tables
 * and inside one the league's own, so two tests run the same steps in both states. The writers
 * report success as a bool, and the repeated deletes here, which find no row, give false.
 */
#include "cmn/league/records/league_roster_writer.h"

#include "records_fixture.h"

namespace {

constexpr int32_t WRITER_TEAM = 91;

// Three players with distinct lines; row 2 carries both captaincy flags.
LeagueTeamRoster makeRoster() {
  LeagueTeamRoster roster{};
  roster.selection = 3;
  roster.playerCount = 3;
  for (int row = 0; row < 3; ++row) {
    roster.playerIndex[row] = int16_t(3000 + row);
    roster.jersey[row] = uint8_t(20 + row);
    roster.dressed[row] = uint8_t(row);
    // Neighbouring slots and rows get different values, so a shifted column or row shows: slot 6
    // holds 6 in row 0 and 0 in row 1.
    for (int slot = 0; slot < LEAGUE_ROSTER_LINE_SLOTS; ++slot) roster.lines[row][slot] = uint8_t((slot + row) % 7);
  }
  roster.captaincy[0][0] = 1;
  roster.captaincy[1][1] = 1;
  roster.captaincy[2][0] = 1;
  roster.captaincy[2][1] = 1;
  return roster;
}

}  // namespace

class LeagueRosterWriting : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    RunOnAny("delete from 'TSOR' where 'TSOR'.'MAET' = %d4\n", WRITER_TEAM);
    Empty("'SORL'");
  }

  LeagueTeamRoster readBack() {
    LeagueTeamRoster roster{};
    // Selection 3 returns players of every dressed value; row 2 of the test roster has value 2 and
    // would be left out by the others.
    roster.selection = 3;
    LeagueRosterInfoReader reader;
    reader.ReadRoster(WRITER_TEAM, &roster);
    return roster;
  }

  // Captaincy is left to the caller, because a row with both flags does not come back as written.
  // A failed ASSERT here leaves this helper, not the calling test.
  void expectSameRows(const LeagueTeamRoster& written, const LeagueTeamRoster& read) {
    ASSERT_EQ(read.playerCount, written.playerCount);
    for (int row = 0; row < written.playerCount; ++row) {
      EXPECT_EQ(read.playerIndex[row], written.playerIndex[row]);
      EXPECT_EQ(read.jersey[row], written.jersey[row]);
      EXPECT_EQ(read.dressed[row], written.dressed[row]);
      for (int slot = 0; slot < LEAGUE_ROSTER_LINE_SLOTS; ++slot)
        EXPECT_EQ(read.lines[row][slot], written.lines[row][slot]) << row << " " << LEAGUE_ROSTER_LINE_ORDER[slot];
    }
  }
};

TEST(LeagueRosterCaptaincy, CodesFromTheTwoFlags) {
  // Each case is the captain flag, the alternate flag and the code; both flags together cancel out
  // to 0.
  const int32_t cases[][3] = {{1, 0, 1}, {0, 1, 2}, {1, 1, 0}, {0, 0, 0}};
  for (const auto& c : cases) EXPECT_EQ(LeagueRoster_CaptaincyCode(c[0], c[1]), c[2]) << c[0] << c[1];
}

TEST_F(LeagueRosterWriting, WrittenRostersReadBackInBothTableSets) {
  const LeagueTeamRoster roster = makeRoster();
  for (bool inLeague : {false, true}) {
    if (inLeague) EnterLeague();
    LeagueRosterWriter writer;
    ASSERT_TRUE(writer.WriteRoster(WRITER_TEAM, roster)) << inLeague;
    const LeagueTeamRoster read = readBack();
    expectSameRows(roster, read);
    EXPECT_EQ(read.captaincy[0][0], 1);
    EXPECT_EQ(read.captaincy[1][1], 1);
    EXPECT_EQ(read.captaincy[2][0], 0);
    EXPECT_EQ(read.captaincy[2][1], 0);
  }
}

TEST_F(LeagueRosterWriting, ReplaceRemoveAndClear) {
  LeagueTeamRoster roster = makeRoster();
  LeagueRosterWriter writer;
  // A team without rows yet still gets its roster.
  ASSERT_TRUE(writer.ReplaceRoster(WRITER_TEAM, roster));
  EXPECT_EQ(readBack().playerCount, 3);
  // The second argument is a row of the roster, not a player index: row 1 is player 3001, and a
  // second removal finds no row to delete.
  ASSERT_TRUE(writer.RemovePlayer(WRITER_TEAM, 1, roster));
  EXPECT_FALSE(writer.RemovePlayer(WRITER_TEAM, 1, roster));
  const LeagueTeamRoster afterRemove = readBack();
  ASSERT_EQ(afterRemove.playerCount, 2);
  EXPECT_EQ(afterRemove.playerIndex[1], 3002);
  LeagueTeamRoster empty{};
  EXPECT_TRUE(writer.ReplaceRoster(WRITER_TEAM, empty));
  EXPECT_EQ(readBack().playerCount, 0);
  ASSERT_TRUE(writer.WriteRoster(WRITER_TEAM, roster));
  EXPECT_TRUE(writer.ClearTeam(WRITER_TEAM));
  EXPECT_EQ(readBack().playerCount, 0);
}

TEST_F(LeagueRosterWriting, MovedDraftPicksKeepWidePlayerValues) {
  EnterLeague();
  Empty("'_PDL'");
  Run("insert into '_PDL' set '_PDL'.'XDNI' = %d4 and '_PDL'.'MAET' = %d4 and '_PDL'.'_NWO' = %d4 and "
      "'_PDL'.'NUOR' = %d4 and '_PDL'.'YALP' = %d4\n",
      5, 3, 3, 2, -1);
  LeagueRosterWriter writer;
  LeagueRosterInfoReader reader;
  for (int32_t player : {300, 255}) {
    // 300 does not fit in a byte and would come back as 44, and 255 would turn into -1 if it were
    // read as a signed byte.
    LeagueDraftPick pick{5, 3, 12, 2, player};
    ASSERT_TRUE(writer.MoveDraftPick(pick));
    LeagueDraftPick read{};
    // The move changes the owner; the pick is still found under its team 3 and round 2.
    ASSERT_EQ(reader.ReadDraftPick(3, 2, &read), TDB_OK);
    EXPECT_EQ(read.owner, 12);
    EXPECT_EQ(read.player, player);
  }
  EXPECT_TRUE(writer.DeleteDraftPicksOfPlayer(255));
  EXPECT_FALSE(writer.DeleteDraftPicksOfPlayer(255));
}

TEST_F(LeagueRosterWriting, AnOwnersDraftPicksAreDeletedAndNoOtherTeams) {
  EnterLeague();
  Empty("'_PDL'");
  // Teams 0 to 2 each own two picks: rows 1 and 4 belong to owner 1 and go, rows 2 and 5 belong to
  // owner 2 and must stay.
  for (int32_t row = 0; row < 6; ++row)
    Run("insert into '_PDL' set '_PDL'.'XDNI' = %d4 and '_PDL'.'MAET' = %d4 and '_PDL'.'_NWO' = %d4 and "
        "'_PDL'.'NUOR' = %d4 and '_PDL'.'YALP' = %d4\n",
        row, row % 3, row % 3, row / 3, 255);
  LeagueRosterWriter writer;
  EXPECT_TRUE(writer.DeleteDraftPicksOwnedBy(1));
  EXPECT_FALSE(writer.DeleteDraftPicksOwnedBy(1));
  EXPECT_EQ(CountRows("_PDL"), 4);
  LeagueRosterInfoReader reader;
  reader.ReadDraftPicksOwnedBy(2);
  EXPECT_EQ(reader.DraftPickCount(), 2);
}

TEST_F(LeagueRosterWriting, FreeAgentsComeAndGo) {
  for (bool inLeague : {false, true}) {
    if (inLeague) EnterLeague();
    const char* probe = inLeague ? "select 'ERFL'.'XDNI' into %d4 from 'ERFL' where 'ERFL'.'XDNI' = %d4\n"
                                 : "select 'EERF'.'XDNI' into %d4 from 'EERF' where 'EERF'.'XDNI' = %d4\n";
    auto listed = [&](int32_t player) {
      int32_t found = -1;
      TdbResult result{};
      return TDB_Execute(&result, probe, &found, player) == TDB_OK && result.rows > 0;
    };
    LeagueFreeAgentWriter writer;
    const int32_t player = 3999;
    // The player has to be absent at the start, or the check after Add would pass without it.
    ASSERT_FALSE(listed(player));
    ASSERT_TRUE(writer.Add(player));
    EXPECT_TRUE(listed(player)) << inLeague;
    ASSERT_TRUE(writer.Remove(player));
    EXPECT_FALSE(listed(player)) << inLeague;
    EXPECT_FALSE(writer.Remove(player));
  }
}
