/*
 * Feeds script text to FEPLAYER_ParseScript and checks the three outcomes: an ordered list of
 * calls, a refusal whose message names the line, and an empty list for empty text.
 */
#include "cmn/fesystem/fe_player_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(FEPlayerManagerScript, CallsAreReadInOrderWithTheirArguments) {
  std::vector<FEPlayerCall> calls;
  std::string error;
  ASSERT_TRUE(FEPLAYER_ParseScript("# a comment\n\nteam 12\r\nname  van der  Berg \nequipment 3 1\n"
                                   "speed 0.5\nfloor 1 0 1\nturn -30\n",
                                   &calls, &error))
      << error;
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[0].verb, "team");
  EXPECT_EQ(calls[0].numbers, std::vector<double>{12});
  EXPECT_EQ(calls[0].line, 3);
  EXPECT_EQ(calls[1].text, "van der  Berg ");
  EXPECT_EQ(calls[2].numbers, (std::vector<double>{3, 1}));
  EXPECT_EQ(calls[3].numbers, std::vector<double>{0.5});
  EXPECT_EQ(calls[4].numbers, (std::vector<double>{1, 0, 1}));
  EXPECT_EQ(calls[5].numbers, std::vector<double>{-30});
}

// Verbs are case-sensitive and argument counts exact. "nan" and the overflowing "1e999" are
// refused like plain text.
TEST(FEPlayerManagerScript, AMalformedLineIsRefusedWithItsNumber) {
  const struct {
    const char* script;
    const char* error;
  } rows[] = {
      {"team 1\njump 3\n", "line 2: unknown call 'jump'"},
      {"team\n", "line 1: team takes 1 number(s)"},
      {"team 1 2\n", "line 1: team takes 1 number(s)"},
      {"equipment 3\n", "line 1: equipment takes 2 number(s)"},
      {"team x12\n", "line 1: 'x12' is no number"},
      {"speed nan\n", "line 1: 'nan' is no number"},
      {"number 1e999\n", "line 1: '1e999' is no number"},
      {"\n\nfloor 1 1\n", "line 3: floor takes 3 number(s)"},
      {"Team 1\n", "line 1: unknown call 'Team'"},
  };
  for (const auto& row : rows) {
    std::vector<FEPlayerCall> calls;
    std::string error;
    EXPECT_FALSE(FEPLAYER_ParseScript(row.script, &calls, &error)) << row.script;
    EXPECT_EQ(error, row.error) << row.script;
  }
}

// The vector starts with one call, so an empty result proves the parser clears its output.
TEST(FEPlayerManagerScript, AnEmptyScriptHasNoCalls) {
  std::vector<FEPlayerCall> calls = {FEPlayerCall{}};
  std::string error;
  EXPECT_TRUE(FEPLAYER_ParseScript("", &calls, &error));
  EXPECT_TRUE(calls.empty());
}

}  // namespace
