// The automatic replay shots over a recorded ring: the speed that fits a clip
// into its seconds, the clip each kind cuts, the cameras it asks for and the
// frames its replay delivers, timed on a wall clock of the test's own.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "camera/camera_hilights.h"
#include "camera/camera_manager.h"
#include "camera/camera_memory.h"
#include "camera/camera_rows.h"
#include "camera/camera_system.h"
#include "camera/scene_detail.h"
#include "camera/screen_transitions.h"
#include "cmn/render_qxgl/crowd.h"
#include "platform/events/event_dispatcher.h"
#include "platform/math/rand.h"
#include "platform/runtime/game_timer.h"
#include "replay/auto_replay_manager.h"
#include "replay/auto_replay_shot.h"
#include "replay/instant_replay.h"
#include "replay/replay_manager.h"
#include "replay/replay_package.h"

namespace auto_replay_test {

// Recorded frames lie this many ticks apart: Record stamps step n with n * kStep, so at 330 ticks
// a step Record(0, 800) leaves its newest frame at 263,670. Checks against a requested time allow
// one kStep of difference, because a clip can only begin or end on a recorded frame.
constexpr int32_t kStep = CGameTimer::kUnitsPerStep;
constexpr int32_t kTickMs = 25;

// Every frame the replay delivers: its recorded time, once per frame entered.
std::vector<int32_t> played;
// The provider callbacks carry no context argument, so the provider and the step being recorded
// live at namespace scope. SetUp must fill stepProvider before the first Record.
DataProvider* stepProvider = nullptr;
int32_t recordingStep = 0;

void RecordStep() { stepProvider->Submit(&recordingStep, sizeof recordingStep, 0); }

void PlayStep(const ReplayPlaybackInfo* info) {
  // A recorded frame can stay current over several ticks when the clip plays slowly. Only the call
  // that carries the entering flag counts, so each entry into a frame adds one time.
  if ((info->flags & REPLAY_PLAY_ENTERING) != 0) played.push_back(info->time);
}

class AutoReplay : public ::testing::Test {
 protected:
  void SetUp() override {
    CAMTEST_OpenCameraCategories();
    EVInit();
    // The camera system and the replay run on two clocks. This one keeps its set time through the
    // tests, while Frame advances only the wall clock.
    cameraClock.SetRate(9900, 330);
    cameraClock.SetTime(100000);
    CM_InitRows();
    CM_Init(&cameraClock);
    g_ZYVTimer.Init();
    _InitLoop_Replay(2097152, 0, 0.75f);
    stepProvider = DataProviderManager::Register(RecordStep, PlayStep, nullptr, "Step");
    ASSERT_TRUE(ReplayManager::Ready());
    // At a rate of 1000 a unit of the wall clock is a millisecond, so Advance(25) is one 25 ms
    // tick.
    wall.rateA = wall.rateB = 1000;
    wall.SetTime(0);
    CAutoReplayManager::Init();
    manager = CAutoReplayManager::Get();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->SetClock(&wall));
    // GoogleTest builds a new fixture for each test, but this vector is global and would still
    // hold the frames of the test before.
    played.clear();
  }
  void TearDown() override {
    // The automatic replay manager drives the replay manager and the camera, so it goes before
    // both of them.
    CAutoReplayManager::Destroy();
    ReplayManager::Shutdown();
    CM_Shutdown();
    CM_ClearPlayerHighlights();
    CrowdControl::Shutdown();
    EVShutdown();
    // Some tests hand over a generator that is a local of the test body. It no longer exists here,
    // and a test that stops at a failed assertion never reaches its own reset.
    RAND_setgenerator(nullptr);
  }

  // Records steps from..to-1 of live play.
  static void Record(int32_t from, int32_t to) {
    // The global is itself the loop variable because RecordStep submits its value. The end is
    // exclusive: after Record(0, 500) the newest frame is step 499.
    for (recordingStep = from; recordingStep < to; ++recordingStep) ReplayManager::RecordFrame(recordingStep * kStep);
  }

