// The story file reader on images written by the project's writer: whole
// images, images cut at every field boundary, counts beyond the capacities,
// and next states that lie outside their own story.
#include "cmn/storyteller2/story_file.h"

#include <gtest/gtest.h>

#include "checked_file.h"
#include "storygen/story_writer.h"

namespace {

// Builds known stories, writes them with STORYGEN_Write and compares the tables that
// STORY_ReadStories fills from the bytes. StoryFileSet makes the stories with StoryFileTrigger,
// and StoryFileFixture sets up full-size tables before it reads. Values come from a running seed
// so that a field read from the wrong place shows: seed 4 gives threshold 1, a 40 to 43, b -40 to
// -43 and action 1004. Other tests cut or patch the bytes, or start from text through
// STORYGEN_Build. A failed read returns false but leaves the parts it could keep in the tables, so
// tests check both.
StorySourceTrigger StoryFileTrigger(int32_t key, int32_t next, int32_t seed) {
  StorySourceTrigger t;
  t.key = key;
  t.next = next;
  t.threshold = seed % 3;
  for (int i = 0; i < 4; ++i) {
    t.a[i] = seed * 10 + i;
    t.b[i] = -(seed * 10 + i);
  }
  t.action = seed + 1000;
  return t;
}

// Stories of `states` states each, every state with `triggers` triggers
// moving to the story's next state (the last one ends).
std::vector<StorySource> StoryFileSet(int stories, int states, int triggers) {
  std::vector<StorySource> set;
  // Counts over all stories, because a next state is a position in the whole state table. With 2
  // stories of 2 states, story 1 holds states 2 and 3: the triggers of 2 move to 3, and those of 3
  // get -1.
  int32_t position = 0;
  for (int s = 0; s < stories; ++s) {
    StorySource story{s, "story" + std::to_string(s), {}};
    for (int i = 0; i < states; ++i, ++position) {
      StorySourceState state{position, "state", position * 7, {}};
      for (int k = 0; k < triggers; ++k)
        state.triggers.push_back(StoryFileTrigger(k + 1, i + 1 < states ? position + 1 : -1, position + k));
      story.states.push_back(state);
    }
    set.push_back(story);
  }
  return set;
}

// Each case makes a fresh one, so no counts carry over from an earlier read.
struct StoryFileFixture {
  StoryTables tables;
  StoryFileFixture() { STORY_InitTables(tables, STORY_MAX_STORIES, STORY_MAX_STATES, STORY_MAX_TRIGGERS); }
  bool Read(const std::vector<uint8_t>& image) { return STORY_ReadStories(tables, image.data(), image.size()); }
};

TEST(StoryFile, ReadsCountsAndEveryFieldOfTheWriter) {
  struct Row {
    int stories, states, triggers;
  };
  // An image without stories must still read as a success with all counts zero. The last row gives
  // 154 states and 308 triggers, which still fit the tables.
  for (Row row : {Row{0, 0, 0}, Row{1, 1, 1}, Row{3, 4, 2}, Row{22, 7, 2}}) {
    SCOPED_TRACE(row.stories);
    const std::vector<StorySource> set = StoryFileSet(row.stories, row.states, row.triggers);
    StoryFileFixture f;
    ASSERT_TRUE(f.Read(STORYGEN_Write(set)));
    ASSERT_EQ(f.tables.storyCount, row.stories);
    ASSERT_EQ(f.tables.stateCount, row.stories * row.states);
    ASSERT_EQ(f.tables.triggerCount, row.stories * row.states * row.triggers);
    // Not reset per story: the states of all stories lie one after another in one table, and each
    // story only points at its first.
    int32_t position = 0;
    for (int s = 0; s < row.stories; ++s) {
      const StoryRecord& story = f.tables.stories[size_t(s)];
      EXPECT_EQ(story.id, s);
      EXPECT_EQ(story.firstState, s * row.states);
      EXPECT_EQ(story.stateCount, row.states);
      for (const StorySourceState& source : set[size_t(s)].states) {
        const StoryState& state = f.tables.states[size_t(position++)];
        EXPECT_EQ(state.id, source.id);
        EXPECT_EQ(state.story, s);
        EXPECT_EQ(state.spare, source.spare);
        // Must hold before the loop below, which takes row.triggers entries from firstTrigger on
        // and would run into the next state's triggers if this state held fewer.
        ASSERT_EQ(state.triggerCount, row.triggers);
        for (int k = 0; k < row.triggers; ++k) {
          const StoryTrigger& t = f.tables.triggers[size_t(state.firstTrigger + k)];
          const StorySourceTrigger& want = source.triggers[size_t(k)];
          EXPECT_EQ(t.key, want.key);
          EXPECT_EQ(t.next, want.next);
          EXPECT_EQ(t.threshold, want.threshold);
          EXPECT_EQ(t.action, want.action);
          for (int w = 0; w < 4; ++w) {
            EXPECT_EQ(t.a[w], want.a[w]);
            EXPECT_EQ(t.b[w], want.b[w]);
          }
        }
      }
    }
  }
}

// Only the low 16 bits of a narrowed word survive, and the top one of them becomes the sign, so
// 0x28000 leaves 0x8000. The key would come back as 0x2345 if it were narrowed too.
TEST(StoryFile, NarrowsTheElevenWordsTo16BitsAndKeepsTheKeyWhole) {
  StorySourceTrigger t = StoryFileTrigger(0x12345, -1, 0);
  t.threshold = 0x10002;  // 2
  t.a[0] = 0x1FFFF;       // -1
  t.action = 0x28000;     // -32768
  StoryFileFixture f;
  ASSERT_TRUE(f.Read(STORYGEN_Write({{0, "s", {{0, "a", 0, {t}}}}})));
  const StoryTrigger& read = f.tables.triggers[0];
  EXPECT_EQ(read.key, 0x12345);
  EXPECT_EQ(read.threshold, 2);
  EXPECT_EQ(read.a[0], -1);
  EXPECT_EQ(read.action, -32768);
}

// Each field boundary of a small image: what was whole before the cut stays.
TEST(StoryFile, ACutImageKeepsWhatWasWhole) {
  const std::vector<uint8_t> image = STORYGEN_Write(StoryFileSet(2, 2, 2));
  // Every field starts on a multiple of 4, so this step meets each boundary and also places inside
  // the 64-byte names. The full length of 836 bytes is left out, because each case expects the
  // read to fail.
  for (size_t cut = 0; cut < image.size(); cut += 4) {
    SCOPED_TRACE(cut);
    std::vector<uint8_t> part(image.begin(), image.begin() + long(cut));
    StoryFileFixture f;
    EXPECT_FALSE(f.Read(part));
    // Whole stories, states and triggers lie wholly before the cut.
    constexpr size_t kStoryHead = 4 + 64 + 4, kStateHead = 4 + 64 + 4 + 4, kTrigger = 48;
    size_t at = 4;
    int stories = 0, states = 0, triggers = 0;
    // Moves past a block only if it ends at or before the cut. For a cut at 200 the story count
    // ends at 4, the story head at 76, the state head at 152 and the first trigger at 200, so one
    // of each is expected.
    auto fits = [&](size_t bytes) {
      if (at + bytes > cut) return false;
      at += bytes;
      return true;
    };
    // Once false it ends all three loops. Without that, a smaller block could still seem to fit
    // after a larger one had failed, though the reader has already run out of bytes.
    bool whole = cut >= 4;
    for (int s = 0; s < 2 && whole && (whole = fits(kStoryHead)); ++s) {
      ++stories;
      for (int i = 0; i < 2 && whole && (whole = fits(kStateHead)); ++i) {
        ++states;
        for (int k = 0; k < 2 && whole && (whole = fits(kTrigger)); ++k) ++triggers;
      }
    }
    EXPECT_EQ(f.tables.storyCount, stories);
    EXPECT_EQ(f.tables.stateCount, states);
    EXPECT_EQ(f.tables.triggerCount, triggers);
    // The head of a story names 2 states even when the cut leaves fewer, so the stored count has
    // to follow what was kept and not what was written.
    int32_t counted = 0;
    for (int s = 0; s < f.tables.storyCount; ++s) counted += f.tables.stories[size_t(s)].stateCount;
    EXPECT_EQ(counted, states) << "each story counts only the states it kept";
    // A kept trigger never moves to a state that was not kept.
    for (int t = 0; t < f.tables.triggerCount; ++t) EXPECT_LT(f.tables.triggers[size_t(t)].next, f.tables.stateCount);
  }
}

// The tables hold 23 stories, 172 states and 390 triggers. Going over one of them makes the read
// return false, yet everything up to the limit stays readable.
TEST(StoryFile, CountsBeyondTheCapacitiesDropTheExcess) {
  struct Row {
    int stories, states, triggers;
    int32_t keptStories, keptStates, keptTriggers;
  };
  const Row rows[] = {
      {24, 1, 1, 23, 23, 23},     // one story too many
      {1, 173, 1, 1, 172, 172},   // one state too many
      {1, 1, 391, 1, 1, 390},     // one trigger too many
      {23, 7, 2, 23, 161, 322},   // within: 23 stories of 7 states
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stories * 1000 + row.states);
    StoryFileFixture f;
    // The read may report success only if nothing was dropped. For {1, 173, 1} the 172 kept states
    // differ from the 173 written, so false is expected.
    const bool within = row.keptStories == row.stories && row.keptStates == row.stories * row.states &&
                        row.keptTriggers == row.stories * row.states * row.triggers;
    EXPECT_EQ(f.Read(STORYGEN_Write(StoryFileSet(row.stories, row.states, row.triggers))), within);
    EXPECT_EQ(f.tables.storyCount, row.keptStories);
    EXPECT_EQ(f.tables.stateCount, row.keptStates);
    EXPECT_EQ(f.tables.triggerCount, row.keptTriggers);
    // The last state is the one whose triggers can be cut off. With 391 triggers written, it may
    // claim only the 390 that were stored, or a walk over its range would leave the table.
    const StoryState& last = f.tables.states[size_t(f.tables.stateCount - 1)];
    EXPECT_LE(last.firstTrigger + last.triggerCount, f.tables.triggerCount);
  }
}

