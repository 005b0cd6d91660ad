#include "cmn/leaguelogic/league_tuning_readers.h"

#include <gtest/gtest.h>

#include <string>

#include "cmn/leaguelogic/league_tuning_tables.h"

namespace {

class TradingTuning : public ::testing::Test {
 protected:
  void SetUp() override { LeagueTuning_ResetTrading(); }
  void TearDown() override { LeagueTuning_ResetTrading(); }
  const LeagueTradingTuning& t() { return LeagueTuning_Trading(); }
};

std::string values(int count, int first) {
  std::string text;
  for (int i = 0; i < count; ++i) text += " " + std::to_string(first + i);
  return text;
}

// Typed from the table of defaults: spans of picks and their deductions.
TEST_F(TradingTuning, DefaultsAreTheBuiltInTable) {
  EXPECT_EQ(t().draftPickChances, 10);
  EXPECT_EQ(t().offerInfluence, 8);
  EXPECT_EQ(t().minimumGames, 10);
  EXPECT_EQ(t().bestValue, 92);
  struct Span {
    int round, first, last, value;
  };
  const Span spans[] = {{1, 1, 5, 0},    {1, 6, 15, 1},   {1, 16, 25, 2},  {1, 26, 30, 3},  {2, 1, 5, 3},
                        {2, 6, 15, 4},   {2, 16, 25, 5},  {2, 26, 30, 6},  {3, 1, 5, 6},    {3, 6, 15, 7},
                        {3, 16, 25, 8},  {3, 26, 30, 9},  {4, 1, 5, 9},    {4, 6, 10, 10},  {4, 11, 15, 11},
                        {4, 16, 20, 12}, {4, 21, 25, 13}, {4, 26, 30, 14}, {5, 1, 5, 15},   {5, 6, 10, 16},
                        {5, 11, 15, 17}, {5, 16, 20, 18}, {5, 21, 25, 19}, {5, 26, 30, 20}};
  for (const Span& s : spans)
    for (int pick = s.first; pick <= s.last; ++pick)
      EXPECT_EQ(t().roundTable[s.round - 1][pick - 1], s.value) << "round " << s.round << " pick " << pick;
}

TEST_F(TradingTuning, ARoundKeyFillsItsOwnRow) {
  LeagueTuning_LoadTradingText("Round5:" + values(30, 100) + "\n");
  for (int pick = 0; pick < 30; ++pick) EXPECT_EQ(t().roundTable[4][pick], 100 + pick);
  EXPECT_EQ(t().roundTable[0][29], 3) << "round 1 untouched";
  LeagueTuning_LoadTradingText("round2: 7 8\n");
  EXPECT_EQ(t().roundTable[1][0], 7);
  EXPECT_EQ(t().roundTable[1][1], 8);
  EXPECT_EQ(t().roundTable[1][2], 3) << "a short line keeps the rest";
}

TEST_F(TradingTuning, KeysNumbersAndBadInput) {
  struct Case {
    const char* text;
    int32_t chances, influence, best;
  };
  const Case cases[] = {
      {"BestValue: 0x40\n", 10, 8, 64},
      {"bestvalue: 80 BestValue: 81\n", 10, 8, 81},   // applied twice, in order
      {"OfferInfluence: abc\n", 10, 0, 92},           // not a number reads 0
      {"OfferInfluence:\nBestValue: 70\n", 10, 8, 70},  // no value keeps the default
      {"BestValue 70\n", 10, 8, 92},                    // without its colon: no key
      {"DraftPickChances: 0\n", 1, 8, 92},              // kept to 1..100
      {"DraftPickChances: 250\n", 100, 8, 92},
      {"DraftPickChances: -4\n", 1, 8, 92},
      {"Unknown: 5 DraftPickChances: 25\n", 25, 8, 92},
  };
  for (const Case& c : cases) {
    LeagueTuning_ResetTrading();
    LeagueTuning_LoadTradingText(c.text);
    EXPECT_EQ(t().draftPickChances, c.chances) << c.text;
    EXPECT_EQ(t().offerInfluence, c.influence) << c.text;
    EXPECT_EQ(t().bestValue, c.best) << c.text;
  }
}

TEST_F(TradingTuning, ValuesPastTheRowAreDropped) {
  LeagueTradingTuning before = t();
  LeagueTuning_LoadTradingText("Round1:" + values(45, 500) + "\n");
  EXPECT_EQ(t().roundTable[0][29], 529);
  EXPECT_EQ(t().roundTable[1][0], before.roundTable[1][0]) << "nothing spills into round 2";
}

TEST_F(TradingTuning, AMissingFileGivesNoKeys) {
  LeagueTuning_LoadTradingText("");
  const LeagueTradingTuning defaults = LeagueTuning_DefaultTrading();
  EXPECT_EQ(t().bestValue, defaults.bestValue);
  EXPECT_EQ(t().roundTable[2][10], defaults.roundTable[2][10]);
}

}  // namespace