  // One frame of the director: the manager's update, then the replay view's
  // tick while a replay plays, on the wall clock.
  void Frame(int32_t ms = kTickMs) {
    // Time moves before the update, so the manager decides on the new time first. If that update
    // ends the replay, the state is already back to 1 and the view gets no further tick.
    wall.Advance(ms);
    manager->Update();
    if (ReplayManager::State() != 1) {
      // The view is fetched again after the update, since the update may have started or changed
      // it.
      MainReplayInterface* view = ReplayManager::CurrentView();
      if (view) {
        view->timer.clock = &wall;
        view->Tick();
      }
    }
  }
  // The first frame runs the first step; the view plays on the wall clock from there.
  void FirstFrame() {
    manager->Update();
    if (MainReplayInterface* view = ReplayManager::CurrentView(); view && ReplayManager::State() != 1) {
      view->timer.clock = &wall;
      // Restarting drops whatever the timer had counted on its earlier clock, so this tick plays
      // the clip's first frame with no time elapsed. Frame must not restart it, or each tick would
      // lose the time just advanced.
      view->timer.Restart();
      view->Tick();
    }
  }
  // Milliseconds from the first step until the manager lets the shot go.
  int32_t RunToEnd(int32_t ms = kTickMs) {
    FirstFrame();
    int32_t elapsed = 0;
    // The limit stops a replay that never ends from hanging the test; the returned 60,000 ms or
    // more then fails the caller's comparison. The result is a multiple of ms, so exact checks
    // need a step that divides the expected length.
    while (manager->HoldsReplay() && elapsed < 60000) {
      Frame(ms);
      elapsed += ms;
    }
    return elapsed;
  }

  CValueClock cameraClock;
  CValueClock wall;
  CAutoReplayManager* manager = nullptr;
};

// A generator whose first draws, modulo 100, fall in the ranges asked for
// (seeds spread over the whole range: neighbouring seeds draw alike).
PlatformRandom GeneratorDrawing(const std::vector<std::pair<int, int>>& ranges) {
  // Multiplying by an odd constant maps different k to different 32-bit seeds. The search is
  // deterministic, so a given list of ranges yields the same generator on every run; an empty list
  // accepts the first seed.
  for (uint32_t k = 1; k < 1000000; ++k) {
    const uint32_t seed = k * 2654435761u;
    PlatformRandom probe;
    probe.Seed(seed);
    bool fits = true;
    for (const auto& [low, high] : ranges) {
      const int r = static_cast<int>(probe.Next() % 100u);
      fits = fits && r >= low && r <= high;
    }
    if (fits) {
      // The probe has already used up the draws that were tested. A second generator with the same
      // seed gives them to the caller from the beginning.
      PlatformRandom chosen;
      chosen.Seed(seed);
      return chosen;
    }
  }
  // This failure does not stop the test; the caller goes on with a default generator.
  ADD_FAILURE() << "no seed draws the ranges asked for";
  return PlatformRandom();
}

TEST(AutoReplaySpeed, PlaysTheClipInItsSeconds) {
  // 30,000 ticks are 3.0303 seconds of recording at 9,900 ticks a second. Shown in 5 seconds, that
  // is 60.606 percent of live speed.
  EXPECT_NEAR(ReplaySpeed(30000, 5.0f), 60.606f, 0.001f);
  EXPECT_EQ(ReplaySpeed(30000, 0.0f), 0.0f);
  EXPECT_EQ(ReplaySpeed(0, 5.0f), 0.0f);
  EXPECT_EQ(ReplaySpeed(-9900, 5.0f), 0.0f);
  // The seconds are rounded to whole 1/120 s frames: 0.004 * 120 = 0.48 becomes 0, and a zero
  // length gives speed 0 instead of a division by zero.
  EXPECT_EQ(ReplaySpeed(9900, 0.004f), 0.0f) << "under half a frame of 1/120 s is no time";
  // Against the clip's real length: ticks / 9,900 seconds of recording in the given seconds.
  std::mt19937 random(146);
  // Each of these is a whole number of 1/120 s frames, for example 7.25 * 120 = 870, so the
  // rounding costs nothing and the tight relative tolerance holds.
  const float seconds[] = {0.5f, 1.0f, 2.5f, 4.0f, 5.0f, 7.25f};
  for (int i = 0; i < 500; ++i) {
    const int32_t ticks = std::uniform_int_distribution<int32_t>(1, 200000)(random);
    const float s = seconds[i % 6];
    const double exact = 100.0 * ticks / 9900.0 / s;
    EXPECT_NEAR(ReplaySpeed(ticks, s), exact, exact * 1e-5) << ticks << " in " << s;
  }
}

