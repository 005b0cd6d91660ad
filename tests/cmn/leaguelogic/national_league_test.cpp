/*
 * Creates a league for each of the season types 6, 7 and 8 and sends it calendar events, checking
 * that period 9 ends the regular season and period 8 opens the playoffs in round 2.
 */
#include <gtest/gtest.h>

#include <memory>

#include "cmn/leaguelogic/roster_fixture.h"
#include "cmn/leaguelogic/season_modes.h"
#include "platform/text/date.h"

class NationalLeague : public RosterFixtureTest {};

TEST_F(NationalLeague, ThePlayoffsStartInRoundTwoAndTheRegularSeasonEndsOnPeriodNine) {
  for (int32_t type : {6, 7, 8}) {
    SCOPED_TRACE(type);
    Empty("'HCSL'");
    std::unique_ptr<League> league(LeagueSeason_Create(type));
    ASSERT_TRUE(league);
    league->seasonYear = 2003;
    DATE_fromymd(&league->currentDay, 2004, 2, 20);
    league->phase = LEAGUE_PHASE_REGULAR_SEASON;
    // Starting from 0 shows that period 8 itself sets the round to 2.
    league->playoffRound = 0;
    league->OnCalendarEvent(9);
    EXPECT_EQ(league->phase, LEAGUE_PHASE_REGULAR_SEASON_OVER);
    EXPECT_EQ(league->playoffRound, 0);
    league->OnCalendarEvent(8);
    EXPECT_EQ(league->phase, LEAGUE_PHASE_PLAYOFFS);
    EXPECT_EQ(league->playoffRound, 2);
    // A second period 8 starts nothing again.
    league->OnCalendarEvent(8);
    EXPECT_EQ(league->playoffRound, 2);
  }
}
