// The replay manager and its views over a recorded match of three synthetic
// providers, played on a stepped fake real-time clock.
#include "replay/replay_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/runtime/game_timer.h"
#include "camera/camera_memory.h"
#include "replay/auto_replay_manager.h"

namespace replay_manager_test {

// Records numbered steps through three providers, plays them back through views, and compares what
// the play callbacks received with the step numbers. Record sets recordedStep and calls
// RecordFrame, whose callbacks submit that number or three times it, while events are submitted
// directly between steps. On playback a ticking view calls the play callbacks, which append to the
// vectors below. Time comes from a fake clock that Tick advances by hand, so the frames per tick
// can be worked out exactly. Providers have to be registered between the init call and Ready, and
// the last test works without the fixture.
struct Seen {
  int32_t value;
  int32_t next;  // -1: no partner
  int32_t time;
  uint32_t flags;
};

std::vector<Seen> positions, counters;
std::vector<int32_t> events;
// Filled by the position provider alone, as the other two register no mode callback.
std::vector<int> broadcasts;
DataProvider* position = nullptr;
DataProvider* counter = nullptr;
DataProvider* eventer = nullptr;
// The record callbacks take no arguments and read the step from here, so it has to be set before
// RecordFrame runs.
int32_t recordedStep = 0;

int32_t ValueOf(const void* payload) {
  int32_t v;
  // Copying avoids reading the payload through a pointer of another type or alignment.
  std::memcpy(&v, payload, 4);
  return v;
}
void RecordPosition() { position->Submit(&recordedStep, 4, 0); }
void RecordCounter() {
  const int32_t c = recordedStep * 3;
  // Neighbouring steps differ by 3, so a payload paired with the wrong frame or provider shows up.
  counter->Submit(&c, 4, 1);
}
void PlayInto(std::vector<Seen>* seen, const ReplayPlaybackInfo* info) {
  // Recorded values are never negative, so -1 cannot be mistaken for a partner's value.
  seen->push_back({ValueOf(info->payload), info->nextPayload ? ValueOf(info->nextPayload) : -1, info->playbackTime, info->flags});
}
void PlayPosition(const ReplayPlaybackInfo* info) { PlayInto(&positions, info); }
void PlayCounter(const ReplayPlaybackInfo* info) { PlayInto(&counters, info); }
void PlayEvent(const ReplayPlaybackInfo* info) {
  // An event is played at its own recorded time, not at a time between two frames.
  EXPECT_EQ(info->time, info->playbackTime);
  events.push_back(ValueOf(info->payload));
}
void PositionMode(int mode) { broadcasts.push_back(mode); }

class ReplayManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ZYVTimer.Init();
    _InitLoop_Replay(2097152, 0, 0.75f);
    // The state stays 0 until the providers are registered and Ready has succeeded; then it is 1.
    ASSERT_EQ(ReplayManager::State(), 0);
    position = DataProviderManager::Register(RecordPosition, PlayPosition, PositionMode, "Pos");
    counter = DataProviderManager::Register(RecordCounter, PlayCounter, nullptr, "Count");
    eventer = DataProviderManager::Register(nullptr, PlayEvent, nullptr, "Event");
    ASSERT_TRUE(ReplayManager::Ready());
    ASSERT_EQ(ReplayManager::State(), 1);
    positions.clear();
    counters.clear();
    events.clear();
    broadcasts.clear();
  }
  void TearDown() override { ReplayManager::Shutdown(); }
  // Steps from..to-1 recorded live, an event every seventh step between steps.
  void Record(int32_t from, int32_t to) {
    for (recordedStep = from; recordedStep < to; ++recordedStep) {
      // Submitted before the step is recorded, so the event belongs to this step's frame.
      if (recordedStep % 7 == 0) eventer->Submit(&recordedStep, 4, 0);
      ReplayManager::RecordFrame(recordedStep * 330);
    }
  }
  // The current view on a fake clock stepped by hand.
  MainReplayInterface* View() {
    // Call this after the range or mode has been chosen, since those decide which view is current.
    MainReplayInterface* view = ReplayManager::CurrentView();
    view->timer.clock = &fake;
    // Takes the start time from the fake clock; otherwise the first tick would measure from a
    // start on the former clock.
    view->timer.Restart();
    return view;
  }
  void Tick(int32_t ms) {
    fake.Advance(ms);
    ReplayManager::CurrentView()->Tick();
  }
  CValueClock fake;
};

