/*
 * Takes table text through the whole path: it is parsed, built into tables in one slot of the
 * running engine, and written out as an image that must equal a golden file byte for byte. The
 * golden image is then loaded into slot 1, the fixture's current slot, so that statements read
 * loaded tables and not the built ones. Further tests feed in text that breaks a rule and look for
 * the message, and check the fields of a slot's tables against the catalogue.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tdb/execute.h"
#include "tdb/image.h"
#include "tdb/table_image.h"
#include "tdb_fixture.h"
#include "tdbgen/image_writer.h"
#include "tdbgen/table_text.h"

namespace {

constexpr int32_t BUILD = 5;

// Binary mode keeps line ends and other bytes as stored. A file that cannot be opened reads as an
// empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string golden(const char* name) { return std::string(GELVARO_TEST_DATA) + "/golden/" + name; }

class TdbGen : public TdbTest {
 protected:
  void SetUp() override {
    TdbTest::SetUp();
    ASSERT_EQ(TDB_OpenSlot(BUILD, 0), TDB_OK);
  }

  // The && stops at a failed parse, so BuildTable never sees a half-read table and the parser's
  // message stays in error.
  static bool Build(const std::string& text, std::string* error) {
    tdbgen::TableText table;
    return tdbgen::ParseTableText(text, "t.txt", &table, error) && tdbgen::BuildTable(BUILD, table, error);
  }
};

TEST_F(TdbGen, WritesTheGoldenImageThatTheEngineLoadsAndCopiesBack) {
  std::string error;
  for (const char* name : {"STEA.txt", "ROST.txt"}) ASSERT_TRUE(Build(readFile(golden(name)), &error)) << error;
  const std::vector<uint8_t> written = tdbgen::WriteImage(BUILD);
  const std::string expected = readFile(golden("league.tdb"));
  // Both strings carry their length, so zero bytes inside the image are compared as well.
  ASSERT_EQ(std::string(written.begin(), written.end()), expected) << "the writer's bytes changed";

  const TdbMemoryImage image{expected.data(), expected.size()};
  const TdbFileOps ops = TDB_MemoryFileOps(&image);
  ASSERT_EQ(TDB_LoadImage(1, "league.tdb", TDB_LOAD_REPLACE, &ops), TDB_OK);
  // Each table copied out holds the body it was written with.
  uint32_t count;
  std::memcpy(&count, expected.data() + 16, 4);
  // As read here, the table count is at byte 16 and the directory of 8-byte entries, code then
  // offset, starts at byte 24. With two tables the entries end at byte 40 and the region that
  // offsets count from starts at 44.
  const size_t region = 28 + 8 * size_t(count);
  for (uint32_t i = 0; i < count; ++i) {
    TdbCode code;
    // The last table has no following entry, so its end is the end of the file, counted from the
    // region's start.
    uint32_t offset, next = uint32_t(expected.size() - region);
    std::memcpy(&code, expected.data() + 24 + 8 * i, 4);
    std::memcpy(&offset, expected.data() + 28 + 8 * i, 4);
    if (i + 1 < count) std::memcpy(&next, expected.data() + 28 + 8 * (i + 1), 4);
    uint32_t size = 0;
    // The first call has no buffer and only asks for the size; the second fills a buffer of that
    // size.
    ASSERT_EQ(TDB_CopyTableImage(1, code, nullptr, 0, &size), TDB_OK);
    std::vector<uint8_t> copy(size);
    ASSERT_EQ(TDB_CopyTableImage(1, code, copy.data(), copy.size(), &size), TDB_OK);
    // Skips 36 bytes before the body and 4 after it: a table from offset 0 to 100 has its body at
    // 36, 60 bytes long.
    const std::string body = expected.substr(region + offset + 36, next - offset - 40);
    EXPECT_EQ(std::string(copy.begin() + TDB_TABLE_IMAGE_HEADER, copy.end()), body) << TDB_CodeText(code).text;
  }

  // Statements read the rows back.
  char city[17] = "";
  // Room for the 8 characters ABBR can hold and the terminator.
  char abbreviation[9] = "";
  int8_t jersey = 0;
  // The digit after %d is the width in bytes and must match the variable: %d1 for the int8_t, %d4
  // for an int32_t.
  ASSERT_EQ(TDB_Execute(nullptr, "select 'EMNF' into %s and 'RBBA' into %s and 'YSRJ' into %d1 from 'AETS' where 'XDNI' = %d4",
                        city, abbreviation, &jersey, 2),
            TDB_OK);
  EXPECT_STREQ(city, "Ironbridge");
  EXPECT_STREQ(abbreviation, "IRB");
  EXPECT_EQ(jersey, -1);
  TdbCursorHandle handle;
  ASSERT_EQ(TDB_Execute(nullptr, "declare %c cursor for select * from 'TSOR' where 'MAET' = 0 order by 'MAET' and 'SREJ' desc",
                        &handle),
            TDB_OK);
  int32_t player = 0;
  // The fetch loop ends at the first status other than TDB_OK. Descending order puts 101 before
  // 100.
  std::vector<int32_t> players;
  while (TDB_Execute(nullptr, "fetch from %c 'XDNI' into %d4", &handle, &player) == TDB_OK) players.push_back(player);
  EXPECT_EQ(players, (std::vector<int32_t>{101, 100}));
}

TEST_F(TdbGen, RefusesRowsThatDoNotFitTheCatalogue) {
  // Several cases sit one step past a limit: 128 is above a signed 8-bit field's 127, -32769 is
  // below a 16-bit field's -32768, and ABCDEFGHI has nine letters for eight places.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"table LTSK\nfields TYPE\n128\n", "does not fit TYPE"},
      {"table LTSK\nfields STRT\n-32769\n", "does not fit STRT"},
      {"table CARE\nfields AVGA\n-1\n", "does not fit AVGA"},
      {"table CTEA\nfields ABBR\nABCDEFGHI\n", "ABBR holds at most 8"},
      {"table LTSK\ncapacity 1\nfields TYPE\n1\n2\n", "2 rows for a capacity of 1"},
      {"table LTSK\nfields XXXX\n1\n", "no field XXXX"},
      {"table QQQQ\nfields TYPE\n1\n", "not in the catalogue"},
      {"table LTSK\nfields TYPE STRT\n1\n", "1 values for 2 fields"},
      {"fields TYPE\n1\n", "no 'table' line"},
      {"table LTSK\nfields TYPE\n\"open\n", "runs to the end"},
      {"table LTSK\ncapacity 70000\n", "capacity is 1 to 65535"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(Build(c.text, &error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // A new slot for each case, so that nothing a refused build left behind meets the next text,
    // which often names LTSK again.
    TDB_CloseSlot(BUILD);
    TDB_OpenSlot(BUILD, 0);
  }
}

TEST_F(TdbGen, ChecksLoadedTablesAgainstTheCatalogue) {
  std::string error;
  ASSERT_TRUE(Build("table LTSK\nfields STRT END_ TYPE\n1 2 3\n", &error)) << error;
  std::vector<std::string> problems;
  EXPECT_TRUE(tdbgen::CheckSlot(BUILD, &problems));
  // A table of the catalogue whose field is narrower than its statements move.
  ASSERT_EQ(TDB_CreateTable(BUILD, TDB_StoredCode("LSTA"),
                            std::vector{FieldSpec(TDB_FIELD_SIGNED, TDB_StoredCode("VAL_"), 16),
                                        FieldSpec(TDB_FIELD_SIGNED, TDB_StoredCode("INDX"), 8)},
                            1),
            TDB_OK);
  EXPECT_FALSE(tdbgen::CheckSlot(BUILD, &problems));
  // INDX and the LTSK table built earlier add no entry, so the two problems are both about LSTA:
  // one field too narrow, one absent.
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0], "LSTA.VAL_ has 16 bits, statements move 32");
  EXPECT_EQ(problems[1], "LSTA.TYPE is missing");
}

}  // namespace
