/*
 * Checks how rosters, team membership and draft picks are read from the tables. Each test starts
 * with the same five players of one team in both the shipped table TSOR and the league copy SORL,
 * and entering or leaving a league decides which copy the reader uses. Rosters come back through
 * the caller's struct, whereas the player-to-team map and an owner's draft picks are held in the
 * reader object and must be loaded before they are asked for.
 */
#include "cmn/league/records/league_roster_info_reader.h"

#include <vector>

#include "records_fixture.h"

namespace {

constexpr int32_t READER_TEAM = 90;
constexpr int32_t FIRST_PLAYER = 4000;

// Dressed values of the players FIRST_PLAYER + i on READER_TEAM.
constexpr int8_t DRESSED[] = {1, 0, 2, 1, 0};

}  // namespace

class LeagueRosters : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    // Also clears FIRST_PLAYER - 1, which is inserted again below for team 93, so each of these
    // players ends up with a single row.
    RunOnAny("delete from 'TSOR' where 'TSOR'.'XDNI' >= %d4\n", FIRST_PLAYER - 1);
    RunOnAny("delete from 'TSOR' where 'TSOR'.'MAET' = %d4\n", READER_TEAM);
    Empty("'SORL'");
    // Listed in reverse: the reader orders by player index.
    for (int i = 4; i >= 0; --i)
      for (const char* table : {"TSOR", "SORL"}) {
        const std::string t = std::string("'") + table + "'.";
        // Row i gets jersey 10 + i and captaincy code i. The first line slot is 7 in SORL and 1 in
        // TSOR, which tells a test which table was read; the last slot is 1 for player 0 alone.
        Run(("insert into '" + std::string(table) + "' set " + t + "'MAET' = %d4 and " + t + "'XDNI' = %d4 and " + t +
             "'SERD' = %d1 and " + t + "'SREJ' = %d1 and " + t + "'TPAC' = %d4 and " + t + "'WL1L' = %d1 and " + t +
             "'__2X' = %d1\n")
                .c_str(),
            READER_TEAM, FIRST_PLAYER + i, DRESSED[i], 10 + i, i, table[0] == 'S' ? 7 : 1, i == 0 ? 1 : 0);
      }
    Run("insert into 'TSOR' set 'TSOR'.'MAET' = %d4 and 'TSOR'.'XDNI' = %d4\n", 93, FIRST_PLAYER - 1);
  }

  // Clears the roster first, since the selection is an input in the same struct the rows come back
  // in.
  std::vector<int16_t> read(int32_t selection, LeagueTeamRoster* roster) {
    LeagueRosterInfoReader reader;
    *roster = LeagueTeamRoster{};
    roster->selection = selection;
    reader.ReadRoster(READER_TEAM, roster);
    return std::vector<int16_t>(roster->playerIndex, roster->playerIndex + roster->playerCount);
  }
};

TEST_F(LeagueRosters, TheSelectionPicksPlayersByDressedValue) {
  struct Case {
    int32_t selection;
    std::vector<int16_t> players;
  };
  // Players 4000 to 4004 have dressed values 1, 0, 2, 1, 0: selections 0 and 1 match that value, 2
  // takes both, and 3 also takes player 4002 with value 2.
  const Case cases[] = {{0, {4001, 4004}}, {1, {4000, 4003}}, {2, {4000, 4001, 4003, 4004}}, {3, {4000, 4001, 4002, 4003, 4004}}};
  for (const Case& c : cases) {
    LeagueTeamRoster roster;
    EXPECT_EQ(read(c.selection, &roster), c.players) << c.selection;
  }
}

TEST_F(LeagueRosters, RowsCarryJerseysLinesAndCaptaincy) {
  LeagueTeamRoster roster;
  ASSERT_EQ(read(3, &roster).size(), 5u);
  EXPECT_EQ(roster.jersey[2], 12);
  EXPECT_EQ(roster.dressed[2], 2);
  EXPECT_EQ(roster.lines[0][0], 1);   // L1LW, the first slot
  EXPECT_EQ(roster.lines[0][63], 1);  // X2__, the last slot
  EXPECT_EQ(roster.lines[1][63], 0);
  EXPECT_EQ(roster.captaincy[1][0], 1);  // CAPT 1: captain
  EXPECT_EQ(roster.captaincy[2][1], 1);  // CAPT 2: alternate
  EXPECT_EQ(roster.captaincy[3][0] + roster.captaincy[3][1], 0);
}

