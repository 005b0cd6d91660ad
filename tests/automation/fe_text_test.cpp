/*
 * Feeds the front end's text helpers fixed inputs and compares the exact strings, counts and word
 * numbers they give back. The fixture frees the word tables before each test and restores the
 * global settings afterwards, so a test that needs words packs a table and hands it to
 * WORDAPI_readmember before it calls a helper. Fallbacks are checked by leaving out one word or
 * the whole table. For the rules word, a second encoder that works from a bit table serves as the
 * yardstick for PackRulesWord.
 */
#include "automation/fe_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "automation/level_sets.h"
#include "cmn/league/records/league_team_info_reader.h"
#include "host/components/grid_control.h"
#include "platform/memory/memory.h"
#include "platform/settings/settings.h"
#include "platform/text/wordapi.h"
#include "word_table.h"

namespace {

using namespace host::com;

std::string text(BSTR list) {
  std::string out(SysStringLen(list) + 1, '\0');
  WideToAnsi(list, SysStringLen(list), out.data(), static_cast<uint32_t>(out.size()));
  out.resize(SysStringLen(list));
  return out;
}

class FeText : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NSMEM_ensureinit());
    saved = g_Settings;
    WORDAPI_freetables();
  }
  // Whatever a test leaves in list is freed here, and null is fine for SysFreeString. A test that
  // frees its own text must keep it in a local BSTR, or it would be freed twice.
  void TearDown() override {
    WORDAPI_freetables();
    g_Settings = saved;
    SysFreeString(list);
  }
  // Table 0 with keyed words: word n is "w<n>" unless named below.
  void loadWords(const std::vector<tools::Word>& named) {
    // A word's place in this vector is the number it is asked for by, which is how 48 comes back
    // at the end of a team list. The named words follow the 1700 numbered ones, so they shift none
    // of them and are reached by key.
    std::vector<tools::Word> words;
    for (int n = 0; n < 1700; ++n) words.push_back({"WORD_" + std::to_string(n), "w" + std::to_string(n)});
    words[48].text = "All teams";
    words[1665].text = "%s: line %d (100%%)";
    for (const tools::Word& word : named) words.push_back(word);
    std::vector<uint8_t> packed = tools::packWords(tools::buildKeyedWords(words));
    ASSERT_TRUE(WORDAPI_readmember(0, 0, packed.data(), packed.size()));
  }
  static LeagueTeamRecord team(int index, int art, const char* shortName, int source = 0) {
    LeagueTeamRecord record{};
    record.teamIndex = static_cast<uint8_t>(index);
    record.art = static_cast<uint8_t>(art);
    std::snprintf(record.shortName, sizeof(record.shortName), "%s", shortName);
    std::snprintf(record.fullName, sizeof(record.fullName), "%s Full", shortName);
    record.source = source;
    return record;
  }

  SettingsRecord saved{};
  BSTR list = nullptr;
};

TEST_F(FeText, ListTextsJoinItemsWithCommas) {
  EXPECT_EQ(list, nullptr);
  AppendListText("", &list, false);
  EXPECT_EQ(list, nullptr);  // nothing appended: still null
  // The number goes before the text, and the last argument tells whether this is the first item:
  // with true no comma goes in front, with false one does.
  AppendListItem("Alpha", 3, &list, true);
  AppendListItem("B\xdf", -1, &list, false);  // byte 223 through Windows-1252
  EXPECT_EQ(std::u16string(list, SysStringLen(list)), u"3,Alpha,-1,B\u00df");
}

TEST_F(FeText, TeamListsFilterAndEndWithAllTeams) {
  loadWords({});
  const LeagueTeamRecord teams[] = {team(4, 3, "Otters"), team(30, 30, "East"), team(7, 9, "Made", 1),
                                    team(9, 5, "Bears")};
  struct Row {
    bool skipAllStars, skipCreated, addAll;
    int exclude;
    const char* expected;
  };
  // In the last row the two flags drop East (art 30) and Made (source 1), and the excluded id 9
  // drops Bears. That leaves 4,Otters, to which addAll adds the id 10000 and word 48.
  const Row rows[] = {
      {false, false, false, -1, "4,Otters,30,East,7,Made,9,Bears"},
      {true, true, false, -1, "4,Otters,9,Bears"},
      {true, true, true, 9, "4,Otters,10000,All teams"},
  };
  for (const Row& row : rows) {
    BSTR built = nullptr;
    BuildTeamListFromRecords(teams, 4, &built, row.skipAllStars, row.skipCreated, row.addAll, row.exclude);
    EXPECT_EQ(text(built), row.expected);
    SysFreeString(built);
  }
  // Every team excluded: the text starts with the comma.
  const LeagueTeamRecord one[] = {team(4, 3, "Otters")};
  BuildTeamListFromRecords(one, 1, &list, false, false, true, 4);
  EXPECT_EQ(text(list), ",10000,All teams");
}