TEST(AutoReplayPick, TheWeightsChooseInTheirOrderAndAnEmptyTotalGivesTheFirst) {
  // The order is weights, their total, then the values. Adding up the weights gives the limits 30,
  // 55, 85, 95 and 100: a draw of 29 is still below 30 and picks 8, while 30 picks 13.
  const RandomPickTable table = {{30, 25, 30, 10, 5}, 100, {8, 13, 7, 14, 10}};
  // Draws modulo 100 at the edges of the weights: 0-29, 30-54, 55-84, 85-94, 95-99.
  const struct {
    int low, high, value;
  } rows[] = {{0, 0, 8}, {29, 29, 8}, {30, 30, 13}, {54, 54, 13}, {55, 55, 7},
              {84, 84, 7}, {85, 85, 14}, {94, 94, 14}, {95, 95, 10}, {99, 99, 10}};
  for (const auto& row : rows) {
    PlatformRandom generator = GeneratorDrawing({{row.low, row.high}});
    RAND_setgenerator(&generator);
    EXPECT_EQ(RandomPick(table), row.value) << "draw " << row.low;
  }
  RandomPickTable empty = {{0}, 0, {42, 7}};
  EXPECT_EQ(RandomPick(empty), 42);
  // This test has no fixture to reset the generator, so it takes its own local one out again.
  RAND_setgenerator(nullptr);
}

TEST(AutoReplayPick, TheSecondCameraFollowsTheSwitchRules) {
  const Vector3 north = {0, 300, 1000}, south = {0, 300, -1000};
  const Vector3 nearTarget = {0, 0, 500}, farTarget = {0, 0, 2000};
  const struct {
    int first;
    Vector3 eye;
    float referenceZ;
    Vector3 target;
    // One range per draw, in the order the rule makes them. {35, 99} then {0, 29} makes the first
    // chance fail and the second succeed, which turns camera 7 into 14.
    std::vector<std::pair<int, int>> draws;
    int expected;
  } rows[] = {
      {13, north, 100, nearTarget, {{0, 34}}, 10},
      {13, north, 100, nearTarget, {{35, 99}}, 13},
      // 8 past the mark (reference ahead, eye beyond the target point).
      {8, north, 100, nearTarget, {{0, 49}}, 9},
      {8, north, 100, nearTarget, {{50, 99}}, 8},
      // 8 short of the mark; a reference behind turns the comparison round.
      {8, north, 100, farTarget, {{0, 34}}, 10},
      {8, north, 100, farTarget, {{35, 99}}, 8},
      {8, south, -100, nearTarget, {{0, 49}}, 9},
      // 7 from the other end always cuts to 10, drawing nothing.
      {7, south, 100, nearTarget, {}, 10},
      {7, north, 100, nearTarget, {{0, 34}}, 9},
      {7, north, 100, nearTarget, {{35, 99}, {0, 29}}, 14},
      {7, north, 100, nearTarget, {{35, 99}, {30, 99}}, 7},
      {10, north, 100, nearTarget, {}, 10},
      {14, south, 100, farTarget, {}, 14},
  };
  for (const auto& row : rows) {
    PlatformRandom generator = GeneratorDrawing(row.draws);
    RAND_setgenerator(&generator);
    EXPECT_EQ(AUTOREPLAY_SecondCamera(row.first, row.eye, row.referenceZ, row.target), row.expected)
        << "first " << row.first << " eye z " << row.eye.z << " reference z " << row.referenceZ;
  }
  RAND_setgenerator(nullptr);
}