TEST_F(LeagueRosters, InALeagueTheLeagueCopyIsRead) {
  EnterLeague();
  LeagueTeamRoster roster;
  ASSERT_EQ(read(3, &roster).size(), 5u);
  EXPECT_EQ(roster.lines[0][0], 7);
  EnterLeague(false);  // the created-data object reads the shipped rosters
  read(3, &roster);
  EXPECT_EQ(roster.lines[0][0], 1);
}

TEST_F(LeagueRosters, ARosterOfMoreThanFortyRowsIsCutToForty) {
  // Adds 40 rows to the five of SetUp; of the 45, players 4040 to 4044 are cut, as rows come in
  // index order.
  for (int i = 5; i < 45; ++i)
    Run("insert into 'TSOR' set 'TSOR'.'MAET' = %d4 and 'TSOR'.'XDNI' = %d4\n", READER_TEAM, FIRST_PLAYER + i);
  LeagueTeamRoster roster;
  EXPECT_EQ(read(3, &roster).size(), size_t(LEAGUE_ROSTER_ROWS));
  EXPECT_EQ(roster.playerIndex[39], FIRST_PLAYER + 39);
}

TEST_F(LeagueRosters, TheTeamOfAPlayerByStatementAndByMap) {
  LeagueRosterInfoReader reader;
  EXPECT_EQ(reader.FindTeamOfPlayer(FIRST_PLAYER + 2), READER_TEAM);
  EXPECT_EQ(reader.FindTeamOfPlayer(FIRST_PLAYER - 1), -1);  // team 93 is no team outside a league
  EXPECT_EQ(reader.GetTeamOfPlayerFromLinks(FIRST_PLAYER), -1);  // map not built
  reader.ReadAllRosterLinks();
  EXPECT_EQ(reader.GetTeamOfPlayerFromLinks(FIRST_PLAYER + 4), READER_TEAM);
  EXPECT_EQ(reader.GetTeamOfPlayerFromLinks(4095), -1);
  EXPECT_EQ(reader.GetTeamOfPlayerFromLinks(4096), -1);
  EnterLeague();
  Run("insert into 'SORL' set 'SORL'.'MAET' = %d4 and 'SORL'.'XDNI' = %d4\n", 93, FIRST_PLAYER + 50);
  EXPECT_EQ(reader.FindTeamOfPlayer(FIRST_PLAYER + 50), 93);  // no bound in a league
  Run("insert into 'SORL' set 'SORL'.'MAET' = %d4 and 'SORL'.'XDNI' = %d4\n", 5, 5000);
  reader.ReadAllRosterLinks();  // an index outside the map is left out
  EXPECT_EQ(reader.GetTeamOfPlayerFromLinks(FIRST_PLAYER + 50), 93);
}

TEST_F(LeagueRosters, DraftPicksByOwnerAndByTeamAndRound) {
  Empty("'_PDL'");
  const int32_t picks[][5] = {{0, 1, 2, 1, 300}, {1, 2, 2, 1, 301}, {2, 2, 3, 2, 302}};  // index, team, owner, round, player
  for (const auto& p : picks)
    Run("insert into '_PDL' set '_PDL'.'XDNI' = %d1 and '_PDL'.'MAET' = %d1 and '_PDL'.'_NWO' = %d1 and "
        "'_PDL'.'NUOR' = %d1 and '_PDL'.'YALP' = %d4\n",
        p[0], p[1], p[2], p[3], p[4]);
  LeagueRosterInfoReader reader;
  reader.ReadDraftPicksOwnedBy(2);
  ASSERT_EQ(reader.DraftPickCount(), 2);
  LeagueDraftPick pick;
  // The argument is a position among the picks held; owner 2 holds picks 0 and 1, so position 1 is
  // the pick of player 301.
  reader.GetDraftPick(1, &pick);
  EXPECT_EQ(pick.team, 2);
  EXPECT_EQ(pick.owner, 2);
  EXPECT_EQ(pick.round, 1);
  EXPECT_EQ(pick.player, 301);
  // Position 2 is past the end: the pick is zeroed instead of keeping the values of the last call,
  // even though the table has a pick of index 2.
  reader.GetDraftPick(2, &pick);
  EXPECT_EQ(pick.index + pick.team + pick.owner + pick.round + pick.player, 0);
  reader.ReadDraftPicksOwnedBy(3);  // replaces the picks held
  EXPECT_EQ(reader.DraftPickCount(), 1);
  // Looks up by the team a pick came from, not by its owner: team 2, round 2 belongs to owner 3.
  EXPECT_EQ(reader.ReadDraftPick(2, 2, &pick), TDB_OK);
  EXPECT_EQ(pick.owner, 3);
  EXPECT_EQ(pick.index, 2);
  EXPECT_EQ(reader.ReadDraftPick(2, 3, &pick), TDB_NO_ROW);
}
