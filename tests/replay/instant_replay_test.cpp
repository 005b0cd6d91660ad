// The instant-replay player over the replay manager's main view: moves,
// steps and the frame of the last move, playing on to the end of the
// recording at the player's speed, an empty and a lapped ring. Places count
// from the ring's oldest frame; step n is recorded at n x 330.
#include "replay/instant_replay.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/runtime/game_timer.h"
#include "replay/replay_manager.h"

namespace instant_replay_test {

// Records a run of steps through one provider and drives an InstantReplayPlayer over the result.
// RecordFrame leads to RecordTime, which submits the step's time; playback leads to PlayTime,
// which logs the frames it enters in played. Tests judge the player by its place in the ring, by
// its remembered frame and by that log. The provider, the log, the replay manager and the game
// timer are shared statics, so SetUp starts them anew and TearDown leaves replay mode before
// shutting down. Frames have to be recorded, and the game timer set to the live time, before the
// menu opening is imitated.
DataProvider* stepProvider = nullptr;
// The times of the frames played to the provider, entering each.
std::vector<int32_t> played;

void RecordTime() {
  const int32_t time = ReplayManager::RecordTime();
  stepProvider->Submit(&time, sizeof time, 0);
}
void PlayTime(const ReplayPlaybackInfo* info) {
  // At slow speeds a frame is played again on later ticks while the view stays within it. Without
  // the entering flag such a frame would be logged more than once.
  if (info->flags & REPLAY_PLAY_ENTERING) played.push_back(info->time);
}

class InstantReplay : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ZYVTimer.Init();
    _InitLoop_Replay(2097152, 0, 0.75f);
    stepProvider = DataProviderManager::Register(RecordTime, PlayTime, nullptr, "Step");
    ASSERT_NE(stepProvider, nullptr);
    // The provider has to be registered after the init above and before this call, which the
    // recording waits for.
    ASSERT_TRUE(ReplayManager::Ready());
    played.clear();
  }
  void TearDown() override {
    // A test may end paused with the game clock held. Mode 1 lifts the hold and puts the live time
    // back while the replay parts still exist.
    ReplayManager::SetMode(1);
    ReplayManager::Shutdown();
  }
  static void Record(int steps) {
    for (int step = 0; step < steps; ++step) ReplayManager::RecordFrame(step * REPLAY_STEP_UNITS);
  }
  static int Place() { return ReplayManager::MainView()->PositionFromOldest(); }
  static int32_t CurrentTime() {
    const MainReplayInterface* view = ReplayManager::MainView();
    return view->TimeOf(view->currentFrame);
  }
  // The replay menu's opening: the newest frame, the live time, paused, four seconds back.
  void OpenAtTheLiveTime() {
    ReplayManager::SetMode(3);
    ReplayManager::SetMode(4);
    player.MoveToNewest();
    // The live time is read from the simulation clock, so the caller sets it first. With 400 steps
    // and the clock at 399 x 330 this lands on place 399, and the 120 steps back leave place 279.
    player.MoveToTime(g_ZYVTimer.simClock.Now());
    ReplayManager::SetMode(2);
    player.SetSpeed(100.0f);
    player.ClearSpeedCurve();
    player.StepBack(120);
    player.ShowCurrent();
    // From here the view's time moves only when Play advances wall, which makes the number of
    // frames per tick exact.
    ReplayManager::MainView()->timer.clock = &wall;
  }
  // Menu playback from now, then ticks of ms each as the frame step ticks the current view.
  void Play(int ticks, int32_t ms) {
    ReplayManager::SetMode(4);
    // The opening swapped the clock under the running timer, so its start has to be taken again on
    // wall before the first tick.
    player.RestartTimer();
    for (int i = 0; i < ticks; ++i) {
      wall.Advance(ms);
      // A paused replay is in state 2, so ticks left over after the end still reach the view, and
      // the tests see that it stays where it paused.
      if (ReplayManager::State() != 1) ReplayManager::CurrentView()->Tick();
    }
  }
  InstantReplayPlayer player;
  CValueClock wall;
};

