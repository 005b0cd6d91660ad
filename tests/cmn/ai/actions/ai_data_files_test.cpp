// The readers of the match AI's numbered data files: counts bounded by the
// words they have, tables filed as the checks and the solver read them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cmn/ai/actions/ai_data_files.h"
#include "cmn/ai/checks/checks.h"
#include "cmn/ai/dekes/deke_tree.h"
#include "cmn/ai/solver/solver_data.h"

namespace {

using Words = std::vector<int32_t>;

// A table is three header words, the row count in the third, followed by the rows. A refused table
// must also empty the output.
TEST(AiDataFiles, TableRowsAreBoundedByTheirCountTheLimitAndTheFile) {
  struct Case {
    const char* what;
    Words words;
    bool ok;
    // Counts words rather than rows: two rows of three words give 6.
    size_t rows;
  };
  // Rows are three words wide and at most two are allowed. The case above the limit therefore
  // carries all nine words of its three rows, leaving the limit as the only ground for refusal.
  const AiTableFormat format{3, 2};
  const Case cases[] = {
      {"two rows", {0, 0, 2, 1, 2, 3, 4, 5, 6}, true, 6},
      {"no rows", {0, 0, 0}, true, 0},
      {"a spare word after the rows", {0, 0, 1, 1, 2, 3, 9}, true, 3},
      {"header cut short", {0, 0}, false, 0},
      {"negative count", {0, 0, -1, 1, 2, 3}, false, 0},
      {"count above the limit", {0, 0, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false, 0},
      {"rows past the end", {0, 0, 2, 1, 2, 3, 4}, false, 0},
      {"huge count", {0, 0, 0x7FFFFFFF, 1, 2, 3}, false, 0},
  };
  for (const Case& c : cases) {
    // The leftover 99 shows that the parser replaces what the vector held, whether it accepts the
    // file or not.
    Words rows = {99};
    EXPECT_EQ(AIDATA_ParseTable(c.words, "test", format, &rows), c.ok) << c.what;
    EXPECT_EQ(rows.size(), c.rows) << c.what;
  }
}

TEST(AiDataFiles, TheDekeTreeReadsItsFourTablesAndRefusesBadCounts) {
  // Each table follows its own count: one start of two words, one node of nine, one link of two,
  // and no releases.
  const Words good = {1, 7, 8, /*nodes*/ 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, /*links*/ 1, 10, 11, /*releases*/ 0};
  DekeTreeTables tables;
  ASSERT_TRUE(DEKETREE_Parse(good, &tables));
  EXPECT_EQ(tables.starts, (Words{7, 8}));
  EXPECT_EQ(tables.nodes.size(), 9u);
  EXPECT_EQ(tables.links, (Words{10, 11}));
  EXPECT_TRUE(tables.releases.empty());

  // Eleven complete starts and three empty tables: the layout is sound, so only the limit on
  // starts can refuse it.
  Words tooManyStarts = {11};
  for (int n = 0; n < 22; ++n) tooManyStarts.push_back(n);
  tooManyStarts.insert(tooManyStarts.end(), {0, 0, 0});
  // Unlike the numbered tables above, the tree does not tolerate a spare word at the end.
  Words leftOver = good;
  leftOver.push_back(5);
  // Dropping the last word removes the releases' count itself; even an empty table must state its
  // 0.
  Words cut = good;
  cut.pop_back();
  Words negative = good;
  negative[3] = -2;
  // The tables still hold the good tree when the first bad file is parsed, so finding them empty
  // shows that a refusal clears them.
  for (const Words* bad : {&tooManyStarts, &leftOver, &cut, &negative}) {
    EXPECT_FALSE(DEKETREE_Parse(*bad, &tables));
    EXPECT_TRUE(tables.nodes.empty() && tables.starts.empty());
  }
}

TEST(AiDataFiles, CheckReactionsAreFiledByGroupAndAFileBreakingAGroupIsRefused) {
  // Builds a reaction file in memory: the three header words, then one record per pair with the
  // group in word 0 and the animation in word 2.
  auto file = [](const std::vector<std::pair<int32_t, int32_t>>& records) {
    Words words = {0, 0, static_cast<int32_t>(records.size())};
    for (auto [group, animation] : records) {
      Words record(CHECK_REACTION_WORDS, 0);
      record[0] = group;
      record[2] = animation;
      words.insert(words.end(), record.begin(), record.end());
    }
    return words;
  };
  std::vector<std::pair<int32_t, int32_t>> records;
  // Eight records fill group 2, so the ninth added below is enough to have the file refused.
  // Groups 7 and -1 are refused as out of range.
  for (int n = 0; n < 8; ++n) records.push_back({2, 100 + n});
  records.push_back({6, 600});
  ASSERT_TRUE(CHECK_ParseReactions(file(records)));
  EXPECT_EQ(CHECK_ReactionCount(2), 8);
  EXPECT_EQ(CHECK_Reaction(2, 7)->words[2], 107);
  EXPECT_EQ(CHECK_Reaction(6, 0)->words[2], 600);
  EXPECT_EQ(CHECK_Reaction(2, 8), nullptr);
  for (std::pair<int32_t, int32_t> bad : {std::pair<int32_t, int32_t>{2, 108}, {7, 1}, {-1, 1}}) {
    // Each attempt starts from the accepted list, so the one added record is the sole cause of the
    // refusal, and the sound records before it are dropped too.
    std::vector<std::pair<int32_t, int32_t>> broken = records;
    broken.push_back(bad);
    EXPECT_FALSE(CHECK_ParseReactions(file(broken))) << "group " << bad.first;
    EXPECT_EQ(CHECK_ReactionCount(2), 0) << "a refused file leaves no reactions";
    EXPECT_EQ(CHECK_PickReaction(2, 0), CHECK_NO_REACTION);
  }
}

TEST(AiDataFiles, SolverMovesStayUniqueAndTableRowsMustNameAMove) {
  SOLVER_Clear();
  // Shot rows have seven words, the animation first and the release frame third. The second 300
  // would give frame 9, so reading 10 shows that the first row is the one kept.
  const Words shots = {300, 2, 10, 2, 0, 20, 0, 300, 9, 9, 9, 9, 9, 9};
  const Words pickups = {310, 4, 12, 1};
  const Words pickupTable = {1, 310, 0, 9, 310, 0, 2, 999, 1};
  // Sectors count from 1 in the file and from 0 in the lists, so the row 1, 8, 300 is found at (0,
  // 0, 7).
  const Words oneTimers = {1, 8, 300, 1, 0, 300, 1, 1, 310};
  SOLVER_AddRows(shots, pickups, pickupTable, oneTimers);
  ASSERT_EQ(SOLVER_ShotMoves().count, 1) << "the second 300 adds nothing";
  EXPECT_EQ(SOLVER_ShotMoves().first->releaseFrame, 10.0f);
  EXPECT_FALSE(SOLVER_PickupList(false, 0, 0)->moves.empty());
  for (int puck = 1; puck < SOLVER_SECTORS; ++puck)
    for (int predicted = 0; predicted < SOLVER_SECTORS; ++predicted)
      EXPECT_TRUE(SOLVER_PickupList(true, puck, predicted)->moves.empty())
          << "sector 9 and animation 999 are passed over";
  EXPECT_FALSE(SOLVER_OneTimerList(0, 0, 7)->moves.empty());
  EXPECT_TRUE(SOLVER_OneTimerList(0, 0, 0)->moves.empty()) << "aim sector 0 and a pickup animation are passed over";
  // The same moves again with no table rows: uniqueness must hold across calls, not just within
  // one.
  SOLVER_AddRows(shots, pickups, {}, {});
  EXPECT_EQ(SOLVER_ShotMoves().count, 1);
  EXPECT_EQ(SOLVER_PickupMoves().count, 1);
  SOLVER_Clear();
}

}  // namespace

#include "file_fixture.h"

namespace {

// The copy is skipped for an empty list because data() may then be null, which memcpy does not
// allow even for zero bytes.
std::vector<uint8_t> wordBytes(const std::vector<int32_t>& words) {
  std::vector<uint8_t> bytes(words.size() * 4);
  if (!words.empty()) std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

class AiDataFileLoads : public FileSystemTest {};

TEST_F(AiDataFileLoads, TheNumberedFilesLoadFromTheGameDataFolder) {
  // Two records of five words follow the header, so word 1 of record 1 is 421. Asking for record
  // 2, past the end, gives 0.
  file("GAMEDATA/chkiddat.bin", wordBytes({0, 0, 2, 0, 420, 8, 10, 9, 0, 421, 6, 8, 7}));
  ASSERT_TRUE(CHECK_LoadIdData());
  EXPECT_EQ(CHECK_IdCount(), 2);
  EXPECT_EQ(CHECK_IdWord(1, 1), 421);
  EXPECT_EQ(CHECK_IdWord(2, 1), 0);

  // Thirteen bytes are not a whole number of words. The file is refused, and the two records
  // loaded before are gone as well.
  std::vector<uint8_t> ragged = wordBytes({0, 0, 0});
  ragged.push_back(1);
  file("GAMEDATA/chkiddat.bin", ragged);
  EXPECT_FALSE(CHECK_LoadIdData());
  EXPECT_EQ(CHECK_IdCount(), 0);

  // A failed load still counts as loaded, with empty tables, so the loaded flag does not tell
  // whether a file was found.
  EXPECT_FALSE(DEKETREE_Load(1)) << "no deke tree file";
  EXPECT_TRUE(DEKETREE_IsLoaded());
  EXPECT_TRUE(DEKETREE_Tables().nodes.empty());
}

// The solver's four files through the same numbered table: a file whose count
// runs past its rows adds nothing, and the others still load.
TEST_F(AiDataFileLoads, TheSolverLoadsItsFourFilesInOrder) {
  SOLVER_Clear();
  file("GAMEDATA/shoots.bin", wordBytes({0, 0, 1, 251, 2, 10, 2, 0, 20, 0}));
  file("GAMEDATA/pickups.bin", wordBytes({0, 0, 2, 282, 4, 12, 0}));  // two rows named, one there
  // This row is sound, but it names move 282, which the refused pickups file never added, so it is
  // not filed.
  file("GAMEDATA/puckpick.bin", wordBytes({0, 0, 1, 1, 282, 0}));
  file("GAMEDATA/onetimes.bin", wordBytes({0, 0, 1, 3, 4, 251}));
  // False means that at least one file failed, not that nothing was loaded: the shot and the
  // one-timer are in place.
  EXPECT_FALSE(SOLVER_Init());
  EXPECT_EQ(SOLVER_ShotMoves().count, 1);
  EXPECT_EQ(SOLVER_PickupMoves().count, 0);
  EXPECT_TRUE(SOLVER_PickupList(false, 0, 0)->moves.empty()) << "its pickup move was refused with its file";
  EXPECT_EQ(SOLVER_OneTimerList(2, 0, 3)->moves.size(), 1u);
  // With the count corrected, the files are loaded again without a clear in between. The one-timer
  // list, already filled by the first load, must still hold a single move.
  file("GAMEDATA/pickups.bin", wordBytes({0, 0, 1, 282, 4, 12, 0}));
  EXPECT_TRUE(SOLVER_Init());
  EXPECT_EQ(SOLVER_ShotMoves().count, 1) << "a second load adds no move twice";
  EXPECT_EQ(SOLVER_PickupMoves().count, 1);
  EXPECT_EQ(SOLVER_PickupList(false, 0, 0)->moves.size(), 1u);
  EXPECT_EQ(SOLVER_OneTimerList(2, 0, 3)->moves.size(), 1u);
  SOLVER_Clear();
}

}  // namespace
