// The body-check tables: chkgen's files read back through the match's
// readers, the writer's and the readers' refusals, the default data set and
// the fuzz seeds.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "checked_file.h"
#include "chkgen/check_writer.h"
#include "cmn/ai/ai_random.h"
#include "cmn/ai/checks/checks.h"
#include "fuzz_seed.h"
#include "modgen/anim_set.h"

namespace {

namespace fs = std::filesystem;
using Words = std::vector<int32_t>;

// Copies the bytes in the machine's own byte order; a tail of fewer than four bytes is dropped by
// the division. The check for an empty result keeps memcpy from being given a null pointer, which
// it may not take even for zero bytes.
Words toWords(const std::vector<uint8_t>& bytes) {
  Words words(bytes.size() / 4);
  if (!words.empty()) std::memcpy(words.data(), bytes.data(), words.size() * 4);
  return words;
}

std::vector<uint8_t> write(const std::string& text) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(chkgen::BuildCheckFile(text, &bytes, &error)) << error;
  return bytes;
}

std::string readText(const fs::path& path) {
  std::string text, error;
  EXPECT_TRUE(tools::readFile(path, &text, &error)) << error;
  return text;
}

const fs::path kData = fs::path(GELVARO_DATA_DIR) / "gamedata";

// The readers fill tables that outlive a test body, so each test frees them at its end and the
// next starts without data.
class CheckFiles : public ::testing::Test {
 protected:
  void TearDown() override { CHECK_FreeData(); }
};

TEST_F(CheckFiles, BothFilesRoundTripThroughChkgenAndTheirReaders) {
  // The two records of group 3 stand apart in the text with a record of group 0 between them, so
  // reading them back shows that records are filed by group and keep the order of the text within
  // it. The -1 shows that a negative number survives the trip.
  const std::vector<uint8_t> react = write(
      "reaction 3 2 406 1 2 407 3 4 408 5 6\n"
      "reaction 0 7 400 0 0 401 0 0 402 0 0  # filed under its own group\n"
      "reaction 3 5 409 0 0 410 0 0 411 -1 7\n");
  ASSERT_EQ(react.size(), 12u + 3 * 44) << "8-byte header, count, 44-byte records";
  const Words words = toWords(react);
  EXPECT_EQ(Words(words.begin(), words.begin() + 3), (Words{0, 0, 3}));
  ASSERT_TRUE(CHECK_ParseReactions(words));
  ASSERT_EQ(CHECK_ReactionCount(3), 2);
  ASSERT_EQ(CHECK_ReactionCount(0), 1);
  const int32_t first[] = {3, 2, 406, 1, 2, 407, 3, 4, 408, 5, 6};
  const int32_t last[] = {3, 5, 409, 0, 0, 410, 0, 0, 411, -1, 7};
  for (int n = 0; n < CHECK_REACTION_WORDS; ++n) {
    EXPECT_EQ(CHECK_Reaction(3, 0)->words[n], first[n]) << n;
    // Index 1 of group 3 is the third line of the text: the index counts within the group, not
    // within the file.
    EXPECT_EQ(CHECK_Reaction(3, 1)->words[n], last[n]) << n;
  }
  EXPECT_EQ(CHECK_Reaction(0, 0)->words[2], 400);

  const std::vector<uint8_t> ids = write("checkid 0 8 6 8 3\ncheckid 2 11 9 12 2\n");
  ASSERT_EQ(ids.size(), 12u + 2 * 20) << "8-byte header, count, 20-byte records";
  ASSERT_TRUE(CHECK_ParseIdData(toWords(ids)));
  ASSERT_EQ(CHECK_IdCount(), 2);
  const int32_t id1[] = {2, 11, 9, 12, 2};
  for (int n = 0; n < CHECK_ID_WORDS; ++n) EXPECT_EQ(CHECK_IdWord(1, n), id1[n]);
  EXPECT_EQ(CHECK_IdWord(2, 0), 0) << "outside the table";
}

