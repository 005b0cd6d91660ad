#include <vector>

#include "lines_fixture.h"
#include "cmn/ai/lines/line_sort.h"

namespace {

class LineBuilder : public LinesFixture {};

// The defence-1 byte of each line entry that has one, in entry order 0-12
// (entry 3, the fourth line, has none).
constexpr int kDefenceByte[13] = {12, 14, 16, -1, 21, 26, 30, 34, 40, 44, 47, 50, 62};

// Gives each entry's defence-1 byte a player of its own (entry g names player
// g, entry 12 player 3), so the slot shows which entry the builder read.
void markEntries(uint8_t* bytes) {
  for (int g = 0; g < 13; ++g)
    if (kDefenceByte[g] >= 0) bytes[kDefenceByte[g]] = static_cast<uint8_t>(g == 12 ? 3 : g);
}

TEST_F(LineBuilder, TheStrengthsChooseTheLineEntry) {
  struct Case {
    int own, other;
    int line0, line1;  // the player in slot 1 of lines 0 and 1; -1 none
  };
  const Case cases[] = {
      {5, 5, 0, 1},    {4, 4, 0, 1},   {3, 3, 0, 1},    // even strength: entries 0 and 1
      {5, 4, 4, 5},    {5, 3, 4, 5},                     // power play 5 on 4: entries 4 and 5
      {4, 3, 6, 7},                                      // power play 4 on 3: entries 6 and 7
      {4, 5, 8, 9},                                      // penalty kill 4: entries 8 and 9
      {3, 5, 10, 11},  {3, 4, 10, 11},                   // penalty kill 3: entries 10 and 11
      {6, 5, -1, -1},  {2, 5, -1, -1},                   // no entry: the slot stays empty
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.own << " on " << c.other);
    markEntries(lineBytes(0));
    setOnIce(c.own, c.other);
    LINECHG_BuildLines(0);
    EXPECT_EQ(LINECHG_LineSlot(0, 0, 1), c.line0);
    EXPECT_EQ(LINECHG_LineSlot(0, 1, 1), c.line1);
    EXPECT_EQ(LINECHG_LineSlot(0, 4, 1), 3) << "the hero line always reads entry 12";
  }
}

TEST_F(LineBuilder, TheFirstLineAtFullStrengthFollowsItsBytes) {
  uint8_t* bytes = lineBytes(1);
  const int line1[6] = {18, 12, 13, 0, 1, 2};
  const int byteOf[6] = {52, 12, 13, 0, 1, 2};
  for (int s = 0; s < 6; ++s) bytes[byteOf[s]] = static_cast<uint8_t>(line1[s]);
  bytes[36] = 9;
  LINECHG_BuildLines(1);
  for (int s = 0; s < 6; ++s) EXPECT_EQ(LINECHG_LineSlot(1, 0, s), 20 + line1[s]) << s;
  EXPECT_EQ(LINECHG_LineSlot(1, 0, 6), 29) << "the first extra attacker";
}

TEST_F(LineBuilder, RefusedPlayersMoveToTheNextEntryThenToTheFirstFreeSkater) {
  uint8_t* bytes = lineBytes(0);
  bytes[12] = 5;
  bytes[14] = 6;
  SKATER_Get(5)->penaltyCount = 1;
  LINECHG_BuildLines(0);
  EXPECT_EQ(LINECHG_LineSlot(0, 0, 1), 6) << "entry 1's defence byte after the penalised player";

  struct Refusal {
    const char* why;
    void (*apply)(Skater*);
  };
  const Refusal refusals[] = {
      {"penalty", [](Skater* r) { r->penaltyCount = 2; }},
      {"status 3", [](Skater* r) { r->placementStatus = 3; }},
      {"status 4", [](Skater* r) { r->placementStatus = 4; }},
      {"injured", [](Skater* r) { r->injured = 1; }},
      {"shift state 2", [](Skater* r) { r->shiftState = 2; }},
  };
  for (const Refusal& refusal : refusals) {
    SKATER_ResetWorld();
    // Every byte of the block names player 7.
    for (int i = 0; i < GAMESETUP_LINE_BLOCK_BYTES; ++i) bytes[i] = 7;
    refusal.apply(SKATER_Get(7));
    LINECHG_BuildLines(0);
    // The goalie slot falls back to skater 0 as well.
    EXPECT_EQ(LINECHG_LineSlot(0, 0, 0), 0) << refusal.why;
    EXPECT_EQ(LINECHG_LineSlot(0, 0, 1), 1) << refusal.why << ": the first free skater";
    EXPECT_EQ(LINECHG_LineSlot(0, 0, 2), 2) << refusal.why;
  }
}

