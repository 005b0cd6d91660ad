/*
 * Tests the text formatters for heights, weights, money and numbers, and the age calculation. The
 * formatters depend on two pieces of global state, the selected language and the loaded word
 * tables, so the fixture clears the tables before each test and restores the settings afterwards.
 * A test calls Language() to select a language and load its unit words, then compares the written
 * text exactly.
 */
#include "cmn/leaguelogic/stats_units.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmn/leaguelogic/default_league_day.h"
#include "platform/memory/memory.h"
#include "platform/settings/settings.h"
#include "platform/text/date.h"
#include "platform/text/wordapi.h"
#include "word_table.h"

namespace {

// The unit words of each language the tests use.
std::vector<tools::Word> unitWords(int language) {
  // Indexed by language, 0 to 5; only language 2 writes a capital K.
  static const char* const kilo[] = {"kg", "kg", "Kg", "kg", "kg", "kg"};
  return {{"FE_FIRST", "first"}, {"SHORT_POUNDS", "lbs"}, {"SHORT_KILO", kilo[language]}, {"SHORT_METER", "m"}};
}

// Takes any formatter of this signature, which lets percentages and plain numbers share one
// helper.
std::string text(void (*format)(char*, size_t, float, int32_t), float value, int32_t decimals) {
  char out[STATS_TEXT_BYTES];
  format(out, sizeof out, value, decimals);
  return out;
}

}  // namespace

class StatsUnits : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NSMEM_ensureinit());
    saved = g_Settings;
    // Each test starts without word tables, whatever ran before; the empty-text test depends on
    // it.
    WORDAPI_release();
  }
  void TearDown() override {
    WORDAPI_release();
    WORDAPI_selectlanguage(0);
    // Settings are restored last, so that nothing the language selection changes in them survives.
    g_Settings = saved;
  }
  // Selects the language and gives it a front table with the unit words
  // (language 5 has no row of tables).
  void Language(int index) {
    WORDAPI_selectlanguage(index);
    if (g_Settings.language >= WORDAPI_LANGUAGE_ROWS) return;
    // The table is packed in memory and read back through the normal loader, so no data file is
    // needed.
    const std::vector<uint8_t> packed = tools::packWords(tools::buildKeyedWords(unitWords(index)));
    ASSERT_TRUE(WORDAPI_readmember(0, g_Settings.language, packed.data(), packed.size()));
  }

  SettingsRecord saved{};
};