TEST_F(InstantReplay, MovesAndStepsStayWithinTheRecordingAndOnlyMovesAreRemembered) {
  Record(300);
  ASSERT_EQ(InstantReplayPlayer::TotalFrames(), 300);
  const int newest = ReplayManager::Ring()->lastClosed;
  struct Row {
    const char* what;
    std::function<void(InstantReplayPlayer&)> act;
    int place;
    // Whether LastMoveFrame takes the new frame; otherwise it has to keep the one from before the
    // act.
    bool remembered;
  };
  // Places are held within 0 to 299: 10 - 15 gives 0 and 280 + 50 gives 299. The time 200 x 330 +
  // 100 lies between steps 200 and 201 and takes the earlier one.
  const Row rows[] = {
      {"to the newest", [](InstantReplayPlayer& p) { p.MoveToNewest(); }, 299, true},
      {"oldest, 10 on", [](InstantReplayPlayer& p) { p.MoveToOldestThenForward(10); }, 10, false},
      {"oldest, past the newest", [](InstantReplayPlayer& p) { p.MoveToOldestThenForward(5000); }, 299, false},
      {"oldest, -3 on", [](InstantReplayPlayer& p) { p.MoveToOldestThenForward(-3); }, 0, false},
      {"15 back from 10", [](InstantReplayPlayer& p) { p.MoveToOldestThenForward(10), p.StepBack(15); }, 0, false},
      {"50 on from 280", [](InstantReplayPlayer& p) { p.MoveToOldestThenForward(280), p.StepForward(50); }, 299, false},
      {"7 on from 40", [](InstantReplayPlayer& p) { p.MoveToOldestThenForward(40), p.StepForward(7); }, 47, false},
      {"to a step's time", [](InstantReplayPlayer& p) { p.MoveToTime(150 * REPLAY_STEP_UNITS); }, 150, true},
      {"to a time between steps", [](InstantReplayPlayer& p) { p.MoveToTime(200 * REPLAY_STEP_UNITS + 100); }, 200,
       true},
  };
  for (const Row& row : rows) {
    // Sets a known remembered frame, the newest, and then leaves it for place 123. No row expects
    // 123, so an act that did nothing would fail.
    player.MoveToNewest();
    player.MoveToOldestThenForward(123);
    const int before = player.LastMoveFrame();
    row.act(player);
    EXPECT_EQ(Place(), row.place) << row.what;
    EXPECT_EQ(CurrentTime(), row.place * REPLAY_STEP_UNITS) << row.what;
    EXPECT_EQ(player.FramesToNewest(), 299 - row.place) << row.what;
    EXPECT_EQ(player.LastMoveFrame(), row.remembered ? player.CurrentFrame() : before) << row.what;
    // Holds because going to place 123 from the oldest frame did not replace the remembered newest
    // frame.
    EXPECT_EQ(before, newest);
  }
}

TEST_F(InstantReplay, MoveToTakesAFrameTheRingHoldsAndShowingPlaysIt) {
  Record(100);
  player.MoveToOldestThenForward(30);
  // This is an index into the ring's slots, which MoveTo takes, and not a place counted from the
  // oldest frame.
  const int thirty = player.CurrentFrame();
  player.MoveToNewest();
  player.MoveTo(thirty);
  EXPECT_EQ(Place(), 30);
  EXPECT_EQ(player.LastMoveFrame(), ReplayManager::Ring()->lastClosed) << "a move to an index is not remembered";
  // The ring's own currentFrame is among the refused ones: it is the slot still being recorded,
  // one past the newest closed frame.
  for (int bad : {-1, REPLAY_NO_FRAME, ReplayManager::Ring()->currentFrame, 2000}) {
    player.MoveTo(bad);
    EXPECT_EQ(player.CurrentFrame(), thirty) << "frame " << bad;
  }
  player.ShowCurrent();
  // The single entry also shows that none of the moves before it played a frame as entered.
  EXPECT_EQ(played, (std::vector<int32_t>{30 * REPLAY_STEP_UNITS}));
}

TEST_F(InstantReplay, PlayingRunsOnToTheNewestFrameAndPausesThere) {
  Record(400);
  g_ZYVTimer.SetTime(399 * REPLAY_STEP_UNITS);
  OpenAtTheLiveTime();
  EXPECT_EQ(Place(), 279);
  // The move to the live time was remembered, and the 120 steps back did not change that.
  EXPECT_EQ(player.LastMoveFrame(), ReplayManager::Ring()->lastClosed);
  // Drops frame 279, which the opening has shown, so that the log starts with 280.
  played.clear();
  // A tick of 100 ms covers three frames, so 40 ticks reach the end and the other 20 find it
  // there.
  Play(60, 100);  // six seconds at 100 %: the 120 frames take four
  EXPECT_EQ(ReplayManager::State(), 2) << "paused at the end of the recording";
  EXPECT_EQ(Place(), 399);
  // Places 280 to 398 make 119 frames.
  ASSERT_EQ(played.size(), 119u) << "every frame after the one shown up to the newest, which is not played";
  for (size_t i = 0; i < played.size(); ++i) EXPECT_EQ(played[i], (280 + static_cast<int32_t>(i)) * REPLAY_STEP_UNITS);
  played.clear();
  Play(10, 100);
  EXPECT_TRUE(played.empty()) << "at the end, play pauses again at once";
  EXPECT_EQ(ReplayManager::State(), 2);
}

