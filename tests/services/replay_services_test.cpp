// The replay and commentary forms the overlays and stories call: the story
// engine's pins, replay shots in call order, the automatic replay's start and
// end, the replay mode, and the commentary gate.
#include <gtest/gtest.h>

#include <vector>

#include "audio/audio_mix.h"
#include "audio/cues/situation_cues.h"
#include "audio/sound_event_post.h"
#include "camera/camera_memory.h"
#include "replay/auto_replay_manager.h"
#include "replay/auto_replay_shot.h"
#include "replay/instant_replay.h"
#include "replay/replay_manager.h"
#include "replay/replay_shot.h"

namespace {

// Each test starts with a ready replay manager and an empty shot log. Some tests call Shutdown
// themselves, so the one in TearDown may be the second in a row.
class ReplayServices : public ::testing::Test {
 protected:
  void SetUp() override {
    _InitLoop_Replay(1 << 20, 0, 0.0f);
    ReplayManager::Ready();
    // The log outlives a single test, and the tests below count on entry 0 being their own first
    // shot.
    ReplayShot_ClearLog();
    CAMTEST_OpenCameraCategories();  // the manager's category, which the match opens
    CAutoReplayManager::Init();
  }
  void TearDown() override { ReplayManager::Shutdown(); }
};

// The release callback receives nothing but the slot, so its record has to live at file level, and
// a test must clear it before pinning.
std::vector<int32_t> released;
void noteRelease(int32_t slot) { released.push_back(slot); }
DataProvider* stepProvider = nullptr;
// The callback takes no arguments and reaches its provider through stepProvider, which must be set
// before a frame is recorded. It submits the 4 bytes of one int32_t.
void recordStepNumber() {
  const int32_t step = ReplayManager::RecordTime();
  stepProvider->Submit(&step, 4, 0);
}

TEST_F(ReplayServices, TheStoryEnginesPinsAreHandlesOfPinnedReplaysReleasedWithTheirSlot) {
  released.clear();
  stepProvider = DataProviderManager::Register(recordStepNumber, nullptr, nullptr, "Step");
  // Records times 0, 330 and so on up to 32670, so both ranges pinned below (3300 to 6600 and 9900
  // to 13200) lie inside the recording.
  for (int i = 0; i < 100; ++i) ReplayManager::RecordFrame(i * 330);
  // Handles count from 1, which leaves 0 to mean refusal. The slots 4 and 7 differ from the
  // handles 1 and 2, so the released list shows that the callback gets the slot and not the
  // handle.
  const int32_t a = PINNED_Pin(10 * 330, 20 * 330, noteRelease, 4, 30);
  const int32_t b = PINNED_Pin(30 * 330, 40 * 330, noteRelease, 7, 1);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(PINNED_Pin(200, 100, noteRelease, 1, 30), 0);  // ends before it starts
  EXPECT_EQ(ReplayManager::Pinned()->Count(), 2);
  // Only the first Unpin of b reports success and calls the callback. The repeated handle, 0 and
  // the never issued 9 return false and add nothing to the list.
  EXPECT_TRUE(PINNED_Unpin(b));
  EXPECT_FALSE(PINNED_Unpin(b));
  EXPECT_FALSE(PINNED_Unpin(0));
  EXPECT_FALSE(PINNED_Unpin(9));
  EXPECT_EQ(released, std::vector<int32_t>({7}));
  ReplayManager::Shutdown();
  EXPECT_EQ(released, std::vector<int32_t>({7, 4})) << "shutting down releases the pins left";
  EXPECT_EQ(PINNED_Pin(10 * 330, 20 * 330, noteRelease, 4, 30), 0) << "no ring, no pin";
}

TEST_F(ReplayServices, ShotsAreLoggedInCallOrderWithTheirSpans) {
  const float at[3] = {1.0f, 2.0f, 3.0f};
  ReplayShot span, save, stoppage, hit, pair;
  ASSERT_TRUE(ReplayShot_Span(&span, 10, 90, at, 3));
  ASSERT_TRUE(ReplayShot_Save(&save, 20, 80, nullptr, 19));
  ASSERT_TRUE(ReplayShot_Stoppage(&stoppage, 100, at, 5));
  ASSERT_TRUE(ReplayShot_Hit(&hit, 110, at, 22));
  ASSERT_TRUE(ReplayShot_Pair(&pair, 120, at, 2, 25));
  // Refused calls, one with its end before its start and one without an output shot, leave no log
  // entry: the count below is still 5.
  EXPECT_FALSE(ReplayShot_Span(&span, 50, 40, at, 3));
  EXPECT_FALSE(ReplayShot_Hit(nullptr, 1, at, 3));
  // A second player of -1 means none; only the pair fills both places. Shots given a single time
  // are logged with that time as both start and end.
  const struct {
    int32_t kind, start, end, first, second;
  } expected[] = {{REPLAYSHOT_SPAN, 10, 90, 3, -1},      {REPLAYSHOT_SAVE, 20, 80, 19, -1},
                  {REPLAYSHOT_STOPPAGE, 100, 100, 5, -1}, {REPLAYSHOT_HIT, 110, 110, 22, -1},
                  {REPLAYSHOT_PAIR, 120, 120, 2, 25}};
  ASSERT_EQ(ReplayShot_LogCount(), 5);
  for (int i = 0; i < 5; ++i) {
    const ReplayShot* shot = ReplayShot_LogEntry(i);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->kind, expected[i].kind) << i;
    EXPECT_EQ(shot->startTime, expected[i].start) << i;
    EXPECT_EQ(shot->endTime, expected[i].end) << i;
    EXPECT_EQ(shot->players[0], expected[i].first) << i;
    EXPECT_EQ(shot->players[1], expected[i].second) << i;
  }
  EXPECT_EQ(ReplayShot_LogEntry(0)->position[2], 3.0f);
  EXPECT_EQ(ReplayShot_LogEntry(5), nullptr);
  // The log keeps the newest entries, oldest first.
  for (int i = 0; i < REPLAYSHOT_LOG_ENTRIES; ++i) ReplayShot_Stoppage(&stoppage, 1000 + i, at, 1);
  // One full log of stoppages has pushed out the five earlier shots, so the oldest entry is the
  // stoppage of i = 0 at time 1000.
  EXPECT_EQ(ReplayShot_LogCount(), REPLAYSHOT_LOG_ENTRIES);
  EXPECT_EQ(ReplayShot_LogEntry(0)->startTime, 1000);
  EXPECT_EQ(ReplayShot_LogEntry(REPLAYSHOT_LOG_ENTRIES - 1)->startTime, 1000 + REPLAYSHOT_LOG_ENTRIES - 1);
}