TEST_F(StatsUnits, HeightsAndWeightsFollowTheLanguage) {
  // Feet matter only in language 0: 77 inches is 6 x 12 + 5, while the others convert to 1.9558 m
  // and round to 1,96. Likewise 200 pounds is 90.72 kg, shown as 90,7.
  const struct {
    int language;
    int32_t inches;
    bool feet;
    const char* height;
    int32_t pounds;
    const char* weight;
  } cases[] = {
      {0, 77, true, "6' 5\"", 200, "200 lbs"},   {0, 77, false, "77\"", 220, "220 lbs"},
      {1, 77, true, "1,96 m", 200, "90,7 kg"},   {2, 72, false, "1,83 m", 200, "90,7 Kg"},
      {2, 77, true, "1,96 m", 220, "99,8 Kg"},   {4, 60, true, "1,52 m", 100, "45,4 kg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.language << " " << c.inches << " " << c.pounds);
    Language(c.language);
    char out[STATS_TEXT_BYTES];
    StatsBrain_FormatHeight(out, sizeof out, c.inches, c.feet);
    EXPECT_STREQ(out, c.height);
    StatsBrain_FormatWeight(out, sizeof out, c.pounds);
    EXPECT_STREQ(out, c.weight);
  }
}

TEST_F(StatsUnits, MoneyNumbersAndPercentagesFollowTheLanguage) {
  // Large sums shorten to millions and drop a zero decimal, while 99999 is written out and grouped
  // by language. The exact form never shortens: languages 0 and 2 leave the currency sign off, and
  // language 4 keeps it but does not group.
  const struct {
    int language;
    int32_t amount;
    bool exact;
    const char* money;
  } money[] = {
      {0, 1500000, false, "$1.5 M"}, {4, 1500000, false, "1,5 M$"}, {0, 99999, false, "$99999"},
      {1, 99999, false, "$99 999"},  {4, 99999, false, "99 999$"},  {0, 2000000, false, "$2 M"},
      {0, 1234567, true, "1234567"}, {2, 1234567, true, "1.234.567"}, {4, 1234567, true, "1234567$"},
  };
  for (const auto& c : money) {
    SCOPED_TRACE(testing::Message() << c.language << " " << c.amount);
    Language(c.language);
    char out[STATS_TEXT_BYTES];
    StatsBrain_FormatMoney(out, sizeof out, c.amount, c.exact);
    EXPECT_STREQ(out, c.money);
  }
  Language(0);
  EXPECT_EQ(text(StatsBrain_FormatPercent, 45.678f, 1), "45.7%");
  EXPECT_EQ(text(StatsBrain_FormatNumber, 2.50f, 2), "2.5");
  EXPECT_EQ(text(StatsBrain_FormatNumber, 3.0f, 2), "3");
  Language(4);
  // Language 4 puts a space before the percent sign but keeps the decimal point, unlike the plain
  // number below it.
  EXPECT_EQ(text(StatsBrain_FormatPercent, 45.678f, 2), "45.68 %");
  EXPECT_EQ(text(StatsBrain_FormatNumber, 12345.25f, 2), "12 345,25");
  Language(2);
  // A float holds whole numbers exactly up to 16777216, so no digit is lost here.
  EXPECT_EQ(text(StatsBrain_FormatNumber, -1234567.0f, 0), "-1.234.567");
}

TEST_F(StatsUnits, LocalizingGroupsOnlyIntegerPartsLongerThanFourCharacters) {
  const struct {
    int language;
    const char* in;
    const char* out;
  } cases[] = {
      {1, "12345", "12 345"}, {1, "1234", "1234"},     {1, "123456.5", "123 456,5"}, {0, "12345.5", "12345.5"},
      {2, "1234567", "1.234.567"}, {3, "12.5", "12,5"}, {5, "99999", "99.999"},     {4, "-12345", "-12 345"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.language << " " << c.in);
    Language(c.language);
    char buffer[STATS_TEXT_BYTES];
    // The text is changed in place and can grow, from 7 to 9 characters for "1234567", so the
    // buffer is larger than the input.
    std::snprintf(buffer, sizeof buffer, "%s", c.in);
    StatsBrain_LocalizeNumber(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, c.out);
  }
}

TEST_F(StatsUnits, DecimalsDropTrailingZerosAndThePointWithThem) {
  Language(0);
  // The separator comes from the comma flag, not from the language. 0.04 to one decimal is first
  // 0.0 and then loses both the zero and the point.
  const struct {
    float value;
    bool comma;
    int32_t decimals;
    const char* out;
  } cases[] = {{1.50f, false, 2, "1.5"}, {2.0f, true, 2, "2"}, {1.25f, true, 2, "1,25"}, {7.0f, false, 0, "7"},
               {0.04f, false, 1, "0"}};
  for (const auto& c : cases) {
    char out[STATS_TEXT_BYTES];
    StatsBrain_FormatDecimal(out, sizeof out, c.value, c.comma, c.decimals);
    EXPECT_STREQ(out, c.out) << c.value;
  }
}

TEST_F(StatsUnits, WithoutWordTablesEveryFormatterWritesAnEmptyText) {
  char out[STATS_TEXT_BYTES] = "untouched";
  StatsBrain_FormatHeight(out, sizeof out, 77, true);
  EXPECT_STREQ(out, "");
  // The buffer is refilled before each call; otherwise the empty text left by the previous
  // formatter would pass for this one's.
  std::snprintf(out, sizeof out, "x");
  StatsBrain_FormatWeight(out, sizeof out, 200);
  EXPECT_STREQ(out, "");
  std::snprintf(out, sizeof out, "x");
  StatsBrain_FormatMoney(out, sizeof out, 1500000, false);
  EXPECT_STREQ(out, "");
  std::snprintf(out, sizeof out, "x");
  StatsBrain_FormatPercent(out, sizeof out, 5.0f, 1);
  EXPECT_STREQ(out, "");
  std::snprintf(out, sizeof out, "x");
  StatsBrain_FormatInteger(out, sizeof out, 12);
  EXPECT_STREQ(out, "");
}

TEST_F(StatsUnits, AgesCountTheBirthdayOnTheDate) {
  // Month and day count from 0 in this call, but from 1 in the birth dates below.
  const uint16_t date = DATE_fromymd(nullptr, 2003, 9, 7);  // 8 October 2003
  // The month decides before the day: 30 September has passed although 30 is more than 8, and 1
  // November has not although 1 is less.
  const struct {
    int32_t year, month, day, age;
  } cases[] = {{1980, 10, 8, 23}, {1980, 10, 9, 22}, {1980, 9, 30, 23}, {1980, 11, 1, 22}, {2003, 1, 1, 0}};
  for (const auto& c : cases) {
    // Starting from -1 tells an age of 0 that was written from an output left alone.
    int32_t age = -1;
    StatsBrain_ComputeAge(&age, c.year, c.month, c.day, date);
    EXPECT_EQ(age, c.age) << c.year << "-" << c.month << "-" << c.day;
  }
  int32_t today = -1;
  StatsBrain_ComputeAgeToday(&today, 1980, 10, 8);
  EXPECT_EQ(today, 23) << "without a league, the default league day";
  EXPECT_EQ(g_DefaultLeagueDay, date);
}