TEST_F(AutoReplay, APairShotPlaysItsClipOnTheScorerAndEndsAfterFiveSeconds) {
  // The clip from 130,000 to 160,000 lies well inside the 263,670 ticks recorded, so the newest
  // frame does not shorten it.
  Record(0, 800);
  {
    const int32_t p0 = 150000;
    CAutoReplayShot* shot = CAutoReplayShot::Create(AUTOREPLAY_PAIR, p0, 3, 25, -1);
    ASSERT_NE(shot, nullptr);
    ASSERT_TRUE(shot->IsReady());
    EXPECT_EQ(shot->EventTime(), p0);
    ASSERT_TRUE(manager->StartShot(shot));
    EXPECT_TRUE(REPLAYPKG_MessageShown());
    // No step has run yet: starting a shot only hands it over, and the first update moves the
    // counter to 0.
    EXPECT_EQ(shot->stepCounter, -1);
    FirstFrame();
    // Highlights and camera effects are checked while the replay still runs, because its end gives
    // the camera slot back.
    EXPECT_FLOAT_EQ(CM_GetPlayerHighlight(3), 1.0f);
    EXPECT_FLOAT_EQ(CM_GetPlayerHighlight(25), 1.0f);
    EXPECT_EQ(CM_GetSlot(0)->kind, CM_KIND_SHOT);
    EXPECT_NE(CM_GetEffects(0) & CM_EFFECT_ROOF, 0u) << "roof on";
    EXPECT_EQ(CM_GetEffects(0) & CM_EFFECT_SCOREBOARD, 0u) << "scoreboard off";
    int32_t elapsed = 0;
    while (manager->HoldsReplay() && elapsed < 60000) {
      Frame(250);
      elapsed += 250;
    }
    EXPECT_EQ(elapsed, 5000);
    EXPECT_EQ(shot->clipStart, p0 - 20000);
    EXPECT_EQ(shot->clipEnd, p0 + 10000);
    // 82.5 ticks are 1/120 s at 9,900 ticks a second, and 600 such frames make the five seconds:
    // 30,000 / 82.5 / 600 is 60.6 percent.
    EXPECT_NEAR(shot->clipSpeed, 30000 * 100.0 / 82.5 / 600, 1e-3);
    EXPECT_EQ(shot->cameraMode, 15);
    EXPECT_EQ(KORUND_GetRequestedMode(), 15);
    EXPECT_EQ(KORUND_GetSubject(), 25);
    EXPECT_EQ(TRANS_GetPreload(), 12);
    EXPECT_EQ(ReplayManager::State(), 1) << "back to recording";
    EXPECT_FALSE(REPLAYPKG_MessageShown());
    EXPECT_EQ(CM_GetSlot(0)->kind, CM_KIND_IDLE) << "the replay camera goes idle";
    // The manager does not free a shot when it ends. The shot stays readable afterwards, and the
    // test that created it deletes it.
    delete shot;
  }
}

TEST_F(AutoReplay, AClipOfAnyLengthEndsExactlyFiveSecondsAfterItsFirstStep) {
  Record(0, 800);
  // Pinned ranges from 10,000 to 60,000 ticks past their start + 17,000.
  for (int32_t length : {10000, 30000, 60000}) {
    for (int32_t ms : {25, 250, 1000}) {
      const int32_t handle = PINNED_Pin(30000, 30000 + 17000 + length, nullptr, 1, 0);
      ASSERT_GT(handle, 0);
      // Handles count from 1 and the table from 0; a handle of 0 or less means nothing was pinned.
      PinnedReplay* pinned = ReplayManager::Pinned()->At(handle - 1);
      CAutoReplayShot* shot = CAutoReplayShot::Create(AUTOREPLAY_PAIR, 0, 1, 2, -1, pinned);
      manager->StartShot(shot);
      EXPECT_EQ(RunToEnd(ms), 5000) << length << " ticks in steps of " << ms << " ms";
      EXPECT_NEAR(shot->clipEnd - shot->clipStart, length, kStep) << length;
      delete shot;
      // The shot was created with this pinned range, so it is deleted before the range is
      // released.
      PINNED_Unpin(handle);
    }
  }
}

