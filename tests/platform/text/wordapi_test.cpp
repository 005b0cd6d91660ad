/*
 * Loads tables of translated words from an archive and looks the texts up by table and index, or
 * by the hash of a name. Each test writes its own FE/local.viv with members such as front.eng or
 * plat.ger, loads them in the order create, set language, open, load, close, and then asks for
 * texts. A lookup that fails gives the text WORDAPI_MISSING, not null. Language, tables and
 * settings are shared by the whole process, so the fixture resets the settings before each test
 * and frees the tables after it.
 */
#include "platform/text/wordapi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "archive_files.h"
#include "captured_errors.h"
#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/memory/memory.h"
#include "platform/text/name_hash.h"
#include "platform/runtime/print.h"
#include "platform/settings/settings.h"
#include "temp_home.h"
#include "word_table.h"

namespace {

namespace fs = std::filesystem;
using tools::Word;

// Global because the print callback gets no context argument through which it could reach the
// fixture.
std::string printed;
void capturePrint(int, const char* text) { printed += text; }

const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};

// Table 0 as the front end has it: 61 words, the months at 61-72, then the unit words.
std::vector<Word> frontWords(const std::string& first) {
  std::vector<Word> words;
  words.push_back({"FE_FIRST", first});
  // Word 0 is already in place, so filling 1 to 60 puts January at 61 and October at 61 + 9 = 70.
  for (int i = 1; i < WORDAPI_FIRST_MONTH_WORD; ++i) words.push_back({"FE_WORD" + std::to_string(i), "w" + std::to_string(i)});
  for (const char* month : kMonths) words.push_back({std::string("MONTH_") + month, month});
  words.push_back({"SHORT_POUNDS", "lbs"});
  return words;
}

// Members are stored packed; a plain block is refused when it is read.
BigfMember keyedMember(const std::string& name, const std::vector<Word>& words) {
  return {name, tools::packWords(tools::buildKeyedWords(words))};
}

// Gives each test a temporary game folder and collects printed text and error reports. TearDown
// demands that no error was reported, so a test that provokes one has to call errors.clear()
// before it ends.
class WordApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NSMEM_ensureinit());
    std::memset(&g_Settings, 0, sizeof(g_Settings));
    // The temporary path behind c_str() lives until the end of this statement, long enough for the
    // copy into the settings.
    std::snprintf(g_Settings.gameFolder, SETTINGS_PATH, "%s/", (home.root / "game").c_str());
    FILELOC_start();
    PRINT_setchannel(PRINT_FILE, true);
    PRINT_installdevice(4, "capture", capturePrint);
    PRINT_setdevice(4, true);
    // Cleared last, so that output of the set-up itself does not count for the test.
    printed.clear();
  }
  void TearDown() override {
    WORDAPI_destroy();
    WORDAPI_freetables();
    FILE_shutdown();
    EXPECT_EQ(errors.reports(), "");
  }

  // Replaces the whole archive; a test that needs several members passes them in one call.
  void writeWordFile(const std::vector<BigfMember>& members) {
    writeArchive(home.root / "game" / "FE" / "local.viv", members);
  }

  // The front end's loading order.
  WordTables* loadAsTheFrontEnd() {
    WordTables* tables = WORDAPI_create();
    EXPECT_NE(tables, nullptr);
    WORDAPI_setlanguage();
    EXPECT_TRUE(WORDAPI_open(tables));
    WORDAPI_loadtable(tables, 0, 0);
    // The last argument picks the kind of member: 0 is front and 3 is plat, each with the
    // extension of the language. Table 1 stays empty.
    WORDAPI_loadtable(tables, 2, 3);
    // The loaded texts do not depend on the open file: the tests read them after this call.
    WORDAPI_close(tables);
    return tables;
  }

  // Members are destroyed in reverse order, so errors are still captured while the temporary
  // folder goes away.
  ErrorCapture errors;
  TempHome home;
};

// Copies the bytes because the position need not be aligned for a uint32_t. The value comes out in
// the byte order of the host, which has to be little-endian for these checks.
uint32_t le32At(const std::vector<uint8_t>& block, size_t at) {
  uint32_t value;
  std::memcpy(&value, block.data() + at, 4);
  return value;
}