// Line bytes hold player indexes 0 to 19; a byte past them names nobody and
// is passed over like a refused player.
TEST_F(LineBuilder, ABytePastTheTeamsPlayersNamesNobody) {
  uint8_t* bytes = lineBytes(0);
  bytes[12] = 20;
  bytes[14] = 255;
  bytes[16] = 4;
  LINECHG_BuildLines(0);
  EXPECT_EQ(LINECHG_LineSlot(0, 0, 1), 4);
}

TEST_F(LineBuilder, TheFourthLineTakesTheFreshestDefencePair) {
  uint8_t* bytes = lineBytes(0);
  for (int i = 0; i < 6; ++i) bytes[12 + i] = static_cast<uint8_t>(10 + i);
  struct Case {
    int32_t pair0, pair1, pair2;  // energy of each player of the pair
    int best;
  };
  const Case cases[] = {{4000, 4000, 4000, 0}, {3000, 3500, 3500, 1}, {3000, 3000, 3001, 2}, {3500, 3000, 3500, 0}};
  for (const Case& c : cases) {
    const int32_t energy[3] = {c.pair0, c.pair1, c.pair2};
    for (int i = 0; i < 6; ++i) LINECHG_SetEnergy(SKATER_Get(10 + i), energy[i / 2]);
    EXPECT_EQ(LINECHG_BestDefencePair(0), c.best);
    LINECHG_BuildLines(0);
    EXPECT_EQ(LINECHG_LineSlot(0, 3, 1), 10 + 2 * c.best);
    EXPECT_EQ(LINECHG_LineSlot(0, 3, 2), 11 + 2 * c.best);
  }
}

// At 4 on 4 the best forward by rating set 0 takes slot 4 and the second slot
// 3; at 3 on 3 only the best stays.
TEST_F(LineBuilder, FourOnFourAndThreeOnThreeKeepFewerForwards) {
  uint8_t* bytes = lineBytes(0);
  for (int i = 0; i < 18; ++i) bytes[i] = static_cast<uint8_t>(i);
  setRatings(0, 60);
  setRatings(1, 80);
  setRatings(2, 70);
  setOnIce(4, 4);
  LINECHG_BuildLines(0);
  EXPECT_EQ(LINECHG_LineSlot(0, 0, 3), 2);
  EXPECT_EQ(LINECHG_LineSlot(0, 0, 4), 1);
  EXPECT_EQ(LINECHG_LineSlot(0, 0, 5), -1);
  setOnIce(3, 3);
  LINECHG_BuildLines(0);
  EXPECT_EQ(LINECHG_LineSlot(0, 0, 3), -1);
  EXPECT_EQ(LINECHG_LineSlot(0, 0, 4), 1);
  EXPECT_EQ(LINECHG_LineSlot(0, 0, 5), -1);
  setOnIce(5, 5);
  LINECHG_BuildLines(0);
  EXPECT_EQ(LINECHG_LineSlot(0, 0, 5), 2) << "full strength keeps all three";
}

TEST(LineSort, EqualValuesDoNotKeepTheirOrder) {
  LineSortPair pairs[4] = {{'a', 5}, {'b', 5}, {'c', 3}, {'d', 3}};
  LINES_SortDescending(pairs, 4);
  std::vector<int> order;
  for (const LineSortPair& pair : pairs) order.push_back(pair.item);
  EXPECT_EQ(order, (std::vector<int>{'b', 'a', 'd', 'c'}));
  LineSortPair mixed[4] = {{0, 1}, {1, 9}, {2, 4}, {3, 7}};
  LINES_SortDescending(mixed, 4);
  EXPECT_EQ(mixed[0].item, 1);
  EXPECT_EQ(mixed[1].item, 3);
  EXPECT_EQ(mixed[2].item, 2);
  EXPECT_EQ(mixed[3].item, 0);
}

TEST(RatingSets, AveragesTruncateTheSumOfFive) {
  Skater record;
  for (int n = 0; n < SKATER_RATINGS; ++n) record.ratings[n] = static_cast<uint8_t>(n + 1);
  EXPECT_EQ(LINECHG_RatingAverage(&record, 0), (1 + 5 + 6 + 7 + 9) / 5);
  EXPECT_EQ(LINECHG_RatingAverage(&record, 1), (1 + 11 + 3 * 12) / 5);
  EXPECT_EQ(LINECHG_RatingAverage(nullptr, 0), 0);
}

}  // namespace