TEST_F(AutoReplay, TheReplayDeliversTheClipsFramesInOrderFromItsStart) {
  Record(0, 500);
  // A 30,000-tick clip at 60.6 %: 45 hundredths of a frame a 25 ms tick, 90 frames in 5 s of its 90.9.
  const int32_t p0 = 66000;
  CAutoReplayShot* shot = CAutoReplayShot::Create(AUTOREPLAY_PAIR, p0, 1, 2, -1);
  manager->StartShot(shot);
  FirstFrame();
  MainReplayInterface* view = ReplayManager::CurrentView();
  ASSERT_NE(view, nullptr);
  // 46,000 is not a multiple of 330: the neighbouring frames are at 45,870 and 46,200. The real
  // start is therefore read from the view and used as the base for the times below.
  const int32_t firstTime = view->TimeOf(view->startFrame);
  EXPECT_LE(std::abs(firstTime - (p0 - 20000)), kStep) << "the clip starts at the recorded frame of its start";
  Frame();
  // 25 ms is 0.75 of a frame at 30 frames a second; at 60.6 percent that is 0.4545, kept as 45
  // whole hundredths.
  EXPECT_EQ(view->fraction, 45);
  while (manager->HoldsReplay()) Frame();
  // The first frame counts as one. The 200th tick ends the replay before the view moves, so 199
  // ticks of 45 hundredths make 89.55, which enters 89 more frames.
  ASSERT_EQ(played.size(), 90u);
  for (size_t i = 0; i < played.size(); ++i) EXPECT_EQ(played[i], firstTime + static_cast<int32_t>(i) * kStep) << i;
  EXPECT_EQ(view->currentFrame, view->endFrame) << "the end moves the view to its end";
  // Recording goes on from the step after the last one recorded.
  Record(500, 501);
  EXPECT_EQ(ReplayManager::Ring()->TimeOf(ReplayManager::Ring()->lastClosed), 500 * kStep);
  delete shot;
}

TEST_F(AutoReplay, SavesAndStoppagesCutTheirClipToTheNewestFramePairsAndHitsDoNot) {
  Record(0, 100);
  const int32_t newest = 99 * kStep;
  // The newest frame is at 32,670 and the event at 27,670, so the usual end 10,000 ticks later,
  // 37,670, is past the recording. Only then do the kinds that cut to the newest frame differ from
  // those that do not.
  const int32_t p0 = newest - 5000;
  const struct {
    int32_t kind, p1, p2, p3, viewPlayer, mode, subject, end;
    float seconds;
  } rows[] = {
      {AUTOREPLAY_PAIR, 4, 5, -1, 4, 15, 5, p0 + 10000, 5.0f},
      {AUTOREPLAY_HIT, 4, 5, -1, 4, 15, 5, p0 + 10000, 5.0f},
      {AUTOREPLAY_SAVE, p0 - 100, 6, 19, 19, 16, 19, newest, 4.0f},
      {AUTOREPLAY_STOPPAGE, 4, 5, -1, 4, 15, 5, newest, 4.0f},
      {AUTOREPLAY_STOPPAGE, 4, -1, -1, 4, 15, 4, newest, 4.0f},
  };
  for (const auto& row : rows) {
    CM_ClearPlayerHighlights();
    CAutoReplayShot* shot = CAutoReplayShot::Create(row.kind, p0, row.p1, row.p2, row.p3);
    manager->StartShot(shot);
    EXPECT_EQ(manager->Phase(), row.kind == AUTOREPLAY_SAVE ? 3 : 0);
    FirstFrame();
    EXPECT_EQ(shot->clipStart, p0 - 20000) << row.kind;
    EXPECT_EQ(shot->clipEnd, row.end) << row.kind;
    EXPECT_EQ(shot->cameraMode, row.mode) << row.kind;
    EXPECT_EQ(KORUND_GetSubject(), row.subject) << row.kind;
    EXPECT_EQ(CM_GetRow(0)->target, row.viewPlayer + 9) << row.kind << ": the view is on the player";
    // No wall time has passed since the first step, so the countdown still holds the shot's full
    // length and can be compared exactly.
    EXPECT_EQ(shot->countdown, row.seconds) << row.kind;
    EXPECT_NE(CM_GetEffects(0) & CM_EFFECT_ROOF, 0u) << "roof on";
    EXPECT_EQ(CM_GetEffects(0) & CM_EFFECT_SCOREBOARD, 0u) << "scoreboard off";
    // The replay is ended before its shot is deleted, so the manager lets go of it and the next
    // row starts from recording.
    manager->EndReplay();
    delete shot;
  }
}