TEST_F(ReplayManagerTest, OneRealSecondAtFullSpeedPlaysThirtyFrames) {
  Record(0, 200);
  ReplayManager::PlayRange(0, 199 * 330, 100.0f);
  MainReplayInterface* view = View();
  ASSERT_EQ(view->TimeOf(view->currentFrame), 0);
  // Ten ticks of 300 hundredths make 3000, which is 30 whole frames with no fraction left.
  for (int i = 0; i < 10; ++i) Tick(100);
  EXPECT_EQ(view->TimeOf(view->currentFrame), 30 * 330);
  EXPECT_EQ(view->fraction, 0);
  Tick(10000);
  EXPECT_EQ(view->TimeOf(view->currentFrame), 40 * 330) << "a ten-second frame advances ten frames at most";
  view->speed = 50.0f;
  // Truncation gives 1000 hundredths, or 10 frames, where an exact sum would give 15.
  for (int i = 0; i < 1000; ++i) Tick(1);
  EXPECT_EQ(view->TimeOf(view->currentFrame), 50 * 330) << "1.5 hundredths a tick, truncated to 1 each tick";
  // A speed curve that goes negative skips the tick.
  const float negative[4] = {-10.0f, 0.0f, 0.0f, 0.0f};
  view->speedCurve = negative;
  Tick(1000);
  EXPECT_EQ(view->TimeOf(view->currentFrame), 50 * 330);
}

TEST_F(ReplayManagerTest, ATickAcrossFramesPlaysEachTheInnerOnesMarkedMore) {
  Record(0, 50);
  ReplayManager::PlayRange(0, 49 * 330, 100.0f);
  View();
  Tick(100);  // 300 hundredths: frames 1, 2 and 3
  // Frame 0 is missing because setting the range played nothing and the tick began with the step
  // to frame 1.
  ASSERT_EQ(positions.size(), 3u);
  EXPECT_EQ(positions[0].value, 1);
  EXPECT_EQ(positions[0].flags & (REPLAY_PLAY_MORE | REPLAY_PLAY_ENTERING), REPLAY_PLAY_MORE | REPLAY_PLAY_ENTERING);
  EXPECT_EQ(positions[1].value, 2);
  EXPECT_EQ(positions[1].flags & REPLAY_PLAY_MORE, REPLAY_PLAY_MORE);
  EXPECT_EQ(positions[2].value, 3);
  // Frame 3 is where the tick ends, so it is the one without the mark.
  EXPECT_EQ(positions[2].flags & REPLAY_PLAY_MORE, 0u);
  EXPECT_EQ(positions[2].next, 4);
}

TEST_F(ReplayManagerTest, TheClockIsFrozenDuringPlaybackAndRestoredAfter) {
  Record(0, 100);
  // The live time that the freeze has to remember and mode 1 has to bring back.
  g_ZYVTimer.SetTime(99 * 330);
  ReplayManager::PlayRange(10 * 330, 50 * 330, 100.0f);
  EXPECT_EQ(ReplayManager::State(), 5);
  EXPECT_EQ(g_ZYVTimer.hold, 2);
  EXPECT_EQ(broadcasts, (std::vector<int>{5}));
  View();
  Tick(200);
  // 200 ms at full speed is 6 frames, so the frozen clock shows step 10 + 6.
  EXPECT_EQ(g_ZYVTimer.simClock.Now(), 16 * 330);
  // Paused, then playing again: only the mode changes.
  ReplayManager::SetMode(2);
  ReplayManager::SetMode(5);
  EXPECT_EQ(broadcasts, (std::vector<int>{5}));
  ReplayManager::SetMode(4);  // a second freeze would remember the replayed time
  ReplayManager::SetMode(1);
  EXPECT_EQ(g_ZYVTimer.hold, 0);
  EXPECT_EQ(g_ZYVTimer.simClock.Now(), 99 * 330);
  EXPECT_EQ(broadcasts.back(), 1);
}

