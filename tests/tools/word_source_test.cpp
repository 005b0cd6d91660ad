/*
 * Tests tools::buildWordMembers, which turns the .words text sources of a folder into packed word
 * tables. The fixture's cases write small sources into a temporary folder, build them, and either
 * compare what wordsOf reads back out of the members or look for the message of a refusal. The two
 * WordData cases build the shipped sources instead and check words by their number and by their
 * key. tools::start() comes before every build, from SetUp in the fixture and by hand in the plain
 * tests.
 */
#include "word_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "archive_files.h"
#include "archive_tool.h"
#include "platform/text/name_hash.h"
#include "platform/files/pack.h"
#include "temp_home.h"

namespace {

namespace fs = std::filesystem;

// The words of a built member, read back by its layout.
std::vector<std::pair<uint32_t, std::string>> wordsOf(const BigfMember& member) {
  // The member is packed, so the buffer takes its unpacked size first and the unpacker must then
  // fill exactly that many bytes.
  std::vector<uint8_t> block(PACK_size(member.data.data(), member.data.size()));
  EXPECT_EQ(PACK_unpackto(member.data.data(), member.data.size(), block.data(), block.size()), block.size());
  auto le32 = [&](size_t at) {
    return static_cast<uint32_t>(block[at] | block[at + 1] << 8 | block[at + 2] << 16 | block[at + 3] << 24);
  };
  std::vector<std::pair<uint32_t, std::string>> words;
  // The word count lies at byte 4 and the tables start at byte 16: first count key hashes, then
  // count text offsets, measured from the start of the block. With 3 words the hashes are at 16,
  // 20 and 24 and the offsets at 28, 32 and 36. Each text is read up to its zero byte.
  const uint32_t count = le32(4);
  for (uint32_t i = 0; i < count; ++i)
    words.emplace_back(le32(16 + 4 * i), reinterpret_cast<const char*>(block.data() + le32(16 + 4 * (count + i))));
  return words;
}

class WordSource : public ::testing::Test {
 protected:
  void SetUp() override { tools::start(); }

  // Lists the folder's files as members, then lets buildWordMembers rework that same list. The
  // listing is checked with EXPECT because ASSERT works only in a function returning void; the
  // result of the build is handed back, so a test can also expect a refusal.
  bool build(std::vector<BigfMember>& members, std::string& error) {
    EXPECT_TRUE(tools::membersOf(folder, false, &members));
    return tools::buildWordMembers(folder, members, error);
  }

