/*
 * Checks how a team index is resolved through the link table to a shipped or created team, and how
 * teams are listed by league and copied into a running league. The fixture replaces the rows of
 * these tables with a small known set, so whole lists can be compared exactly. Outside a league
 * the reader goes through the links; after EnterLeague the same ReadTeam call reads the league's
 * own teams, numbered from 0 in the order the writer created them.
 */
#include <cstring>
#include <vector>

#include "cmn/league/records/league_team_info_reader.h"
#include "cmn/league/records/league_team_info_writer.h"
#include "records_fixture.h"

namespace {

// Team links: index, table kind, id. Index 4 has no link.
constexpr int32_t LINKS[][3] = {{0, 0, 0}, {1, 0, 1}, {2, 1, 0}, {3, 0, 2}, {5, 1, 1}};
// Shipped teams: id, league.
constexpr int32_t SHIPPED[][2] = {{0, 0}, {1, 2}, {2, 0}};

}  // namespace

class LeagueTeams : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    // Rows left over from the default database would appear in the exact lists and counts below.
    // Statements spell table codes backwards: 'TTCL' here is the LCTT counted further down.
    for (const char* table : {"'MAET'", "'AETS'", "'AETC'", "'AETL'", "'TSTL'", "'TTCL'", "'TSTE'"}) Empty(table);
    for (const auto& l : LINKS)
      Run("insert into 'MAET' set 'MAET'.'XDNI' = %d4 and 'MAET'.'ELBT' = %d4 and 'MAET'.'__DI' = %d4\n", l[0], l[1],
          l[2]);
    // The art value is 40 + id, so a read through the wrong link shows up: index 3 leads to
    // shipped id 2 and must give 42.
    for (const auto& s : SHIPPED)
      Run("insert into 'AETS' set 'AETS'.'XDNI' = %d4 and 'AETS'.'GAEL' = %d1 and 'AETS'.'EMNF' = %s and "
          "'AETS'.'RBBA' = %s and 'AETS'.'_TRA' = %d1 and 'AETS'.'YSRJ' = %d1\n",
          s[0], s[1], "Shipped", "SHP", 40 + s[0], 3);
    // The created rows carry league 9, yet the lists for leagues 0 and 5 include them, so that
    // value is not what selects a created team.
    for (int id = 0; id < 2; ++id)
      Run("insert into 'AETC' set 'AETC'.'XDNI' = %d4 and 'AETC'.'EMNF' = %s and 'AETC'.'RBBA' = %s and "
          "'AETC'.'EMNS' = %s and 'AETC'.'GAEL' = %d1 and 'AETC'.'_TRA' = %d1 and 'AETC'.'KABH' = %d1 and "
          "'AETC'.'KABA' = %d1 and 'AETC'.'IDUA' = %d1\n",
          id, id ? "Created Two" : "Created One", id ? "CR2" : "CR1", "Made", 9, 20 + id, 5, 6, 7);
    // Strategy rows are keyed by team index, not by the linked id: this row belongs to index 2,
    // whose created id is 0.
    Run("insert into 'TSTE' set 'TSTE'.'XDNI' = %d4 and 'TSTE'.'ERPO' = %d4 and 'TSTE'.'ERPD' = %d4\n", 2, 11, 22);
  }

  std::vector<int> list(int32_t league, bool skipCreated) {
    LeagueTeamInfoReader reader;
    reader.ReadAllTeams(league, skipCreated);
    std::vector<int> teams;
    LeagueTeamRecord record;
    for (int i = 0; i < reader.Count(); ++i) {
      // GetTeamRecord takes a position in the list just read, not a team index.
      reader.GetTeamRecord(i, &record);
      teams.push_back(record.teamIndex);
    }
    return teams;
  }
};