TEST_F(ReplayManagerTest, ModesMoveTheCurrentView) {
  Record(0, 100);
  // A second view over the same recording, standing in for a pinned replay beside the main view.
  MainReplayInterface pinned(&gReplay, &fake);
  ASSERT_TRUE(pinned.SetRange(330, 3300, 100.0f));
  ReplayManager::PlayView(&pinned);
  EXPECT_EQ(ReplayManager::CurrentView(), &pinned);
  // Mode 4 turns to the main view and keeps the pinned one aside for the return to mode 1.
  ReplayManager::SetMode(4);
  EXPECT_EQ(ReplayManager::CurrentView(), ReplayManager::MainView());
  ReplayManager::SetMode(1);
  EXPECT_EQ(ReplayManager::CurrentView(), &pinned) << "the saved view comes back";
  ReplayManager::PlayView(&pinned);
  ReplayManager::SetMode(2);
  EXPECT_EQ(ReplayManager::CurrentView(), ReplayManager::MainView());
  EXPECT_TRUE(ReplayManager::SetMode(3));
  // False does not mean that nothing happened: the unknown mode is stored as the state all the
  // same.
  EXPECT_FALSE(ReplayManager::SetMode(9));
  EXPECT_EQ(ReplayManager::State(), 9) << "any other value is stored";
  ReplayManager::SetMode(1);
}

TEST_F(ReplayManagerTest, AViewAtItsEndPausesOnTheNextTick) {
  Record(0, 20);
  ReplayManager::PlayRange(0, 5 * 330, 100.0f);
  MainReplayInterface* view = View();
  // One second would be worth 30 frames and the cap allows 10, but the range ends at frame 5.
  Tick(1000);
  EXPECT_EQ(view->currentFrame, view->endFrame);
  // Reaching the end does not pause by itself; the state changes on the following tick.
  EXPECT_EQ(ReplayManager::State(), 5);
  EXPECT_EQ(positions.back().value, 4) << "the end frame itself is not played";
  Tick(33);
  EXPECT_EQ(ReplayManager::State(), 2);
  ReplayManager::SetMode(1);
}

TEST_F(ReplayManagerTest, TheReplayMenuOpensFourSecondsBack) {
  Record(0, 400);
  g_ZYVTimer.SetTime(399 * 330);
  ReplayManager::SetMode(3);
  ReplayManager::SetMode(4);
  MainReplayInterface* view = ReplayManager::CurrentView();
  // The value -1 puts the end on the newest frame, here step 399.
  view->SetEnd(-1);
  view->SetStart(g_ZYVTimer.simClock.Now());
  ReplayManager::SetMode(2);
  view->speed = 100.0f;
  view->speedCurve = nullptr;
  EXPECT_EQ(gReplay.ring->CountFrames(), 400);
  // Leaves only what the step back itself plays to be counted.
  positions.clear();
  view->StepBack(120);
  EXPECT_EQ(view->TimeOf(view->currentFrame), (399 - 120) * 330);
  // Stepping back before the start takes the start along, while the end stays at the newest frame.
  EXPECT_EQ(view->TimeOf(view->startFrame), (399 - 120) * 330);
  EXPECT_EQ(view->TimeOf(view->endFrame), 399 * 330);
  ASSERT_EQ(positions.size(), 1u);
  EXPECT_EQ(positions[0].value, 279);
  // The jump flag tells providers that the view did not arrive here by playing on.
  EXPECT_EQ(positions[0].flags & REPLAY_PLAY_JUMP, REPLAY_PLAY_JUMP);
  EXPECT_EQ(view->PositionFromOldest(), 279);
  ReplayManager::SetMode(1);
  EXPECT_EQ(g_ZYVTimer.hold, 0);
}