TEST_F(WordApiTest, KeyedMemberOfThreeWordsRoundTrips) {
  const std::vector<Word> words = {{"ALPHA", "first"}, {"BETA", ""}, {"GAMMA", "third"}};
  // A keyed block has its mark at 0, its count at 4 and its keys from 16. The offsets follow the
  // keys, so three words put them at 16 + 12 = 28 and the first text at 28 + 12 = 40. Offsets
  // count from the start of the block.
  std::vector<uint8_t> block = tools::buildKeyedWords(words);
  EXPECT_EQ(le32At(block, 0), WORDAPI_KEYED_MARK);
  EXPECT_EQ(le32At(block, 4), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(le32At(block, 16 + 4 * i), NameHash(words[i].name.c_str())) << "key " << i;
    EXPECT_STREQ(reinterpret_cast<const char*>(block.data() + le32At(block, 28 + 4 * i)), words[i].text.c_str());
  }
  EXPECT_EQ(le32At(block, 28), 40u) << "the first text follows the offsets";

  writeWordFile({keyedMember("front.eng", words)});
  loadAsTheFrontEnd();
  EXPECT_STREQ(WORDAPI_text(0, 0), "first");
  EXPECT_STREQ(WORDAPI_text(0, 1), "");
  // The hash folds case, so the lower-case name finds the key made from "GAMMA".
  EXPECT_STREQ(WORDAPI_textbykey(0, NameHash("gamma")), "third");
  EXPECT_STREQ(WORDAPI_text(0, 3), WORDAPI_MISSING) << "an index at the count reads nothing outside the block";
  EXPECT_STREQ(WORDAPI_text(0, -1), WORDAPI_MISSING);
  EXPECT_STREQ(WORDAPI_text(2, 0), WORDAPI_MISSING) << "no plat member";
  EXPECT_NE(printed.find("no member plat.eng"), std::string::npos) << printed;
}

TEST_F(WordApiTest, UnkeyedMemberAnswersByItsFirstWordsAndNeverByKey) {
  // An unkeyed block has no mark, count or keys: it begins with the offsets, here two of them, and
  // the texts follow at byte 8.
  writeWordFile({{"front.eng", tools::packWords(tools::buildUnkeyedWords({"alpha", "beta"}))}});
  loadAsTheFrontEnd();
  EXPECT_STREQ(WORDAPI_text(0, 0), "alpha");
  EXPECT_STREQ(WORDAPI_text(0, 1), "beta");
  // Word 2 would be the bytes of "alph" taken as an offset; far beyond, the block's end.
  EXPECT_STREQ(WORDAPI_text(0, 2), WORDAPI_MISSING);
  EXPECT_STREQ(WORDAPI_text(0, 1000), WORDAPI_MISSING);
  // Asks with the block's own first word, its first offset, as the key. A search that took the
  // offsets for keys would find it.
  EXPECT_STREQ(WORDAPI_textbykey(0, le32At(tools::buildUnkeyedWords({"alpha", "beta"}), 0)), WORDAPI_MISSING);
  EXPECT_STREQ(WORDAPI_find(NameHash("alpha")), WORDAPI_MISSING);
}

