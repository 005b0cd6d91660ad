/*
 * Tests how playoff rounds are seeded, advanced and stored for two families of structures: one
 * with two groups and rounds 1 to 4, the other with a single table and rounds 2 to 4. Both leave
 * seeding, ranking and judging of results to the installed schedule brain. Here that is a
 * recording brain, which returns the answers a test has set and keeps the arguments it was given.
 * The fixture installs it before each test and takes it out afterwards. Separate tests cover the
 * helpers for series lengths, home patterns, packing and halving.
 */
#include "cmn/league/league_playoffs.h"

#include <vector>

#include "cmn/league/records/league_period_reader.h"
#include "cmn/league/records/league_state_values.h"
#include "cmn/league/records/records_fixture.h"
#include "cmn/leaguelogic/schedule_brain.h"

namespace {

// The teams of a node and of the groups under it.
std::vector<int32_t> treeTeamsOf(const LeagueTeamStructure* node) {
  std::vector<int32_t> teams;
  // A null node gives an empty list.
  for (int i = 0; node && i < node->CountTeams(); ++i) teams.push_back(node->GetTeamByIndex(i));
  return teams;
}

// A two-group tree.
LeagueTeamStructure twoGroups(const std::vector<int32_t>& a, const std::vector<int32_t>& b, const char* name = "ROOT") {
  LeagueTeamStructure groups[2];
  groups[0].SetName("EAST");
  // An empty vector makes a group with a name and no teams, which is enough for a template.
  groups[0].SetTeams(int32_t(a.size()), a.data());
  groups[1].SetName("WEST");
  groups[1].SetTeams(int32_t(b.size()), b.data());
  LeagueTeamStructure root;
  root.SetName(name);
  root.SetChildren(2, groups);
  return root;
}

// Records what it is asked; the round result and its winners are the test's.
class RecordingBrain : public ScheduleBrain {
 public:
  struct Series {
    uint16_t day;
    int32_t length;
    std::vector<int32_t> pattern, teams;
    int32_t round;
  };

  // The answer is the first day plus ten, so a round seeded for day 501 returns 511, and the tests
  // look for that day in the stored playoff period. Pattern and teams are copied, so the record
  // does not change with the caller's data.
  uint16_t SeedPlayoffRound(uint16_t day, int32_t length, const int32_t pattern[SERIES_PATTERN_GAMES],
                            const LeagueTeamStructure& round, int32_t roundNumber,
                            const LeagueTeamStructure*) override {
    series.push_back({day, length, std::vector<int32_t>(pattern, pattern + SERIES_PATTERN_GAMES), treeTeamsOf(&round),
                      roundNumber});
    return uint16_t(day + 10);
  }
  // Only the round and the length are recorded. The two output values are left unwritten, so a
  // test can rely on the returned flag alone.
  bool DecideSeries(int32_t, int32_t, int32_t round, int32_t length, int32_t*, int32_t*) override {
    checked = {round, length};
    return decided;
  }
  // The tests use 0 for an unfinished round, 1 for a finished one whose winners fill the next, and
  // 2 for the end of the playoffs. The output structure is written only for 1, so any change to it
  // after another result comes from the caller.
  int32_t AdvanceRound(const LeagueTeamStructure&, LeagueTeamStructure* out, int32_t round, int32_t length,
                       LeagueTeamStructure*) override {
    asked = {round, length};
    if (result == 1) out->CopyFrom(winners);
    return result;
  }
  // Reverses the first count teams, which makes a ranked list easy to tell from an unranked one.
  void RankTeamsInStructure(StatsQuery*, const LeagueTeamStructure& structure, LeagueTeamStructure* target,
                            int32_t count) override {
    std::vector<int32_t> teams;
    for (int32_t i = 0; i < count; ++i) teams.push_back(structure.GetTeamByIndex(count - 1 - i));
    target->SetTeams(count, teams.data());
  }

  std::vector<Series> series;
  // Both hold the round and length of the latest call only, whereas series grows with each seeded
  // round.
  std::vector<int32_t> asked, checked;
  int32_t result = 0;
  bool decided = false;
  LeagueTeamStructure winners;
};

}  // namespace