TEST_F(FeText, TeamNamesTakeTheirLocalisedWords) {
  // The keys do not simply repeat the record's text: art 30 reads ASE_ for its full name but EAS_
  // for its short one, and CZE finds T_CZECH_. NORDIA has only a full-name word, and both forms
  // show it.
  loadWords({{"ASE_FULLTEAM_NAME", "East Stars"},
             {"EAS_SHORTTEAM_NAME", "East"},
             {"T_NORDIA_FULLTEAM_NAME", "Nordia"},
             {"T_CZECH_FULLTEAM_NAME", "Czechia"},
             {"ENG_ABBRTEAM_NAME", "ENG"},
             {"OTT_ABBRTEAM_NAME", "Ott"}});
  struct Row {
    LeagueTeamRecord record;
    bool full;
    const char* name;
  };
  const Row rows[] = {
      {team(1, 3, "Otters"), false, "Otters"},        {team(1, 3, "Otters"), true, "Otters Full"},
      {team(30, 30, "EastDb"), true, "East Stars"},   {team(30, 30, "EastDb"), false, "East"},
      {team(40, 40, "NORDIA"), false, "Nordia"},      {team(40, 40, "NORDIA"), true, "Nordia"},
      {team(37, 37, "CZE"), false, "Czechia"},        {team(33, 33, "World"), false, "World"},  // no word
      {team(40, 40, "NORDIA", 1), false, "NORDIA"},  // a created team keeps its name
  };
  for (const Row& row : rows) {
    char name[48];
    FormatTeamName(name, sizeof(name), row.record, row.full);
    EXPECT_STREQ(name, row.name) << row.record.shortName << row.full;
  }
  char name[48];
  EXPECT_FALSE(LookupTeamFullName(name, sizeof(name), "Otters", 3, true));
  EXPECT_STREQ(name, "Otters");
  // The number decides along with the name: NORDIA finds its word with 44 but not with 60.
  EXPECT_TRUE(LookupTeamFullName(name, sizeof(name), "NORDIA", 44, true));
  EXPECT_STREQ(name, "Nordia");
  EXPECT_FALSE(LookupTeamFullName(name, sizeof(name), "NORDIA", 60, true));
  LookupAbbreviation("OTT", name, sizeof(name));
  EXPECT_STREQ(name, "Ott");
  LookupAbbreviation("XYZ", name, sizeof(name));
  EXPECT_STREQ(name, "XYZ");
}

TEST_F(FeText, WithoutWordTablesAllStarsShowTheirDatabaseNames) {
  char name[48];
  FormatTeamName(name, sizeof(name), team(31, 31, "West"), false);
  EXPECT_STREQ(name, "West");
}

// A format word takes its caller's conversions in order, fewer of them and
// "%%"; anything else refuses the word and leaves the buffer alone.
TEST_F(FeText, WordFormatsTakeOnlyTheCallersConversionsInOrder) {
  // An argument holds a text and a number, and the letter at the same place in kinds says which is
  // read: with "sd" the first gives OTT and the second gives 3.
  const WordArgument args[] = {{"OTT"}, {nullptr, 3}};
  struct Row {
    const char* format;
    const char* kinds;
    const char* out;  // null: refused
  };
  // "%%" uses up no argument, so in "100%% of %s" the %s still meets the first one. "%d - %s" is
  // refused because kinds begins with 's', "%s %d %d" because it asks for a third argument, and
  // "%5s" because of its width, although a text is due there.
  const Row rows[] = {
      {"%s: line %d", "sd", "OTT: line 3"},
      {"%s only", "sd", "OTT only"},
      {"100%% of %s", "sd", "100% of OTT"},
      {"", "sd", ""},
      {"plain", "", "plain"},
      {"%d - %s", "sd", nullptr},
      {"%s %s", "sd", nullptr},
      {"%s %d %d", "sd", nullptr},
      {"%n", "sd", nullptr},
      {"%x", "sd", nullptr},
      {"%ld", "sd", nullptr},
      {"%5s", "sd", nullptr},
      {"%i", "sd", nullptr},
      {"%s", "", nullptr},
      {"trailing %", "sd", nullptr},
  };
  for (const Row& row : rows) {
    char line[64] = "untouched";
    EXPECT_EQ(FormatWordChecked(row.format, row.kinds, args, line, sizeof(line)), row.out != nullptr) << row.format;
    EXPECT_STREQ(line, row.out ? row.out : "untouched") << row.format;
  }
  char line[64];
  const WordArgument number[] = {{nullptr, -12}};
  ASSERT_TRUE(FormatWordChecked("n=%d", "d", number, line, sizeof(line)));
  EXPECT_STREQ(line, "n=-12");
  // Running out of room is no refusal: with size 4, "OTT and more" is cut to three characters and
  // a terminator, and the call still answers true.
  ASSERT_TRUE(FormatWordChecked("%s and more", "sd", args, line, 4));
  EXPECT_STREQ(line, "OTT");
}

