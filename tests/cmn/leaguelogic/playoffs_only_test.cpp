/*
 * Runs LeagueSeasonType2::SetUpSeason on an emptied league and reads the result back through the
 * league's record readers. One test pins the start date and phase whatever the year, the other the
 * number of games in a round 1 series for each format. Months and days count from 0 here, so month
 * 3, day 12 is 13 April.
 */
#include <gtest/gtest.h>

#include "cmn/league/league_settings.h"
#include "cmn/league/records/league_game_reader.h"
#include "cmn/league/records/league_period_reader.h"
#include "cmn/league/records/league_state_values.h"
#include "cmn/leaguelogic/roster_fixture.h"
#include "cmn/leaguelogic/season_modes.h"
#include "platform/text/date.h"

class PlayoffsOnly : public RosterFixtureTest {};

TEST_F(PlayoffsOnly, ALeagueMadeInAnyYearStartsItsPlayoffsOnThirteenthApril2004) {
  // A year before and one after 2004: the start date must not follow seasonYear or the October day
  // set below.
  for (int year : {2003, 2011}) {
    SCOPED_TRACE(year);
    Empty("'HCSL'");
    LeagueSeasonType2 league;
    league.seasonYear = year;
    DATE_fromymd(&league.currentDay, year, 9, 1);
    league.SetUpSeason(LeagueSettings{});
    EXPECT_EQ(league.currentDay, DATE_fromymd(nullptr, 2004, 3, 12));
    EXPECT_EQ(league.phase, LEAGUE_PHASE_PLAYOFFS);
    EXPECT_EQ(league.playoffRound, 1);
    LeagueGameReader games;
    games.ReadAllGames();
    ASSERT_GT(games.Count(), 0);
    // 99 lies above any month or day, so the first game read replaces both.
    int32_t firstMonth = 99, firstDay = 99;
    for (int32_t i = 0; i < games.Count(); ++i) {
      const LeagueGameRecord& game = games.Games()[i];
      EXPECT_EQ(game.round, 1);
      if (game.month < firstMonth || (game.month == firstMonth && game.day < firstDay)) {
        firstMonth = game.month;
        firstDay = game.day;
      }
    }
    // Round 1 from the next day: 14 April.
    EXPECT_EQ(firstMonth, 3);
    EXPECT_EQ(firstDay, 13);
    uint16_t start = 0, end = 0;
    EXPECT_TRUE(LeaguePeriodReader().ReadPeriod(10, &start, &end));
  }
}

TEST_F(PlayoffsOnly, TheChosenPlayoffFormatSetsTheSeriesLength) {
  // Formats 0..3 are series of 1, 3, 5 and 7 games.
  const struct {
    int32_t format, games;
  } cases[] = {{0, 1}, {1, 3}, {2, 5}, {3, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    Empty("'HCSL'");
    LeagueSeasonType2 league;
    league.seasonYear = 2003;
    LeagueSettings settings;
    settings.playoffFormat = c.format;
    league.SetUpSeason(settings);
    int32_t stored = -1;
    EXPECT_TRUE(LeagueStateValueReader().Read(25, &stored));
    EXPECT_EQ(stored, c.format);
    EXPECT_EQ(league.GetSeriesLength(1), c.games);
    LeagueGameReader games;
    games.ReadAllGames();
    ASSERT_GT(games.Count(), 0);
    // Any game serves as the sample. Its two teams are matched both ways round, since home ice
    // changes within a series; format 2 must give 5 such games.
    const LeagueGameRecord& first = games.Games()[0];
    int32_t series = 0;
    for (int32_t i = 0; i < games.Count(); ++i) {
      const LeagueGameRecord& game = games.Games()[i];
      if ((game.home == first.home && game.away == first.away) || (game.home == first.away && game.away == first.home))
        ++series;
    }
    EXPECT_EQ(series, c.games);
  }
}