TEST_F(WordApiTest, FindSearchesTheTablesInOrderAndPassesOverMissingTexts) {
  const uint32_t onlyInPlat = NameHash("CP_COUNTRY_SWEDEN");
  // The front table knows this key but holds a filler text for it. WORDAPI_textbykey returns that
  // filler as stored, while WORDAPI_find goes on and takes the text from table 2.
  writeWordFile({keyedMember("front.eng", {{"FE_OK", "OK"}, {"CP_COUNTRY_SWEDEN", "uNlOaDeD! wAgD!"}}),
                 keyedMember("plat.eng", {{"CP_COUNTRY_SWEDEN", "Sweden"}})});
  loadAsTheFrontEnd();
  EXPECT_STREQ(WORDAPI_textbykey(0, onlyInPlat), "uNlOaDeD! wAgD!");
  EXPECT_STREQ(WORDAPI_textbykey(1, onlyInPlat), WORDAPI_MISSING);
  EXPECT_STREQ(WORDAPI_find(onlyInPlat), "Sweden");
  EXPECT_STREQ(WORDAPI_find(NameHash("fe_ok")), "OK");

  // Four bytes hold three characters and the ending zero. The cut copy still returns true, since
  // the result tells whether the word was found and not whether it fitted.
  char text[4];
  EXPECT_TRUE(WORDAPI_copytext(onlyInPlat, text, sizeof(text)));
  EXPECT_STREQ(text, "Swe");
  char16_t wide[8];
  EXPECT_TRUE(WORDAPI_copywide(onlyInPlat, wide, 8));
  EXPECT_EQ(std::u16string(wide), u"Sweden");
  EXPECT_EQ(WORDAPI_length(onlyInPlat), 6);
  EXPECT_TRUE(WORDAPI_ispresent(onlyInPlat));

  const uint32_t nowhere = NameHash("NOWHERE");
  EXPECT_STREQ(WORDAPI_find(nowhere), WORDAPI_MISSING);
  EXPECT_FALSE(WORDAPI_copytext(nowhere, text, sizeof(text)));
  EXPECT_FALSE(WORDAPI_copywide(nowhere, wide, 8));
  EXPECT_FALSE(WORDAPI_ispresent(nowhere));
  // This is the length of the missing text itself, so a length above zero does not prove that a
  // word exists; WORDAPI_ispresent does.
  EXPECT_EQ(WORDAPI_length(nowhere), 15);

  // Lookups stay allowed after the release and give the missing text.
  WORDAPI_release();
  EXPECT_STREQ(WORDAPI_find(onlyInPlat), WORDAPI_MISSING);
  EXPECT_STREQ(WORDAPI_text(0, 0), WORDAPI_MISSING);
}

TEST_F(WordApiTest, DatesFollowTheLanguagesWordOrder) {
  writeWordFile({keyedMember("front.eng", frontWords("English"))});
  loadAsTheFrontEnd();
  ASSERT_STREQ(WORDAPI_text(0, 70), "October");
  // The row stays English while the settings' code picks the format.
  WORDAPI_setvariant(0);
  struct Row {
    int language;
    const char* date;
  };
  // Code 9 belongs to no language of the list and gets the day-first form without a point, as
  // codes 1 and 4 do.
  const Row rows[] = {{0, "October 7, 2003"}, {1, "7 October 2003"}, {2, "7. October 2003"},
                      {3, "7. October, 2003"}, {4, "7 October 2003"}, {9, "7 October 2003"}};
  for (const Row& row : rows) {
    g_Settings.language = row.language;
    char out[WORDAPI_DATE_BYTES];
    // Month and day count from one here, unlike in DATE_fromymd: month 10 is word 61 + 10 - 1 =
    // 70.
    WORDAPI_formatdate(out, 2003, 10, 7);
    EXPECT_STREQ(out, row.date) << row.language;
  }
}

TEST_F(WordApiTest, DayNumbersSplitOnTheCalendarOfTheDates) {
  writeWordFile({keyedMember("front.eng", frontWords("English"))});
  loadAsTheFrontEnd();
  struct Row {
    uint16_t dayNumber;
    const char* date;
  };
  // The rows agree with one another: 31 December 2005 is 38715, two years of 365 days lead to
  // 39445, and 60 days more to 29 February 2008, 39505.
  const Row rows[] = {{37900, "October 8, 2003"},
                      {39505, "February 29, 2008"},
                      {38715, "December 31, 2005"},
                      {365, "January 1, 1901"}};
  for (const Row& row : rows) {
    char out[WORDAPI_DATE_BYTES];
    WORDAPI_formatdayno(out, row.dayNumber);
    EXPECT_STREQ(out, row.date) << row.dayNumber;
  }
}

