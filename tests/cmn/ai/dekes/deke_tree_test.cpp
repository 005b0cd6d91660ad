/*
 * Checks the deke tree's parser and its lookups. A word list is parsed into tables, the tables are
 * loaded as the one shared tree, and a DekeRequest goes in with a question and comes back with the
 * answer written into it. DEKETREE_FindNode goes through a cache, DEKETREE_FindRelease finds shots
 * and DEKETREE_FindLink finds a following animation. The tree stays loaded until it is freed,
 * which the fixture does after each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "cmn/ai/dekes/deke_tree.h"
#include "fuzz_seed.h"

namespace {

using Words = std::vector<int32_t>;

// A tree's words from its nodes, links and releases (no start list).
Words treeWords(const std::vector<DekeNode>& nodes, const std::vector<DekeLink>& links,
                const std::vector<DekeRelease>& releases) {
  // Word 0 is the start count, here zero, and the node count follows at once. Each later table has
  // its own count in front, so two nodes of 9 words put the link count at word 2 + 18 = 20.
  Words w = {0, static_cast<int32_t>(nodes.size())};
  for (const DekeNode& n : nodes) w.insert(w.end(), {n.key, n.windowStart, n.windowEnd, n.openEnded, n.move,
                                                     n.minRating, n.next, n.handedOn, n.commitFrame});
  w.push_back(static_cast<int32_t>(links.size()));
  for (const DekeLink& l : links) w.insert(w.end(), {l.animation, l.linked});
  w.push_back(static_cast<int32_t>(releases.size()));
  for (const DekeRelease& r : releases) {
    w.push_back(r.animation);
    w.insert(w.end(), r.values, r.values + 4);
    w.insert(w.end(), {r.reported, r.frameMinus2, r.kind});
  }
  return w;
}

class DekeTree : public ::testing::Test {
 protected:
  // Goes through the parser, so the lookup tests also depend on it. A failed ASSERT here leaves
  // just this helper, and the calling test goes on without the new tree.
  void Use(const std::vector<DekeNode>& nodes, const std::vector<DekeLink>& links = {},
           const std::vector<DekeRelease>& releases = {}) {
    DekeTreeTables tables;
    ASSERT_TRUE(DEKETREE_Parse(treeWords(nodes, links, releases), &tables));
    DEKETREE_Use(tables);
  }
  void TearDown() override { DEKETREE_Free(); }
  // The default rating of 80 passes the minimum ratings of the hand-written nodes in these tests,
  // so a case that is about rating has to pass its own.
  static DekeRequest Ask(int key, int move, int frame, int rating = 80, bool finished = false) {
    DekeRequest r;
    r.key = key;
    r.move = move;
    r.frame = frame;
    r.rating = rating;
    r.finished = finished ? 1 : 0;
    return r;
  }
};

TEST_F(DekeTree, WindowsAreMovedByTheMarginUnlessTheMoveIsSpecialOrDirectional) {
  struct Row {
    int move;      // the node's move
    int asked;     // the request's move
    int frame;
    bool match;
  };
  // All rows use the window 10 to 20. Node move 0 accepts whichever move is asked, while other
  // nodes need the same move. Moves 40 and 95 keep the window as written, so frame 20 still
  // matches; 12, 81, 89 and 98 are shifted to 6 to 16, so 98 fails at 20.
  const Row rows[] = {
      {0, 0, 6, true},     {0, 7, 16, true},    {0, 7, 5, false},  {0, 7, 17, false},  // margin 4: [6, 16]
      {40, 40, 10, true},  {40, 40, 20, true},  {40, 40, 9, false}, {40, 41, 12, false},
      {95, 95, 20, true},  {95, 95, 21, false}, {12, 12, 16, true}, {12, 13, 12, false},
      {81, 81, 17, false}, {89, 89, 16, true},  {98, 98, 20, false},
  };
  for (const Row& r : rows) {
    const DekeNode node{5, 10, 20, 0, r.move, 0, 77, 3, 0};
    DekeRequest q = Ask(5, r.asked, r.frame);
    EXPECT_EQ(DEKETREE_Match(node, &q), r.match) << "move " << r.move << " asked " << r.asked << " frame " << r.frame;
    if (r.match) {
      EXPECT_EQ(q.next, 77);
      EXPECT_EQ(q.handedOn, 3);
    }
  }
}

TEST_F(DekeTree, RatingKeyOpenEndAndCommitDecideAMatchAndItsReadiness) {
  // The window 10 to 20 becomes 6 to 16 and the commit frame 14 becomes 10, because move 0 is
  // shifted by 4. Frame 9 therefore matches but is not ready, and frame 10 is both. The open-ended
  // flag alone does not let frame 40 through; the animation must also be finished.
  const DekeNode node{5, 10, 20, 1, 0, 70, 77, 0, 14};
  DekeRequest q = Ask(5, 0, 12, 69);
  EXPECT_FALSE(DEKETREE_Match(node, &q)) << "rating below the minimum";
  q = Ask(6, 0, 12);
  EXPECT_FALSE(DEKETREE_Match(node, &q)) << "another animation";
  q = Ask(5, 0, 40);
  EXPECT_FALSE(DEKETREE_Match(node, &q)) << "past the window, not finished";
  q = Ask(5, 0, 40, 80, true);
  EXPECT_TRUE(DEKETREE_Match(node, &q)) << "a finished animation skips an open-ended window";
  q = Ask(5, 0, 9);
  ASSERT_TRUE(DEKETREE_Match(node, &q));
  EXPECT_EQ(q.commit, 10);
  EXPECT_FALSE(q.ready);
  q = Ask(5, 0, 10);
  ASSERT_TRUE(DEKETREE_Match(node, &q));
  EXPECT_TRUE(q.ready);
  const DekeNode noCommit{5, 10, 20, 0, 0, 0, 77, 0, 0};
  q = Ask(5, 0, 6);
  ASSERT_TRUE(DEKETREE_Match(noCommit, &q));
  EXPECT_EQ(q.commit, -4);
  EXPECT_TRUE(q.ready) << "a negative commit frame is always ready";
}

TEST_F(DekeTree, TheFirstMatchEndsTheLookupEvenWhenItIsNotReady) {
  // At frame 10 the first node is not ready, its commit frame being 20 - 4 = 16, while the second
  // would be. The lookup still stops at the first, so the order of nodes in the tree is part of
  // its meaning.
  Use({{5, 0, 30, 0, 0, 0, 100, 0, 20}, {5, 0, 30, 0, 0, 0, 200, 0, 0}});
  DekeRequest q = Ask(5, 0, 10);
  ASSERT_TRUE(DEKETREE_FindNode(&q));
  EXPECT_EQ(q.next, 100);
  EXPECT_FALSE(q.ready);
  q = Ask(9, 0, 10);
  // Set beforehand to show that a failed lookup clears the flag and does not leave an old answer
  // standing.
  q.ready = 1;
  EXPECT_FALSE(DEKETREE_FindNode(&q));
  EXPECT_FALSE(q.ready) << "no match clears the ready flag";
}

TEST_F(DekeTree, TheCacheAnswersRepeatsAndEvictsTheOldestStamp) {
  std::vector<DekeNode> nodes;
  // One node more than there are slots, so asking for all of them must evict exactly once. Node i
  // answers i + 1, which shows whether the right node was found.
  for (int i = 0; i <= DEKETREE_CACHE_SLOTS; ++i) nodes.push_back({1000 + i, 0, 50, 0, 0, 0, i + 1, 0, 0});
  Use(nodes);
  DekeRequest q = Ask(1003, 0, 10);
  ASSERT_TRUE(DEKETREE_FindNode(&q));
  EXPECT_EQ(DEKETREE_Cache().misses, 1);
  EXPECT_EQ(DEKETREE_Cache().index[0], 3);
  q = Ask(1003, 0, 10);
  ASSERT_TRUE(DEKETREE_FindNode(&q));
  EXPECT_EQ(DEKETREE_Cache().hits, 1);
  EXPECT_EQ(DEKETREE_Cache().index[1], -1) << "a hit keeps its slot";
  EXPECT_EQ(DEKETREE_Cache().stamp[0], 1);
  // Node 3 already has slot 0. The other 128 nodes fill the 127 free slots, and the last one has
  // to evict.
  for (int i = 0; i <= DEKETREE_CACHE_SLOTS; ++i) {
    if (i == 3) continue;
    q = Ask(1000 + i, 0, 10);
    ASSERT_TRUE(DEKETREE_FindNode(&q));
    EXPECT_EQ(q.next, i + 1);
  }
  // 128 slots held 3 then 0, 1, 2, 4, ...; the last node took slot 0, node 3's (stamp 1, the oldest).
  EXPECT_EQ(DEKETREE_Cache().index[0], DEKETREE_CACHE_SLOTS);
  const int misses = DEKETREE_Cache().misses;
  // An evicted node is still answered correctly; it just costs another miss.
  q = Ask(1003, 0, 10);
  ASSERT_TRUE(DEKETREE_FindNode(&q));
  EXPECT_EQ(DEKETREE_Cache().misses, misses + 1);
}

// In a tree whose nodes each answer one (animation, move) pair the cache
// never changes the answer: compared with a plain scan over random requests.
TEST_F(DekeTree, CachedLookupsAnswerAsAPlainScanOnRandomRequests) {
  // The seed is fixed and the braces below are evaluated left to right, so the same tree is built
  // on each run.
  std::mt19937 rng(106);
  std::vector<DekeNode> nodes;
  // 180 nodes evict from the 128 slots; keys 128 apart share cache buckets.
  for (int key = 0; key < 60; ++key)
    for (int move : {12, 90 + key % 8, 40 + key % 20})
      nodes.push_back({key * 128, static_cast<int32_t>(rng() % 10), static_cast<int32_t>(10 + rng() % 20), 0, move,
                       static_cast<int32_t>(50 + rng() % 40), static_cast<int32_t>(rng() % 500), 0,
                       static_cast<int32_t>(rng() % 25)});
  Use(nodes);
  for (int trial = 0; trial < 3000; ++trial) {
    // Keys 60 and 61 have no nodes, so some requests must find nothing. Three of the four moves
    // belong to the key's nodes, which keeps matches frequent enough to compare.
    const int key = static_cast<int>(rng() % 62);
    const int moves[4] = {12, 90 + key % 8, 40 + key % 20, static_cast<int>(rng() % 100)};
    DekeRequest q = Ask(key * 128, moves[rng() % 4], static_cast<int>(rng() % 32), static_cast<int>(50 + rng() % 50));
    DekeRequest scan = q;
    int first = -1;
    for (size_t i = 0; i < nodes.size() && first < 0; ++i) {
      // DEKETREE_Match writes its answer into the request, so each node is tried on a fresh copy
      // and q stays unchanged for the real lookup, which must come after the scan.
      DekeRequest tryIt = q;
      if (DEKETREE_Match(nodes[i], &tryIt)) {
        first = static_cast<int>(i);
        scan = tryIt;
      }
    }
    const bool found = DEKETREE_FindNode(&q);
    ASSERT_EQ(found, first >= 0) << trial;
    if (found) {
      EXPECT_EQ(q.next, scan.next) << trial;
      EXPECT_EQ(q.ready, scan.ready) << trial;
    }
  }
  // Without hits the comparison would say nothing about cached answers.
  EXPECT_GT(DEKETREE_Cache().hits, 0);
}

TEST_F(DekeTree, ReleasesFireAtTheirFrameAndLinksChainAnimations) {
  float half = 0.5f, two = 2.0f;
  DekeRelease shot{70, {1, 2, 0, 0}, 9, 5, 1};
  // The table holds integer words, but the last two values are read as floats. Copying the bits
  // keeps 0.5 and 2.0 exact, where a cast would store 0 and 2.
  std::memcpy(&shot.values[2], &half, 4);
  std::memcpy(&shot.values[3], &two, 4);
  Use({}, {{70, 71}, {70, 72}}, {shot, {80, {0, 0, 0, 0}, 4, 3, 2}});
  // Frame -1 sets the release flag without regard to the release's frame. With a real frame, word
  // 5 + 2 gives 7: the flag is set at 7, while at 6 the release is found but not yet due.
  DekeRequest q = Ask(70, 0, -1);
  ASSERT_TRUE(DEKETREE_FindRelease(&q));
  EXPECT_TRUE(q.releaseFlag);
  EXPECT_EQ(q.releaseKind, 1);
  EXPECT_EQ(q.reported, 9);
  EXPECT_EQ(q.value0, 1);
  EXPECT_FLOAT_EQ(q.value2, 0.5f);
  EXPECT_FLOAT_EQ(q.value3, 2.0f);
  q = Ask(70, 0, 7);
  ASSERT_TRUE(DEKETREE_FindRelease(&q));
  EXPECT_TRUE(q.releaseFlag) << "frame word 6 + 2";
  q = Ask(70, 0, 6);
  ASSERT_TRUE(DEKETREE_FindRelease(&q));
  EXPECT_FALSE(q.releaseFlag);
  EXPECT_TRUE(q.ready);
  q = Ask(99, 0, -1);
  q.ready = 1;
  EXPECT_FALSE(DEKETREE_FindRelease(&q));
  EXPECT_FALSE(q.ready);
  q = Ask(70, 0, 0);
  EXPECT_EQ(DEKETREE_FindLink(&q), 71) << "the first link";
  q = Ask(80, 0, 0);
  EXPECT_EQ(DEKETREE_FindLink(&q), -1);
}

TEST_F(DekeTree, AnEmptyTreeAnswersNothing) {
  DEKETREE_Free();
  DekeRequest q = Ask(70, 0, -1);
  EXPECT_FALSE(DEKETREE_FindNode(&q));
  EXPECT_FALSE(DEKETREE_FindRelease(&q));
  EXPECT_EQ(DEKETREE_FindLink(&q), -1);
}

// The fuzz target's seed: a small tree with a node of each kind of move, a
// link and a release of each kind.
TEST(DekeTreeSeed, TheFuzzSeedIsASmallTreeOfEveryKind) {
  // The node moves are 0 for a move of any kind, 93 directional, 40 special and 12 queued. The
  // list has 2 + 36 + 5 + 33 = 76 words, or 304 bytes, and is parsed first so that the seed is
  // known to be a valid tree.
  const Words words = treeWords({{69, 0, 20, 1, 0, 60, 74, 0, 4}, {74, 2, 18, 0, 93, 50, 79, 1, 6},
                                 {79, 0, 30, 0, 40, 70, 309, 2, 0}, {98, 4, 24, 0, 12, 0, 91, 0, 10}},
                                {{74, 69}, {91, 98}}, {{91, {0, 0, 0, 0}, 3, 8, 1}, {93, {1, 2, 0, 0}, 5, 6, 2},
                                                       {97, {0, 0, 0, 0}, 0, 4, 3}, {98, {0, 0, 0, 0}, 7, 10, 21}});
  DekeTreeTables tables;
  ASSERT_TRUE(DEKETREE_Parse(words, &tables));
  std::vector<uint8_t> bytes(words.size() * 4);
  std::memcpy(bytes.data(), words.data(), bytes.size());
  ExpectFuzzSeed("deke_tree", "small.atr", bytes);
}

// A tree cut at any length, or with a count past its end, is refused whole
// and leaves the tree empty when loaded.
TEST_F(DekeTree, CutOrOvercountedTreesAreRefusedWhole) {
  const Words whole = treeWords({{69, 0, 20, 1, 0, 60, 74, 0, 4}, {74, 2, 18, 0, 93, 50, 79, 1, 6}}, {{74, 69}},
                                {{91, {0, 0, 0, 0}, 3, 8, 1}});
  DekeTreeTables tables;
  // Fills the tables first, so that the empty tables expected after the first cut show that a
  // refusal clears them.
  ASSERT_TRUE(DEKETREE_Parse(whole, &tables));
  for (size_t n = 0; n < whole.size(); ++n) {
    const Words cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(DEKETREE_Parse(cut, &tables)) << n;
    EXPECT_TRUE(tables.nodes.empty() && tables.links.empty() && tables.releases.empty()) << n;
  }
  // The words holding the node, link and release counts. One link too many makes the parser read a
  // zero as the release count and leaves six words over, and that is refused as well.
  for (size_t countAt : {size_t{1}, size_t{20}, size_t{23}}) {
    Words over = whole;
    over[countAt] += 1;
    EXPECT_FALSE(DEKETREE_Parse(over, &tables)) << countAt;
    // The largest 32-bit count: multiplied by the words per row it no longer fits in 32 bits, so a
    // size check done in that width could wrap and accept it.
    over[countAt] = 0x7FFFFFFF;
    EXPECT_FALSE(DEKETREE_Parse(over, &tables)) << countAt;
  }
  Words starts = whole;
  starts[0] = 11;
  EXPECT_FALSE(DEKETREE_Parse(starts, &tables)) << "more than ten starts";
}

}  // namespace
