/*
 * Drives the animation list with text, frame numbers and a model whose state the tests set by
 * hand. LoadText fills one record for each known name hash, and Update then takes the current
 * frame and the length, fires the events that were passed and picks another animation near the end
 * or when the model has stopped. Plays and events are recorded in order, so the tests can check
 * what happened and how often. Start, Restart and Update share the current index, which is -1
 * while nothing has been started.
 */
#include "cmn/fesystem/fe_anim_list.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/math/runtime_rand.h"
#include "platform/text/name_hash.h"

namespace {

// The model reports that it is playing until a test says otherwise, so by default a new pick can
// come from the frame number alone.
class RecordingModel final : public FEAnimModel {
 public:
  void PlayAnimation(int index, float speed) override { played.push_back({index, speed}); }
  bool IsPlaying() const override { return playing; }
  std::vector<std::pair<int, float>> played;
  bool playing = true;
};

// Overriding OnEvent is how a user of the list receives its events, which arrive as name hashes
// without their frames.
class RecordingList final : public FEAnimList {
 public:
  void OnEvent(uint32_t nameHash) override { events.push_back(nameHash); }
  std::vector<uint32_t> events;
};

// Slot 0 has no name, as the front-end player passes it.
std::vector<uint32_t> Known(int count) {
  // The names start at index 1: F2180RFP2 is 1, TRANSP_T3 is 2, TRANSP_T4 is 3. A smaller count
  // leaves out the last ones.
  const char* names[] = {"PSKP04_F2180RFP2", "PSKP04_TRANSP_T3", "PSKP04_TRANSP_T4", "EXTRA"};
  std::vector<uint32_t> hashes = {0};
  for (int i = 1; i < count; ++i) hashes.push_back(NameHash(names[i - 1]));
  return hashes;
}

class FEAnimListTest : public testing::Test {
 protected:
  void Read(const std::string& text, int count = 4) {
    // The hashes are a member so that the pointer handed to the list stays good after this call,
    // until the next Read.
    hashes = Known(count);
    list.LoadText("playeranims.txt", text, hashes.data(), count);
  }
  std::vector<uint32_t> hashes;
  RecordingList list;
  RecordingModel model;
  RuntimeRandom random;
};

TEST_F(FEAnimListTest, TheTableFollowsTheText) {
  Read("// lines before a known animation count for nothing\n"
       "Event: LOST 3\nChain: PSKP04_TRANSP_T3\n"
       "Animation: PSKP04_TRANSP_T3\n"
       "event: FADEIN 10\nEVENT: X 20\nEvent: Y 30\nEvent: Z 40\nEvent: FIFTH 50\n"
       "Chain: pskp04_transp_t4\n"
       "Animation: NOBODY\nEvent: AFTERUNKNOWN 1\nChain: PSKP04_TRANSP_T3\n"
       "Animation: PSKP04_F2180RFP2\nEvent: NOFRAME\nChain: NOBODY\n"
       "Animation:\nEvent: KEPT 7\n"
       "Other: 1 2\n");
  ASSERT_EQ(list.Count(), 4);
  // The start is the first known animation named in the text, TRANSP_T3 at index 2, not the lowest
  // index. The lines above it had no current record and were dropped.
  EXPECT_EQ(list.Starting(), 2);
  const FEAnimList::Record* t3 = list.Get(2);
  ASSERT_EQ(t3->eventCount, 4) << "the fifth event is ignored";
  const uint32_t want[] = {NameHash("FADEIN"), NameHash("X"), NameHash("Y"), NameHash("Z")};
  const uint16_t frames[] = {10, 20, 30, 40};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(t3->events[i].nameHash, want[i]);
    EXPECT_EQ(t3->events[i].frame, frames[i]);
  }
  // The chain was written in lower case and still finds index 3, so names match without regard to
  // case.
  EXPECT_EQ(t3->chain, 3);
  const FEAnimList::Record* f2180 = list.Get(1);
  ASSERT_EQ(f2180->eventCount, 1) << "no event without a frame; a nameless line keeps the current";
  // NOFRAME is dropped for want of a number. The empty "Animation:" line leaves F2180RFP2 current,
  // so KEPT lands in its first event slot.
  EXPECT_EQ(f2180->events[0].nameHash, NameHash("KEPT"));
  EXPECT_EQ(f2180->chain, -1) << "an unknown chain leaves -1";
  EXPECT_EQ(list.Get(0)->eventCount, 0);
  EXPECT_EQ(list.Get(0)->chain, -1);
  EXPECT_EQ(list.Get(3)->eventCount, 0) << "nothing after an unknown name";
  EXPECT_EQ(list.Get(4), nullptr);
}

TEST_F(FEAnimListTest, WithoutAKnownAnimationTheStartIsZero) {
  Read("Animation: NOBODY\nEvent: A 1\n");
  EXPECT_EQ(list.Starting(), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list.Get(i)->eventCount, 0);
}

