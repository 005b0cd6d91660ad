// atrgen's and solvergen's writers: their files read back through the match
// AI's readers, their refusals, hostile files cut or miscounted, and the
// default data set's deke tree, solver files and animation ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "atrgen/atr_writer.h"
#include "checked_file.h"
#include "fuzz_seed.h"
#include "cmn/ai/actions/ai_data_files.h"
#include "cmn/ai/dekes/deke_tree.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/solver/solver_data.h"
#include "modgen/anim_set.h"
#include "solvergen/solver_writer.h"

namespace {

namespace fs = std::filesystem;
using Words = std::vector<int32_t>;

// Copies the bytes in the machine's own order. Bytes beyond the last whole word are reported by
// the check and left out of the result.
Words toWords(const std::vector<uint8_t>& bytes) {
  EXPECT_EQ(bytes.size() % 4, 0u);
  Words words(bytes.size() / 4);
  // An empty vector's data() may be null, which memcpy must not be given even for 0 bytes.
  if (!words.empty()) std::memcpy(words.data(), bytes.data(), words.size() * 4);
  return words;
}

Words dekeWords(const std::string& text) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(atrgen::BuildDekeTree(text, &bytes, &error)) << error;
  return toWords(bytes);
}

Words solverWords(const std::string& text) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(solvergen::BuildSolverFile(text, &bytes, &error)) << error;
  return toWords(bytes);
}

std::string readText(const fs::path& path) {
  std::string text, error;
  EXPECT_TRUE(tools::readFile(path, &text, &error)) << error;
  return text;
}

TEST(AiDataWriters, ADekeTreeReadsBackTableByTable) {
  // The release line comes first in the text but is read back from its own table, so the order of
  // different kinds of line does not matter. The # and what follows it are ignored.
  const Words words = dekeWords(
      "release 88 1 2 3 4 5 12 1  # out of order: each table keeps its own lines' order\n"
      "start 69 0\n"
      "node 69 2 30 1 90 0 75 7 4\n"
      "node 75 10 20 1 0 0 79 0 14\n"
      "link 75 80\n");
  DekeTreeTables tree;
  ASSERT_TRUE(DEKETREE_Parse(words, &tree));
  EXPECT_EQ(tree.starts, (Words{69, 0}));
  EXPECT_EQ(tree.nodes, (Words{69, 2, 30, 1, 90, 0, 75, 7, 4, 75, 10, 20, 1, 0, 0, 79, 0, 14}));
  EXPECT_EQ(tree.links, (Words{75, 80}));
  // The text gives 12 as the seventh value and 10 comes back, 2 less; the other seven values are
  // unchanged.
  EXPECT_EQ(tree.releases, (Words{88, 1, 2, 3, 4, 5, 10, 1})) << "the release fires at word 6 + 2";
  // Text without rows still makes a file: four count words, each 0.
  EXPECT_EQ(dekeWords("# nothing\n"), (Words{0, 0, 0, 0}));
}

