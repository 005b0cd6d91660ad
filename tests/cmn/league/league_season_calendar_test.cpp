/*
 * Schedules a few games in empty league tables, lets a calendar builder derive the season's
 * periods from them, and compares the stored periods with worked dates. The builders return
 * nothing that the tests use, so results come back through the period and game readers. Games must
 * be scheduled before a builder runs, because some periods hang on the last game. Tests that loop
 * over start years empty the tables again on each pass. The final test needs no tables and checks
 * who owns a team structure.
 */
#include "cmn/league/league_season_calendar.h"

#include <map>
#include <utility>

#include "cmn/league/records/league_game_reader.h"
#include "cmn/league/records/league_period_reader.h"
#include "cmn/league/records/league_schedule_writers.h"
#include "cmn/league/records/league_stats_writers.h"
#include "cmn/league/records/league_team_structure.h"
#include "cmn/league/records/records_fixture.h"
#include "platform/text/date.h"

namespace {


using Periods = std::map<int32_t, std::pair<uint16_t, uint16_t>>;

}  // namespace

class LeagueSeasonCalendar : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    EnterLeague();
    Empty("'KSTL'");
    Empty("'HCSL'");
    Empty("'TSGL'");
  }


  // Keeps only the types for which ReadPeriod succeeds. Comparing the whole map therefore also
  // fails on a period that should not have been written.
  static Periods periods() {
    Periods found;
    LeaguePeriodReader reader;
    for (int32_t type = 1; type <= LeaguePeriodReader::LAST_TYPE; ++type) {
      uint16_t start = 0, end = 0;
      if (reader.ReadPeriod(type, &start, &end)) found[type] = {start, end};
    }
    return found;
  }
};

TEST_F(LeagueSeasonCalendar, TheMainCalendarOfTheFirstSeason) {
  const uint16_t S = calendarDate(2003, 10, 8), E = calendarDate(2004, 4, 4);
  ScheduleGame(S, 1, 2, 0);
  ScheduleGame(calendarDate(2004, 4, 10), 1, 2, 0);  // the last game: the playoffs start the day after
  // E lies six days before the last scheduled game, which tells the periods tied to each apart.
  // Period 14 ends on E, and 18 and 19 fall one and two days before it, while period 8 is 11
  // April, the day after the game.
  LeagueSeasonCommon::BuildCalendar(S, E, 2003);
  const Periods expected = {
      {6, {calendarDate(2004, 2, 25), calendarDate(2004, 2, 25)}},
      {11, {calendarDate(2004, 3, 21), calendarDate(2004, 3, 21)}},
      {9, {calendarDate(2004, 3, 22), calendarDate(2004, 3, 22)}},
      {21, {S, calendarDate(2004, 3, 22)}},
      {1, {S, calendarDate(2004, 3, 22)}},
      {15, {calendarDate(2004, 9, 30), calendarDate(2004, 9, 30)}},
      {3, {calendarDate(2004, 6, 8), calendarDate(2004, 6, 8)}},
      {16, {calendarDate(2004, 6, 11), calendarDate(2004, 6, 11)}},
      {2, {calendarDate(2004, 6, 30), calendarDate(2004, 6, 30)}},
      {20, {calendarDate(2004, 6, 29), calendarDate(2004, 6, 29)}},
      {4, {calendarDate(2004, 6, 10), calendarDate(2004, 6, 10)}},
      {8, {calendarDate(2004, 4, 11), calendarDate(2004, 4, 11)}},
      {13, {calendarDate(2004, 7, 30), calendarDate(2004, 7, 30)}},
      {12, {calendarDate(2004, 7, 1), calendarDate(2004, 7, 1)}},
      {14, {S, E}},
      {18, {calendarDate(2004, 4, 3), calendarDate(2004, 4, 3)}},
      {19, {calendarDate(2004, 4, 2), calendarDate(2004, 4, 2)}},
  };
  EXPECT_EQ(periods(), expected);
}

// Period 6 follows the season (the year after its start), so it fires in
// every season, not in the first only.
TEST_F(LeagueSeasonCalendar, ALaterSeasonsCalendarMovesWithIt) {
  const uint16_t S = calendarDate(2005, 10, 5), E = calendarDate(2006, 4, 1);
  ScheduleGame(S, 1, 2, 0);
  ScheduleGame(E, 1, 2, 0);
  LeagueSeasonCommon::BuildCalendar(S, E, 2005);
  const Periods found = periods();
  EXPECT_EQ(found.at(6).first, calendarDate(2006, 2, 25));
  EXPECT_EQ(found.at(9).first, calendarDate(2006, 3, 22));
  EXPECT_EQ(found.at(15).first, calendarDate(2006, 9, 30));
  // Here the last game is on E itself, 1 April, so period 8 is 2 April.
  EXPECT_EQ(found.at(8).first, calendarDate(2006, 4, 2));
  EXPECT_EQ(found.at(14), std::make_pair(S, E));
}