// A bad next state does not fail the read; only that link becomes -1. The allowed range is the
// story's own, 0 to 1 for story 0 and just 2 for story 1, and a value that is already negative is
// left alone.
TEST(StoryFile, ANextStateOutsideItsStoryIsReadAsAnEnd) {
  // Story 0 has states 0 and 1, story 1 state 2.
  std::vector<StorySource> set = StoryFileSet(2, 1, 0);
  set[0].states.push_back({1, "b", 0, {}});
  // The state just added to story 0 takes position 1, so the single state of story 1 moves up to
  // 2.
  set[1].states[0].id = 2;
  set[0].states[0].triggers = {StoryFileTrigger(5, 1, 0), StoryFileTrigger(6, 2, 0), StoryFileTrigger(7, 400, 0),
                              StoryFileTrigger(8, -5, 0)};
  set[1].states[0].triggers = {StoryFileTrigger(9, 0, 0), StoryFileTrigger(10, 2, 0)};
  StoryFileFixture f;
  ASSERT_TRUE(f.Read(STORYGEN_Write(set)));
  EXPECT_EQ(STORY_FindTrigger(f.tables, 5, 0)->next, 1);
  EXPECT_EQ(STORY_FindTrigger(f.tables, 6, 0)->next, -1) << "into the next story";
  EXPECT_EQ(STORY_FindTrigger(f.tables, 7, 0)->next, -1) << "past the table";
  EXPECT_EQ(STORY_FindTrigger(f.tables, 8, 0)->next, -5) << "a chain end stays as written";
  EXPECT_EQ(STORY_FindTrigger(f.tables, 9, 2)->next, -1) << "back into the first story";
  EXPECT_EQ(STORY_FindTrigger(f.tables, 10, 2)->next, 2);
}