// 600 recorded steps played from the oldest frame at 100 % and 37 %.
TEST_F(ReplayManagerTest, ARecordingPlaysBackWholeInOrderAtAnySpeed) {
  Record(0, 600);
  // At 100 % a tick of 33 ms is 99 hundredths of a frame; at 37 % it is 36, so frames are played
  // on several ticks in a row.
  for (float speed : {100.0f, 37.0f}) {
    positions.clear();
    counters.clear();
    events.clear();
    ReplayManager::PlayRange(0, 599 * 330, speed);
    View();
    // The pause at the end stops the loop. At 37 % that takes some 1660 ticks, so the limit only
    // matters if playback hangs.
    for (int tick = 0; tick < 10000 && ReplayManager::State() == 5; ++tick) Tick(33);
    ASSERT_EQ(ReplayManager::State(), 2) << speed;
    int32_t expected = 0;
    for (const Seen& s : positions) {
      // A value may repeat or go up by one; anything else is a skipped frame or a step backwards.
      ASSERT_TRUE(s.value == expected || s.value == expected + 1) << speed << " skipped to " << s.value;
      expected = s.value;
      EXPECT_EQ(s.next, s.value + 1) << speed;
    }
    // The end frame 599 is not played, so 598 is the last value.
    EXPECT_EQ(expected, 598) << speed;
    for (const Seen& s : counters) ASSERT_EQ(s.next, s.value + 3) << speed;
    std::vector<int32_t> wanted;
    // Steps 0, 7 and so on up to 595, although slow playback stays on the same frame for several
    // ticks.
    for (int32_t e = 0; e <= 598; e += 7) wanted.push_back(e);
    EXPECT_EQ(events, wanted) << "each event once, in its own frame, none skipped";
    ReplayManager::SetMode(1);
  }
  // Cutting back and recording on continues the chain cleanly.
  gReplay.ring->DiscardAfter(300 * 330);
  // The cut changes which slot the ring records into, and the providers hold their own pointer to
  // it. Without this line they would go on writing into the old one.
  gReplay.providers->currentEntry = gReplay.ring->CurrentEntry();
  // The cut dropped step 300 itself, so recording takes up there and steps 0 to 319 make 320
  // frames.
  Record(300, 320);
  EXPECT_EQ(gReplay.ring->CountFrames(), 320);
  ReplayManager::PlayRange(290 * 330, 319 * 330, 100.0f);
  View();
  // Removes the values of the earlier playback, so that the last one below comes from this range.
  positions.clear();
  for (int tick = 0; tick < 200 && ReplayManager::State() == 5; ++tick) Tick(33);
  ASSERT_FALSE(positions.empty());
  EXPECT_EQ(positions.back().value, 318);
  ReplayManager::SetMode(1);
}

TEST_F(ReplayManagerTest, ShutdownIsSafeTwiceAndFromTheExitHandler) {
  CAMTEST_OpenCameraCategories();
  CAutoReplayManager::Init();
  ASSERT_NE(CAutoReplayManager::Get(), nullptr);
  // Shutting down the replay manager also takes the automatic replay manager with it.
  ReplayManager::Shutdown();
  EXPECT_FALSE(ReplayManager::HasParts());
  EXPECT_EQ(ReplayManager::State(), 0);
  EXPECT_EQ(CAutoReplayManager::Get(), nullptr);
  ReplayManager::Shutdown();
  // The exit handler may run after an ordinary shutdown, so it has to accept that the parts are
  // already gone.
  REPLAY_ExitHandler();
  EXPECT_EQ(ReplayManager::CurrentView(), nullptr);
  EXPECT_FALSE(ReplayManager::Ready());
  EXPECT_FALSE(ReplayManager::RegisterDataProvider("Crowd"));
  // With no ring to record into, this call has to return without effect.
  ReplayManager::RecordFrame(330);
  // A new init after a shutdown brings back a manager that accepts providers.
  _InitLoop_Replay(2097152, 0, 0.75f);
  EXPECT_TRUE(ReplayManager::RegisterDataProvider("Crowd"));
  // A name is accepted once; the repeat is refused and the first registration stays.
  EXPECT_FALSE(ReplayManager::RegisterDataProvider("Crowd"));
  EXPECT_TRUE(ReplayManager::HasDataProvider("Crowd"));
  EXPECT_EQ(ReplayManager::Budget(), 2097152);
}

TEST(AutoReplayManager, ItsElapsedTimerStartsOnTheClockItIsGiven) {
  g_ZYVTimer.Init();
  CAMTEST_OpenCameraCategories();  // the manager's category, which the match opens
  CAutoReplayManager::Init();
  CAutoReplayManager* manager = CAutoReplayManager::Get();
  ASSERT_NE(manager, nullptr);
  CAutoReplayManager::Init();
  EXPECT_EQ(CAutoReplayManager::Get(), manager) << "a second Init keeps the manager";
  // A time other than zero, so that a start taken from this clock differs from an unset one.
  g_ZYVTimer.simClock.SetTime(4950);
  ASSERT_TRUE(manager->SetClock(&g_ZYVTimer.simClock));
  EXPECT_EQ(manager->ElapsedTimer()->clock, &g_ZYVTimer.simClock);
  EXPECT_EQ(manager->ElapsedTimer()->startTime, 4950);
  // Changing to another clock has to replace the one given before.
  ASSERT_TRUE(manager->SetClock(&g_ZYVTimer.realTimeClock));
  EXPECT_EQ(manager->ElapsedTimer()->clock, &g_ZYVTimer.realTimeClock);
  // No fixture cleans up here, and a later Init would keep this instance instead of making a new
  // one.
  CAutoReplayManager::Destroy();
}

}  // namespace replay_manager_test