TEST_F(WordApiTest, ALongMonthNameIsCutToTheDateBuffer) {
  std::vector<Word> words = frontWords("English");
  // Word 70 is October, the month asked for below.
  words[70].text = std::string(200, 'x');
  writeWordFile({keyedMember("front.eng", words)});
  loadAsTheFrontEnd();
  // The eight bytes behind the date buffer keep their filling if the cut works; the first of them
  // is checked.
  char out[WORDAPI_DATE_BYTES + 8];
  std::memset(out, '#', sizeof(out));
  WORDAPI_formatdate(out, 2003, 10, 7);
  EXPECT_EQ(std::strlen(out), static_cast<size_t>(WORDAPI_DATE_BYTES - 1));
  EXPECT_EQ(out[WORDAPI_DATE_BYTES], '#');
}

TEST(WordApiText, UpperCasingTable) {
  struct Row {
    int c;
    int upper;
  };
  // Read as Latin-1, some letters keep their mark, as 228 becomes 196, and others fall back to the
  // plain letter, as 224 becomes A. The rest, such as 225, stay as they are.
  const Row rows[] = {{'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'5', '5'}, {'%', '%'}, {127, 127}, {128, 'C'},
                      {224, 'A'}, {226, 'A'}, {228, 196}, {229, 197}, {231, 199}, {232, 'E'}, {233, 'E'},
                      {234, 'E'}, {235, 'E'}, {238, 'I'}, {239, 'I'}, {244, 'O'}, {246, 214}, {249, 'U'},
                      {251, 'U'}, {252, 220}, {225, 225}, {227, 227}, {230, 230}, {236, 236}, {237, 237},
                      {242, 242}, {243, 243}, {250, 250}, {196, 196}, {129, 129}, {255, 255}};
  for (const Row& row : rows) EXPECT_EQ(WORDAPI_upperchar(row.c), row.upper) << row.c;
  EXPECT_EQ(WORDAPI_filterchar('\\'), 0);
  EXPECT_EQ(WORDAPI_filterchar('|'), 0);
  EXPECT_EQ(WORDAPI_filterchar('/'), '/');
}

TEST(WordApiText, CapitalisingNames) {
  struct Row {
    const char* name;
    const char* capitalised;
  };
  // The small letters of Mac, Mc, Le and La survive only when a capital follows: "McDavid" keeps
  // its c, "Mcintosh" does not, and "Mac" alone has nothing behind it. Two percent signs become
  // one, so four leave two.
  const Row rows[] = {
      {"MacDonald", "MacDONALD"},
      {"LeClair le bon", "LeCLAIR LE BON"},
      {"Mcintosh", "MCINTOSH"},
      {"McDavid", "McDAVID"},
      {"LaFontaine", "LaFONTAINE"},
      {"van MacLean", "VAN MacLEAN"},
      {"Mac", "MAC"},
      {"a%%b", "A%B"},
      {"100%%%%", "100%%"},
      {"   ", "   "},
      {"", ""},
      {"ab ", "AB "},
      {"M\xe4kel\xe4", "M\xc4KEL\xc4"},
  };
  for (const Row& row : rows) {
    char text[32];
    // The name goes in as an argument, not as the format, so that its percent signs arrive
    // unchanged.
    std::snprintf(text, sizeof(text), "%s", row.name);
    WORDAPI_capitalise(text);
    EXPECT_STREQ(text, row.capitalised) << row.name;
    char copy[32];
    // The call takes no capacity, so the caller has to provide the room; no row is longer than
    // these 32 bytes.
    WORDAPI_copycapitalised(copy, row.name);
    EXPECT_STREQ(copy, row.capitalised) << row.name;
  }
  WORDAPI_capitalise(nullptr);
  char untouched[] = "keep";
  WORDAPI_copycapitalised(untouched, nullptr);
  EXPECT_STREQ(untouched, "keep");
}

TEST_F(WordApiTest, SelectingALanguageReloadsTheRememberedTables) {
  writeWordFile({keyedMember("front.eng", {{"FE_FIRST", "English"}}), keyedMember("plat.eng", {{"P", "eng plat"}}),
                 keyedMember("front.ger", {{"FE_FIRST", "Deutsch"}}), keyedMember("plat.ger", {{"P", "ger plat"}})});
  WordTables* tables = loadAsTheFrontEnd();
  // Each table remembers the kind of member it was loaded from, with -1 for none. The change of
  // language uses this to load front and plat again and to leave table 1 empty.
  EXPECT_EQ(tables->memberIndex[0], 0);
  EXPECT_EQ(tables->memberIndex[1], -1);
  EXPECT_EQ(tables->memberIndex[2], 3);
  EXPECT_STREQ(WORDAPI_text(0, 0), "English");

  // The word file was closed after loading, so this call opens it by itself and, as inUse shows
  // below, closes it again.
  WORDAPI_selectlanguage(2);
  EXPECT_EQ(g_Settings.language, 2);
  EXPECT_EQ(WORDAPI_language(), 2);
  EXPECT_EQ(LanguageIndex(), 2);
  EXPECT_EQ(WORDAPI_variant(), 2);
  EXPECT_FALSE(tables->inUse);
  EXPECT_STREQ(WORDAPI_text(0, 0), "Deutsch");
  EXPECT_STREQ(WORDAPI_find(NameHash("P")), "ger plat");
  EXPECT_STREQ(WORDAPI_text(1, 0), WORDAPI_MISSING);

  WORDAPI_selectlanguage(17);
  EXPECT_EQ(g_Settings.language, 0) << "an index out of range selects English";
  EXPECT_EQ(LanguageIndex(), 0);
  EXPECT_STREQ(WORDAPI_text(0, 0), "English");
}

TEST_F(WordApiTest, TheActiveLanguageChoosesTheRow) {
  writeWordFile({keyedMember("front.eng", {{"FE_FIRST", "English"}})});
  loadAsTheFrontEnd();
  EXPECT_EQ(WORDAPI_variant(), 0);
  WORDAPI_setvariant(6);
  WORDAPI_setvariant(-1);
  EXPECT_EQ(WORDAPI_variant(), 0) << "values outside 0-5 are ignored";
  WORDAPI_setvariant(5);
  EXPECT_EQ(WORDAPI_variant(), 5);
  EXPECT_STREQ(WORDAPI_text(0, 0), WORDAPI_MISSING) << "language 5 has no row";
  // Only the row of language 0 was loaded. Changing the variant loads nothing and discards
  // nothing, so going back to 0 finds the English text again.
  WORDAPI_setvariant(1);
  EXPECT_STREQ(WORDAPI_text(0, 0), WORDAPI_MISSING) << "the Swedish row was never loaded";
  WORDAPI_setvariant(0);
  EXPECT_STREQ(WORDAPI_text(0, 0), "English");

  g_Settings.language = 7;
  // The result 0 does not mean that a text was loaded: the table has lost its old one. Only
  // indexes out of range give -1.
  EXPECT_EQ(WORDAPI_readtable(0, 0), 0);
  EXPECT_STREQ(WORDAPI_text(0, 0), WORDAPI_MISSING) << "a code without a member extension loads nothing";
}

TEST_F(WordApiTest, ReadTableRefusesTablesAndMembersOutOfRange) {
  writeWordFile({keyedMember("front.eng", {{"FE_FIRST", "English"}})});
  WordTables* tables = loadAsTheFrontEnd();
  ASSERT_TRUE(WORDAPI_open(tables));
  // Tables run from 0 to 2 and members from 0 to 3; each pair breaks one of these bounds by one.
  const int bad[][2] = {{-1, 0}, {3, 0}, {0, -1}, {0, 4}};
  for (const auto& pair : bad) EXPECT_EQ(WORDAPI_readtable(pair[0], pair[1]), -1) << pair[0] << "," << pair[1];
  EXPECT_STREQ(WORDAPI_text(0, 0), "English") << "nothing changed";
  // Table and member are independent: table 1 takes the front member just as table 0 does.
  EXPECT_EQ(WORDAPI_readtable(1, 0), 0);
  EXPECT_STREQ(WORDAPI_text(1, 0), "English");
  WORDAPI_close(tables);
}

TEST_F(WordApiTest, WithoutTheWordFileEveryWordIsMissing) {
  WordTables* tables = WORDAPI_create();
  EXPECT_FALSE(WORDAPI_open(tables));
  // Loading and closing after a failed open are allowed and leave the table without words.
  WORDAPI_loadtable(tables, 0, 0);
  WORDAPI_close(tables);
  EXPECT_STREQ(WORDAPI_text(0, 0), WORDAPI_MISSING);
  EXPECT_STREQ(WORDAPI_find(NameHash("SHORT_POUNDS")), WORDAPI_MISSING);
  // TearDown calls this a second time, so it has to accept that the tables are already gone.
  WORDAPI_destroy();
  EXPECT_EQ(WORDAPI_get(), nullptr);
  errors.clear();  // the file API reports the missing file
}

// Takes the block by value, so the caller's sound block stays whole for the next row. The four
// bytes at the position must lie inside it.
std::vector<uint8_t> withWord(std::vector<uint8_t> block, size_t at, uint32_t value) {
  std::memcpy(block.data() + at, &value, 4);
  return block;
}

TEST_F(WordApiTest, HostileMembersAreRefused) {
  const std::vector<uint8_t> sound = tools::buildKeyedWords({{"A", "one"}, {"B", "two"}});
  const std::vector<uint8_t> soundPacked = tools::packWords(sound);
  const size_t size = sound.size();
  struct Row {
    const char* what;
    std::vector<uint8_t> packed;
    const char* report;
  };
  // Two words put the keys at 16 and the offsets at 24, so position 28 holds the second offset. A
  // count of 3 moves the offsets to 28, and bytes of the text "one" are then read as an offset. An
  // offset equal to the size fails too, as even an empty text needs its zero.
  const Row rows[] = {
      {"count past the end", tools::packWords(withWord(sound, 4, 0x40000000)), "do not fit"},
      {"count one too many", tools::packWords(withWord(sound, 4, 3)), "run"},
      {"offset past the end", tools::packWords(withWord(sound, 28, static_cast<uint32_t>(size) + 4)), "runs past"},
      {"offset at the end", tools::packWords(withWord(sound, 28, static_cast<uint32_t>(size))), "runs past"},
      {"no count", tools::packWords({0xFE, 0xFE, 0xFE, 0xFE, 1, 0, 0, 0}), "no count"},
      {"not packed", sound, "not packed"},
      {"cut short", std::vector<uint8_t>(soundPacked.begin(), soundPacked.end() - 3), "does not unpack"},
  };
  for (const Row& row : rows) {
    printed.clear();
    // Loads a good block first, so that the refusal has to empty the table rather than leave the
    // old words behind.
    EXPECT_TRUE(WORDAPI_readmember(0, 0, soundPacked.data(), soundPacked.size()));
    EXPECT_FALSE(WORDAPI_readmember(0, 0, row.packed.data(), row.packed.size())) << row.what;
    EXPECT_STREQ(WORDAPI_text(0, 0), WORDAPI_MISSING) << row.what;
    EXPECT_STREQ(WORDAPI_find(NameHash("A")), WORDAPI_MISSING) << row.what;
    EXPECT_NE(printed.find("WORDAPI_readtable"), std::string::npos) << row.what << ": " << printed;
    EXPECT_NE(printed.find(row.report), std::string::npos) << row.what << ": " << printed;
  }
  errors.clear();  // the unpacker reports the stream cut short
}

TEST_F(WordApiTest, AnUnkeyedBlockWithoutATerminatorReadsNothing) {
  // The first offset, 4, leaves room for one offset only, so the block has one word. Its text runs
  // to the end without a zero; the member is accepted, and the lookup is what refuses the text.
  std::vector<uint8_t> block = {4, 0, 0, 0, 'a', 'b'};
  std::vector<uint8_t> packed = tools::packWords(block);
  ASSERT_TRUE(WORDAPI_readmember(0, 0, packed.data(), packed.size()));
  EXPECT_STREQ(WORDAPI_text(0, 0), WORDAPI_MISSING);
}

}  // namespace