// The two triggers of key 4 carry actions 1001 and 1003, so the action shows which was found. A
// key the state lacks and a state position outside the table both give null.
TEST(StoryFile, FindTriggerTakesTheFirstOfAKeyInFileOrder) {
  StorySourceState state{0, "a", 0, {StoryFileTrigger(4, -1, 1), StoryFileTrigger(9, -1, 2), StoryFileTrigger(4, -1, 3)}};
  StoryFileFixture f;
  ASSERT_TRUE(f.Read(STORYGEN_Write({{0, "s", {state}}})));
  ASSERT_NE(STORY_FindTrigger(f.tables, 4, 0), nullptr);
  EXPECT_EQ(STORY_FindTrigger(f.tables, 4, 0)->action, 1001);
  EXPECT_EQ(STORY_FindTrigger(f.tables, 5, 0), nullptr);
  EXPECT_EQ(STORY_FindTrigger(f.tables, 4, 1), nullptr) << "a state beyond the table";
  EXPECT_EQ(STORY_FindTrigger(f.tables, 4, -1), nullptr);
}

TEST(StoryFile, NegativeCountsReadAsNone) {
  std::vector<uint8_t> image = STORYGEN_Write(StoryFileSet(1, 1, 1));
  // Offset of the state's trigger count, the last word of its head: the story count, a story head
  // of 72 bytes, then the state's id, name and spare word make 148.
  constexpr size_t kTriggerCount = 4 + (4 + 64 + 4) + (4 + 64 + 4);
  for (size_t i = 0; i < 4; ++i) image[kTriggerCount + i] = 0xFF;  // -1
  StoryFileFixture f;
  EXPECT_FALSE(f.Read(image)) << "the trigger that follows is left unread";
  EXPECT_EQ(f.tables.stateCount, 1);
  EXPECT_EQ(f.tables.triggerCount, 0);
}

