// The create-player page's 3D preview task on a recording device and
// player: its states, failures, shut-down and placements.

#include "automation/player_preview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "fake_system.h"
#include "page_object.h"
#include "platform/runtime/synctask.h"
#include "platform/settings/settings.h"
#include "preview_recorder.h"
#include "settings_fixture.h"

namespace {

using automation_test::PageObject;
using preview_test::Journal;

class PlayerPreviewTest : public ::testing::Test {
 protected:
  // The preview's record and the language are global, so they are put back both here and in
  // TearDown; otherwise one test's state would reach the next.
  void SetUp() override {
    PLAYERPREVIEW_Reset();
    g_Settings.language = 0;
    events.Open();
    window = PageObject::Make();
    window->readable["width"] = 320;
    window->readable["height"] = 400;
  }
  void TearDown() override {
    window->Release();
    PLAYERPREVIEW_Reset();
    events.Close();
    g_Settings.language = 0;
  }
  // One run of the task, as the task list makes it; the journal of that run.
  Journal Run(int late = 0) {
    // Clearing first makes the result hold the calls of this run alone, so the tests can compare
    // complete journals.
    journal.clear();
    PLAYERPREVIEW_Task(0, late);
    return journal;
  }
  // Taking the events also removes them, so this counts those fired since the last call, and a
  // second call without a run in between gives 0.
  int Ready() {
    const Events fired = events.Take();
    return int(std::count(fired.begin(), fired.end(), "RenderedPlayerReady"));
  }