TEST(LeaguePlayoffHelpers, SeriesLengthsAndHomePatterns) {
  const struct {
    int32_t length;
    std::vector<int32_t> flags;
  } cases[] = {
      {1, {1, 0, 0, 0, 0, 0, 0}},
      {3, {1, 0, 1, 0, 0, 0, 0}},
      {5, {1, 0, 1, 0, 1, 0, 0}},
      {7, {1, 1, 0, 0, 1, 0, 1}},
      {4, {9, 9, 9, 9, 9, 9, 9}},  // left as the caller set them
  };
  for (const auto& c : cases) {
    int32_t flags[7] = {9, 9, 9, 9, 9, 9, 9};
    // Length 4 keeps the nines so that any write would show. The other lengths start from zeros,
    // so the test does not tell whether the helper clears the games past the end of a series
    // itself.
    if (c.length != 4) std::fill(flags, flags + 7, 0);
    LeaguePlayoff_SeriesPattern(c.length, flags);
    EXPECT_EQ(std::vector<int32_t>(flags, flags + 7), c.flags) << c.length;
  }
  // Formats 0 to 3 give 1, 3, 5 and 7 games. Values outside are held to the nearest end: -1 gives
  // 1 game and 9 gives 7.
  const int32_t lengths[][2] = {{0, 1}, {1, 3}, {2, 5}, {3, 7}, {-1, 1}, {9, 7}};
  for (const auto& l : lengths) EXPECT_EQ(LeaguePlayoff_SeriesLength(l[0]), l[1]) << l[0];
}

TEST(LeaguePlayoffHelpers, PackingKeepsOneByteOfEachLaterTeam) {
  // The first team sits in the lowest byte. Team 300 does not fit in one byte and keeps 300 - 256
  // = 44.
  EXPECT_EQ(LeaguePlayoff_Pack4(3, 300, 5, 9), 3 + 44 * 256 + 5 * 65536 + 9 * 16777216);
  int32_t out[6] = {-1, -1, -1, -1, -1, -1};
  // Four teams from position 1 fill out[1] to out[4]. The -1 on either side shows that nothing
  // else is written.
  LeaguePlayoff_Unpack(LeaguePlayoff_Pack4(3, 300, 5, 9), out, 4, 1);
  EXPECT_EQ(std::vector<int32_t>(out, out + 6), (std::vector<int32_t>{-1, 3, 44, 5, 9, -1}));
  // Three teams a group ask six bytes of one value: the two past it are 0.
  LeaguePlayoff_Unpack(LeaguePlayoff_Pack4(1, 2, 3, 4), out, 6, 0);
  EXPECT_EQ(std::vector<int32_t>(out, out + 6), (std::vector<int32_t>{1, 2, 3, 4, 0, 0}));
}

TEST(LeaguePlayoffHelpers, HalvingKeepsTheFirstHalfOfEachGroup) {
  const LeagueTeamStructure source = twoGroups({1, 2, 3, 4, 5, 6, 7, 8}, {11, 12, 13, 14, 15, 16, 17});
  LeagueTeamStructure half;
  LeaguePlayoff_HalveStructure(source, &half);
  EXPECT_STREQ(half.Name(), "ROOT");
  ASSERT_EQ(half.ChildCount(), 2);
  EXPECT_STREQ(half.Child(1)->Name(), "WEST");
  EXPECT_EQ(treeTeamsOf(half.Child(0)), (std::vector<int32_t>{1, 2, 3, 4}));
  // Seven teams halve to three, as the division rounds down.
  EXPECT_EQ(treeTeamsOf(half.Child(1)), (std::vector<int32_t>{11, 12, 13}));
}

TEST(LeaguePlayoffPeriods, RoundsMapToTheirPeriods) {
  const int32_t main[][2] = {{0, 0}, {1, 6}, {2, 7}, {3, 8}, {4, 9}, {5, 0}};
  for (const auto& m : main) EXPECT_EQ(LeagueSeasonStructures::RoundToPeriodType(m[0]), m[1]) << m[0];
  // This family has no round 1, so 1 gives 0 here but 6 in the mapping above.
  const int32_t table[][2] = {{1, 0}, {2, 7}, {3, 8}, {4, 9}, {5, 0}};
  for (const auto& t : table) EXPECT_EQ(LeaguePlayoffStructures::RoundToPeriodType(t[0]), t[1]) << t[0];
}