TEST_F(CheckFiles, ChkgenRefusesWhatTheReadersWouldRefuse) {
  std::string nineInAGroup, fortyIds;
  // n % 8 keeps the keys within 0-7, and the ninth record repeats key 0, which is allowed, so the
  // size of the group is the one reason left to refuse it.
  for (int n = 0; n < 9; ++n) nineInAGroup += "reaction 4 " + std::to_string(n % 8) + " 1 0 0 1 0 0 1 0 0\n";
  for (int n = 0; n < 40; ++n) fortyIds += "checkid 0 8 6 8 3\n";
  // In order: group 7, group -1, key 8, a reaction one number short, a third value of 4 where 6 is
  // accepted, a checkid one number short, both kinds of record in one file, a word that is no
  // number, an unknown record name, and the two long texts.
  const std::string bad[] = {
      "reaction 7 0 1 0 0 1 0 0 1 0 0\n", "reaction -1 0 1 0 0 1 0 0 1 0 0\n", "reaction 0 8 1 0 0 1 0 0 1 0 0\n",
      "reaction 0 0 1 0 0 1 0 0 1 0\n",   "checkid 0 8 4 8 3\n",               "checkid 0 8 6 8\n",
      "checkid 0 8 6 8 3\nreaction 0 0 1 0 0 1 0 0 1 0 0\n", "checkid 0 * 6 8 3\n", "hit 1 2 3\n",
      nineInAGroup, fortyIds};
  for (const std::string& text : bad) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(chkgen::BuildCheckFile(text, &bytes, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST_F(CheckFiles, HostileFilesAreRefusedWholeAndLeaveNoData) {
  const Words goodReact = toWords(write("reaction 1 0 413 0 0 413 0 0 413 0 0\n"));
  const Words goodIds = toWords(write("checkid 0 8 6 8 3\n"));
  struct Case {
    const char* what;
    Words words;
    bool reactions;
  };
  // Each copy is spoiled in one way. Word 2 is the count and word 3 the group of the first record,
  // after the two header words.
  Words count2 = goodReact, negative = goodReact, group7 = goodReact, cut = goodIds, ids40 = goodIds;
  count2[2] = 2;
  negative[2] = -1;
  group7[3] = 7;
  cut.pop_back();
  ids40[2] = 40;
  // With the record already there these make 40 full records, so the file agrees with its count
  // and is not refused for missing words.
  for (int n = 0; n < 39 * CHECK_ID_WORDS; ++n) ids40.push_back(6);
  // Built by hand, since chkgen refuses to write a group of nine.
  Words fullGroup = {0, 0, 9};
  for (int n = 0; n < 9; ++n) fullGroup.insert(fullGroup.end(), {2, n % 8, 413, 0, 0, 413, 0, 0, 413, 0, 0});
  const Case cases[] = {
      {"a count beyond the records", count2, true}, {"a negative count", negative, true},
      {"a group outside 0-6", group7, true},        {"a ninth record in a group", fullGroup, true},
      {"no count", Words{0, 0}, true},              {"a record cut short", cut, false},
      {"40 ids", ids40, false},                     {"no count", Words{0}, false},
  };
  for (const Case& c : cases) {
    // Good tables are loaded before every case, so a refusal has to throw away what was there; a
    // reader that merely returned false would leave the old records in use.
    ASSERT_TRUE(CHECK_ParseReactions(goodReact));
    ASSERT_TRUE(CHECK_ParseIdData(goodIds));
    if (c.reactions) {
      EXPECT_FALSE(CHECK_ParseReactions(c.words)) << c.what;
      for (int group = 0; group < CHECK_REACTION_GROUPS; ++group) EXPECT_EQ(CHECK_ReactionCount(group), 0) << c.what;
      // The good table answers this key with 413, so old data left behind would show here.
      EXPECT_EQ(CHECK_PickReaction(1, 0), CHECK_NO_REACTION) << c.what;
    } else {
      EXPECT_FALSE(CHECK_ParseIdData(c.words)) << c.what;
      EXPECT_EQ(CHECK_IdCount(), 0) << c.what;
    }
  }
}

// The pick draws AI_Random(3) once for each record of the key, in order,
// and takes the animation the draw names.
TEST_F(CheckFiles, APickDrawsAmongTheKeysRecordsAndAnEmptyKeyYields429) {
  // The first and third records share key 4. A draw of 0-2 always names one of the first record's
  // three animations, so the pick ends there and 520-522 never come up.
  ASSERT_TRUE(CHECK_ParseReactions(toWords(write("reaction 2 4 500 0 0 501 0 0 502 0 0\n"
                                                 "reaction 2 3 510 0 0 511 0 0 512 0 0\n"
                                                 "reaction 2 4 520 0 0 521 0 0 522 0 0\n"))));
  for (uint32_t seed = 1; seed < 40; ++seed) {
    g_AIRandomState = seed;
    const int expected = 500 + AI_Random(3);
    // The seed is set again so that the pick makes the same draw as the line above. From seed 1
    // one draw leaves 0xBB40E62E; a second draw would leave another state. The product wraps at 32
    // bits.
    g_AIRandomState = seed;
    EXPECT_EQ(CHECK_PickReaction(2, 4), expected) << seed;
    EXPECT_EQ(g_AIRandomState, seed * 0xBB40E62Du + 1u) << "one draw for the first record of the key";
  }
  EXPECT_EQ(CHECK_PickReaction(2, 0), CHECK_NO_REACTION) << "a group without a record for the key";
  EXPECT_EQ(CHECK_PickReaction(5, 4), CHECK_NO_REACTION) << "an empty group";
  EXPECT_EQ(CHECK_PickReaction(7, 4), CHECK_NO_REACTION) << "no such group";
}

class DefaultCheckData : public CheckFiles {
 protected:
  static Words build(const char* name) { return toWords(write(readText(kData / (std::string(name) + ".chk.txt")))); }
  static std::map<int, int> animationFrames() {
    std::string bank, index, indexName, error;
    std::vector<modgen::anim::AnimSetRow> rows;
    EXPECT_TRUE(modgen::anim::ParseAnimSet(readText(kData / "anims.animset.txt"), "anims.animset.txt", &bank, &index,
                                           &indexName, &rows, &error))
        << error;
    std::map<int, int> frames;
    for (const modgen::anim::AnimSetRow& row : rows) frames[row.id] = row.frames;
    return frames;
  }
};

// Each group leaves a direction out: a hit from that side plays the default
// reaction 429, which a table filled for every key would never choose.
TEST_F(DefaultCheckData, EveryGroupHoldsAtMostEightAndSomeKeysAreLeftOut) {
  ASSERT_TRUE(CHECK_ParseReactions(build("chkreact.bin")));
  const std::map<int, int> frames = animationFrames();
  int missingKeys = 0;
  for (int group = 0; group < CHECK_REACTION_GROUPS; ++group) {
    EXPECT_GT(CHECK_ReactionCount(group), 0) << group;
    // A set, because two records may share a key and it must count once towards the keys covered.
    std::set<int> keys;
    for (int index = 0; index < CHECK_ReactionCount(group); ++index) {
      const CheckReaction& record = *CHECK_Reaction(group, index);
      keys.insert(record.words[1]);
      // After the group and the key come three triples; words 2, 5 and 8 are their first words,
      // the animations.
      for (int word : {2, 5, 8}) EXPECT_TRUE(frames.count(record.words[word])) << "animation " << record.words[word];
    }
    missingKeys += CHECK_DIRECTION_KEYS - static_cast<int>(keys.size());
    for (int key = 0; key < CHECK_DIRECTION_KEYS; ++key)
      if (!keys.count(key)) EXPECT_EQ(CHECK_PickReaction(group, key), CHECK_NO_REACTION) << group << " " << key;
  }
  EXPECT_GT(missingKeys, 0) << "429 is reachable";
  for (int id : {CHECK_NO_REACTION, CHECK_FALL_ANIMATION, CHECK_CHECKER_REACTION})
    EXPECT_TRUE(frames.count(id)) << id;
}

TEST_F(DefaultCheckData, CheckIds0To30ReachTheirFramesInsideTheirAnimations) {
  ASSERT_TRUE(CHECK_ParseIdData(build("chkiddat.bin")));
  ASSERT_TRUE(CHECK_ParseReactions(build("chkreact.bin")));
  ASSERT_EQ(CHECK_IdCount(), 31);
  const std::map<int, int> frames = animationFrames();
  int shortestReaction = 1 << 30;
  for (int group = 0; group < CHECK_REACTION_GROUPS; ++group)
    for (int index = 0; index < CHECK_ReactionCount(group); ++index)
      for (int word : {2, 5, 8}) shortestReaction = std::min(shortestReaction, frames.at(CHECK_Reaction(group, index)->words[word]));
  for (int id = 0; id < CHECK_IdCount(); ++id) {
    const int animation = CHECK_IdWord(id, CHECKID_ANIMATION);
    ASSERT_TRUE(frames.count(animation)) << "id " << id;
    const int approach = CHECK_IdWord(id, CHECKID_APPROACH_FRAME), contact = CHECK_IdWord(id, CHECKID_CONTACT_FRAME);
    EXPECT_GE(approach, 5) << "id " << id;
    EXPECT_GE(contact, approach) << "id " << id;
    EXPECT_LT(contact, frames.at(animation)) << "id " << id;
    const int reaction = CHECK_IdWord(id, CHECKID_REACTION_FRAME);
    EXPECT_GE(reaction, 0) << "id " << id;
    // A check id does not know which reaction will be drawn, so its reaction frame must fit inside
    // the shortest of them.
    EXPECT_LT(reaction, shortestReaction) << "id " << id;
  }
}

// The fuzz targets start from the default files.
TEST_F(DefaultCheckData, TheFuzzSeedsAreTheDefaultFiles) {
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(chkgen::BuildCheckFile(readText(kData / "chkreact.bin.chk.txt"), &bytes, &error)) << error;
  // An edit of the default text changes these bytes, so the seed has to be renewed along with it.
  ExpectFuzzSeed("check_reactions", "chkreact.bin", bytes);
  ASSERT_TRUE(chkgen::BuildCheckFile(readText(kData / "chkiddat.bin.chk.txt"), &bytes, &error)) << error;
  ExpectFuzzSeed("check_ids", "chkiddat.bin", bytes);
}

}  // namespace