TEST(StoryFile, TheTextFormRoundTripsThroughTheDump) {
  const char* text =
      "story 0 Demo\n"
      "state idle spare 3\n"
      "  on goal -> cheer threshold 2 a 3 1 0 -1 b 2 4 1 5 act 12\n"
      "  on 250 -> end act 7\n"
      "state cheer\n"
      "  on auto -> idle\n"
      "story 1 Next\n"
      "state only\n"
      "  on save -> only\n";
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(STORYGEN_Build(text, &image, &error)) << error;
  StoryFileFixture f;
  ASSERT_TRUE(f.Read(image));
  ASSERT_EQ(f.tables.stateCount, 3);
  // Named keys are turned into numbers here, so the test does not depend on how they are numbered;
  // 250 stands in the text as a number already.
  const StoryTrigger* goal = STORY_FindTrigger(f.tables, STORYGEN_KeyNumber("goal"), 0);
  ASSERT_NE(goal, nullptr);
  EXPECT_EQ(goal->next, 1);
  EXPECT_EQ(goal->threshold, 2);
  EXPECT_EQ(goal->b[3], 5);
  EXPECT_EQ(goal->action, 12);
  EXPECT_EQ(STORY_FindTrigger(f.tables, 250, 0)->next, -1);
  // The text's auto is key 0, and cheer is state 1.
  EXPECT_EQ(STORY_FindTrigger(f.tables, 0, 1)->next, 0);
  EXPECT_EQ(STORY_FindTrigger(f.tables, STORYGEN_KeyNumber("save"), 2)->next, 2) << "numbered over all stories";
  EXPECT_EQ(f.tables.states[0].spare, 3);
  std::string dump;
  ASSERT_TRUE(STORYGEN_Dump(image, &dump));
  // The dump prints a next state as its position, so cheer comes back as 1.
  EXPECT_NE(dump.find("on goal -> 1 threshold 2 a 3 1 0 -1 b 2 4 1 5 act 12"), std::string::npos) << dump;
  // One byte less leaves the last trigger incomplete, and the dump must refuse the image.
  image.pop_back();
  EXPECT_FALSE(STORYGEN_Dump(image, &dump));
}

TEST(StoryFile, TheTextFormRefusesFaultsNamingTheLine) {
  const char* faults[] = {
      "state a\n",                                       // outside a story
      "story 0 s\nstate a\n  on nokey -> a\n",           // unknown key
      "story 0 s\nstate a\n  on goal -> b\n",            // unknown state
      "story 0 s\nstate a\nstate a\n",                   // named twice
      "story 0 s\nstate a\n  on goal -> a a 1 2 3\n",    // short action
      "story 0 s\nstate a\n  on goal -> a threshold\n",  // missing value
      "story x s\n",                                     // bad id
  };
  for (const char* text : faults) {
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_FALSE(STORYGEN_Build(text, &image, &error)) << text;
    // Only the mention of a line is checked, not its number.
    EXPECT_NE(error.find("line "), std::string::npos) << text;
  }
}

// The default data's stories: every story and state numbered by its place,
// every key one the match sends, and within the tables.
TEST(StoryFile, TheDefaultStoriesFollowTheNumberingRules) {
  std::string text, error;
  std::vector<uint8_t> image;
  ASSERT_TRUE(tools::readFile(GELVARO_DATA_DIR "/gamedata/stories.st2.txt", &text, &error)) << error;
  ASSERT_TRUE(STORYGEN_Build(text, &image, &error)) << error;
  StoryFileFixture f;
  ASSERT_TRUE(f.Read(image));
  // This number belongs to the data file and has to change with it; the tables would take one more
  // story.
  ASSERT_EQ(f.tables.storyCount, 22);
  for (int32_t s = 0; s < f.tables.storyCount; ++s) EXPECT_EQ(f.tables.stories[size_t(s)].id, s);
  for (int32_t i = 0; i < f.tables.stateCount; ++i) EXPECT_EQ(f.tables.states[size_t(i)].id, i);
  for (int32_t t = 0; t < f.tables.triggerCount; ++t) {
    const StoryTrigger& trigger = f.tables.triggers[size_t(t)];
    EXPECT_STRNE(STORYGEN_KeyName(trigger.key), "") << "key " << trigger.key;
    // Word 0 of a and of b is the priority for each highlight stack. A trigger has to queue a
    // highlight, run an action or move to a state; with none of these it would have no effect.
    const bool queues = trigger.a[0] > 0 || trigger.b[0] > 0;
    EXPECT_TRUE(queues || trigger.action > 0 || trigger.next >= 0) << "a trigger that does nothing, key " << trigger.key;
  }
}

}  // namespace