TEST(AiDataWriters, TheDekeWriterRefusesWhatTheTreeCannotHold) {
  std::string elevenStarts;
  // Eleven start lines, each valid alone, are together more than the tree accepts.
  for (int n = 0; n < 11; ++n) elevenStarts += "start 1 2\n";
  // Among these are an unknown keyword, rows with too few or too many values, a star (which solver
  // files accept in some places), a number wider than 32 bits, and a number with a letter after
  // it. The last entry points into elevenStarts, so that string must not change while the array is
  // in use.
  const char* bad[] = {"nodes 1 2 3 4 5 6 7 8 9\n", "node 1 2 3\n", "link 1 2 3\n", "release 1 0 0 0 0 0 5 4\n",
                       "start 1 *\n", "link 1 0x1FFFFFFFF\n", "link 1 2x\n", elevenStarts.c_str()};
  for (const char* text : bad) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(atrgen::BuildDekeTree(text, &bytes, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(AiDataWriters, SolverFilesReadBackWithSectorsStoredPlusOne) {
  // The rows are what the reader returns: all rows in one flat list, width words to a row.
  struct Case {
    const char* text;
    int width;
    Words rows;
  };
  // Sectors are 0 to 7 in the text and 1 to 8 in the file, so puckpick 7 is stored as 8. In a shot
  // only the fourth value is a sector: 2 becomes 3, while the values around it stay. Pickup rows
  // have no sector and are stored as written. A star stands for each value its place allows, so a
  // star as the flag gives two rows, with 0 and with 1.
  const Case cases[] = {
      {"shot 251 2 10 2 1 20 3\n", SOLVER_SHOT_WORDS, {251, 2, 10, 3, 1, 20, 3}},
      {"pickup 282 4 12 1\npickup 283 0 -1 0\n", SOLVER_PICKUP_WORDS, {282, 4, 12, 1, 283, 0, -1, 0}},
      {"puckpick 0 282 1\npuckpick 7 283 0\n", SOLVER_TABLE_WORDS, {1, 282, 1, 8, 283, 0}},
      {"onetimer 3 7 251\n", SOLVER_TABLE_WORDS, {4, 8, 251}},
      {"puckpick 2 282 *\n", SOLVER_TABLE_WORDS, {3, 282, 0, 3, 282, 1}},
  };
  for (const Case& c : cases) {
    const Words words = solverWords(c.text);
    ASSERT_GE(words.size(), 3u) << c.text;
    EXPECT_EQ(words[0], 0) << c.text;
    EXPECT_EQ(words[1], 0) << c.text;
    Words rows;
    ASSERT_TRUE(AIDATA_ParseTable(words, "test", {c.width, SOLVER_MAX_ROWS}, &rows)) << c.text;
    EXPECT_EQ(rows, c.rows) << c.text;
  }
  // Two stars over eight sectors give 8 x 8 = 64 rows. The rows start after three header words,
  // and the first two are 1 1 251 and 1 2 251.
  const Words all = solverWords("onetimer * * 251\n");
  EXPECT_EQ(all[solvergen::kCountWord], 64);
  EXPECT_EQ(Words(all.begin() + 3, all.begin() + 9), (Words{1, 1, 251, 1, 2, 251})) << "the last star turns fastest";
}

TEST(AiDataWriters, TheSolverWriterRefusesBadSectorsFlagsAndMixedFiles) {
  // Sectors outside 0 to 7, a flag of 2 and a star as a shot's id are refused. So is a file that
  // mixes shots with pickups, or one where a single row is short although the next is whole. The
  // shot with 2147483647 has it in the sector's place, where adding one would overflow 32 bits.
  const char* bad[] = {"puckpick 8 282 0\n",      "puckpick -1 282 0\n", "onetimer 0 8 251\n",
                       "puckpick 0 282 2\n",      "shot * 2 10 2 1 20 3\n", "pickup 282 4 12\npickup 1 2 3 4\n",
                       "shot 1 2 3 4 5 6 7\npickup 1 2 3 4\n", "shot 1 2 3 2147483647 5 6 7\n", "aim 1 2 3\n"};
  for (const char* text : bad) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(solvergen::BuildSolverFile(text, &bytes, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

// Every shorter run of words, and every count raised past what follows, is
// refused whole: a reader never reads beyond its file.
TEST(AiDataWriters, CutOrMiscountedFilesAreRefusedWhole) {
  const Words tree = dekeWords(readText(fs::path(GELVARO_DATA_DIR) / "gamedata" / "dekes.atr.txt"));
  DekeTreeTables tables;
  ASSERT_TRUE(DEKETREE_Parse(tree, &tables));
  // Runs from the empty file up to one word short of the whole.
  for (size_t length = 0; length < tree.size(); ++length) {
    EXPECT_FALSE(DEKETREE_Parse(Words(tree.begin(), tree.begin() + length), &tables)) << length;
    // The tables still held the tree parsed above, so finding them empty shows that a refusal
    // clears old contents too.
    EXPECT_TRUE(tables.nodes.empty() && tables.releases.empty());
  }
  // The four count words: start list, nodes, links, releases.
  size_t at = 0;
  // The widths are in file order, one for each count word, because the walk below uses them to get
  // from one count to the next.
  for (int width : {2, DEKETREE_NODE_WORDS, DEKETREE_LINK_WORDS, DEKETREE_RELEASE_WORDS}) {
    Words raised = tree;
    // One more row than is stored makes the reader take the words after this table as its last
    // row, so the counts that follow no longer fit.
    raised[at] += 1;
    EXPECT_FALSE(DEKETREE_Parse(raised, &tables)) << "count at word " << at;
    // Multiplied by any of these widths, this count overflows 32 bits, so a size worked out in an
    // int could wrap round and seem to fit.
    raised[at] = INT32_MAX;
    EXPECT_FALSE(DEKETREE_Parse(raised, &tables)) << "count at word " << at;
    // Steps over the count and its rows to the next count, using the unchanged tree: a start list
    // with one entry takes 1 + 1 x 2 = 3 words.
    at += 1 + static_cast<size_t>(tree[at]) * width;
  }
  const Words shots = solverWords("shot 251 2 10 2 0 20 0\nshot 252 2 9 2 1 18 0\n");
  Words rows;
  for (size_t length = 0; length < shots.size(); ++length)
    EXPECT_FALSE(AIDATA_ParseTable(Words(shots.begin(), shots.begin() + length), "shoots.bin",
                                   {SOLVER_SHOT_WORDS, SOLVER_MAX_ROWS}, &rows))
        << length;
  Words raised = shots;
  // Three rows of seven words need 21, but only the 14 of two rows follow the header.
  raised[solvergen::kCountWord] = 3;
  EXPECT_FALSE(AIDATA_ParseTable(raised, "shoots.bin", {SOLVER_SHOT_WORDS, SOLVER_MAX_ROWS}, &rows));
}

// Runs the default data set through the same writers and readers. The match tuning and the
// solver's lists are global, so each test begins with the constant tuning and empty lists, and
// afterwards the lists are cleared and the earlier tuning is put back.
class DefaultAiData : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = g_MatchTuning;
    g_MatchTuning = MATCHTUNING_Constants();
    SOLVER_Clear();
  }
  void TearDown() override {
    SOLVER_Clear();
    g_MatchTuning = saved;
  }
  // Builds one solver file from its text and returns its rows as one flat list. The width must be
  // that of the file's kind of row, since callers step through the list by it.
  static Words table(const char* name, int width) {
    Words rows;
    const Words words = solverWords(readText(data / (std::string(name) + ".solver.txt")));
    EXPECT_TRUE(AIDATA_ParseTable(words, name, {width, SOLVER_MAX_ROWS}, &rows)) << name;
    return rows;
  }
  static inline const fs::path data = fs::path(GELVARO_DATA_DIR) / "gamedata";
  MatchTuning saved{};
};

TEST_F(DefaultAiData, TheSolverTablesFillEveryListTheQueriesName) {
  const Words shots = table("shoots.bin", SOLVER_SHOT_WORDS), pickups = table("pickups.bin", SOLVER_PICKUP_WORDS);
  const Words pickupRows = table("puckpick.bin", SOLVER_TABLE_WORDS);
  const Words oneTimerRows = table("onetimes.bin", SOLVER_TABLE_WORDS);
  SOLVER_AddRows(shots, pickups, pickupRows, oneTimerRows);
  // Every row read must have become a move of its own: if two rows shared one, the count times the
  // width would fall short of the words read.
  EXPECT_EQ(SOLVER_ShotMoves().count * SOLVER_SHOT_WORDS, static_cast<int>(shots.size())) << "no repeated move";
  EXPECT_EQ(SOLVER_PickupMoves().count * SOLVER_PICKUP_WORDS, static_cast<int>(pickups.size()));
  // Goes through every combination of sectors. With eight sectors that is 64 pairs, each with a
  // standing and a moving pickup list, and 512 one-timer lists.
  for (int puck = 0; puck < SOLVER_SECTORS; ++puck) {
    for (int predicted = 0; predicted < SOLVER_SECTORS; ++predicted) {
      EXPECT_FALSE(SOLVER_PickupList(false, puck, predicted)->moves.empty()) << "Standing " << puck << predicted;
      EXPECT_FALSE(SOLVER_PickupList(true, puck, predicted)->moves.empty()) << "Moving " << puck << predicted;
      for (int aim = 0; aim < SOLVER_SECTORS; ++aim)
        EXPECT_FALSE(SOLVER_OneTimerList(puck, predicted, aim)->moves.empty()) << puck << predicted << aim;
    }
  }
  // Every table row names a move of its kind and real sectors.
  for (size_t row = 0; row < pickupRows.size(); row += SOLVER_TABLE_WORDS)
    EXPECT_NE(SOLVER_FindMove(SOLVER_PICKUP_MOVE, pickupRows[row + 1]), nullptr) << pickupRows[row + 1];
  // The move's id is the third word here, after two sectors; in a pickup row it is the second
  // word, after one sector.
  for (size_t row = 0; row < oneTimerRows.size(); row += SOLVER_TABLE_WORDS)
    EXPECT_NE(SOLVER_FindMove(SOLVER_SHOT_MOVE, oneTimerRows[row + 2]), nullptr) << oneTimerRows[row + 2];
}

TEST_F(DefaultAiData, TheDekeTreeCoversItsIdsAndEveryReleaseKind) {
  DekeTreeTables tree;
  ASSERT_TRUE(DEKETREE_Parse(dekeWords(readText(data / "dekes.atr.txt")), &tree));
  const size_t nodes = tree.nodes.size() / DEKETREE_NODE_WORDS;
  EXPECT_GE(nodes, 20u);
  EXPECT_LE(nodes, 99u);
  std::set<int32_t> named, kinds;
  // Takes two ids from each node, its first word and its seventh: a node line of 69 2 30 1 90 0 75
  // 7 4 gives 69 and 75.
  for (size_t n = 0; n < tree.nodes.size(); n += DEKETREE_NODE_WORDS) {
    named.insert(tree.nodes[n]);
    named.insert(tree.nodes[n + 6]);
  }
  for (size_t n = 0; n < tree.releases.size(); n += DEKETREE_RELEASE_WORDS) kinds.insert(tree.releases[n + 7]);
  // Equal sets, so a kind that no release uses fails as much as an unexpected one.
  EXPECT_EQ(kinds, (std::set<int32_t>{1, 2, 3, 21}));
  EXPECT_FALSE(tree.links.empty());
  // With 69 to 98 this makes 33 ids. The comparison below works both ways: an id that no node
  // names fails, and so does one outside the list.
  std::set<int32_t> wanted = {309, 372, 373};
  for (int32_t id = 69; id <= 98; ++id) wanted.insert(id);
  EXPECT_EQ(named, wanted) << "the tree plays exactly the deke ids";
}

// The animation set plays every id the default AI data and the pass table name.
TEST_F(DefaultAiData, TheAnimationSetHasEveryIdTheMatchAiPlays) {
  std::string bank, index, indexName, error;
  std::vector<modgen::anim::AnimSetRow> rows;
  ASSERT_TRUE(modgen::anim::ParseAnimSet(readText(data / "anims.animset.txt"), "anims.animset.txt", &bank, &index,
                                         &indexName, &rows, &error))
      << error;
  std::set<int> have;
  for (const modgen::anim::AnimSetRow& row : rows) have.insert(row.id);
  // These ids and the ranges below are written out here, while shot and pickup ids come from the
  // solver files. The 33 deke ids are the same as in the deke tree test, so a change there belongs
  // here as well.
  std::set<int> wanted = {112, 113, 114, 309, 372, 373};
  for (int id = 240; id <= 247; ++id) wanted.insert(id);
  for (int id = 274; id <= 281; ++id) wanted.insert(id);
  for (int id = 69; id <= 98; ++id) wanted.insert(id);
  const Words shots = table("shoots.bin", SOLVER_SHOT_WORDS), pickups = table("pickups.bin", SOLVER_PICKUP_WORDS);
  for (size_t n = 0; n < shots.size(); n += SOLVER_SHOT_WORDS) wanted.insert(shots[n]);
  for (size_t n = 0; n < pickups.size(); n += SOLVER_PICKUP_WORDS) wanted.insert(pickups[n]);
  // Checks one way only: the set may hold more animations than are wanted. Each missing id is
  // reported, not just the first.
  for (int id : wanted) EXPECT_TRUE(have.count(id)) << "animation " << id;
}

// The fuzz targets start from the default files: the deke tree whole, each
// solver file behind its selector byte.
TEST_F(DefaultAiData, TheFuzzSeedsAreTheDefaultFiles) {
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(atrgen::BuildDekeTree(readText(data / "dekes.atr.txt"), &bytes, &error)) << error;
  ExpectFuzzSeed("deke_tree", "dekes.atr", bytes);
  // A file's place in this list is its selector byte, 0 for shoots.bin up to 3 for onetimes.bin,
  // so reordering the names changes the seeds.
  const char* files[] = {"shoots.bin", "pickups.bin", "puckpick.bin", "onetimes.bin"};
  for (uint8_t selector = 0; selector < 4; ++selector) {
    ASSERT_TRUE(solvergen::BuildSolverFile(readText(data / (std::string(files[selector]) + ".solver.txt")), &bytes,
                                           &error))
        << error;
    // The selector goes in front of the finished file, so the file's own words start at byte 1 of
    // the seed.
    bytes.insert(bytes.begin(), selector);
    ExpectFuzzSeed("solver_files", files[selector], bytes);
  }
}

}  // namespace
