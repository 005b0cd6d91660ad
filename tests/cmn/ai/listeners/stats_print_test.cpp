/*
 * Checks the two text forms of a match's statistics: the field-by-field dump that goes to the
 * print channel and the box score returned as a string. Both tests send a few goals through the
 * listeners, write other counters straight into the records, and then compare the text. The box
 * score combines values, such as saves from shots faced and goals against, while the dump shows
 * the stored fields.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "captured_prints.h"
#include "stats_fixture.h"

namespace {

class StatsPrint : public StatsFixture {
 protected:
  // Turns the print channel and device 5 off again before the fixture is taken down, so that a
  // test's print settings do not carry over to the next one.
  void TearDown() override {
    PRINT_setchannel(PRINT_GENERAL, false);
    PRINT_setdevice(5, false);
    StatsFixture::TearDown();
  }
};

TEST_F(StatsPrint, TheFinalScoreAndEveryRecordArePrintedFieldByField) {
  // Skater 3 is on the ice for all three goals, two for and one against, which gives the
  // plus-minus of 1 expected below. Goalie 38 concedes both of team 0's goals.
  goal(3, 38, 4);
  goal(3);
  goal(24);
  STATS_AddTeamWord(1, TEAMSTAT_HITS, 6);
  STATS_Write16(player(38), GOALIESTAT_SHOTS_FACED, 17);
  capturePrints(PRINT_GENERAL);
  STATS_PrintRecords();
  const char* const lines[] = {
      "STATS_PrintRecords - final score 2 - 1 (shootout goals 0 - 0)\n",
      ("STATS_PrintRecords - team 0 record\nSTATS_PrintRecords -   shots on goal: 0\n"
       "STATS_PrintRecords -   goals: 2\nSTATS_PrintRecords -   goals against: 1\n"),
      "STATS_PrintRecords -   hits delivered: 6\n",
      "STATS_PrintRecords -   goals by period: 2 0 0 0\n",
      "STATS_PrintRecords -   goal log, scorer: 0 3 3 0 0 0 0 0 0 0\n",
      "STATS_PrintRecords - skater 3: seconds on the ice 0, goals 2, assists 0, penalty minutes 0, plus-minus 1,",
      "STATS_PrintRecords - skater 4: seconds on the ice 0, goals 0, assists 1,",
      "STATS_PrintRecords - goalie 38: seconds on the ice 0, shots faced 17, goals 0, assists 0, goals against 2,",
      "STATS_PrintRecords - skater 37:",
      "STATS_PrintRecords - goalie 39:",
  };
  for (const char* line : lines) EXPECT_TRUE(printedLine(line)) << line;
  // Handles run from 0 to 39, so the dump must stop before 40.
  EXPECT_FALSE(printedLine("skater 40")) << "40 dressed players";
}

// The box score reads the teams' records: the goals the score holds, the
// saves of both goalies of a team, penalty seconds in whole minutes.
TEST_F(StatsPrint, TheBoxScoreShowsEachTeamsLineHomeFirst) {
  std::strncpy(g_GameSetup.data.teams[0].abbreviation, "HOM", sizeof g_GameSetup.data.teams[0].abbreviation);
  std::memcpy(g_GameSetup.data.teams[1].abbreviation, "AWAYAWAY", 8);  // no room for the terminating zero
  goal(3);
  goal(3);
  goal(24);
  // The goals sent above add no shots on goal, so these counters start at 0 and end at exactly the
  // values written.
  STATS_AddTeamWord(0, TEAMSTAT_SHOTS_ON_GOAL, 21);
  STATS_AddTeamWord(1, TEAMSTAT_SHOTS_ON_GOAL, 14);
  STATS_Write16(player(18), GOALIESTAT_SHOTS_FACED, 10);
  STATS_Write16(player(19), GOALIESTAT_SHOTS_FACED, 4);  // relieved the starter
  STATS_Write16(player(38), GOALIESTAT_SHOTS_FACED, 21);
  STATS_AddTeamWord(0, TEAMSTAT_PENALTIES, 3);
  // This is 419 seconds, or 6 minutes and 59 seconds; the division drops the rest, so 6 is shown
  // and not 7.
  STATS_AddTeamWord(0, TEAMSTAT_PENALTY_SECONDS, 3 * 120 + 59);
  STATS_AddTeamWord(1, TEAMSTAT_POWER_PLAY_CHANCES, 3);
  STATS_AddTeamWord(1, TEAMSTAT_POWER_PLAY_GOALS, 1);
  STATS_AddTeamWord(0, TEAMSTAT_FACEOFFS_WON, 31);
  STATS_AddTeamWord(1, TEAMSTAT_HITS, 44);
  const BoxScoreLine home = STATS_BoxScoreLine(0), away = STATS_BoxScoreLine(1);
  EXPECT_EQ(home.goals, 2);
  EXPECT_EQ(away.goals, 1);
  EXPECT_EQ(home.saves, 13) << "both home goalies: 14 shots, 1 goal";
  // Goalie 38 faced 21 shots and let in 2; his backup faced none.
  EXPECT_EQ(away.saves, 19);
  EXPECT_EQ(home.penaltyMinutes, 6);
  EXPECT_EQ(STATS_BoxScore(),
            "Box score                     HOM   AWAYAWAY\n"
            "Goals                           2          1\n"
            "Shots on goal                  21         14\n"
            "Saves                          13         19\n"
            "Penalties (minutes)         3 (6)      0 (0)\n"
            "Power plays (goals)         0 (0)      3 (1)\n"
            "Faceoffs won                   31          0\n"
            "Hits                            0         44\n");
  // A team index out of range gives a line of zeros instead of reading past the two records.
  EXPECT_EQ(STATS_BoxScoreLine(2).goals, 0) << "no third team";
}

}  // namespace
