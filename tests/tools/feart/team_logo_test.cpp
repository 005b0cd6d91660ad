// The default teams' logos: a 48 x 48 badge, transparent outside, whose
// letters are the abbreviation's glyphs; colours that follow the team id;
// abbreviations it refuses; one logo for every team of the default database.
#include "feart/team_logo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "db_source.h"

namespace {

constexpr uint32_t kLetter = 0xFFF8F8F0u;

std::vector<uint32_t> logo(int teamId, const std::string& abbreviation) {
  std::vector<uint32_t> pixels;
  std::string error;
  EXPECT_TRUE(feart::DrawTeamLogo(teamId, abbreviation, &pixels, &error)) << error;
  return pixels;
}

size_t letterPixels(const std::vector<uint32_t>& pixels) {
  size_t count = 0;
  for (uint32_t pixel : pixels) count += pixel == kLetter;
  return count;
}

TEST(FeartTeamLogo, ABadgeWithTheAbbreviationsLetters) {
  const std::vector<uint32_t> pixels = logo(4, "CAL");
  ASSERT_EQ(pixels.size(), size_t(feart::TEAM_LOGO_SIZE * feart::TEAM_LOGO_SIZE));
  const int last = feart::TEAM_LOGO_SIZE - 1;
  for (int corner : {0, last, last * feart::TEAM_LOGO_SIZE, last * feart::TEAM_LOGO_SIZE + last})
    EXPECT_EQ(pixels[corner] >> 24, 0u) << corner;
  EXPECT_EQ(pixels[24 * feart::TEAM_LOGO_SIZE + 4] >> 24, 0xFFu);  // inside the rim
  // Dots of 3 x 3 pixels: C has 9 dots, A 12, L 7 (counted on the 3 x 5 letter shapes).
  EXPECT_EQ(letterPixels(pixels), size_t(9 * (9 + 12 + 7)));
  // Four letters take dots of 2 x 2: I 9, I 9, I 9, 1 8.
  EXPECT_EQ(letterPixels(logo(4, "III1")), size_t(4 * (9 * 3 + 8)));
}

TEST(FeartTeamLogo, ColoursFollowTheTeamId) {
  // The field colour sits above the letters, the rim at the edge.
  auto field = [](const std::vector<uint32_t>& pixels) { return pixels[8 * feart::TEAM_LOGO_SIZE + 24]; };
  auto rim = [](const std::vector<uint32_t>& pixels) { return pixels[24 * feart::TEAM_LOGO_SIZE + 2]; };
  std::set<uint32_t> fields;
  for (int id = 0; id < 12; ++id) {
    const std::vector<uint32_t> pixels = logo(id, "ABC");
    EXPECT_NE(field(pixels), rim(pixels)) << id;
    fields.insert(field(pixels));
  }
  EXPECT_EQ(fields.size(), 12u);
  EXPECT_EQ(logo(3, "ABC"), logo(3, "ABC"));
  EXPECT_NE(rim(logo(3, "ABC")), rim(logo(15, "ABC")));  // same field, another rim
}

TEST(FeartTeamLogo, RefusedAbbreviations) {
  for (const std::string abbreviation : {"", "ABCDE", "ab", "A-B", "A B"}) {
    std::vector<uint8_t> gif;
    std::string error;
    EXPECT_FALSE(feart::BuildTeamLogo(1, abbreviation, &gif, &error)) << abbreviation;
    EXPECT_FALSE(error.empty()) << abbreviation;
  }
}

TEST(FeartTeamLogo, EveryDefaultTeamHasALogo) {
  std::ifstream in(std::filesystem::path(GELVARO_DATA_DIR) / "db/db.viv/gelvaro.dbgen");
  std::stringstream text;
  text << in.rdbuf();
  tools::DatabaseSource database;
  std::string error;
  ASSERT_TRUE(tools::readDatabaseSource(text.str(), &database, &error)) << error;
  ASSERT_FALSE(database.teams.empty());
  for (const tools::DatabaseTeam& team : database.teams) {
    std::vector<uint8_t> gif;
    EXPECT_TRUE(feart::BuildTeamLogo(team.id, team.abbreviation, &gif, &error)) << team.abbreviation << ": " << error;
    EXPECT_GT(gif.size(), 6u) << team.abbreviation;
  }
}

}  // namespace
