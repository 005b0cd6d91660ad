// The option lists of the statistics, strategy and rules pages, each against
// its entries typed from the lists' definitions (numbers, words, order).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmn/league/league_holder.h"
#include "cmn/league/league_structures.h"
#include "cmn/league/records/league_team_structure.h"
#include "platform/memory/memory.h"
#include "platform/text/wordapi.h"
#include "test_manager.h"
#include "word_table.h"

namespace {

using namespace host::com;

// Every list getter reads its words from a word table made here, so the expected strings can name
// word numbers instead of real texts. The table is global: SetUp empties it before filling it, and
// TearDown empties it for the tests that follow.
class OptionLists : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NSMEM_ensureinit());
    WORDAPI_freetables();
    std::vector<tools::Word> words;
    // The text of WORD_n is "wn", so "0,w168" in a row means value 0 shown with WORD_168. The
    // table must reach past the highest number expected below, 4078; 4600 entries leave room.
    for (int n = 0; n < 4600; ++n) words.push_back({"WORD_" + std::to_string(n), "w" + std::to_string(n)});
    LeagueTeamStructure tree;
    League_BuildStructureForType(0, LEAGUE_TYPE_SEASON, &tree, nullptr);
    for (int32_t i = 0; i < tree.ChildCount(); ++i) {
      views.push_back(tree.Child(i)->Name());
      // The node's name is the key here and the text differs from it by "view ", so a list that
      // gave the bare name without looking it up would not match.
      words.push_back({views.back(), "view " + views.back()});
    }
    std::vector<uint8_t> packed = tools::packWords(tools::buildKeyedWords(words));
    ASSERT_TRUE(WORDAPI_readmember(0, 0, packed.data(), packed.size()));
  }
  void TearDown() override { WORDAPI_freetables(); }

  // The list starts null, so a getter that succeeds without writing it does not leave an
  // uninitialised pointer to be converted.
  std::string List(HRESULT (ManagerBase::*member)(BSTR*)) {
    BSTR list = nullptr;
    EXPECT_EQ((manager.*member)(&list), S_OK);
    return ansi(list);
  }

  TestManager manager;
  std::vector<std::string> views;
};

TEST_F(OptionLists, EveryListHasItsEntriesInOrder) {
  struct Row {
    HRESULT (ManagerBase::*member)(BSTR*);
    const char* name;
    const char* expected;
  };
  // The whole string is compared, so the order of the entries counts as well as their values: the
  // power play list runs 0, 2, 1, and sorting it would fail the row.
  const Row rows[] = {
      {&ManagerBase::GetOffensiveStrategyList, "offensive", "0,w168,1,w548,2,w549"},
      {&ManagerBase::GetOffensiveQuickPlayList, "offensive quick", "0,w4073,1,w4072,2,w4071,3,w4070,4,w4069"},
      {&ManagerBase::GetPPStrategyList, "power play", "0,w171,2,w168,1,w172"},
      {&ManagerBase::GetPKStrategyList, "penalty kill", "0,w173,1,w174,2,w175"},
      {&ManagerBase::GetDefensiveStrategyList, "defensive", "0,w1784,1,w1783,2,w1782"},
      {&ManagerBase::GetDefensiveQuickPlayList, "defensive quick", "0,w4078,1,w4077,2,w4076,3,w4075,4,w4074"},
      {&ManagerBase::GetDefensiveForecheckList, "forecheck", "0,w75,1,w1488,2,w1489,3,w1490,4,w1491,5,w1492"},
      {&ManagerBase::GetStrategyTypeList, "strategy type", "0,w567,1,w92,2,w93,3,w166"},
      {&ManagerBase::GetCameraTypeList, "camera", "0,w1729,1,w294,2,w2937,3,w293,4,w295,5,w1770"},
      {&ManagerBase::GetControlIndicatorList, "indicator", "0,w2257,1,w35,2,w105,3,w133"},
      {&ManagerBase::GetPlayerStatsTypeList, "stats type", "0,w399,1,w402"},
      {&ManagerBase::GetRefTypeList, "referee", "0,w484,1,w3469,2,w75"},
      {&ManagerBase::GetRinkTypeList, "rink", "0,w484,1,w3469,2,w75"},
      {&ManagerBase::GetRefereeRinkList, "referee and rink", "0,w484,1,w3469,2,w75"},
      {&ManagerBase::GetSimLevelList, "simulation", "0,w1289,1,w524,2,w1290,3,w1291"},
      {&ManagerBase::GetTieBreakList, "tie break", "0,w575,1,w576,2,w577,3,w1493,4,w1494,5,w121"},
      {&ManagerBase::GetMinorPenaltyList, "minor penalty", "0,w712,1,w713"},
      {&ManagerBase::GetSkillLevelList, "skill", "0,w2275,1,w2276,2,w2277,3,w2278"},
      {&ManagerBase::GetPlayerTypeList, "player type", "0,w1129,1,w157"},
      {&ManagerBase::GetPlayoffFormatList, "playoff format", "(null)"},
      {&ManagerBase::GetAllstarFormatList, "all-star format", "(null)"},
  };
  // EXPECT rather than ASSERT lets the loop go on, so one run reports every list that differs, by
  // its name.
  for (const Row& row : rows) EXPECT_EQ(List(row.member), row.expected) << row.name;
  BSTR list = nullptr;
  // Success with nothing written is the expected answer here, so the pointer itself is checked
  // rather than a text.
  EXPECT_EQ(manager.GetAggregateTeamOptionsList(1, 1, 1, 1, &list), S_OK);
  EXPECT_EQ(list, nullptr);
}

TEST_F(OptionLists, ConferencesAndDivisionsByView) {
  // View 1 gives two entries and view 2 gives six. The values on either side of them, 0 and 3, and
  // the negative one still return S_OK but have no list.
  const struct {
    int32_t view;
    const char* expected;
  } rows[] = {{1, "0,w84,1,w83"}, {2, "0,w543,1,w542,2,w544,3,w546,4,w545,5,w547"}, {0, "(null)"}, {3, "(null)"},
              {-1, "(null)"}};
  for (const auto& row : rows) {
    BSTR list = nullptr;
    EXPECT_EQ(manager.GetConfDivList(row.view, &list), S_OK);
    EXPECT_EQ(ansi(list), row.expected) << row.view;
  }
}

// The main league's top-level nodes by the words keyed by their names, each
// followed by a comma.
TEST_F(OptionLists, LeagueViewsEndWithAComma) {
  // Without top-level nodes the expected string would be empty and the comparison would prove
  // nothing about the order or the separators.
  ASSERT_GE(views.size(), 2u);
  std::string expected;
  for (size_t i = 0; i < views.size(); ++i) expected += std::to_string(i) + ",view " + views[i] + ",";
  EXPECT_EQ(List(&ManagerBase::GetLeagueViewList), expected);
}

}  // namespace
