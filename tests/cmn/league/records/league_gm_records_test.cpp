/*
 * Tests the manager records in ADMG and the hall of fame in FHMG, for both reading and writing. A
 * reader loads its table in one call, ReadSorted or ReadAll, and then fills a caller's record by
 * list position, while ReadGM goes straight to a manager by index. The writers change a row that
 * already exists and return false when the index has none. Some tests put a marker in a record to
 * show that a failed read leaves it alone.
 */
#include <cstring>
#include <memory>
#include <vector>

#include "cmn/league/records/league_gm_hall_of_fame_reader.h"
#include "cmn/league/records/league_gm_info_reader.h"
#include "records_fixture.h"

namespace {

// Managers by row: index, last name, wins, and the upgrade levels spread so
// that their sums are 5, 9, 9 and 1.
struct Manager {
  int32_t index;
  const char* last;
  int32_t wins;
  int32_t upgrades[2];
};
constexpr Manager MANAGERS[] = {
    {0, "Orme", 10, {2, 3}}, {1, "Bakke", 30, {9, 0}}, {2, "Nygard", 20, {4, 5}}, {3, "Alvik", 40, {0, 1}}};

// Collects the indexes in list order. A position is not an index: after a sort by wins, position 0
// holds manager 3.
std::vector<int32_t> order(const LeagueGMInfoReader& reader) {
  std::vector<int32_t> indexes;
  for (int32_t i = 0; i < reader.Count(); ++i) {
    LeagueGMRecord record{};
    reader.GetRecord(i, &record);
    indexes.push_back(record.index);
  }
  return indexes;
}

}  // namespace

class GMRecords : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    Empty("'ADMG'");
    for (const Manager& m : MANAGERS)
      Run("insert into 'ADMG' set 'ADMG'.'XDNI' = %d4 and 'ADMG'.'EMNL' = %s and 'ADMG'.'_NIW' = %d4 and "
          "'ADMG'.'GPUS' = %d4 and 'ADMG'.'GPUR' = %d4\n",
          m.index, m.last, m.wins, m.upgrades[0], m.upgrades[1]);
  }
};

TEST_F(GMRecords, ListOrders) {
  struct Case {
    int order;
    std::vector<int32_t> indexes;
  };
  // Order 11 puts the largest upgrade sum first, and 12 gives the same row order as 0. For order
  // 10 the wins 40, 30, 20 and 10 belong to managers 3, 1, 2 and 0.
  const Case cases[] = {
      {11, {1, 2, 0, 3}},  // sums 9, 9, 5, 1: the two nines keep their row order
      {0, {0, 1, 2, 3}},
      {12, {0, 1, 2, 3}},
      {2, {3, 1, 2, 0}},   // last names
      {10, {3, 1, 2, 0}},  // wins, largest first
  };
  for (const Case& c : cases) {
    LeagueGMInfoReader reader;
    reader.ReadSorted(c.order);
    EXPECT_EQ(order(reader), c.indexes) << c.order;
  }
}

TEST_F(GMRecords, AnEmptyTableLeavesNothingToGet) {
  LeagueGMInfoReader reader;
  reader.ReadSorted(0);
  ASSERT_EQ(reader.Count(), 4);
  // The reader still holds four managers here, so the next read must drop them even though the
  // table has nothing to give.
  Empty("'ADMG'");
  reader.ReadSorted(11);
  EXPECT_EQ(reader.Count(), 0);
  LeagueGMRecord record{};
  record.index = 77;
  reader.GetRecord(0, &record);
  reader.GetRecord(-1, &record);
  EXPECT_EQ(record.index, 77);
}