// A refused or missing word gives way to the built-in form.
TEST_F(FeText, RefusedFormatWordsFallBackToTheBuiltInForm) {
  const WordArgument args[] = {{"OTT"}, {nullptr, 3}};
  struct Row {
    const char* word;  // null: the word is not in the table
    const char* out;
  };
  const Row rows[] = {{"%s: line %d", "OTT: line 3"}, {"%d %s", "OTT round 3"}, {"%s%n", "OTT round 3"},
                      {nullptr, "OTT round 3"}};
  for (const Row& row : rows) {
    WORDAPI_freetables();
    std::vector<tools::Word> words;
    for (int n = 0; n < 20; ++n) words.push_back({"WORD_" + std::to_string(n), "w" + std::to_string(n)});
    // Twenty words come before it, so this one has number 20. The null row asks for number 400
    // instead, which lies past the 21 words of the table.
    words.push_back({"WORD_FORMAT", row.word ? row.word : ""});
    std::vector<uint8_t> packed = tools::packWords(tools::buildKeyedWords(words));
    ASSERT_TRUE(WORDAPI_readmember(0, 0, packed.data(), packed.size()));
    char line[64];
    FormatWordOrFallback(row.word ? 20 : 400, "%s round %d", "sd", args, line, sizeof(line), "Test");
    EXPECT_STREQ(line, row.out) << (row.word ? row.word : "(none)");
  }
}

TEST_F(FeText, DisplayNamesAlwaysEndInsideTheirBuffer) {
  struct Row {
    int language;
    int n;
    std::string name;
    std::string shown;
    int written;
  };
  const std::string longName(30, 'x');
  // Both n and the returned count include the terminator: 21 x's and the terminator make 22.
  // Language 2 writes byte 223 as SS, whole or not at all. After 20 a's that would need 23 bytes,
  // so it is dropped and 21 are written; after 19 a's it just fits.
  const Row rows[] = {
      {0, 22, "Gro\xdf", "Gro\xdf", 5},
      {2, 22, "Gro\xdf", "GroSS", 6},
      {2, 22, "\xdf\xdf", "SSSS", 5},
      {0, 22, longName, std::string(21, 'x'), 22},
      {2, 28, longName, std::string(27, 'x'), 28},
      {2, 22, std::string(20, 'a') + "\xdf", std::string(20, 'a'), 21},  // "SS" would reach n
      {2, 22, std::string(19, 'a') + "\xdf", std::string(19, 'a') + "SS", 22},
      {0, 22, "", "", 0},
  };
  for (const Row& row : rows) {
    g_Settings.language = row.language;
    char out[40];
    std::memset(out, '#', sizeof(out));
    int written = CopyDisplayName(row.name.c_str(), out, row.n);
    EXPECT_EQ(written, row.written) << row.name;
    // With 0 returned, the buffer may still hold nothing but marks and no terminator, so it must
    // not be read as a string.
    if (written) {
      EXPECT_EQ(std::string(out), row.shown) << row.name;
    }
    EXPECT_EQ(out[row.n], '#') << "nothing past n";
  }
}

