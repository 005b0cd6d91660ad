// The team-list and team-line helpers read their teams through the team
// reader from a database the project's generator writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/fe_text.h"
#include "cmn/league/records/records_fixture.h"
#include "platform/text/wordapi.h"
#include "word_table.h"

namespace {

using namespace host::com;

class FeTextDatabase : public RecordsTest {
 protected:
  std::string Source() override { return SMALL_SOURCE; }
  void SetUp() override {
    RecordsTest::SetUp();
    // Drops any words already loaded, so that the lookups use only the table built here.
    WORDAPI_freetables();
    std::vector<tools::Word> words;
    // Words are found by position, so the table is filled past 1665 although only two entries have
    // a text.
    for (int n = 0; n < 1700; ++n) words.push_back({"WORD_" + std::to_string(n), ""});
    words[48].text = "Free Agents";
    words[1665].text = "%s #%d";
    const std::vector<uint8_t> packed = tools::packWords(tools::buildKeyedWords(words));
    ASSERT_TRUE(WORDAPI_readmember(0, 0, packed.data(), packed.size()));
  }
  void TearDown() override {
    WORDAPI_freetables();
    RecordsTest::TearDown();
  }

  // A null list has length 0 and gives an empty string. Each wide character is cut to one byte,
  // which suits plain ASCII team names only.
  static std::string listOf(int32_t group, bool addAll, int32_t exclude) {
    BSTR list = nullptr;
    BuildTeamListText(group, &list, false, false, addAll, exclude);
    std::string out(SysStringLen(list), '\0');
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(list[i]);
    SysFreeString(list);
    return out;
  }
};

TEST_F(FeTextDatabase, TeamListsNameTheTeamsOfTheirLeague) {
  struct Row {
    int32_t group;
    bool addAll;
    int32_t exclude;
    const char* expected;
  };
  // Group 0 holds three of the four teams and group 4 none. The closing entry brings its own
  // comma, so an empty list with it starts with a comma.
  const Row rows[] = {
      {0, false, -1, "0,Anchors,1,Bells,2,Comets"},
      {0, true, 1, "0,Anchors,2,Comets,10000,Free Agents"},
      {6, false, -1, "0,Anchors,1,Bells,2,Comets,3,Drakes"},  // every league
      {4, false, -1, ""},
      {4, true, -1, ",10000,Free Agents"},
  };
  for (const Row& row : rows) EXPECT_EQ(listOf(row.group, row.addAll, row.exclude), row.expected) << row.group;
}

TEST_F(FeTextDatabase, TeamRecordLinesTakeTheAbbreviationAndTheNextNumber) {
  struct Row {
    int32_t index, n;
    const char* expected;
  };
  // The printed number is n + 1, so 4 gives #5 and -1 gives #0. Index 99 has no team, which leaves
  // the abbreviation empty.
  const Row rows[] = {{0, 0, "AAA #1"}, {2, 4, "CCC #5"}, {3, -1, "DDD #0"}, {99, 2, " #3"}};
  for (const Row& row : rows) {
    char line[32];
    FormatTeamRecordLine(row.index, row.n, line, sizeof(line));
    EXPECT_STREQ(line, row.expected) << row.index;
  }
  // The full line would be "BBB #11"; five bytes hold four characters and the closing zero.
  char small[5];
  FormatTeamRecordLine(1, 10, small, sizeof(small));
  EXPECT_STREQ(small, "BBB ");
}

// A word 1665 with conversions the caller does not pass never reaches them.
TEST_F(FeTextDatabase, TeamRecordLinesRefuseHostileWords) {
  // The caller passes one text and one number. Each of these words asks for something else, so the
  // line falls back to a fixed form: team 2 and n 4 give "CCC round 5".
  for (const char* hostile : {"%s %s %s", "%d %s", "%n%s", "%s %d %x"}) {
    WORDAPI_freetables();
    std::vector<tools::Word> words;
    for (int n = 0; n < 1700; ++n) words.push_back({"WORD_" + std::to_string(n), ""});
    words[1665].text = hostile;
    std::vector<uint8_t> packed = tools::packWords(tools::buildKeyedWords(words));
    ASSERT_TRUE(WORDAPI_readmember(0, 0, packed.data(), packed.size()));
    char line[32];
    FormatTeamRecordLine(2, 4, line, sizeof(line));
    EXPECT_STREQ(line, "CCC round 5") << hostile;
  }
}

}  // namespace
