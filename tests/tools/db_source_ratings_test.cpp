#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "db_source.h"
#include "platform/memory/memory.h"
#include "tdb/code.h"
#include "tdb/engine.h"
#include "tdb/image.h"
#include "tdb/status.h"
#include "tdb/table.h"

namespace {

constexpr int32_t READ_SLOT = 0x7273;

// The rows of a table of an image: its values by column name.
std::vector<std::map<std::string, int32_t>> readTable(const std::vector<uint8_t>& image, const char* name,
                                                      const std::vector<std::string>& columns) {
  std::vector<std::map<std::string, int32_t>> rows;
  TDB_CloseSlot(READ_SLOT);
  const TdbMemoryImage memory{image.data(), image.size()};
  const TdbFileOps ops = TDB_MemoryFileOps(&memory);
  TdbTable* table = nullptr;
  EXPECT_EQ(TDB_OpenSlot(READ_SLOT, 0), TDB_OK);
  EXPECT_EQ(TDB_LoadImage(READ_SLOT, "shipped", TDB_LOAD_REPLACE, &ops), TDB_OK);
  EXPECT_EQ(TDB_LookupTable(READ_SLOT, TDB_StoredCode(std::string_view(name)), &table), TDB_OK);
  for (uint16_t row = 0; table && row < table->rowsUsed; ++row) {
    if (!TDB_IsRowLive(table, row)) continue;
    std::map<std::string, int32_t> values;
    for (const std::string& column : columns) {
      const uint8_t field = TDB_FindField(table, TDB_StoredCode(std::string_view(column)));
      int32_t value = 0;
      if (field != TDB_FIELD_NONE)
        TDB_ReadField(table, table->fields[field], table->Record(row), &value, sizeof value);
      values[column] = value;
    }
    rows.push_back(values);
  }
  TDB_CloseSlot(READ_SLOT);
  return rows;
}

// The generated ratings a user sees: every value is stored as 50 + a 0..49
// rating (a value below 50 would be read as it stands, one of the best), and
// the main league's teams differ in strength, so that standings spread.
TEST(DatabaseRatings, EveryRatingReadsAsZeroToFortyNineAndTheTeamsDiffer) {
  ASSERT_TRUE(NSMEM_ensureinit());
  std::ifstream in(std::string(GELVARO_DATA_DIR) + "/db/db.viv/gelvaro.dbgen");
  std::stringstream text;
  text << in.rdbuf();
  tools::DatabaseSource source;
  std::vector<BigfMember> images;
  std::string error;
  ASSERT_TRUE(tools::readDatabaseSource(text.str(), &source, &error)) << error;
  ASSERT_TRUE(tools::buildDatabaseImages(source, &images, &error)) << error;
  const BigfMember* shipped = nullptr;
  for (const BigfMember& member : images)
    if (member.name == "GelvaroPC.tdb") shipped = &member;
  ASSERT_NE(shipped, nullptr);

  const std::vector<std::string> skater = {"INDX", "SPEE", "SHPW", "ACCU", "CHKG", "PUCK", "SPBI", "FIGH", "PENA", "HERO"};
  const std::vector<std::string> goalie = {"INDX", "AGIL", "GSH_", "PADL", "SSH_"};
  std::map<int32_t, int32_t> teamOf;
  for (const auto& row : readTable(shipped->data, "PLAY", {"INDX"})) teamOf[row.at("INDX")] = -1;
  for (const auto& row : readTable(shipped->data, "ROST", {"INDX", "TEAM"})) teamOf[row.at("INDX")] = row.at("TEAM");
  std::map<int32_t, std::pair<int64_t, int64_t>> teamSums;  // team -> rating sum, count
  for (const char* table : {"SPAI", "DPAI", "SGAI", "DGAI"}) {
    const bool skaters = table[1] == 'P';
    const auto rows = readTable(shipped->data, table, skaters ? skater : goalie);
    ASSERT_FALSE(rows.empty()) << table;
    for (const auto& row : rows) {
      for (const auto& [column, value] : row) {
        if (column == "INDX") continue;
        EXPECT_GE(value, 50) << table << " player " << row.at("INDX") << " " << column;
        EXPECT_LE(value, 99) << table << " player " << row.at("INDX") << " " << column;
        if (column != "SPBI" && column != "FIGH" && column != "PENA" && teamOf.count(row.at("INDX"))) {
          auto& sum = teamSums[teamOf[row.at("INDX")]];
          sum.first += value - 50;
          ++sum.second;
        }
      }
    }
  }
  double weakest = 49, strongest = 0;
  for (const tools::DatabaseTeam& team : source.teams) {
    if (team.league != 0) continue;
    const auto& sum = teamSums[team.id];
    ASSERT_GT(sum.second, 0) << team.abbreviation;
    const double mean = double(sum.first) / double(sum.second);
    weakest = std::min(weakest, mean);
    strongest = std::max(strongest, mean);
  }
  EXPECT_GE(strongest - weakest, 8.0) << "the main league's strongest and weakest teams' mean ratings";
}

}  // namespace