TEST_F(FeText, SmallHelpersFollowTheirTables) {
  // Months count from 0, so 1 is February. 1900 divides by 100 but not by 400 and has no leap day,
  // while 2000 divides by 400 and has one.
  EXPECT_EQ(DaysInMonth(1900, 1), 28);
  EXPECT_EQ(DaysInMonth(2000, 1), 29);
  EXPECT_EQ(DaysInMonth(2004, 1), 29);
  EXPECT_EQ(DaysInMonth(2003, 12), -1);
  EXPECT_EQ(DaysInMonth(2003, -1), -1);
  const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int month = 0; month < 12; ++month) EXPECT_EQ(DaysInMonth(2003, month), days[month]);
  EXPECT_FALSE(PositionMatchesFilter(3, 1));
  const bool matches[5][4] = {{true, true, false, false}, {true, true, false, false}, {true, true, false, false},
                              {true, false, true, false}, {false, false, false, true}};
  for (int position = 0; position < 5; ++position)
    for (int filter = 0; filter < 4; ++filter)
      EXPECT_EQ(PositionMatchesFilter(position, filter), matches[position][filter]) << position << filter;
  EXPECT_FALSE(PositionMatchesFilter(5, 0));
  const int positions[] = {143, 144, 145, 148, 149};
  for (int position = 0; position < 5; ++position) EXPECT_EQ(PositionWordId(position), positions[position]);
  EXPECT_EQ(PositionWordId(5), -1);
  EXPECT_EQ(YesNoWordId(0), 1084);
  EXPECT_EQ(YesNoWordId(7), 1085);
  // The two column sets end at 15 and 19. Past the end the answer is 0, not the -1 that
  // PositionWordId gives for an unknown position.
  EXPECT_EQ(StatColumnWordId(true, 0), 1095);
  EXPECT_EQ(StatColumnWordId(true, 15), 2960);
  EXPECT_EQ(StatColumnWordId(true, 16), 0);
  EXPECT_EQ(StatColumnWordId(false, 13), 4511);
  EXPECT_EQ(StatColumnWordId(false, 19), 2960);
  EXPECT_EQ(StatColumnWordId(false, 20), 0);
  char cut[] = "abcdef";
  TruncateText(cut, 4);
  EXPECT_STREQ(cut, "abc");
  char kept[] = "abc";
  TruncateText(kept, 4);
  EXPECT_STREQ(kept, "abc");
  TruncateText(nullptr, 4);
  std::snprintf(g_Settings.gameFolder, sizeof(g_Settings.gameFolder), "/games/gelvaro/");
  char path[128];
  BuildCommonImagePath(path, sizeof(path));
  EXPECT_STREQ(path, "/games/gelvaro/fe/zyv/images2/common");
}

TEST_F(FeText, GridRowsAreNumbered) {
  host::GridControl* grid = host::GridControl::Create();
  void* control = nullptr;
  grid->QueryInterface(host::IID_IGridControl, &control);
  auto* rows = static_cast<host::IGridControl*>(control);
  rows->SetColumn(0, "No", 1);
  rows->SetColumn(1, "Name", 0);
  for (int row = 0; row < 3; ++row) rows->SetCell(row, 1, "x", host::GRID_SHOWN_TEXT);
  NumberGridRows(grid, 0);
  host::GridSnapshot snapshot = grid->Snapshot();
  EXPECT_EQ(snapshot.rows[0][0].text, "1");
  EXPECT_EQ(snapshot.rows[2][0].text, "3");
  NumberGridRows(nullptr, 0);
  rows->Release();
  grid->Release();
}

// The rules word written straight from the bit table: level 0-1, clock 2-5,
// penalties 6-8, offsides 9, icing 10, two-line 11, injuries 12, hero 13-14,
// pre-game 15, speed game 16, rink 17-18, tie break 19-21, minor 22,
// fighting 23-24, referee 25-26.
uint32_t encodeRules(const int32_t levels[13], uint32_t word) {
  struct Bits {
    int rule, shift, width;
  };
  const Bits table[] = {{0, 0, 2},  {1, 2, 4},   {2, 6, 3},   {4, 9, 1},  {5, 10, 1}, {6, 11, 1}, {7, 12, 1},
                        {12, 13, 2}, {9, 17, 2}, {10, 19, 3}, {11, 22, 1}, {3, 23, 2}, {8, 25, 2}};
  for (const Bits& bits : table) {
    // A level too big for its field loses its high bits instead of spilling into the next one:
    // rule 1 has the mask 0x3C, so level 16, shifted to 0x40, leaves 0.
    uint32_t mask = ((1u << bits.width) - 1) << bits.shift;
    word = (word & ~mask) | ((static_cast<uint32_t>(levels[bits.rule]) << bits.shift) & mask);
  }
  return word;
}

TEST_F(FeText, RulesArePackedIntoTheirFields) {
  const int widths[13] = {2, 4, 3, 2, 1, 1, 1, 1, 2, 2, 3, 1, 2};
  std::mt19937 random(7);
  for (int trial = 0; trial < 200; ++trial) {
    RuleLevelSet rules;
    int32_t levels[13];
    for (int rule = 0; rule < 13; ++rule) {
      // At the width limit, one past it, or anything.
      int32_t limit = (1 << widths[rule]) - 1;
      // For a field four bits wide this gives 15, then 16, then a number of any size or sign, by
      // turns.
      levels[rule] = trial % 3 == 0 ? limit : trial % 3 == 1 ? limit + 1 : static_cast<int32_t>(random());
      rules.Set(rule, levels[rule]);
    }
    // The word starts out with random bits, so that a field not cleared before it is filled, or a
    // kept bit that changes, shows up.
    uint32_t before = static_cast<uint32_t>(random());
    uint32_t word = before;
    PackRulesWord(rules, &word);
    EXPECT_EQ(word, encodeRules(levels, before));
    EXPECT_EQ(word & 0xF8018000u, before & 0xF8018000u);  // bits 15, 16 and 27-31 kept
  }
}

}  // namespace