  // Declared before the device and the player source because both keep a reference to it; members
  // are built in this order and destroyed in reverse.
  Journal journal;
  preview_test::RecordingDevice device{journal};
  preview_test::RecordingSource players{journal};
  FakeSystem machine;
  PageEvents events;
  PageObject* window = nullptr;
};

TEST_F(PlayerPreviewTest, StartsFromThePageObjectsPreviewArea) {
  EXPECT_EQ(PLAYERPREVIEW_Start(window), host::com::S_OK);
  EXPECT_TRUE(PLAYERPREVIEW_Running());
  EXPECT_EQ(PLAYERPREVIEW_Record().state, PREVIEW_INIT);
  EXPECT_EQ(PLAYERPREVIEW_Record().window.width, 320);
  EXPECT_EQ(PLAYERPREVIEW_Record().window.height, 400);

  PLAYERPREVIEW_Reset();
  PageObject* bare = PageObject::Make();
  // The bare page has neither width nor height in its maps, so its reads fail with
  // DISP_E_MEMBERNOTFOUND.
  EXPECT_EQ(PLAYERPREVIEW_Start(bare), host::com::S_FALSE) << "no preview area";
  bare->readable["width"] = 320;
  bare->readable["height"] = 0;
  EXPECT_EQ(PLAYERPREVIEW_Start(bare), host::com::S_FALSE) << "an empty area";
  EXPECT_EQ(PLAYERPREVIEW_Start(nullptr), host::com::S_FALSE);
  EXPECT_FALSE(PLAYERPREVIEW_Running());
  bare->Release();
}

TEST_F(PlayerPreviewTest, InitialisesRendersAndShutsDownInOrder) {
  ASSERT_EQ(PLAYERPREVIEW_Start(window), host::com::S_OK);
  PLAYERPREVIEW_RequestShutdown();
  EXPECT_EQ(PLAYERPREVIEW_Record().state, PREVIEW_INIT) << "only a rendering preview shuts down";
  // The window's 320 by 400 goes to SetUp, while the display mode looked for is 800 by 600. The
  // player is created and first updated between BeginFrame and EndFrame.
  EXPECT_EQ(Run(), (Journal{"CreateDevice", "QueryCaps(0)", "QueryCaps(4)", "FindDisplayMode(800,600)",
                            "SetUp(320,400)", "BeginFrame", "CreatePreview(3)", "SetPreviewMark()", "Update(0)",
                            "SetJerseyNumber(1)", "EndFrame", "SetIdlePose(8)", "SetAnimationSpeed(1)",
                            "LoadBackground(fe/CP_Back.fsh)"}));
  EXPECT_EQ(PLAYERPREVIEW_Record().state, PREVIEW_RENDER);
  EXPECT_EQ(Ready(), 0) << "set-up fires nothing";

  // The argument 20 comes out as an update step of 0.02, so lateness is in thousandths of the
  // step's unit. States 1, 0 and 4 apply to the background alone and are popped in reverse before
  // the player is drawn; state 5 spans the whole viewport. The base height -150 equals the default
  // placement's y.
  EXPECT_EQ(Run(20), (Journal{"BeginFrame", "Push(5=0)", "BeginViewport", "Push(1=3)", "Push(0=0)", "Push(4=2)",
                              "DrawBackground(320,400)", "Pop(4)", "Pop(0)", "Pop(1)", "SetTransform",
                              "SetBaseHeight(-150)", "Update(0.02)", "Draw()", "EndViewport", "Pop(5)",
                              "EndFrame"}));
  EXPECT_EQ(Ready(), 1);

  PLAYERPREVIEW_RequestShutdown();
  EXPECT_EQ(PLAYERPREVIEW_Record().state, PREVIEW_SHUTDOWN);
  // The device's set-up is torn down while the player still exists, then the player goes, and the
  // device is shut down last.
  EXPECT_EQ(Run(), (Journal{"TearDown", "DestroyPreview()", "Shutdown"}));
  EXPECT_EQ(PLAYERPREVIEW_Record().state, PREVIEW_FINISHED);
  EXPECT_EQ(PLAYERPREVIEW_Record().player, nullptr);
  EXPECT_EQ(Run(), Journal{});
  EXPECT_EQ(Ready(), 0) << "no event after the frame before the exit";
}

// The placement the player's transform gets: the preset's position moved by
// (40, lift - 30, 0), turned by pi - yaw about the up axis.
TEST_F(PlayerPreviewTest, TheFrameTransformFollowsThePlacement) {
  ASSERT_EQ(PLAYERPREVIEW_Start(window), host::com::S_OK);
  Run();
  PLAYERPREVIEW_Place(PLACE_SIDE, 72, true);
  Run();
  const Matrix4& m = players.player->transform;
  // The handed side preset is (55, -145, -400) and Place clears the lift, so x is 55 + 40 = 95, y
  // is -145 + 0 - 30 = -175 and z stays -400.
  EXPECT_FLOAT_EQ(m.m[12], 95.0f);
  EXPECT_FLOAT_EQ(m.m[13], -175.0f);
  EXPECT_FLOAT_EQ(m.m[14], -400.0f);
  // The rotation is a proper one (orthonormal, determinant 1) by pi + 2.05.
  const double angle = 3.14159265358979 + 2.05;
  // For a turn about one axis the trace is 1 + 2 cos(angle). The preset's yaw is -2.05, so pi -
  // yaw is pi + 2.05 and the trace is about 1.92.
  double trace = m.m[0] + m.m[5] + m.m[10];
  EXPECT_NEAR(trace, 1.0 + 2.0 * std::cos(angle), 1e-5);
  Events fired = events.Take();
  // One event for two runs: the set-up run fires none, the frame fires one.
  EXPECT_EQ(fired.size(), 1u);
}

struct PlacementRow {
  PreviewPlacement placement;
  bool handed;
  float x, y, z, yaw;
};

TEST_F(PlayerPreviewTest, PlacementPresetsForAPlayerOf72Inches) {
  // The close-ups depend on the height in inches: at 72 the head's y is -95 - 158.4 = -253.4 and
  // the upper body's is -100 - 93.6 = -193.6. In the side view the flag mirrors x and yaw.
  const PlacementRow rows[] = {
      {PLACE_DEFAULT, false, -50, -150, -400, 2.85f},
      {PLACE_HEAD, false, -50, -95 - 72 * 2.2f, -95, 2.85f},
      {PLACE_UPPER_BODY, false, -20, -100 - 72 * 1.3f, -250, 3.1f},
      {PLACE_FEET, false, -50, -10, -200, 1.8f},
      {PLACE_SIDE, true, 55, -145, -400, -2.05f},
      {PLACE_SIDE, false, -55, -145, -400, 2.05f},
  };
  for (const PlacementRow& row : rows) {
    // A lift other than 0 is planted before each placement, so the last check shows that Place
    // clears it.
    PLAYERPREVIEW_Record().heightLift = 9.0f;
    PLAYERPREVIEW_Place(row.placement, 72, row.handed);
    const PreviewRecord& r = PLAYERPREVIEW_Record();
    EXPECT_FLOAT_EQ(r.x, row.x) << row.placement;
    EXPECT_FLOAT_EQ(r.y, row.y) << row.placement;
    EXPECT_FLOAT_EQ(r.z, row.z) << row.placement;
    EXPECT_FLOAT_EQ(r.yaw, row.yaw) << row.placement;
    EXPECT_EQ(r.heightLift, 0.0f);
  }
}

struct FailureRow {
  bool createWorks;
  bool capsWork;
  int language;
  const char* box;
  Journal calls;
};

TEST_F(PlayerPreviewTest, ADeviceFailureShowsOneBoxAndFinishes) {
  // When creation fails there is no device to shut down, so CreateDevice is the only call. When
  // the capability check fails the device already exists, and Shutdown follows. The escapes are
  // single-byte Latin-1 letters, as the box receives them.
  const FailureRow rows[] = {
      {false, true, 0, "Gelvaro: Graphics Hardware initialization problem.\n", {"CreateDevice"}},
      {true, false, 4, "Tindrel (DEVCAPS): Probl\xE8me d'initialisation de la carte graphique.\n",
       {"CreateDevice", "QueryCaps(0)", "Shutdown"}},
      {false, true, 1, "Gelvaro: Initieringsproblem f\xF6r grafikkort.\n", {"CreateDevice"}},
      {false, true, 2, "Gelvaro: Probleme beim Initialisieren der Grafik-Hardware.\n", {"CreateDevice"}},
      {false, true, 3, "Gelvaro: Grafiikkalaitteen alustusongelma.\n", {"CreateDevice"}},
  };
  for (const FailureRow& row : rows) {
    PLAYERPREVIEW_Reset();
    events.Take();
    machine.boxes.clear();
    device.createWorks = row.createWorks;
    device.capsWork = row.capsWork;
    g_Settings.language = row.language;
    ASSERT_EQ(PLAYERPREVIEW_Start(window), host::com::S_OK);
    EXPECT_EQ(Run(), row.calls) << row.box;
    EXPECT_EQ(machine.boxes, std::vector<std::string>{row.box});
    EXPECT_EQ(PLAYERPREVIEW_Record().state, PREVIEW_FINISHED);
    EXPECT_FALSE(PLAYERPREVIEW_Running());
    // A failed start fires the ready event too, but once: the next run finds the task finished and
    // adds none.
    EXPECT_EQ(Ready(), 1);
    Run();
    EXPECT_EQ(Ready(), 0);
    // Off for the rest of the editing: the exit destroys the preview player.
    PLAYERPREVIEW_RequestShutdown();
    EXPECT_EQ(PLAYERPREVIEW_Record().state, PREVIEW_FINISHED);
  }
}

TEST_F(PlayerPreviewTest, ALostDeviceSkipsDrawingButTheEventsKeepComing) {
  ASSERT_EQ(PLAYERPREVIEW_Start(window), host::com::S_OK);
  Run();
  ASSERT_NE(device.lost, nullptr);
  // Calls the function the preview handed to SetUp, as a real device would on being lost.
  device.lost();
  EXPECT_TRUE(PLAYERPREVIEW_DeviceLost());
  EXPECT_EQ(Run(), Journal{});
  EXPECT_EQ(Run(), Journal{});
  // Neither the set-up run nor the loss fires an event, so the two come from the two runs without
  // drawing.
  EXPECT_EQ(Ready(), 2);
  PLAYERPREVIEW_RequestShutdown();
  Run();
  EXPECT_FALSE(PLAYERPREVIEW_DeviceLost()) << "cleared by the shut-down";
}

}  // namespace