TEST_F(ReplayServices, AnAutomaticReplayPlaysTheDescribedShotUntilItEnds) {
  CAutoReplayManager* manager = CAutoReplayManager_Get();
  ASSERT_NE(manager, nullptr);
  ReplayShot shot;
  ASSERT_TRUE(ReplayShot_Hit(&shot, 40, nullptr, 6));
  EXPECT_FALSE(manager->Start(nullptr));
  EXPECT_FALSE(manager->HoldsReplay());
  ASSERT_TRUE(manager->Start(&shot));
  EXPECT_TRUE(manager->HoldsReplay());
  ASSERT_NE(manager->Shot(), nullptr);
  EXPECT_EQ(manager->Shot()->kind, 4) << "a hit plays as the hit shot";
  EXPECT_EQ(manager->Shot()->EventTime(), 40);
  EXPECT_EQ(manager->Shot()->p[1], 6);
  manager->EndReplay();
  EXPECT_FALSE(manager->HoldsReplay());
  EXPECT_EQ(manager->Shot(), nullptr);
  // Ending the automatic replay leaves the replay mode at 1, not at the 0 that Shutdown sets.
  EXPECT_EQ(ReplayManager::State(), 1);
}

TEST_F(ReplayServices, TheModeIsZeroToFiveAndAnyOtherValueIsStoredAsItStands) {
  for (int mode = 0; mode <= 5; ++mode) {
    EXPECT_TRUE(ReplayManager::SetMode(mode));
    EXPECT_EQ(ReplayManager::State(), mode);
  }
  // The false result only reports the value as out of range; the state changes to 6 all the same,
  // so a caller can't take false to mean that nothing happened.
  EXPECT_FALSE(ReplayManager::SetMode(6));
  EXPECT_EQ(ReplayManager::State(), 6);
  ReplayManager::SetMode(1);
  ReplayManager::Shutdown();
  EXPECT_EQ(ReplayManager::State(), 0);
}

// The gate and the post counters are shared state outside the fixture, hence the reset at both
// ends. State 1 is the only one that asking changes: it answers open once and becomes 2, which is
// closed.
TEST(CommentaryServices, TheGateAnswersByItsStateAndPostsPassOnlyWhenOpen) {
  AUDIO_ResetSoundEventPosts();
  CommentaryGate& gate = AUDIO_CommentaryGate();
  const struct {
    int32_t state;
    bool open;
    int32_t after;
  } cases[] = {{0, true, 0}, {4, true, 4}, {5, true, 5}, {6, true, 6}, {1, true, 2}, {2, false, 2}, {3, false, 3}};
  for (const auto& c : cases) {
    gate.SetState(c.state);
    EXPECT_EQ(gate.Ask(), c.open) << c.state;
    EXPECT_EQ(gate.State(), c.after) << c.state;
  }
  gate.SetState(1);
  EXPECT_TRUE(AUDIO_PostSoundEvent(0x04040001u, {1, 2}));  // state 1 lets one through
  EXPECT_FALSE(AUDIO_PostSoundEvent(0x04040002u, {}));
  gate.SetState(0);
  // Twenty arguments are refused although the gate is open. The call counts neither as posted nor
  // as dropped, and lastId keeps the event posted before it, as the checks below show.
  EXPECT_FALSE(AUDIO_PostSoundEvent(0x04040003u, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
  AUDIO_PendingStatCue();
  const float at[3] = {5.0f, 0.0f, -2.0f};
  AUDIO_SetListener(at, 1.5f);
  const SoundEventPostState& state = AUDIO_SoundEventPostState();
  EXPECT_EQ(state.posted, 1);
  EXPECT_EQ(state.dropped, 1);
  EXPECT_EQ(state.lastId, 0x04040001u);
  EXPECT_EQ(AUDIO_GetListener().position[2], -2.0f);
  EXPECT_EQ(AUDIO_GetListener().heading, 1.5f);
  AUDIO_ResetSoundEventPosts();
}

}  // namespace