TEST_F(AutoReplay, WithNothingRecordedSavesStoppagesAndSpansEndAtTimeZeroAndPlayNothing) {
  // Only kinds whose end is cut to the newest frame are listed. With an empty ring that end is 0,
  // before the clip's start, and a length below zero gives speed 0.
  for (int32_t kind : {AUTOREPLAY_SAVE, AUTOREPLAY_STOPPAGE, AUTOREPLAY_MULTI}) {
    CAutoReplayShot* shot = CAutoReplayShot::Create(kind, 50000, 40000, 3, 4);
    EXPECT_EQ(shot->IsReady(), kind == AUTOREPLAY_MULTI) << kind;
    // StartShot is called even for the kinds that are not ready: the shot still runs its steps,
    // but no playback begins.
    manager->StartShot(shot);
    FirstFrame();
    EXPECT_EQ(shot->clipEnd, 0) << kind;
    EXPECT_EQ(shot->clipSpeed, 0.0f) << kind;
    EXPECT_EQ(ReplayManager::State(), 1) << kind << ": nothing plays";
    RunToEnd();
    EXPECT_TRUE(played.empty()) << kind;
    delete shot;
  }
}

TEST_F(AutoReplay, ASpanShowsTwoCamerasTwoAndAHalfSecondsApart) {
  Record(0, 600);
  PlatformRandom generator;
  generator.Seed(7);
  RAND_setgenerator(&generator);
  // The twin has the same seed and makes the first draw in advance. Drawing from the installed
  // generator instead would use up the number the shot is about to take.
  PlatformRandom twin;
  twin.Seed(7);
  const int draw = static_cast<int>(twin.Next() % 100u);
  // These are the summed weights of the first camera's choice: 30 for 8, 25 for 13, 30 for 7, 10
  // for 14 and 5 for 10.
  const int expectedFirst = draw < 30 ? 8 : draw < 55 ? 13 : draw < 85 ? 7 : draw < 95 ? 14 : 10;
  // A span takes two times, the later one first, then two players. The clip runs from 20,000 ticks
  // before the earlier time to 5,000 after the later one, and 155,000 is still before the newest
  // frame at 197,670.
  CAutoReplayShot* shot = CAutoReplayShot::Create(AUTOREPLAY_MULTI, 150000, 120000, 3, 30);
  manager->StartShot(shot);
  EXPECT_EQ(manager->Phase(), 3);
  EXPECT_EQ(shot->p[4], 5);
  FirstFrame();
  EXPECT_EQ(shot->cameraMode, expectedFirst);
  EXPECT_EQ(KORUND_GetRequestedMode(), expectedFirst);
  EXPECT_EQ(shot->clipStart, 100000);
  EXPECT_EQ(shot->clipEnd, 155000);
  EXPECT_EQ(ReplayManager::State(), 5);
  EXPECT_NE(CM_GetSlot(0)->kind, CM_KIND_SHOT) << "the replay camera starts with the second camera";
  int32_t elapsed = 0;
  // The counter stays at 0 while the first camera's step lasts. The elapsed time is not reset
  // afterwards, so the final 5,000 ms cover both cameras.
  while (shot->stepCounter == 0) {
    Frame(250);
    elapsed += 250;
  }
  EXPECT_EQ(elapsed, 2500);
  EXPECT_EQ(CM_GetSlot(0)->kind, CM_KIND_SHOT);
  EXPECT_FLOAT_EQ(CM_GetPlayerHighlight(30), 1.0f);
  while (manager->HoldsReplay()) {
    Frame(250);
    elapsed += 250;
  }
  EXPECT_EQ(elapsed, 5000);
  delete shot;
  RAND_setgenerator(nullptr);
}