TEST_F(FEAnimListTest, ThePickNeverReturnsToTheFirstNorRepeatsTheCurrent) {
  Read("");
  list.SetModel(&model, true);
  list.SetRandom(&random);
  random.Seed(12345);
  // A stopped model forces a pick at each Update, although frame 0 of 60 is far from the end. From
  // 2 the choice is 1 or 3; index 0 is never picked.
  model.playing = false;
  std::set<int> seen;
  for (int i = 0; i < 10000; ++i) {
    const int before = list.Current();
    list.Update(0, 60);
    ASSERT_NE(list.Current(), 0);
    ASSERT_NE(list.Current(), before);
    seen.insert(list.Current());
  }
  // The fixed seed makes the run repeatable, and ten thousand picks are plenty for all three
  // allowed indexes to turn up.
  EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
}

TEST_F(FEAnimListTest, FewerThanThreeAnimationsRestartTheCurrent) {
  for (int count : {1, 2}) {
    SCOPED_TRACE(count);
    Read("", count);
    model.played.clear();
    list.SetModel(&model, true);
    model.playing = false;
    list.Update(0, 60);
    list.Update(0, 60);
    // Two updates give three plays: the start and one restart from each update. With one or two
    // animations there is no real choice, so index 0 is played each time.
    ASSERT_EQ(model.played.size(), 3u);
    for (const auto& [index, speed] : model.played) EXPECT_EQ(index, 0);
  }
}

TEST_F(FEAnimListTest, AnotherIsPickedOnlyNearTheEndOrWhenPlayingStopped) {
  Read("");
  list.SetModel(&model, true);
  list.SetSpeed(0.5f);
  list.Update(10, 60);
  ASSERT_EQ(model.played.size(), 1u);
  EXPECT_EQ(model.played[0], std::make_pair(0, 0.5f));
  // The pick opens 5 frames before the end: with a length of 60, frame 54.9 changes nothing and
  // frame 55 plays another.
  list.Update(54.9f, 60);
  EXPECT_EQ(model.played.size(), 1u);
  list.Update(55, 60);
  EXPECT_EQ(model.played.size(), 2u);
  // A stopped model is enough by itself, even at frame 1.
  model.playing = false;
  list.Update(1, 60);
  EXPECT_EQ(model.played.size(), 3u);
}

TEST_F(FEAnimListTest, EventsFireOnceInSlotOrderAsTheFramePassesThem) {
  Read("Animation: PSKP04_F2180RFP2\nEvent: C 1\nEvent: SECOND 2\nEvent: A 20\nEvent: B 20\n");
  list.Start(1);
  // An event fires once the frame has gone past its own, not on reaching it: at 20 only C at frame
  // 1 fires, and at 21 both A and B follow in slot order. The frame 2 written for SECOND has no
  // effect.
  list.Update(20, 100);
  EXPECT_EQ(list.events, std::vector<uint32_t>{NameHash("C")});
  list.Update(21, 100);
  EXPECT_EQ(list.events, (std::vector<uint32_t>{NameHash("C"), NameHash("A"), NameHash("B")}));
  list.Update(66, 100);
  EXPECT_EQ(list.Get(1)->events[1].frame, 65) << "the second event fires 35 frames before the end";
  EXPECT_EQ(list.events.back(), NameHash("SECOND"));
  // Frame 90 is past every event, yet nothing fires again, and it is still short of 95 where a new
  // pick would begin. After the restart, frame 30 passes C, A and B but not SECOND at 65, so 4
  // becomes 7.
  list.Update(90, 100);
  EXPECT_EQ(list.events.size(), 4u);
  list.Restart();
  list.Update(30, 100);
  EXPECT_EQ(list.events.size(), 7u) << "a restart re-arms the events";
}

TEST_F(FEAnimListTest, AShortAnimationsSecondEventNeverFires) {
  Read("Animation: PSKP04_F2180RFP2\nEvent: FIRST 0\nEvent: SECOND 0\n");
  list.Start(1);
  list.Update(29, 30);
  // 30 - 35 is -5, which wraps in the 16-bit frame to 65531. No frame of the animation gets past
  // that, so the event stays silent.
  EXPECT_EQ(list.Get(1)->events[1].frame, 65536 + 30 - 35);
  EXPECT_EQ(list.events, std::vector<uint32_t>{NameHash("FIRST")});
}

TEST_F(FEAnimListTest, ADisabledListOrAnEmptyTableDoesNothing) {
  Read("");
  list.SetModel(&model, true);
  list.SetEnabled(false);
  // Frame 100 of 10 would call for a pick at once if the list were enabled.
  list.Update(100, 10);
  EXPECT_EQ(list.Current(), -1);
  FEAnimList empty;
  // With a null table and a count of 0 there is no record to start, so Start(0) is out of range
  // and the current index stays -1.
  empty.LoadText("playeranims.txt", "Animation: X\n", nullptr, 0);
  empty.Update(100, 10);
  empty.Start(0);
  EXPECT_EQ(empty.Current(), -1);
}

}  // namespace
