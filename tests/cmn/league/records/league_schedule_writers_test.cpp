/*
 * Writes calendar periods and games and reads them back, then derives the day after the last game
 * from the stored rows. A period is keyed by its type, a game by the index the insert gives it,
 * counted from 0 in the emptied table. Games keep a month and day without a year, so the year has
 * to be worked out from the season start.
 */
#include "cmn/league/records/league_schedule_writers.h"

#include "cmn/league/records/league_period_reader.h"
#include "platform/text/date.h"
#include "records_fixture.h"

class LeagueScheduleWriters : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    Empty("'KSTL'");
    Empty("'HCSL'");
  }

  // Months count from 0, so month 9 is October.
  static LeagueGameRecord game(int32_t month, int32_t day, int32_t home, int32_t away, int32_t round = 0) {
    LeagueGameRecord record;
    record.index = 99;  // never used by the insert
    record.month = month;
    record.day = day;
    record.home = home;
    record.away = away;
    record.round = round;
    return record;
  }

};

TEST_F(LeagueScheduleWriters, WritingAPeriodTwiceKeepsTheSecondRange) {
  LeagueCalendarWriter writer;
  EXPECT_EQ(writer.WritePeriod(100, 120, 14), TDB_OK);
  EXPECT_EQ(writer.WritePeriod(40000, 40100, 14 + 256), TDB_OK);  // only the type's low byte counts
  EXPECT_EQ(CountRows("KSTL"), 1);
  uint16_t start = 0, end = 0;
  ASSERT_TRUE(LeaguePeriodReader().ReadPeriod(14, &start, &end));
  // 40000 is above 32767, the largest signed 16-bit value, so a day widened with its sign would
  // come back negative.
  EXPECT_EQ(start, 40000);  // unsigned days survive the signed column
  EXPECT_EQ(end, 40100);
}

TEST_F(LeagueScheduleWriters, InsertedGamesAreNumberedInInsertionOrder) {
  LeagueGameWriter writer;
  EXPECT_TRUE(writer.InsertGame(game(9, 7, 1, 2)));
  EXPECT_TRUE(writer.InsertGame(game(9, 8, 3, 4)));
  EXPECT_TRUE(writer.InsertGame(game(9, 9, 5, 6, 2)));
  LeagueGameReader reader;
  for (int32_t index = 0; index < 3; ++index) {
    LeagueGameRecord read;
    ASSERT_TRUE(reader.ReadGame(index, &read)) << index;
    EXPECT_EQ(read.day, 7 + index);
    EXPECT_EQ(read.home, 1 + 2 * index);
  }
  LeagueGameRecord third;
  reader.ReadGame(2, &third);
  EXPECT_EQ(third.round, 2);
}

TEST_F(LeagueScheduleWriters, UpdatesAndDeletesByIndexAndReportsMissingGames) {
  LeagueGameWriter writer;
  writer.InsertGame(game(9, 7, 1, 2));
  writer.InsertGame(game(9, 8, 3, 4));
  LeagueGameRecord changed = game(10, 1, 8, 9, 3);
  changed.index = 1;
  changed.state = 2;
  EXPECT_TRUE(writer.UpdateGame(changed));
  LeagueGameRecord read;
  ASSERT_TRUE(LeagueGameReader().ReadGame(1, &read));
  EXPECT_EQ(read.month, 10);
  EXPECT_EQ(read.away, 9);
  EXPECT_EQ(read.state, 2);
  EXPECT_EQ(read.round, 3);

  changed.index = 5;
  EXPECT_FALSE(writer.UpdateGame(changed));
  EXPECT_FALSE(writer.DeleteGame(changed));
  // The index selects the row: the other fields still hold game 1's values, and the delete of game
  // 0 succeeds.
  changed.index = 0;
  EXPECT_TRUE(writer.DeleteGame(changed));
  EXPECT_EQ(CountRows("HCSL"), 1);
}

TEST_F(LeagueScheduleWriters, TheDayAfterTheLastGameFollowsTheSeasonStart) {
  const uint16_t october2003 = DATE_fromymd(nullptr, 2003, 9, 8);
  struct Case {
    int32_t month, day;
    int year;
  } cases[] = {
      {0, 14, 2004},   // January: the year after the season start
      {11, 30, 2003},  // December: the season start's year
      {9, 8, 2003},    // the season start itself
  };
  for (const Case& c : cases) {
    Empty("'HCSL'");
    LeagueGameWriter writer;
    // Inserted first and dated 1 November, this game is later than the 8 October one of the third
    // case, so the last game means the last by index, not by date.
    writer.InsertGame(game(10, 1, 1, 2));
    writer.InsertGame(game(c.month, c.day, 3, 4));
    LeagueGameReader reader;
    uint16_t stored = 0;
    const uint16_t after = League_DayAfterLastGame(&reader, &stored, october2003);
    EXPECT_EQ(stored, after);
    // 14 January comes before the October start within a calendar year, so it is counted in 2004
    // and the result is 15 January 2004.
    EXPECT_EQ(after, DATE_fromymd(nullptr, c.year, c.month, c.day) + 1) << c.month;
  }
}
