#include "word_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "archive_tool.h"
#include "platform/text/name_hash.h"
#include "platform/files/pack.h"
#include "temp_home.h"

namespace {

namespace fs = std::filesystem;

void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The words of a built member, read back by its layout.
std::vector<std::pair<uint32_t, std::string>> wordsOf(const BigfMember& member) {
  std::vector<uint8_t> block(PACK_size(member.data.data(), member.data.size()));
  EXPECT_EQ(PACK_unpackto(member.data.data(), member.data.size(), block.data(), block.size()), block.size());
  auto le32 = [&](size_t at) {
    return static_cast<uint32_t>(block[at] | block[at + 1] << 8 | block[at + 2] << 16 | block[at + 3] << 24);
  };
  std::vector<std::pair<uint32_t, std::string>> words;
  const uint32_t count = le32(4);
  for (uint32_t i = 0; i < count; ++i)
    words.emplace_back(le32(16 + 4 * i), reinterpret_cast<const char*>(block.data() + le32(16 + 4 * (count + i))));
  return words;
}

class WordSource : public ::testing::Test {
 protected:
  void SetUp() override { tools::start(); }

  bool build(std::vector<BigfMember>& members, std::string& error) {
    EXPECT_TRUE(tools::membersOf(folder, false, &members));
    return tools::buildWordMembers(folder, members, error);
  }

  TempHome home;
  fs::path folder = home.root / "local.viv";
};

TEST_F(WordSource, OtherLanguagesTakeTheEnglishOrderAndFallBackToEnglish) {
  writeText(folder / "front.eng.words", "# comment\nFE_OK\tOK\n\nFE_BACK\tBack\nMONTH_MARCH\tMarch\r\n");
  writeText(folder / "front.ger.words", "MONTH_MARCH\tM\xc3\xa4rz\nFE_BACK\tZur\xc3\xbc" "ck\n");
  writeText(folder / "readme.txt", "kept");
  std::vector<BigfMember> members;
  std::string error;
  ASSERT_TRUE(build(members, error)) << error;
  std::map<std::string, BigfMember> byName;
  for (const BigfMember& member : members) byName[member.name] = member;
  ASSERT_EQ(byName.size(), 3u);
  EXPECT_EQ(byName["readme.txt"].data, std::vector<uint8_t>({'k', 'e', 'p', 't'}));
  using Words = std::vector<std::pair<uint32_t, std::string>>;
  EXPECT_EQ(wordsOf(byName["front.eng"]),
            (Words{{NameHash("FE_OK"), "OK"}, {NameHash("FE_BACK"), "Back"}, {NameHash("MONTH_MARCH"), "March"}}));
  EXPECT_EQ(wordsOf(byName["front.ger"]), (Words{{NameHash("FE_OK"), "OK"},
                                                 {NameHash("FE_BACK"), "Zur\xfc" "ck"},
                                                 {NameHash("MONTH_MARCH"), "M\xe4rz"}}));
}

TEST_F(WordSource, BadSourcesAreRefusedWithTheirLine) {
  struct Row {
    const char* english;
    const char* swedish;
    const char* message;
  };
  const Row rows[] = {
      {"FE_OK OK\n", nullptr, "eng.words:1: no tab"},
      {"FE_OK\tOK\nFE_OK\tAgain\n", nullptr, "eng.words:2: key FE_OK repeats"},
      {"\tOK\n", nullptr, "key \"\" is not"},
      {"FE OK\tOK\n", nullptr, "key \"FE OK\" is not"},
      {"FE_OK\t\xc5\xa1\n", nullptr, "eng.words:1: text is not UTF-8 of Latin-1"},
      {"FE_OK\t\xc3\n", nullptr, "text is not UTF-8"},
      {"FE_OK\tOK\n", "FE_NEW\tNy\n", "key FE_NEW is not an English word"},
      {nullptr, "FE_OK\tOK\n", "front.eng.words: not found"},
  };
  for (const Row& row : rows) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    if (row.english) writeText(folder / "front.eng.words", row.english);
    if (row.swedish) writeText(folder / "front.swe.words", row.swedish);
    std::vector<BigfMember> members;
    std::string error;
    EXPECT_FALSE(build(members, error)) << row.message;
    EXPECT_NE(error.find(row.message), std::string::npos) << error;
  }
}

// The shipped sources: the month names are words 61-72 of every language's
// table 0, and the unit words are there.
TEST(WordData, TheFrontTablesHoldTheMonthsWhereTheDatesLookForThem) {
  tools::start();
  // The source folder comes from the build: __FILE__ is relative under ccache's base_dir.
  const fs::path folder = fs::path(GELVARO_DATA_DIR) / "FE" / "local.viv";
  std::vector<BigfMember> members;
  ASSERT_TRUE(tools::membersOf(folder, false, &members));
  std::string error;
  ASSERT_TRUE(tools::buildWordMembers(folder, members, error)) << error;
  const char* const months[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
  int fronts = 0;
  for (const BigfMember& member : members) {
    if (member.name.rfind("front.", 0) != 0) continue;
    ++fronts;
    auto words = wordsOf(member);
    ASSERT_GE(words.size(), 73u) << member.name;
    for (int m = 0; m < 12; ++m)
      EXPECT_EQ(words[static_cast<size_t>(61 + m)].first, NameHash((std::string("MONTH_") + months[m]).c_str()))
          << member.name << " month " << m;
    for (const char* unit : {"SHORT_POUNDS", "SHORT_KILO", "SHORT_METER"}) {
      bool found = false;
      for (const auto& word : words) found = found || word.first == NameHash(unit);
      EXPECT_TRUE(found) << member.name << " " << unit;
    }
  }
  EXPECT_EQ(fronts, 5);
}

}  // namespace