TEST_F(GMRecords, AWrittenRecordReadsBackWhole) {
  LeagueGMRecord written{};
  written.index = 2;
  std::strcpy(written.firstName, "Ines");
  std::strcpy(written.lastName, "Varga");
  int32_t* fields[] = {&written.points[0], &written.points[1], &written.points[2], &written.points[3],
                       &written.points[4], &written.points[5], &written.conr,      &written.reve,
                       &written.expe,      &written.prof,      &written.tvsi,      &written.tvle,
                       &written.tvam,      &written.tpse,      &written.tppl,      &written.conp,
                       &written.prun,      &written.tend,      &written.atte,      &written.win,
                       &written.osty,      &written.mora,      &written.endu,      &written.attr};
  int32_t value = 100;
  // Every field gets its own number, 100 to 123 here and from 124 for the upgrades, so two swapped
  // columns would show up in the comparison.
  for (int32_t* field : fields) *field = value++;
  for (int32_t& upgrade : written.upgrades) upgrade = value++;
  // 3000000000 is above the signed 32-bit limit of 2147483647, so the top bit has to survive both
  // storage and reading.
  written.sala = 3000000000u;
  LeagueGMWriter writer;
  ASSERT_TRUE(writer.WriteGM(written));

  LeagueGMInfoReader reader;
  // Zeroed like the written record, since memcmp also compares the unused bytes after each name.
  LeagueGMRecord read{};
  ASSERT_EQ(reader.ReadGM(2, &read), TDB_OK);
  EXPECT_EQ(std::memcmp(&read, &written, sizeof read), 0);

  LeagueGMRecord untouched = read;
  EXPECT_EQ(reader.ReadGM(9, &untouched), TDB_NO_ROW);
  EXPECT_EQ(std::memcmp(&untouched, &read, sizeof read), 0);
  written.index = 9;
  EXPECT_FALSE(writer.WriteGM(written));
}

class GMHallOfFame : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    Empty("'FHMG'");
    // The rows go in as 4, 1, 7, so a result of 1, 4, 7 shows that the list comes out by index and
    // not by insertion.
    for (int32_t index : {4, 1, 7})
      Run("insert into 'FHMG' set 'FHMG'.'XDNI' = %d4 and 'FHMG'.'MANL' = %s and 'FHMG'.'SPUC' = %d4\n", index,
          index == 1 ? "Hollis" : "Other", index * 2);
  }
};

TEST_F(GMHallOfFame, ReadsEveryRowByIndex) {
  LeagueGMHallOfFameReader reader;
  EXPECT_EQ(reader.ReadAll(), TDB_OK);
  ASSERT_EQ(reader.Count(), 3);
  LeagueGMHallOfFameRecord record{};
  std::vector<int32_t> indexes;
  for (int32_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(reader.GetRecord(i, &record));
    indexes.push_back(record.index);
    EXPECT_EQ(record.cups, record.index * 2);
  }
  EXPECT_EQ(indexes, (std::vector<int32_t>{1, 4, 7}));
  ASSERT_TRUE(reader.GetRecord(0, &record));
  EXPECT_STREQ(record.lastName, "Hollis");
  record.index = 55;
  EXPECT_FALSE(reader.GetRecord(3, &record));
  EXPECT_FALSE(reader.GetRecord(-1, &record));
  EXPECT_EQ(record.index, 55);
  // A second read starts afresh.
  Empty("'FHMG'");
  reader.ReadAll();
  EXPECT_EQ(reader.Count(), 0);
  EXPECT_FALSE(reader.GetRecord(0, &record));
}

TEST_F(GMHallOfFame, UpdatesChangeOnlyHeldRows) {
  LeagueGMHallOfFameRecord record{};
  record.index = 4;
  std::strcpy(record.firstName, "Mira");
  std::strcpy(record.lastName, "Sol");
  std::strcpy(record.team, "Ilsby");
  record.expe = 3;
  record.skil = 4;
  record.cups = 5;
  record.scor = 6;
  record.art = 7;
  LeagueGMHallOfFameWriter writer;
  EXPECT_TRUE(writer.Update(record));
  LeagueGMHallOfFameReader reader;
  reader.ReadAll();
  LeagueGMHallOfFameRecord read{};
  // Position 1 is index 4, since the list runs 1, 4, 7.
  ASSERT_TRUE(reader.GetRecord(1, &read));
  EXPECT_EQ(std::memcmp(&read, &record, sizeof read), 0);
  // No row has index 5, so the update is refused.
  record.index = 5;
  EXPECT_FALSE(writer.Update(record));
}