  TempHome home;
  // Initialised from home.root, so home has to stay declared before it.
  fs::path folder = home.root / "local.viv";
};

TEST_F(WordSource, OtherLanguagesTakeTheEnglishOrderAndFallBackToEnglish) {
  // The comment, the blank line and the carriage return after March must leave no trace in the
  // table: three words come out, numbered 0 to 2.
  writeText(folder / "front.eng.words", "# comment\nFE_OK\tOK\n\nFE_BACK\tBack\nMONTH_MARCH\tMarch\r\n");
  // The German lines are in another order and lack FE_OK, so the result shows both the reordering
  // and the fallback. The literal is split before "ck" because c is a hex digit and would be read
  // as part of the escape.
  writeText(folder / "front.ger.words", "MONTH_MARCH\tM\xc3\xa4rz\nFE_BACK\tZur\xc3\xbc" "ck\n");
  writeText(folder / "readme.txt", "kept");
  std::vector<BigfMember> members;
  std::string error;
  ASSERT_TRUE(build(members, error)) << error;
  std::map<std::string, BigfMember> byName;
  for (const BigfMember& member : members) byName[member.name] = member;
  // Three names for three files: a built table takes the place of its source, under the name
  // without ".words", and readme.txt passes through with its bytes unchanged.
  ASSERT_EQ(byName.size(), 3u);
  EXPECT_EQ(byName["readme.txt"].data, std::vector<uint8_t>({'k', 'e', 'p', 't'}));
  using Words = std::vector<std::pair<uint32_t, std::string>>;
  EXPECT_EQ(wordsOf(byName["front.eng"]),
            (Words{{NameHash("FE_OK"), "OK"}, {NameHash("FE_BACK"), "Back"}, {NameHash("MONTH_MARCH"), "March"}}));
  // The texts are stored as Latin-1, one byte a letter: the UTF-8 pair C3 BC becomes FC and C3 A4
  // becomes E4.
  EXPECT_EQ(wordsOf(byName["front.ger"]), (Words{{NameHash("FE_OK"), "OK"},
                                                 {NameHash("FE_BACK"), "Zur\xfc" "ck"},
                                                 {NameHash("MONTH_MARCH"), "M\xe4rz"}}));
}

TEST_F(WordSource, NumberLinesPlaceTheNextWordAndLeaveTheGapEmpty) {
  // FE_OK is word 0, and "@3" moves the next word to number 3, which leaves 1 and 2 as a gap. "@4"
  // names the number that is next anyway, so it adds no gap.
  writeText(folder / "front.eng.words", "FE_OK\tOK\n@3\nFE_LATE\tLate\n@4\nFE_NEXT\tNext\n");
  writeText(folder / "front.fin.words", "FE_LATE\tMyöhään\n");
  std::vector<BigfMember> members;
  std::string error;
  ASSERT_TRUE(build(members, error)) << error;
  using Words = std::vector<std::pair<uint32_t, std::string>>;
  // Gap words get the key WORD_ and their number, with an empty text.
  const Words english{{NameHash("FE_OK"), "OK"},
                      {NameHash("WORD_1"), ""},
                      {NameHash("WORD_2"), ""},
                      {NameHash("FE_LATE"), "Late"},
                      {NameHash("FE_NEXT"), "Next"}};
  // The Finnish source has no number lines and only one word, yet its table keeps the English
  // numbering, gap included.
  Words finnish = english;
  finnish[3].second = "My\xf6h\xe4\xe4n";
  for (const BigfMember& member : members)
    EXPECT_EQ(wordsOf(member), member.name == "front.eng" ? english : finnish) << member.name;
}

TEST_F(WordSource, BadSourcesAreRefusedWithTheirLine) {
  // One refused pair of sources. A null source is not written at all, and message is a part of the
  // expected error, so it may leave out the file name or the line.
  struct Row {
    const char* english;
    const char* swedish;
    const char* message;
  };
  // Some rows need a closer look. C5 A1 is valid UTF-8 for U+0161, which lies above Latin-1's last
  // code, FF, while a lone C3 is a cut-off sequence. "@1" after two words would go back, as the
  // next free number is 2. WORD_1 as word 0 clashes with the key that "@3" gives to gap word 1.
  const Row rows[] = {
      {"FE_OK OK\n", nullptr, "eng.words:1: no tab"},
      {"FE_OK\tOK\nFE_OK\tAgain\n", nullptr, "eng.words:2: key FE_OK repeats"},
      {"\tOK\n", nullptr, "key \"\" is not"},
      {"FE OK\tOK\n", nullptr, "key \"FE OK\" is not"},
      {"FE_OK\t\xc5\xa1\n", nullptr, "eng.words:1: text is not UTF-8 of Latin-1"},
      {"FE_OK\t\xc3\n", nullptr, "text is not UTF-8"},
      {"FE_OK\tOK\n", "FE_NEW\tNy\n", "key FE_NEW is not an English word"},
      {nullptr, "FE_OK\tOK\n", "front.eng.words: not found"},
      {"FE_OK\tOK\nFE_NO\tNo\n@1\n", nullptr, "eng.words:3: \"@1\" is not a word number from 2"},
      {"@\n", nullptr, "eng.words:1: \"@\" is not a word number"},
      {"@65536\n", nullptr, "is not a word number from 0 to 65535"},
      {"@1x\n", nullptr, "is not a word number"},
      {"@-1\n", nullptr, "is not a word number"},
      {"WORD_1\tOne\n@3\n", nullptr, "eng.words:2: key WORD_1 repeats"},
      {"FE_OK\tOK\n", "@2\n", "swe.words:1: only the English source numbers its words"},
  };
  for (const Row& row : rows) {
    // Starts each row with an empty folder; a Swedish source left from an earlier row could
    // otherwise bring its own error into this one.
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
    // Looking only at position 0 makes this a prefix test, which picks the front table of each
    // language.
    if (member.name.rfind("front.", 0) != 0) continue;
    ++fronts;
    auto words = wordsOf(member);
    // Stops the test before the loop below could index past the end: December is word 61 + 11 =
    // 72, so 73 words are needed.
    ASSERT_GE(words.size(), 73u) << member.name;
    for (int m = 0; m < 12; ++m)
      EXPECT_EQ(words[static_cast<size_t>(61 + m)].first, NameHash((std::string("MONTH_") + months[m]).c_str()))
          << member.name << " month " << m;
    // The units are looked for by key, so their place in the table is free.
    for (const char* unit : {"SHORT_POUNDS", "SHORT_KILO", "SHORT_METER"}) {
      bool found = false;
      for (const auto& word : words) found = found || word.first == NameHash(unit);
      EXPECT_TRUE(found) << member.name << " " << unit;
    }
  }
  // Without this count the test would pass when no front table was built at all.
  EXPECT_EQ(fronts, 5);
}

// Every word the control object and its list and grid helpers read by number
// holds a text in every language.
TEST(WordData, TheWordsReadByNumberHoldTextsInEveryLanguage) {
  tools::start();
  const fs::path folder = fs::path(GELVARO_DATA_DIR) / "FE" / "local.viv";
  std::vector<BigfMember> members;
  ASSERT_TRUE(tools::membersOf(folder, false, &members));
  std::string error;
  ASSERT_TRUE(tools::buildWordMembers(folder, members, error)) << error;
  // Word numbers count from 0 and index the table directly.
  std::vector<int> numbers = {35,   48,   76,   59,   60,   143,  144,  145,  146,  147,  148,  149,  1084, 1085,
                              1665, 1712, 1714, 1715, 1716, 1717, 1724, 2065, 2066, 2067, 2087, 2295, 2939,
                              2940, 2941, 2942, 2943, 2959, 2960, 4511};
  for (int n = 1095; n <= 1110; ++n) numbers.push_back(n);
  for (int n = 4600; n <= 4619; ++n) numbers.push_back(n);  // the browser pages' labels
  numbers.push_back(75);    // a list label (forecheck, referee and rink)
  numbers.push_back(4709);  // the exhibition's swap button
  int fronts = 0;
  for (const BigfMember& member : members) {
    if (member.name.rfind("front.", 0) != 0) continue;
    ++fronts;
    const auto words = wordsOf(member);
    for (int n : numbers) {
      // The largest number is 4709, so a table needs at least 4710 words. This check also covers
      // the direct reads of words 75 and 1665 below, since both numbers are in the list.
      ASSERT_LT(static_cast<size_t>(n), words.size()) << member.name;
      EXPECT_FALSE(words[static_cast<size_t>(n)].second.empty()) << member.name << " word " << n;
    }
    // The metre unit, read by its key, is a word of its own, not word 75.
    EXPECT_NE(words[75].first, NameHash("SHORT_METER")) << member.name;
    // Key and text must both match, so "m" has to be the text in every language, in exactly one
    // entry.
    EXPECT_EQ(std::count(words.begin(), words.end(), std::make_pair(NameHash("SHORT_METER"), std::string("m"))), 1)
        << member.name;
    // The team record line is a format of one text and one number.
    EXPECT_NE(words[1665].second.find("%s"), std::string::npos) << member.name;
    EXPECT_NE(words[1665].second.find("%d"), std::string::npos) << member.name;
  }
  EXPECT_EQ(fronts, 5);
}

}  // namespace