// Without a given end the regular season ends on its last game once the
// playoff games left in the schedule are gone.
TEST_F(LeagueSeasonCalendar, TheRegularSeasonEndsOnItsLastGameWithoutThePlayoffs) {
  const uint16_t S = calendarDate(2005, 10, 5), last = calendarDate(2006, 4, 1);
  ScheduleGame(S, 1, 2, 0);
  ScheduleGame(last, 1, 2, 0);
  ScheduleGame(calendarDate(2006, 4, 20), 1, 2, 1);
  LeagueSeasonCommon::BuildCalendar(S, 2005);
  // The round 1 game of 20 April is gone. Had it counted as the last game, period 8 would fall on
  // 21 April.
  EXPECT_EQ(LeagueGameReader().CountGames(), 2);
  const Periods found = periods();
  EXPECT_EQ(found.at(14), std::make_pair(S, last));
  // The sum is an int, so the casts keep the pair's type equal to the map's value type.
  EXPECT_EQ(found.at(8), std::make_pair(uint16_t(last + 1), uint16_t(last + 1)));
  EXPECT_EQ(found.at(18).first, uint16_t(last - 1));
}

TEST_F(LeagueSeasonCalendar, PlayoffGamesGoOutsideTheFirstSeasonOnly) {
  for (int year : {2003, 2004}) {
    SCOPED_TRACE(year);
    Empty("'HCSL'");
    Empty("'TSGL'");
    const uint16_t S = calendarDate(year, 10, 8);
    ScheduleGame(S, 1, 2, 0);
    ScheduleGame(S + 1, 1, 2, 1);
    ScheduleGame(S + 2, 1, 2, 2);
    LeagueGameStats stats{};
    // Game numbers start at 0, so this row belongs to the round 1 game, not to the regular one.
    stats.game = 1;
    LeagueGameStatsWriter().Insert(stats);
    LeagueSeasonCommon::ClearPlayoffGames(S);
    LeagueGameReader games;
    LeagueGameStats read{};
    // A 2003 start keeps all three games and the statistics. A 2004 start keeps only the round 0
    // game, and the statistics of game 1 go too.
    EXPECT_EQ(games.CountGames(), year == 2003 ? 3 : 1);
    EXPECT_EQ(games.ReadGameStats(1, &read), year == 2003);
  }
}

TEST_F(LeagueSeasonCalendar, TheShortCalendarEndsInTheJanuaryAfterTheStart) {
  for (int year : {2003, 2005}) {
    SCOPED_TRACE(year);
    Empty("'KSTL'");
    Empty("'HCSL'");
    const uint16_t S = calendarDate(year, 9, 20);
    ScheduleGame(S, 1, 2, 0);
    ScheduleGame(calendarDate(year + 1, 2, 27), 1, 2, 0);
    LeagueSeasonStructureHolder::BuildCalendar(S);
    // The day after the last game. In this calendar period 14 ends on it together with period 8,
    // not on the game's own day.
    const uint16_t L = calendarDate(year + 1, 2, 28);
    const Periods expected = {
        {11, {calendarDate(year + 1, 1, 30), calendarDate(year + 1, 1, 30)}},
        {9, {calendarDate(year + 1, 1, 31), calendarDate(year + 1, 1, 31)}},
        {21, {S, calendarDate(year + 1, 1, 31)}},
        {8, {L, L}},
        {14, {S, L}},
    };
    EXPECT_EQ(periods(), expected);
  }
}

TEST(LeagueSeasonStructureOwners, HoldADeepCopyOfTheirLayout) {
  LeagueSeasonCommon common;
  ASSERT_NE(common.Structure(), nullptr);
  EXPECT_EQ(common.Structure()->CountTeams(), 30);
  LeagueSeasonStructureHolder holder;
  EXPECT_EQ(holder.Structure(), nullptr);
  LeagueTeamStructure node;
  node.SetName("ELITE");
  const int32_t teams[2] = {4, 5};
  node.SetTeams(2, teams);
  holder.SetStructure(node);
  // Renaming the source after SetStructure shows that the holder kept its own copy.
  node.SetName("CHANGED");
  ASSERT_NE(holder.Structure(), nullptr);
  EXPECT_STREQ(holder.Structure()->Name(), "ELITE");
  EXPECT_EQ(holder.Structure()->GetTeamByIndex(1), 5);
}
