// The instant-replay panel over the instant-replay player and a recorded
// stretch of frames, with the cameras and the replay modes recorded. Places
// are counted from the oldest frame.
#include "gamemenu/replay_panel.h"

#include <string>
#include <vector>

#include "camera/camera_memory.h"
#include "cmn/feng_support/hud_art_names.h"
#include "gamemenu/menu_graphics.h"
#include "input_rig.h"
#include "replay/instant_replay.h"
#include "replay/replay_manager.h"

namespace {

// Frames recorded before each test; places therefore run from 0, the oldest, to 399, the newest.
constexpr int kRecorded = 400;
// This and the two indexes below follow the order of the panel's items on page 0. Button(8), for
// example, is item 15, so a change in that order has to be repeated here.
constexpr int kFirstButtonItem = 7;
constexpr int kBlackBarItem = 6;
constexpr int kClockBoxItem = 1;

class RecordingReplay : public ReplayPanelServices {
 public:
  std::vector<int> modes, cameras, cameraModes, sounds;
  int mode = 1;
  bool partsAvailable = true;
  int clock[3] = {1, 5, 7};
  // Frame i is stamped i * REPLAY_STEP_UNITS, so this is the time of the newest frame, number 399.
  int32_t time = (kRecorded - 1) * REPLAY_STEP_UNITS;
  int ReplayMode() override { return mode; }
  int32_t ReplayTime() override { return time; }
  // The mode is kept as well as logged, so ReplayMode answers with the last one set.
  void SetReplayMode(int m) override {
    mode = m;
    modes.push_back(m);
  }
  void ReplayClock(int* minutes, int* seconds, int* hundredths) override {
    *minutes = clock[0];
    *seconds = clock[1];
    *hundredths = clock[2];
  }
  void SetUserCamera(int id) override { cameras.push_back(id); }
  void SetUserCameraMode(int m) override { cameraModes.push_back(m); }
  void UserCameraControl(int, int, int) override {}
  void SetUserCameraState(int) override {}
  void EnterUserCamera() override {}
  void LeaveUserCamera() override {}
  bool PartAvailable(int) override { return partsAvailable; }
  const char* PlayerName(int) override { return "Skater"; }
  void Sound(int id) override { sounds.push_back(id); }
};

DataProvider* stepProvider = nullptr;
// The callback takes no arguments, so it reaches its provider through the global. It submits the
// frame's own time as the recorded data.
void recordStep() {
  const int32_t time = ReplayManager::RecordTime();
  stepProvider->Submit(&time, sizeof time, 0);
}

// Fixture with 400 recorded frames and the recording services in place. Tests press buttons
// through the panel's handlers and read the outcome from Place(), GMReplayPanel() and the logs.
class ReplayPanel : public InputRig {
 protected:
  void SetUp() override {
    InputRig::SetUp();
    _InitLoop_Replay(1 << 20, 0, 0.0f);
    ReplayManager::Ready();
    CAMTEST_OpenCameraCategories();
    stepProvider = DataProviderManager::Register(recordStep, nullptr, nullptr, "Step");
    ASSERT_NE(stepProvider, nullptr);
    // The provider must be registered by now, since these calls record the frames that the tests
    // move through.
    for (int i = 0; i < kRecorded; ++i) ReplayManager::RecordFrame(i * REPLAY_STEP_UNITS);
    // All the frames must still be held. If older ones had been dropped, the places in the tables
    // below would be off.
    ASSERT_EQ(InstantReplayPlayer::TotalFrames(), kRecorded);
    GM_SetReplayServices(&replay);
  }
  void TearDown() override {
    if (GMReplayPanel().open) {
      // A panel left open is closed while the recording services and the replay memory still
      // exist; the frame after it completes the closing.
      GMCloseReplayPanel(Button(0), GM_EV_ACTIVATE);
      GMFrameUpdate();
    }
    GM_SetReplayServices(nullptr);
    ReplayManager::Shutdown();
    InputRig::TearDown();
  }
  static GMItem* Button(int n) { return GMPageItems(0) ? &GMPageItems(0)[kFirstButtonItem + n] : nullptr; }
  static InstantReplayPlayer& Player() { return GM_ReplayServices().Player(); }
  static int Place() { return ReplayManager::MainView()->PositionFromOldest(); }
  void Open() {
    GMOpenReplayPanel(nullptr);
    ASSERT_TRUE(GMReplayPanel().open);
    ASSERT_NE(GMPageItems(0), nullptr);
  }
  static int BlackSegmentsShown() {
    const GMItem& bar = GMPageItems(0)[kBlackBarItem];
    int shown = 0;
    // A segment of the bar counts as shown when its graphic has a mask other than zero.
    for (int k = 0; k < bar.graphicCount; ++k) shown += bar.graphics[k].mask != 0;
    return shown;
  }
  RecordingReplay replay;
};

TEST_F(ReplayPanel, OpeningStepsBackFromTheNewestAndASecondRequestDoesNothing) {
  Open();
  EXPECT_EQ(replay.modes, (std::vector<int>{3, 4, 2}));
  EXPECT_EQ(GMReplayPanel().totalFrames, kRecorded);
  EXPECT_EQ(Place(), kRecorded - 1 - GM_REPLAY_STEP);
  EXPECT_FLOAT_EQ(Player().Speed(), 100.0f);
  EXPECT_EQ(GMPageItemCount(0), GM_REPLAY_ITEMS);
  EXPECT_EQ(GMPageFocus(0), Button(0));
  EXPECT_STREQ(GMReplayPanel().speedText, "100%");
  EXPECT_EQ(replay.cameraModes, (std::vector<int>{20})) << "the camera reset on first opening";
  GMItem* items = GMPageItems(0);
  // Seven steps away from where the opening left the player, so a second opening that ran again
  // would show as a changed place.
  Player().StepBack(7);
  GMOpenReplayPanel(nullptr);
  EXPECT_EQ(replay.modes.size(), 3u);
  EXPECT_EQ(GMPageItems(0), items);
  EXPECT_EQ(Place(), kRecorded - 1 - GM_REPLAY_STEP - 7);
}

TEST_F(ReplayPanel, ThePadsInstantReplayRequestOpensThePanelOnce) {
  GMPushPadEvent(0, 0, GM_PAD_INSTANT_REPLAY);
  GMProcessPadEvents();
  GMFrameUpdate();
  ASSERT_TRUE(GMReplayPanel().open);
  // The address of the items is kept: if the second request built the panel again, the address or
  // the log of modes would give it away.
  GMItem* items = GMPageItems(0);
  GMPushPadEvent(0, 0, GM_PAD_INSTANT_REPLAY);
  GMProcessPadEvents();
  GMFrameUpdate();
  EXPECT_EQ(GMPageItems(0), items);
  EXPECT_EQ(replay.modes, (std::vector<int>{3, 4, 2}));
}

TEST_F(ReplayPanel, TransportButtonsMoveByTheirStepsAndClampAtBothEnds) {
  Open();
  // Buttons 8 and 15 go to the newest and the oldest frame, 12 and 13 move by one, 9 and 14 by
  // 120. From 300 forward would be 420 and stops at 399; from 50 back would be -70 and stops at 0.
  const struct {
    int button, from, to;
  } rows[] = {{8, 10, 399}, {9, 100, 220}, {9, 300, 399}, {12, 50, 51}, {12, 399, 399}, {13, 50, 49},
              {13, 0, 0},   {14, 279, 159}, {14, 50, 0},  {15, 279, 0}};
  for (const auto& row : rows) {
    // The player is placed directly, so each row starts from its own frame whatever the row before
    // did.
    Player().MoveToOldestThenForward(row.from);
    EXPECT_EQ(GMReplayTransport(Button(row.button), GM_EV_ACTIVATE), 1);
    EXPECT_EQ(Place(), row.to) << "button " << row.button << " from " << row.from;
    EXPECT_EQ(replay.mode, 2) << "paused after the move";
  }
  GMReplayTransport(Button(10), GM_EV_ACTIVATE);
  EXPECT_EQ(replay.mode, 4) << "play";
  // Cleared so that the log holds only what the press itself plays.
  replay.sounds.clear();
  GMReplayTransport(Button(12), GM_EV_PRESSED);
  EXPECT_EQ(replay.sounds, (std::vector<int>{71}));
}

TEST_F(ReplayPanel, TheTimelineShowsTheShareFromTheCurrentFrameToTheNewest) {
  // The share is remaining * 50 / total rounded down and held to 50: 399 of 400 gives 49.875, so
  // 49, and 1 of 49 gives 1. A total of 0 gives 0 and must not divide.
  const struct {
    int remaining, total, shown;
  } rows[] = {{0, 400, 0}, {200, 400, 25}, {399, 400, 49}, {400, 400, 50}, {900, 400, 50}, {7, 0, 0}, {1, 49, 1}};
  for (const auto& row : rows)
    EXPECT_EQ(GMReplaySegments(row.remaining, row.total), row.shown) << row.remaining << "/" << row.total;
  Open();
  GMReplayTransport(Button(15), GM_EV_ACTIVATE);
  // The bar is checked only after the clock task has run. At the oldest frame 399 of 400 remain,
  // hence 49 segments.
  GMReplayClockTask(nullptr);
  EXPECT_EQ(BlackSegmentsShown(), 49);
  // At place 200 there are 199 frames left, 24.875 segments, so 24 are shown.
  Player().MoveToOldestThenForward(200);
  GMReplayClockTask(nullptr);
  EXPECT_EQ(BlackSegmentsShown(), 24);
  GMReplayTransport(Button(8), GM_EV_ACTIVATE);
  GMReplayClockTask(nullptr);
  EXPECT_EQ(BlackSegmentsShown(), 0);
  // The fake clock says 1, 5 and 7: minutes are printed without padding, seconds and hundredths
  // with two digits.
  EXPECT_STREQ(GMReplayPanel().clockText, "1:05.07");
}

TEST_F(ReplayPanel, SpeedClampsAtOneAndTwoHundred) {
  Open();
  GMItem* speed = Button(11);
  GMReplayPanelInput(speed, GM_EV_PRESSED);
  GMReplayPanelInput(speed, 5);  // held right: the speed falls
  // The speed goes from 100 to 1 within sixty frames, so it falls by more than one a frame on
  // average, and it has to stay at the limit once there.
  for (int i = 0; i < 60; ++i) GMFrameUpdate();
  EXPECT_EQ(GMReplayPanel().speed, GM_REPLAY_SPEED_LOWEST);
  EXPECT_FLOAT_EQ(Player().Speed(), 1.0f);
  EXPECT_STREQ(GMReplayPanel().speedText, "1%");
  GMReplayPanelInput(speed, 9);
  GMReplayPanelInput(speed, 7);  // held left: it rises
  for (int i = 0; i < 80; ++i) GMFrameUpdate();
  EXPECT_EQ(GMReplayPanel().speed, GM_REPLAY_SPEED_HIGHEST);
  GMReplayPanelInput(speed, GM_EV_ACTIVATE);
  // A control of -1 means that no button is being held.
  EXPECT_EQ(GMReplayPanel().control, -1);
}

TEST_F(ReplayPanel, TheCameraChoiceWrapsBetweenTheFirstAndTheFortyNinthEntry) {
  Open();
  EXPECT_EQ(GMReplayStepCamera(0, -1), 48);
  EXPECT_EQ(GMReplayStepCamera(48, 1), 0);
  EXPECT_EQ(GMReplayStepCamera(5, 1), 6);
  // A press and release without a drag steps once back.
  GMReplayPanelInput(Button(6), GM_EV_PRESSED);
  GMReplayPanelInput(Button(6), GM_EV_ACTIVATE);
  EXPECT_EQ(GMReplayPanel().entry, 48);
  ASSERT_FALSE(replay.cameras.empty());
  // Entry and camera id are different numbers: entry 48 selects camera 54, whose name comes from
  // PlayerName.
  EXPECT_EQ(replay.cameras.back(), 54);
  EXPECT_STREQ(GMReplayCameraName(54), "Skater");
  replay.partsAvailable = false;
  // Without their parts entries 3 to 48 are all passed over, so one step on from 2 wraps to 0 and
  // one step back from 0 lands on 2.
  EXPECT_EQ(GMReplayStepCamera(2, 1), 0) << "player cameras without their part are skipped";
  EXPECT_EQ(GMReplayStepCamera(0, -1), 2);
  EXPECT_STREQ(GMReplayCameraName(-1), "");
}

TEST_F(ReplayPanel, TheCloseButtonReturnsToLivePlay) {
  Open();
  const int newest = ReplayManager::Ring()->lastClosed;
  EXPECT_EQ(Player().LastMoveFrame(), newest) << "the opening's move";
  // The player is moved well away first, so finding it at the newest frame afterwards must be the
  // work of the closing.
  Player().MoveToOldestThenForward(17);
  replay.modes.clear();
  EXPECT_EQ(GMCloseReplayPanel(Button(0), GM_EV_PRESSED), 0) << "other events are ignored";
  EXPECT_EQ(GMCloseReplayPanel(Button(0), GM_EV_ACTIVATE), 1);
  GMFrameUpdate();
  EXPECT_FALSE(GMReplayPanel().open);
  EXPECT_EQ(replay.modes.back(), 1);
  EXPECT_FALSE(GMReplayPanel().cameraReset);
  EXPECT_EQ(Player().CurrentFrame(), newest) << "back at the frame of the last move";
}

TEST_F(ReplayPanel, TheScreenshotButtonHidesThePanelForTwelveFramesAndReportsAFailedShot) {
  Open();
  GMReplayClockTask(nullptr);
  EXPECT_EQ(GMReplayTransport(Button(1), GM_EV_ACTIVATE), 1);
  EXPECT_TRUE(GMReplayPanel().hidden);
  EXPECT_EQ(GMReplayPanel().slot, -1) << "the panel's 2D item is gone for the shot";
  // The source changes while the panel is hidden. A task that still ran would write 9:05.07 at
  // once, not only after the panel is back.
  replay.clock[0] = 9;
  GMReplayClockTask(nullptr);
  EXPECT_STREQ(GMReplayPanel().clockText, "1:05.07") << "the clock rests while hidden";
  const int popups = GMPopupDepth(0);
  // Eleven frames leave the panel hidden and the twelfth brings it back, which fixes the count
  // exactly.
  for (int i = 0; i < 11; ++i) GMFrameUpdate();
  EXPECT_TRUE(GMReplayPanel().hidden);
  GMFrameUpdate();
  EXPECT_FALSE(GMReplayPanel().hidden);
  // No render device here: the picture cannot be read, and the timed message says so.
  EXPECT_EQ(GMPopupDepth(0), popups + 1);
  GMReplayClockTask(nullptr);
  EXPECT_STREQ(GMReplayPanel().clockText, "9:05.07");
}

// Hiding the panel takes away only its 2D item: the items stay page 0's screen, and the clock task and the
// buttons work on them when it shows again.
TEST_F(ReplayPanel, HidingThePanelKeepsItsItems) {
  // One way of hiding the panel and the matching way back. The lambdas capture nothing, so they
  // convert to plain function pointers.
  struct Row {
    const char* way;
    void (*hide)();
    void (*show)();
  };
  const Row rows[] = {
      {"screenshot", [] { GMReplayTransport(Button(1), GM_EV_ACTIVATE); },
       [] {
         for (int i = 0; i < 12; ++i) GMFrameUpdate();
       }},
      {"pointer idle", [] { GMPointerIdleHide(); }, [] { GMPointerWake(); }},
  };
  for (const Row& row : rows) {
    Open();
    // Compared by address below, which shows that the same items survive and are not built anew.
    GMItem* items = GMPageItems(0);
    row.hide();
    EXPECT_TRUE(GMReplayPanel().slot < 0) << row.way;
    EXPECT_EQ(GMPageItems(0), items) << row.way;
    EXPECT_EQ(GMPageItemCount(0), GM_REPLAY_ITEMS) << row.way;
    row.show();
    ASSERT_GE(GMReplayPanel().slot, 0) << row.way;
    ASSERT_EQ(GMPageItems(0), items) << row.way;
    replay.clock[0] = 7;
    GMReplayClockTask(nullptr);
    EXPECT_STREQ(items[kClockBoxItem].graphics[1].text, "7:05.07") << row.way;
    GMCloseReplayPanel(Button(0), GM_EV_ACTIVATE);
    // Page 0 has no items after this frame, so the saved pointer must not be read from here on.
    GMFrameUpdate();
    EXPECT_FALSE(GMReplayPanel().open) << row.way;
    EXPECT_EQ(GMPageItems(0), nullptr) << "the items go with the replay view";
    replay.clock[0] = 1;
  }
}

TEST_F(ReplayPanel, EveryIconIsAnOvartTexture) {
  std::vector<std::string> ovart;
  // Slots without a name are left out, so the list holds only textures that the table really
  // names.
  for (int slot = 0; slot < HUDART_OVART_SLOTS; ++slot)
    if (const char* name = HUDART_OvartSlot(slot).name) ovart.push_back(name);
  int icons = 0;
  for (int button = 0; button < GM_REPLAY_BUTTONS; ++button)
    for (int icon = 0; icon < 4; ++icon)
      if (const char* name = GMReplayIconName(button, icon)) {
        ++icons;
        EXPECT_NE(std::find(ovart.begin(), ovart.end(), name), ovart.end()) << name;
      }
  // The count is pinned because a table that returned no names would otherwise pass with nothing
  // checked.
  EXPECT_EQ(icons, 51);
}

}  // namespace
