#include <gtest/gtest.h>

#include "captured_prints.h"
#include "stats_fixture.h"

namespace {

class StatsPrint : public StatsFixture {
 protected:
  void TearDown() override {
    PRINT_setchannel(PRINT_GENERAL, false);
    PRINT_setdevice(5, false);
    StatsFixture::TearDown();
  }
};

TEST_F(StatsPrint, TheFinalScoreAndEveryRecordArePrintedFieldByField) {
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
  EXPECT_FALSE(printedLine("skater 40")) << "40 dressed players";
}

}  // namespace
