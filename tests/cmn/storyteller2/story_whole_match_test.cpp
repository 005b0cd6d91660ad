// The stories of whole exhibition matches with the default stories: the
// match registers its 41 actors, one seed prints one "story" transcript
// (keys, moves, highlights, the snapshot at the end), the saved match's story
// block holds the instances' states, and the engine leaves the match's own
// course alone (its final state is the golden one).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/milestone/savestate.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/storyteller2/story_teller.h"
#include "exhibition_match.h"
#include "platform/runtime/crc32.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kStoryTextDevice = 6;
constexpr int kStoryMatchSteps = 20000;

struct StoryTranscript {
  uint32_t crc = 0;
  long lines = 0;
  long keys = 0;
  long whistles = 0;
  long snapshotLines = 0;
  long faceoffKeys = 0;  // key 32 to the game
  int faceoffs = 0;      // the match's completed faceoffs
  int objects = 0;
  int steps = -1;
  int flowState = -1;
  uint32_t stateHash = 0;
  int savedInstances = -1;  // the saved match's story block: its count
  bool savedBlockIsSnapshot = false;
};

StoryTranscript* storyTranscript = nullptr;

void StoryWatchText(int channel, const char* text) {
  if (!storyTranscript || channel != PRINT_STORY) return;
  StoryTranscript& t = *storyTranscript;
  ++t.lines;
  t.keys += std::strncmp(text, "story: key ", 11) == 0;
  t.whistles += std::strncmp(text, "story: whistle", 14) == 0;
  t.snapshotLines += std::strncmp(text, "story: instance ", 16) == 0;
  t.faceoffKeys += std::strncmp(text, "story: key 32 to ", 17) == 0;
  const uint32_t previous = t.crc;
  std::string bytes(reinterpret_cast<const char*>(&previous), 4);
  bytes += text;
  t.crc = CRC32_compute(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()));
}

StoryTranscript PlayStoryMatch() {
  StoryTranscript result;
  ExhibitionMatch_RunInChild(&result, [] {
    StoryTranscript t;
    PRINT_reset();
    PRINT_installdevice(kStoryTextDevice, "storymatch", StoryWatchText);
    PRINT_setdevice(PRINT_DEVICE_CONSOLE, false);
    PRINT_setdevice(kStoryTextDevice, true);
    PRINT_setchannel(PRINT_STORY, true);
    storyTranscript = &t;
    if (!ExhibitionMatch_Start(EXHIBITION_GOLDEN_SEED, EXHIBITION_GOLDEN_TIE_BREAK, EXHIBITION_GOLDEN_PERIOD_SECONDS))
      return t;
    t.objects = CStoryTeller::Interpreter() ? CStoryTeller::Interpreter()->objectCount : 0;
    t.steps = ExhibitionMatch_Play(kStoryMatchSteps);
    t.flowState = GAMEFLOW_GetState();
    t.faceoffs = g_AD.faceoff.count;
    t.stateHash = ExhibitionMatch_StateHash();
    std::vector<uint8_t> image;
    uint8_t block[ST2_SNAPSHOT_BYTES];
    CStoryTeller::Snapshot(block);
    if (SAVESTATE_BuildImage(&image)) {
      const uint8_t* saved = image.data() + SAVESTATE_STORY_OFFSET;
      t.savedInstances = saved[0] | saved[1] << 8;
      t.savedBlockIsSnapshot = std::memcmp(saved, block, sizeof block) == 0;
    }
    ExhibitionMatch_End();
    storyTranscript = nullptr;
    return t;
  });
  return result;
}

TEST(StoryWholeMatch, OneSeedTellsOneStoryAndLeavesTheMatchAlone) {
  const StoryTranscript first = PlayStoryMatch();
  const StoryTranscript again = PlayStoryMatch();
  EXPECT_EQ(first.objects, STORY_MATCH_OBJECTS);
  ASSERT_GT(first.steps, 0) << "flow state " << first.flowState;
  EXPECT_EQ(first.stateHash, EXHIBITION_GOLDEN_HASH) << std::hex << first.stateHash;
  EXPECT_GT(first.keys, 20);
  EXPECT_GT(first.whistles, 2);
  // Completed faceoffs tell the game's stories (the count the match keeps
  // is restored with its snapshots, so it is only a bound).
  EXPECT_GT(first.faceoffKeys, 2);
  EXPECT_LE(first.faceoffKeys, first.faceoffs + 1);
  EXPECT_GT(first.snapshotLines, 80) << "the instances at the match end";
  EXPECT_GT(first.savedInstances, 80);
  EXPECT_TRUE(first.savedBlockIsSnapshot) << "the saved match keeps the stories' states";
  EXPECT_EQ(again.lines, first.lines);
  EXPECT_EQ(again.crc, first.crc);
}

}  // namespace