TEST_F(InstantReplay, TheSpeedSetsTheFramesPlayedASecond) {
  Record(400);
  const struct {
    float speed;
    int ticks;
    // At 100 % a tick of 100 ms is worth 300 hundredths of a frame. At 37 % it is 111, so ten
    // ticks give 1110, or 11 whole frames; at 1 % it is 3, so a hundred ticks are needed for 3
    // frames.
    int frames;
  } rows[] = {{100.0f, 10, 30}, {50.0f, 10, 15}, {200.0f, 10, 60}, {1.0f, 100, 3}, {37.0f, 10, 11}};
  for (const auto& row : rows) {
    g_ZYVTimer.SetTime(399 * REPLAY_STEP_UNITS);
    OpenAtTheLiveTime();
    player.SetSpeed(row.speed);
    EXPECT_FLOAT_EQ(player.Speed(), row.speed);
    Play(row.ticks, 100);
    EXPECT_EQ(Place(), 279 + row.frames) << row.speed << " %";
    // Leaves the replay so that the next row opens from live mode again.
    ReplayManager::SetMode(1);
  }
  // A curve left on the view gives way to the speed once cleared.
  const float fast[4] = {300.0f, 0.0f, 0.0f, 0.0f};
  g_ZYVTimer.SetTime(399 * REPLAY_STEP_UNITS);
  OpenAtTheLiveTime();
  // The view keeps a pointer to the local array, so the curve has to be cleared before the test
  // returns.
  ReplayManager::MainView()->speedCurve = fast;
  player.SetSpeed(50.0f);
  player.ClearSpeedCurve();
  Play(10, 100);
  EXPECT_EQ(Place(), 279 + 15);
}

TEST_F(InstantReplay, AnEmptyRingOrNoRecorderLeavesThePlayerStill) {
  EXPECT_EQ(InstantReplayPlayer::TotalFrames(), 0);
  // The index itself does not matter here; what counts is that none of the calls below changes it.
  const int frame = player.CurrentFrame();
  player.MoveToNewest();
  player.MoveToTime(5000);
  player.MoveToOldestThenForward(4);
  player.StepForward(3);
  player.StepBack(3);
  player.MoveTo(0);
  player.ShowCurrent();
  EXPECT_EQ(player.CurrentFrame(), frame);
  EXPECT_EQ(player.LastMoveFrame(), REPLAY_NO_FRAME);
  EXPECT_EQ(player.FramesToNewest(), 0);
  EXPECT_TRUE(played.empty());
  // From here there is no view behind the player, and its calls have to cope with that. TearDown
  // then shuts down a second time.
  ReplayManager::Shutdown();
  player.MoveToNewest();
  player.StepBack(1);
  player.SetSpeed(40.0f);
  player.ClearSpeedCurve();
  player.RestartTimer();
  EXPECT_EQ(player.CurrentFrame(), REPLAY_NO_FRAME);
  EXPECT_EQ(InstantReplayPlayer::TotalFrames(), 0);
  EXPECT_EQ(player.FramesToNewest(), 0);
  // The 40 % set above had no view to be stored in, so the speed reads as zero.
  EXPECT_FLOAT_EQ(player.Speed(), 0.0f);
}

TEST_F(InstantReplay, ALappedRingStartsAtItsOldestHeldFrame) {
  Record(3000);
  const int total = InstantReplayPlayer::TotalFrames();
  ASSERT_GT(total, 1000);
  ASSERT_LT(total, 3000) << "the ring has lapped";
  // The ring keeps the last total steps: if it held 2000 of the 3000, its oldest would be step
  // 1000.
  const int32_t oldest = (3000 - total) * REPLAY_STEP_UNITS;
  player.MoveToOldestThenForward(0);
  EXPECT_EQ(CurrentTime(), oldest);
  player.StepBack(5);
  EXPECT_EQ(CurrentTime(), oldest) << "nothing before the oldest";
  // Counted from place 0, where the step back was stopped.
  EXPECT_EQ(player.FramesToNewest(), total - 1);
  player.MoveToTime(10 * REPLAY_STEP_UNITS);
  EXPECT_EQ(CurrentTime(), oldest) << "a time the ring no longer holds finds its oldest frame";
  player.MoveToNewest();
  EXPECT_EQ(CurrentTime(), 2999 * REPLAY_STEP_UNITS);
  EXPECT_EQ(player.FramesToNewest(), 0);
}

}  // namespace instant_replay_test