TEST_F(AutoReplay, EndingLeavesGameplayCoverageAloneAndHoldsReplayFollowsTheShot) {
  Record(0, 300);
  CAutoReplayShot* shot = CAutoReplayShot::Create(AUTOREPLAY_PAIR, 80000, 1, 2, -1);
  EXPECT_FALSE(manager->HoldsReplay());
  EXPECT_FALSE(manager->StartShot(nullptr));
  manager->StartShot(shot);
  EXPECT_TRUE(manager->HoldsReplay());
  FirstFrame();
  EXPECT_TRUE(manager->HoldsReplay());
  // Gameplay takes the camera slot while the replay is still running. Ending the replay must then
  // leave the slot alone, whereas a slot still showing the replay's shot goes idle.
  CM_GameplayCoverage(0);
  manager->EndReplay();
  EXPECT_FALSE(manager->HoldsReplay());
  EXPECT_EQ(CM_GetSlot(0)->kind, CM_KIND_COVERAGE);
  EXPECT_EQ(ReplayManager::State(), 1);
  manager->EndReplay();  // nothing to end
  EXPECT_EQ(ReplayManager::State(), 1);
  delete shot;
}

TEST_F(AutoReplay, APinnedShotPlaysThePinnedRangeFromItsStartPlus17000AtConstantSpeed) {
  Record(0, 400);
  const int32_t handle = PINNED_Pin(20000, 100000, nullptr, 5, 0);
  ASSERT_GT(handle, 0);
  PinnedReplay* pinned = ReplayManager::Pinned()->At(handle - 1);
  // Pinning settles on recorded frames, so the real ends are read back instead of assuming 20,000
  // and 100,000.
  const int32_t pinStart = pinned->TimeOf(pinned->startFrame), pinEnd = pinned->TimeOf(pinned->endFrame);
  // The event time is far past anything recorded, so a clip taken from it instead of the pinned
  // range would show in the checks below.
  CAutoReplayShot* shot = CAutoReplayShot::Create(AUTOREPLAY_PAIR, 999999, 1, 2, -1, pinned);
  EXPECT_TRUE(shot->IsReady()) << "a pinned shot is ready whatever the recording holds";
  manager->StartShot(shot);
  FirstFrame();
  EXPECT_EQ(ReplayManager::CurrentView(), pinned);
  EXPECT_EQ(shot->clipStart, pinStart + 17000);
  EXPECT_EQ(shot->clipEnd, pinEnd);
  EXPECT_EQ(pinned->speedCurve, nullptr);
  // About 63,000 ticks in five seconds is some 127 percent. A 25 ms tick then moves about 0.95 of
  // a frame, so even above live speed no recorded frame is skipped.
  EXPECT_NEAR(pinned->speed, ReplaySpeed(pinEnd - pinStart - 17000, 5.0f), 1e-4);
  ASSERT_FALSE(played.empty());
  EXPECT_LE(std::abs(played.front() - (pinStart + 17000)), kStep);
  // RunToEnd begins with another first frame, but the wall clock has not moved since the last one,
  // so restarting the timer loses no playing time.
  RunToEnd();
  for (size_t i = 1; i < played.size(); ++i) EXPECT_EQ(played[i] - played[i - 1], kStep);
  delete shot;
  PINNED_Unpin(handle);
}

}  // namespace auto_replay_test