class LeaguePlayoffs : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    EnterLeague();
    Empty("'KSTL'");
    Empty("'ATSL'");
    ScheduleBrain_Set(&brain);
  }
  void TearDown() override {
    // The brain is a member of the fixture, so the global pointer must be cleared before the
    // fixture is destroyed.
    ScheduleBrain_Set(nullptr);
    RecordsTest::TearDown();
  }
  // Reads the stored playoff period as a pair of first and last day.
  static std::pair<uint16_t, uint16_t> period10() {
    uint16_t start = 0, end = 0;
    LeaguePeriodReader().ReadPeriod(LEAGUE_PLAYOFF_PERIOD, &start, &end);
    return {start, end};
  }

  RecordingBrain brain;
};

TEST_F(LeaguePlayoffs, StateValue2GivesFiveGameSeries) {
  LeagueStateValueWriter().Write(LEAGUE_STATE_SERIES_LENGTH, 2);
  LeagueSeasonStructures playoffs;
  const LeagueTeamStructure seeded = twoGroups({1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16});
  playoffs.StartPlayoffs(500, seeded);
  ASSERT_EQ(brain.series.size(), 1u);
  // Play starts the day after day 500. The brain answers 501 + 10 = 511, and that one day is
  // stored as both start and end of the period.
  EXPECT_EQ(brain.series[0].day, 501);
  EXPECT_EQ(brain.series[0].length, 5);
  EXPECT_EQ(brain.series[0].pattern, (std::vector<int32_t>{1, 0, 1, 0, 1, 0, 0}));
  EXPECT_EQ(brain.series[0].round, 1);
  EXPECT_EQ(brain.series[0].teams, treeTeamsOf(&seeded));
  EXPECT_EQ(period10(), std::make_pair(uint16_t(511), uint16_t(511)));
  EXPECT_TRUE(playoffs.PlayoffsRunning());
  EXPECT_FALSE(playoffs.SeriesStatus(1, 1, 8));
  EXPECT_EQ(brain.checked, (std::vector<int32_t>{1, 5}));
}

TEST_F(LeaguePlayoffs, AnUnfinishedRoundIsExaminedAgainTheNextDay) {
  LeagueSeasonStructures playoffs;
  // Round 2 is noted beforehand to show that an unfinished round 1 leaves it untouched.
  const std::vector<int32_t> before = treeTeamsOf(playoffs.GetStructure(2));
  brain.result = 0;
  EXPECT_FALSE(playoffs.AdvanceRound(600, 1));
  // With the round still open, the period moves to the day after 600, when the round is examined
  // again.
  EXPECT_EQ(period10(), std::make_pair(uint16_t(601), uint16_t(601)));
  EXPECT_TRUE(brain.series.empty());
  EXPECT_EQ(treeTeamsOf(playoffs.GetStructure(2)), before);
  EXPECT_EQ(brain.asked, (std::vector<int32_t>{1, 1}));  // no state 25: one-game series
  EXPECT_FALSE(playoffs.AdvanceRound(600, 5));
  EXPECT_FALSE(playoffs.AdvanceRound(600, 0));
}

TEST_F(LeaguePlayoffs, AFinishedRoundSchedulesTheNextFromItsWinners) {
  LeagueStateValueWriter().Write(LEAGUE_STATE_SERIES_LENGTH, 3);
  LeagueSeasonStructures playoffs;
  playoffs.StartPlayoffs(500, twoGroups({1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}));
  brain.result = 1;
  brain.winners = twoGroups({1, 2, 3, 4}, {9, 10, 11, 12});
  EXPECT_TRUE(playoffs.AdvanceRound(520, 1));
  ASSERT_EQ(brain.series.size(), 2u);
  // The next round starts two days after the advance, 520 + 2, whereas the first round started one
  // day after its given day. The brain's answer of 532 becomes the new period.
  EXPECT_EQ(brain.series[1].day, 522);
  EXPECT_EQ(brain.series[1].round, 2);
  EXPECT_EQ(brain.series[1].length, 7);
  EXPECT_EQ(treeTeamsOf(playoffs.GetStructure(2)), (std::vector<int32_t>{1, 2, 3, 4, 9, 10, 11, 12}));
  EXPECT_EQ(period10(), std::make_pair(uint16_t(532), uint16_t(532)));

  // Result 2 ends the playoffs: the call still returns true, but they no longer count as running.
  brain.result = 2;
  EXPECT_TRUE(playoffs.AdvanceRound(540, 4));
  EXPECT_FALSE(playoffs.PlayoffsRunning());
}