TEST_F(LeagueTeams, TeamListsByLeague) {
  struct Case {
    int32_t league;
    bool skipCreated;
    std::vector<int> teams;
  };
  // For league 0 without created teams, shipped ids 0 and 2 qualify, and their links are indexes 0
  // and 3.
  const Case cases[] = {
      {0, false, {0, 2, 3, 5}},  // shipped teams of league 0 and every created team, in link order
      {0, true, {0, 3}},
      {2, false, {1}},           // shipped teams of league 2 only
      {5, false, {2, 5}},        // created teams only
      {6, false, {0, 1, 2, 3, 5}},
      {3, false, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(list(c.league, c.skipCreated), c.teams) << c.league << c.skipCreated;
  LeagueTeamInfoReader reader;
  reader.ReadAllTeams(0, false);
  LeagueTeamRecord record;
  // Position 1 of {0, 2, 3, 5} is team index 2, which is created id 0.
  reader.GetTeamRecord(1, &record);
  EXPECT_STREQ(record.abbreviation, "CR1");
  EXPECT_EQ(record.source, 1);
  // The list ends at position 3, so position 4 must clear the record. Values left from CR1 (index
  // 2, source 1) would keep the sum below above zero.
  reader.GetTeamRecord(4, &record);
  EXPECT_EQ(record.fullName[0] + record.teamIndex + record.source, 0);
}

TEST_F(LeagueTeams, SingleReadsByLinkKind) {
  LeagueTeamInfoReader reader;
  LeagueTeamRecord record{};
  reader.ReadTeam(2, &record);
  EXPECT_STREQ(record.fullName, "Created One");
  EXPECT_EQ(record.homeColour, 105);  // HBAK + 100
  EXPECT_EQ(record.awayColour, 106);
  EXPECT_EQ(record.jersey, 2);
  EXPECT_EQ(record.orig, 1);
  EXPECT_EQ(record.strategy[LeagueStrategy::OPRE], 11);
  EXPECT_EQ(record.strategy[LeagueStrategy::DPRE], 22);
  reader.ReadTeam(3, &record);
  EXPECT_EQ(record.source, 0);
  EXPECT_EQ(record.homeColour, 42);  // both colours are ART_
  EXPECT_EQ(record.awayColour, 42);
  EXPECT_EQ(record.jersey, 3);
  char abbreviation[10] = {};
  reader.ReadTeamAbbreviation(5, abbreviation, sizeof abbreviation);
  EXPECT_STREQ(abbreviation, "CR2");
}

TEST_F(LeagueTeams, LeagueTeamsAreNumberedFromZeroAndReadBackAsWritten) {
  EnterLeague();
  LeagueTeamInfoReader reader;
  LeagueTeamInfoWriter writer;
  LeagueTeamRecord shipped{}, created{};
  reader.ReadTeamBase(0, &shipped);
  // ReadTeamBase still goes through the links while a league is running; index 5 is no league team
  // here.
  reader.ReadTeamBase(5, &created);
  created.strategy[LeagueStrategy::OPRE] = 3;
  created.strategy[LeagueStrategy::DPRE] = 4;
  EXPECT_EQ(writer.CreateLeagueTeam(shipped), 0);
  EXPECT_EQ(writer.CreateLeagueTeam(created), 1);
  LeagueTeamRecord back{};
  reader.ReadTeam(1, &back);
  // The stored team has its new league index, while the record still holds 5. The memcmp needs the
  // two to agree in every byte, which is also why both records start zeroed.
  created.teamIndex = 1;
  EXPECT_EQ(std::memcmp(&back, &created, sizeof back), 0);
  reader.ReadTeam(0, &back);
  EXPECT_STREQ(back.abbreviation, "SHP");
  // The created team is copied into the league once, however often it is used.
  EXPECT_EQ(writer.CreateLeagueTeam(created), 2);
  EXPECT_EQ(writer.EnsureLeagueCreatedTeam(1, created), 1);
  EXPECT_EQ(dbManager::GetTableRecordCount(TDB_StoredCode(std::string_view("LCTT"))), 1);
  // A deleted league team does not free its index for the next one.
  Run("delete from 'AETL' where 'AETL'.'XDNI' = %d4\n", 1);
  // Indexes 0, 1 and 2 were given out and 1 is gone: the next is 3, neither the hole nor the row
  // count of 2.
  EXPECT_EQ(writer.CreateLeagueTeam(shipped), 3);
}

TEST_F(LeagueTeams, StrategyAndContWrites) {
  LeagueTeamInfoReader reader;
  LeagueTeamInfoWriter writer;
  LeagueTeamRecord record{};
  reader.ReadTeam(2, &record);
  // Each value is different, so two swapped columns would be noticed.
  for (int i = 0; i < LEAGUE_STRATEGY_VALUES; ++i) record.strategy[i] = 100 + i;
  writer.WriteStrategy(record);
  LeagueTeamRecord back{};
  reader.ReadTeam(2, &back);
  EXPECT_EQ(std::memcmp(back.strategy, record.strategy, sizeof record.strategy), 0);
  EXPECT_FALSE(writer.SetContField(0, 9));  // no league: nothing changes
  EnterLeague();
  writer.CreateLeagueTeam(record);
  EXPECT_TRUE(writer.SetContField(0, 9));
  // The league has one team, index 0, so index 1 matches nothing.
  EXPECT_FALSE(writer.SetContField(1, 9));
  EXPECT_EQ(reader.ReadTeamCont(0), 9);
  reader.ReadTeam(0, &back);
  EXPECT_EQ(back.cont, 9);
  EXPECT_EQ(back.strategy[LeagueStrategy::OPRE], record.strategy[LeagueStrategy::OPRE]);
  LeaveLeague();
  // The record still holds cont 9 from the league team, so the reader itself must set 0 for a team
  // outside a league.
  reader.ReadTeam(2, &back);
  EXPECT_EQ(back.cont, 0);
}
