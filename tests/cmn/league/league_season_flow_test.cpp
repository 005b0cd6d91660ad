#include "cmn/leaguelogic/season_modes.h"

#include <vector>

#include "cmn/ai/task_scheduler.h"
#include "cmn/league/league_playoffs.h"
#include "cmn/league/records/league_game_reader.h"
#include "cmn/league/records/league_period_reader.h"
#include "cmn/league/records/league_schedule_writers.h"
#include "cmn/league/records/league_stats_writers.h"
#include "cmn/league/records/records_fixture.h"
#include "platform/text/date.h"

namespace {

uint16_t date(int year, int month, int day) { return DATE_fromymd(nullptr, year, month - 1, day - 1); }

// A season whose games end in a home win without a match.
class HomeWinsSeason : public LeagueSeasonMode {
 public:
  explicit HomeWinsSeason(int32_t type) : LeagueSeasonMode(type) {}
  bool SimulateGame(int32_t game) override {
    LeagueGameStats stats{};
    stats.game = game;
    stats.home.values[LeagueStatBlock::SCORE] = 3;
    stats.away.values[LeagueStatBlock::SCORE] = 1;
    return LeagueGameStatsWriter().Insert(stats) == TDB_OK;
  }
};

// The playoff games' rounds in schedule order.
std::vector<int32_t> playoffRounds() {
  LeagueGameReader games;
  games.ReadAllGames();
  std::vector<int32_t> rounds;
  for (int32_t i = 0; i < games.Count(); ++i)
    if (games.Games()[i].round > 0) rounds.push_back(games.Games()[i].round);
  return rounds;
}

}  // namespace

class SeasonModes : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    NewSeason();
  }

  // Empty league tables and a regular season of two games, the last on 10 October 2003.
  void NewSeason() {
    for (const char* table : {"'HCSL'", "'TSGL'", "'KSTL'", "'ATSL'", "'AWAL'"}) Empty(table);
    ScheduleGame(date(2003, 10, 8), 0, 1);
    ScheduleGame(date(2003, 10, 10), 0, 1);
  }

  // Runs the season's days from its current day until its playoffs are over
  // or the days run out.
  static void RunDays(HomeWinsSeason* season, int days) {
    for (int d = 0; d < days && season->playoffRound <= 4; ++d) {
      CWorkQueue list(8);
      season->OnDayStart(season->currentDay, &list);
      while (!list.IsDone()) list.Step(1.0f);
      ++season->currentDay;
    }
  }
};

TEST_F(SeasonModes, ASeasonPlaysThroughItsCalendarToTheAwards) {
  const struct {
    int32_t type;
    std::vector<int32_t> rounds;  // of the playoff games, in schedule order
    uint16_t over;                // the day the final is decided
  } cases[] = {
      // Best of one: 8 + 4 + 2 + 1 games; a round's odd pairs play a day after
      // its even ones, and the next round starts two days after it is over:
      // 12/13, 15/16, 18 and 20 October.
      {3, {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 4}, date(2003, 10, 20)},
      // The tournament's two pools of eight play as the two groups.
      {5, {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 4}, date(2003, 10, 20)},
      // Best of seven, every game needed with the home pattern (games two
      // days apart): round 2 from 12/13 October to the 25th, round 3 from
      // 27/28 October to 9 November, the final from the 11th to the 23rd.
      {6, {}, date(2003, 11, 23)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    NewSeason();
    HomeWinsSeason season(c.type);
    League_GetCurrent()->league = &season;
    ASSERT_TRUE(season.Initialise());
    EXPECT_EQ(season.playoffRound, 0);
    uint16_t start = 0, end = 0;
    ASSERT_TRUE(LeaguePeriodReader().ReadPeriod(8, &start, &end));
    EXPECT_EQ(start, date(2003, 10, 11));

    RunDays(&season, 60);
    EXPECT_EQ(season.playoffRound, 5);
    EXPECT_EQ(season.currentDay, c.over + 1);
    const std::vector<int32_t> rounds = playoffRounds();
    if (c.type != 6) {
      EXPECT_EQ(rounds, c.rounds);
    } else {
      std::vector<int32_t> expected(28, 2);
      expected.insert(expected.end(), 14, 3);
      expected.insert(expected.end(), 7, 4);
      EXPECT_EQ(rounds, expected);
    }
    // The first playoff game: the first group's top seed hosts its last.
    const LeagueTeamStructure* seeded =
        c.type == 6 ? season.TablePlayoffs()->GetStructure(2) : season.MainPlayoffs()->GetStructure(1)->Child(0);
    ASSERT_NE(seeded, nullptr);
    LeagueGameRecord first;
    ASSERT_TRUE(LeagueGameReader().ReadGame(2, &first));
    EXPECT_EQ(first.home, seeded->GetTeamByIndex(0));
    EXPECT_EQ(first.away, seeded->GetTeamByIndex(7));
    EXPECT_EQ(CountRows("AWAL"), 18);
    League_GetCurrent()->league = nullptr;
  }
}

TEST_F(SeasonModes, APlayoffRoundInProgressIsSavedAndLoadedWithTheLeague) {
  HomeWinsSeason season(3);
  League_GetCurrent()->league = &season;
  ASSERT_TRUE(season.Initialise());
  RunDays(&season, 6);  // 8 to 13 October: round 1 is over on the 12th
  ASSERT_EQ(season.playoffRound, 2);
  ASSERT_TRUE(season.PrepareSave());

  HomeWinsSeason loaded(3);
  loaded.playoffRound = 2;
  ASSERT_TRUE(loaded.FinishLoad());
  for (int32_t round = 1; round <= 2; ++round) {
    const LeagueTeamStructure* saved = season.MainPlayoffs()->GetStructure(round);
    const LeagueTeamStructure* read = loaded.MainPlayoffs()->GetStructure(round);
    ASSERT_EQ(read->CountTeams(), saved->CountTeams());
    for (int i = 0; i < saved->CountTeams(); ++i) EXPECT_EQ(read->GetTeamByIndex(i), saved->GetTeamByIndex(i));
  }
  // Home teams win: the second group's first winner is its top seed.
  EXPECT_EQ(loaded.MainPlayoffs()->GetStructure(2)->GetTeamByIndex(4),
            season.MainPlayoffs()->GetStructure(1)->Child(1)->GetTeamByIndex(0));
  League_GetCurrent()->league = nullptr;
}