TEST_F(LeaguePlayoffs, TheMainTreesSurviveTheirStateValues) {
  LeagueSeasonStructures written;
  // Team 200 is there for the byte packing: read back as a signed byte it would become -56.
  const LeagueTeamStructure round1 = twoGroups({8, 1, 2, 7, 3, 6, 4, 5}, {200, 9, 10, 15, 11, 14, 12, 13});
  written.GetStructure(1)->CopyFrom(round1);
  // Halving gives round 2 the teams 8, 1, 2, 7 and 200, 9, 10, 15.
  LeaguePlayoff_HalveStructure(round1, written.GetStructure(2));
  written.GetStructure(3)->CopyFrom(twoGroups({8, 2}, {200, 10}));
  written.GetStructure(4)->CopyFrom(twoGroups({8}, {200}));
  written.WriteStateValues();

  LeagueSeasonStructures read;
  // The names are not part of the state values. The trees were written under the name ROOT and
  // take PLAYOFFS and the group names from this template when read.
  const LeagueTeamStructure templ = twoGroups({}, {}, "PLAYOFFS");
  read.ReadStateValues(templ);
  for (int32_t round = 1; round <= 4; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(treeTeamsOf(read.GetStructure(round)), treeTeamsOf(written.GetStructure(round)));
    EXPECT_STREQ(read.GetStructure(round)->Name(), "PLAYOFFS");
    EXPECT_STREQ(read.GetStructure(round)->Child(1)->Name(), "WEST");
  }
  int32_t final = 0;
  LeagueStateValueReader().Read(17, &final);
  // Both finalists share one value, the first group's team in the low byte: 8 + 200 * 256 = 51208.
  EXPECT_EQ(final, 8 + 200 * 256);
}

TEST_F(LeaguePlayoffs, TheSingleTableFamilyRanksItsEightAndKeepsItsLengths) {
  LeaguePlayoffStructures playoffs("ELITE");
  EXPECT_EQ(playoffs.GetSeriesLength(2), 7);
  // The setter counts from 0 while the getter takes round numbers, so index 0 is round 2. Index 3
  // would be round 5, for which the getter gives 0.
  playoffs.SetSeriesLength(0, 5);
  playoffs.SetSeriesLength(3, 1);  // no such round: ignored
  EXPECT_EQ(playoffs.GetSeriesLength(2), 5);
  EXPECT_EQ(playoffs.GetSeriesLength(5), 0);

  LeagueTeamStructure table;
  table.SetName("ELITE");
  const std::vector<int32_t> positions = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  table.SetTeams(12, positions.data());
  playoffs.StartPlayoffs(700, 2004, table);
  ASSERT_EQ(brain.series.size(), 1u);
  // Only the first eight of the twelve teams enter, and their reversed order proves that they went
  // through the brain's ranking.
  EXPECT_EQ(brain.series[0].teams, (std::vector<int32_t>{7, 6, 5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(brain.series[0].round, 2);
  EXPECT_EQ(brain.series[0].length, 5);

  playoffs.GetStructure(3)->SetTeamByIndex(2, 6);
  playoffs.GetStructure(4)->SetTeamByIndex(1, 3);
  playoffs.WriteStateValues();
  LeaguePlayoffStructures read("OTHER");
  read.ReadStateValues();
  for (int32_t round = 2; round <= 4; ++round) {
    EXPECT_EQ(treeTeamsOf(read.GetStructure(round)), treeTeamsOf(playoffs.GetStructure(round))) << round;
    // The name is not stored either: the structures keep the one they were constructed with.
    EXPECT_STREQ(read.GetStructure(round)->Name(), "OTHER");
  }

  brain.result = 1;
  brain.winners.SetTeams(4, positions.data());
  EXPECT_TRUE(playoffs.AdvanceRound(720, 7));  // any round but 3 and 4 is the first
  EXPECT_EQ(brain.asked, (std::vector<int32_t>{2, 5}));
  EXPECT_EQ(brain.series.back().round, 3);
  // The length of 5 was set for the first round only, so round 3 still has its default of 7.
  EXPECT_EQ(brain.series.back().length, 7);
  EXPECT_EQ(treeTeamsOf(playoffs.GetStructure(3)), (std::vector<int32_t>{0, 1, 2, 3}));
}
