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

// The default database source and its images, built once for the file.
struct ShippedDatabase {
  tools::DatabaseSource source;
  std::vector<BigfMember> images;
  const BigfMember* shipped = nullptr;
  std::string error;
};

const ShippedDatabase& shippedDatabase() {
  static const ShippedDatabase built = [] {
    ShippedDatabase db;
    if (!NSMEM_ensureinit()) {
      db.error = "no game heap";
      return db;
    }
    std::ifstream in(std::string(GELVARO_DATA_DIR) + "/db/db.viv/gelvaro.dbgen");
    std::stringstream text;
    text << in.rdbuf();
    if (!tools::readDatabaseSource(text.str(), &db.source, &db.error) ||
        !tools::buildDatabaseImages(db.source, &db.images, &db.error))
      return db;
    for (const BigfMember& member : db.images)
      if (member.name == "GelvaroPC.tdb") db.shipped = &member;
    return db;
  }();
  return built;
}

// The generated ratings a user sees: every value is stored as 50 + a 0..49
// rating (a value below 50 would be read as it stands, one of the best), and
// the main league's teams differ in strength, so that standings spread.
TEST(DatabaseRatings, EveryRatingReadsAsZeroToFortyNineAndTheTeamsDiffer) {
  const ShippedDatabase& db = shippedDatabase();
  ASSERT_NE(db.shipped, nullptr) << db.error;
  const tools::DatabaseSource& source = db.source;
  const BigfMember* shipped = db.shipped;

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

// The roster icons and key players pick out speed at 42 and checking at 40
// (stored 92 and 90): every main-league team has a player of each, its skaters
// spread from the low teens into the forties, and its accuracy stays below 40
// (quick-simulated goals grow with the square of shooting).
TEST(DatabaseRatings, EveryMainLeagueTeamHasASpeedsterAndAHitter) {
  const ShippedDatabase& db = shippedDatabase();
  ASSERT_NE(db.shipped, nullptr) << db.error;
  std::map<int32_t, int32_t> teamOf;
  for (const auto& row : readTable(db.shipped->data, "ROST", {"INDX", "TEAM"})) teamOf[row.at("INDX")] = row.at("TEAM");
  struct Best {
    int32_t speed = 0, shooting = 0, checking = 0, lowest = 99;
  };
  std::map<int32_t, Best> best;
  for (const auto& row :
       readTable(db.shipped->data, "SPAI", {"INDX", "SPEE", "SHPW", "ACCU", "CHKG", "PASS", "FACE"})) {
    if (!teamOf.count(row.at("INDX"))) continue;
    Best& b = best[teamOf[row.at("INDX")]];
    b.speed = std::max(b.speed, row.at("SPEE"));
    b.shooting = std::max(b.shooting, row.at("ACCU"));
    b.checking = std::max(b.checking, row.at("CHKG"));
    b.lowest = std::min({b.lowest, row.at("PASS"), row.at("FACE")});
  }
  int teams = 0;
  for (const tools::DatabaseTeam& team : db.source.teams) {
    if (team.league != 0) continue;
    ++teams;
    const Best& b = best[team.id];
    EXPECT_GE(b.speed, 92) << team.abbreviation << " has no skater of speed 42";
    EXPECT_LT(b.shooting, 90) << team.abbreviation << " has a skater of accuracy 40";
    EXPECT_GE(b.checking, 90) << team.abbreviation << " has no skater of checking 40";
    EXPECT_LE(b.lowest, 65) << team.abbreviation << " has no weak rating: the ratings do not spread";
  }
  EXPECT_GE(teams, 20);
}

// The shooter and sniper icons pick out shot power at 40 (stored 90): every
// main-league team has such a skater on each of its first two forward lines.
// A quick-simulated skater's goals grow with (power + 2 x accuracy) x (power +
// endurance + 50 + 29 x low shot bias): no shooter's product passes the
// best the league's other skaters reach, so the goal leaders stay where they were.
TEST(DatabaseRatings, EveryMainLeagueTeamHasAShooterOnEachScoringLine) {
  const ShippedDatabase& db = shippedDatabase();
  ASSERT_NE(db.shipped, nullptr) << db.error;
  const std::vector<uint8_t>& image = db.shipped->data;
  std::map<int32_t, std::pair<int32_t, int>> lineOf;  // player -> team, scoring line (1, 2; 0 for none)
  for (const auto& row : readTable(image, "ROST", {"INDX", "TEAM", "L1LW", "L1C_", "L1RW", "L2LW", "L2C_", "L2RW"})) {
    const bool first = row.at("L1LW") || row.at("L1C_") || row.at("L1RW");
    const bool second = row.at("L2LW") || row.at("L2C_") || row.at("L2RW");
    lineOf[row.at("INDX")] = {row.at("TEAM"), first ? 1 : second ? 2 : 0};
  }
  const auto goalProduct = [](const std::map<std::string, int32_t>& r) {
    const int power = r.at("SHPW") - 50, accuracy = r.at("ACCU") - 50, endurance = r.at("ENDU") - 50;
    const int bias = r.at("SPBI") - 50, low = bias < 8 ? 7 - bias : 0;
    return int64_t(power + 2 * accuracy) * (power + endurance + 50 + 29 * low);
  };
  std::map<int32_t, std::map<int, int>> shooters;  // team -> line -> count
  int64_t bestShooter = 0, bestOther = 0;
  for (const auto& row : readTable(image, "SPAI", {"INDX", "SHPW", "ACCU", "ENDU", "SPBI"})) {
    const auto at = lineOf.find(row.at("INDX"));
    if (at == lineOf.end()) continue;
    const bool shooter = row.at("SHPW") >= 90;
    if (shooter) ++shooters[at->second.first][at->second.second];
    int64_t& best = shooter ? bestShooter : bestOther;
    best = std::max(best, goalProduct(row));
  }
  int teams = 0;
  for (const tools::DatabaseTeam& team : db.source.teams) {
    if (team.league != 0) continue;
    ++teams;
    EXPECT_GE(shooters[team.id][1], 1) << team.abbreviation << " has no shooter on its first line";
    EXPECT_GE(shooters[team.id][2], 1) << team.abbreviation << " has no shooter on its second line";
  }
  EXPECT_GE(teams, 20);
  EXPECT_GT(bestShooter, 0);
  EXPECT_LE(bestShooter, bestOther) << "a shooter's goals pass the league's best scorers'";
}

}  // namespace
