/*
 * Tests the reader of the KSTL table, where each row gives a period type with its first and last
 * day. SetDay starts a search and NextPeriod then returns one matching type per call, in rising
 * order, and 0 at the end; ReadPeriod fetches the two days of a single type.
 */
#include "cmn/league/records/league_period_reader.h"

#include <vector>

#include "records_fixture.h"

class LeaguePeriods : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    Empty("'KSTL'");
    // Type 4 is missing: the search goes on past it.
    const int32_t rows[][3] = {{1, 10, 200}, {2, 10, 10}, {3, 11, 50}, {5, 100, 300}, {22, 0, 65535}};
    for (const auto& row : rows)
      Run("insert into 'KSTL' set 'KSTL'.'EPYT' = %d1 and 'KSTL'.'TRTS' = %d2 and 'KSTL'.'_DNE' = %d2\n", row[0], row[1],
          row[2]);
  }

  std::vector<int32_t> periodsOf(LeaguePeriodReader& reader, uint16_t day) {
    reader.SetDay(day);
    std::vector<int32_t> types;
    // 0 marks the end of the search, so the loop stops there and leaves it out of the list.
    for (int32_t type; (type = reader.NextPeriod()) != 0;) types.push_back(type);
    return types;
  }
};

TEST_F(LeaguePeriods, ListsThePeriodsContainingADayInTypeOrder) {
  LeaguePeriodReader reader;
  EXPECT_EQ(periodsOf(reader, 10), (std::vector<int32_t>{1, 2, 22}));  // both ends included
  EXPECT_EQ(periodsOf(reader, 200), (std::vector<int32_t>{1, 5, 22}));
  EXPECT_EQ(periodsOf(reader, 40000), (std::vector<int32_t>{22}));  // unsigned days
  EXPECT_EQ(reader.NextPeriod(), 0);  // stays done until the next day is set
  // Day 11 lies in period 1, days 10 to 200; setting it restarts the finished search at the lowest
  // type.
  reader.SetDay(11);
  EXPECT_EQ(reader.NextPeriod(), 1);
}

TEST_F(LeaguePeriods, ReadsOnePeriodOrLeavesTheOutputsAlone) {
  LeaguePeriodReader reader;
  uint16_t start = 7, end = 7;
  EXPECT_FALSE(reader.ReadPeriod(4, &start, &end));
  EXPECT_EQ(start, 7);
  EXPECT_TRUE(reader.ReadPeriod(22, &start, &end));
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 65535);
}
