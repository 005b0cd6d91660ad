/*
 * Drives the camera manager through its public calls and checks the slots, the rows and the values
 * it hands to the tint, crowd and depth of field code. A test usually starts a kind in slot 0,
 * moves time on with Frame or CM_Update, then reads back the slot, its row or its trajectory. The
 * variables view and forceWide stand for the player's settings and steer which view coverage
 * takes. The listener counter is shared by the tests, so a test that counts clears it after its
 * own setup.
 */
#include "camera/camera_manager.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "camera/camera_path.h"
#include "camera/screen_transitions.h"
#include "camera_fixture.h"
#include "cmn/ai/director/director_services.h"
#include "cmn/render_qxgl/depth_of_field.h"
#include "cmn/render_qxgl/hr_interface.h"
#include "platform/settings/settings.h"

namespace {

class CamManager : public CameraFixture {};

int listenerCalls = 0;
void CountKindChange() { ++listenerCalls; }

// Selecting a kind dates the slot one second back, so the first update measures 9,900 ticks
// however long the slot was unused. That update moves the slot's time to now, and the next frame
// therefore adds only 330 x 0.012 = 3.96.
TEST_F(CamManager, ANewKindSeesExactlyOneSecondAtItsFirstUpdate) {
  CM_SelectKind(0, CM_KIND_COVERAGE);
  EXPECT_EQ(CM_GetSlot(0)->time, clock.Now() - kTicksPerSecond);
  CameraRow& row = *CM_GetRow(0);
  CM_StartTargetMove(&row, 7, 500.0f, 3);
  CM_Update();
  EXPECT_NEAR(row.moveElapsed, 118.8f, 1e-3f) << "9,900 ticks x 0.012";
  EXPECT_EQ(CM_GetSlot(0)->time, clock.Now());
  Frame(330);
  EXPECT_NEAR(row.moveElapsed, 118.8f + 3.96f, 1e-3f);
}

TEST_F(CamManager, APendingViewRestartsCoverageSettled) {
  CM_GameplayCoverage(0);
  ASSERT_EQ(CM_ViewType(*CM_GetRow(0)), 4);
  ASSERT_TRUE(CM_AddKindListener(CountKindChange));
  listenerCalls = 0;
  // The request waits until CM_Update, which stores the view in the setting, puts the pending
  // value back to -1 and restarts coverage by way of idle.
  CM_SetPendingCamera(2);
  CM_Update();
  EXPECT_EQ(view, 2) << "stored through the setting";
  EXPECT_EQ(CM_GetPendingCamera(), -1);
  EXPECT_EQ(CM_GetSlot(0)->kind, CM_KIND_COVERAGE);
  EXPECT_EQ(CM_ViewType(*CM_GetRow(0)), 2);
  EXPECT_EQ(listenerCalls, 2) << "idle, then coverage";
  EXPECT_EQ(CM_GetSlot(0)->flags & CM_SLOT_RESTART, 0u) << "settled by this update";
  EXPECT_EQ(KORUND_GetRequestedMode(), 3);
}

TEST_F(CamManager, CoverageAlreadyShowingTheViewChangesNothing) {
  CM_GameplayCoverage(0);
  Frame(330);
  ASSERT_TRUE(CM_AddKindListener(CountKindChange));
  listenerCalls = 0;
  const CameraSlot before = *CM_GetSlot(0);
  // View 4 is running and is still the one asked for, so this call must leave both the slot's time
  // and the listeners alone.
  CM_GameplayCoverage(0);
  EXPECT_EQ(listenerCalls, 0);
  EXPECT_EQ(CM_GetSlot(0)->time, before.time);
  view = 3;
  CM_GameplayCoverage(0);
  EXPECT_EQ(listenerCalls, 1) << "another chosen view restarts it";
  view = 0;
  CM_GameplayCoverage(0);
  EXPECT_EQ(CM_ViewType(*CM_GetRow(0)), 4) << "0 means view 4";
  // The wide flag beats the chosen view: view is still 0, which by itself gives 4, yet the result
  // is 5.
  forceWide = 1;
  CM_GameplayCoverage(0);
  EXPECT_EQ(CM_ViewType(*CM_GetRow(0)), 5);
  CM_SetCamSettings(nullptr, nullptr, nullptr, nullptr);
  CM_GameplayCoverage(0);
  EXPECT_EQ(CM_ViewType(*CM_GetRow(0)), 5) << "no setting means view 5";
}

// Counts evaluations without moving anything, so the count tells whether a frame ran the
// trajectory this controller is attached to.
class CountingController : public CTrajectoryController {
 public:
  void OnDetach() override {}
  void EvaluatePath() override { ++calls; }
  int calls = 0;
};

TEST_F(CamManager, FrozenCamerasStandStill) {
  CM_GameplayCoverage(0);
  Frame(330);
  ASSERT_NE(CM_StartHilight(0, 2, nullptr, nullptr), nullptr);
  Frame(330);
  const Vector3 eye = CM_GetRow(0)->camPos;
  const int32_t remaining = CM_GetSlot(0)->hilight->remaining;
  TRANS_SetPreload(7);
  CM_Freeze();
  EXPECT_TRUE(CM_IsFrozen());
  EXPECT_EQ(TRANS_GetPreload(), 0);
  EXPECT_EQ(CM_StartHilight(0, 3, nullptr, nullptr), nullptr);
  // Moves the row's fixed point during the freeze, so that a row still being updated would have a
  // reason to move its eye.
  CM_GetRow(0)->fixedPoint = {3000, 0, 3000};
  for (int i = 0; i < 5; ++i) Frame(330);
  EXPECT_EQ(CM_GetRow(0)->camPos.x, eye.x);
  EXPECT_EQ(CM_GetRow(0)->camPos.z, eye.z);
  EXPECT_EQ(CM_GetSlot(0)->hilight->remaining, remaining);
  CM_Resume();
  EXPECT_FALSE(CM_IsFrozen());
  Frame(330);
  // Only this one frame is charged to the hilight. The five frozen frames, 1,650 ticks together,
  // must not be made up for after the resume.
  EXPECT_EQ(CM_GetSlot(0)->hilight->remaining, remaining - 330);

  CountingController controller;
  CM_StartScripted(0);
  ASSERT_NE(CM_GetSlotTrajectory(0), nullptr);
  controller.Attach(CM_GetSlotTrajectory(0));
  Frame(330);
  EXPECT_EQ(controller.calls, 1);
  CM_Freeze();
  Frame(330);
  EXPECT_EQ(controller.calls, 1) << "the scripted path stands still";
  CM_Resume();
  // The controller is a local while the trajectory belongs to the slot, so both ends of the link
  // are cut before the controller goes out of scope.
  controller.Attach(nullptr);
  CM_GetSlotTrajectory(0)->DetachController();
}

TEST_F(CamManager, SaveAndRestoreRoundTripsEachKind) {
  // Each pass begins from idle, and a kind without a branch below stays there. A shot is started
  // but comes back as idle, because the restore restarts only coverage, the two-shot and the
  // scripted kind.
  for (int kind = 0; kind < CM_KINDS; ++kind) {
    CM_SetIdle(0);
    if (kind == CM_KIND_COVERAGE) CM_GameplayCoverage(0);
    else if (kind == CM_KIND_SHOT) CM_StartShot(0);
    else if (kind == CM_KIND_TWO_SHOT) CM_StartTwoShot(0, 3, 12);
    else if (kind == CM_KIND_SCRIPTED) CM_StartScripted(0);
    CM_SetTint(true, 1, 0x11223344u, 0x55667788u);
    CM_SetEffects(0, 0xF3);
    CM_SaveState();
    // Wipes the kind, tint and effects between save and restore, so that matching values
    // afterwards can only come from the saved state.
    CM_SetIdle(0);
    CM_SetTint(false, 0, 0, 0);
    CM_SetEffects(0, 0);
    CM_RestoreState();
    const bool restarted = kind == CM_KIND_COVERAGE || kind == CM_KIND_TWO_SHOT || kind == CM_KIND_SCRIPTED;
    EXPECT_EQ(CM_GetSlot(0)->kind, restarted ? kind : CM_KIND_IDLE) << kind;
    EXPECT_EQ(CM_GetEffects(0), 0xF3u) << "the saved word wins over the kind's set";
    CHRInterface tint;
    CM_ApplyTint(&tint);
    EXPECT_EQ(tint.tintOn, 1);
    EXPECT_EQ(tint.tintMode, 1);
    // Colours are unpacked lowest byte first: 0x11223344 gives 0x44 at index 0, and 0x55667788
    // gives 0x55 at index 3.
    EXPECT_EQ(tint.tintColourA[0], 0x44);
    EXPECT_EQ(tint.tintColourB[3], 0x55);
    if (kind == CM_KIND_TWO_SHOT) {
      EXPECT_EQ(CM_GetSlot(0)->players[0], 3);
      EXPECT_EQ(CM_GetSlot(0)->players[1], 12);
    }
  }
}

TEST_F(CamManager, SceneCommands) {
  CM_SceneCommand(0, 0, 2, 50);
  CM_SceneCommand(0, 0, 3, 1);
  CM_SceneCommand(0, 0, 11, 30);
  EXPECT_EQ(CrowdControl::Excitement(), 0.0f) << "no crowd yet";
  EXPECT_FALSE(CrowdControl::WaveOn());
  EXPECT_EQ(CrowdControl::HoldFrames(), 0);
  CrowdControl::Init();
  CHRInterface tint;
  // The order of the entries matters: command 2 sets the excitement, then command 3 starts the
  // wave and takes it back to 0. For command 11, the later -5 must not disturb the 60 left by 90.
  // Command 10 takes its value from the context instead of the argument, so context 4 ends up as
  // 4.0 at index 4 of the depth of field values.
  const struct {
    intptr_t context, command, argument;
  } commands[] = {{0, 0, 0}, {0, 2, 50}, {0, 3, 1}, {0, 11, 90}, {0, 11, -5}, {0, 6, 10}, {0, 7, 20},
                  {0, 8, 30}, {0, 9, 40}, {4, 10, 0}, {0, 12, 99}};
  for (const auto& c : commands) CM_SceneCommand(c.context, 0, c.command, c.argument);
  CM_ApplyTint(&tint);
  EXPECT_EQ(tint.tintOn, 1);
  EXPECT_EQ(tint.tintMode, 1);
  const uint8_t first[4] = {0x62, 1, 1, 1}, second[4] = {0x62, 1, 1, 36};
  EXPECT_EQ(std::memcmp(tint.tintColourA, first, 4), 0);
  EXPECT_EQ(std::memcmp(tint.tintColourB, second, 4), 0);
  EXPECT_FLOAT_EQ(CrowdControl::Excitement(), 0.0f) << "50, then the wave's start from 0";
  EXPECT_TRUE(CrowdControl::WaveOn());
  EXPECT_EQ(CrowdControl::HoldFrames(), 60) << "90 held at 60, -5 ignored";
  // Points at the live parameters, so the checks after command 5 read the new values through the
  // same pointer.
  const float* dof = DepthOfField_Params();
  EXPECT_EQ(dof[0], 10.0f);
  EXPECT_EQ(dof[3], 40.0f);
  EXPECT_EQ(dof[4], 4.0f);
  CM_SceneCommand(0, 0, 3, 0);
  EXPECT_FALSE(CrowdControl::WaveOn());
  CM_SceneCommand(0, 0, 1, 0);
  CM_ApplyTint(&tint);
  EXPECT_EQ(tint.tintOn, 0);
  EXPECT_EQ(std::memcmp(tint.tintColourA, first, 4), 0) << "the colour is kept";
  CM_SceneCommand(0, 0, 5, 0);
  EXPECT_EQ(dof[0], 50.0f);
  EXPECT_EQ(dof[4], -1.0f);
  // Takes the event route instead of a direct call. The argument is a percentage: 20 arrives as
  // 0.2.
  EVSend(0, 0, CM_SCENE_COMMAND_EVENT, 2, 20);
  EXPECT_FLOAT_EQ(CrowdControl::Excitement(), 0.2f) << "installed as the handler of event 16";
}

TEST_F(CamManager, CameraRecordOfTheRowAndOfTheScriptedPath) {
  CM_GameplayCoverage(0);
  CameraRow& row = *CM_GetRow(0);
  row.camPos = {100, 900, -2000};
  row.camAngles[0] = 0.3f;
  row.camAngles[1] = -1.2f;
  row.camAngles[2] = 0.05f;
  row.fov = 0.5f;
  CameraRecord record;
  CM_GetCameraMatrix(0, &record);
  Matrix4 expected;
  // The row keeps its angles in a different order from EulerAngles: camAngles[1] goes first and
  // camAngles[0] second. The record's rotation is the transpose of the ToMatrix result, hence
  // expected(c, r), and its row 3 holds the eye.
  EulerAngles{-1.2f, 0.3f, 0.05f, 12}.ToMatrix(expected);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(record.view(r, c), expected(c, r)) << r << c;
  EXPECT_EQ(record.view(3, 0), 100.0f);
  EXPECT_EQ(record.view(3, 2), -2000.0f);
  EXPECT_EQ(record.fov, 0.5f);
  EXPECT_EQ(record.farBlurOn, 0);
  EXPECT_FLOAT_EQ(CM_GetHalfAngle(0), 0.25f);
  // The camera looks down its -z: a point ahead of it lands at negative depth.
  const Matrix4 world = CM_GetCameraMatrix(0);
  // Row 2 of the record is the camera's z axis in world space, so going -500 along it from the eye
  // gives a point 500 ahead.
  Vector3 ahead = {100.0f - record.view(2, 0) * 500.0f, 900.0f - record.view(2, 1) * 500.0f,
                   -2000.0f - record.view(2, 2) * 500.0f};
  Vector3 seen;
  seen.SetTransformed(ahead, world);
  EXPECT_NEAR(seen.z, -500.0f, 0.01f);

  // For a scripted kind the record comes from the slot's trajectory instead of the row, with the
  // angles recovered from the rotation in its world matrix.
  CM_StartScripted(0);
  CCamTrajectory& path = *CM_GetSlotTrajectory(0);
  EulerAngles{0.2f, -0.4f, 0.7f, 0}.ToMatrix(path.world);
  path.world(3, 0) = 5;
  path.world(3, 1) = 600;
  path.world(3, 2) = 7;
  path.lens[LENS_ZOOM] = {1.0f, 0.0f};
  path.lens[LENS_FOCUS] = {300.0f, 0.0f};
  path.lens[LENS_FAR] = {800.0f, 0.0f};
  // Has to run before the record is taken, since it works out the lens values: zoom 1 gives the
  // narrow end, 0.013025, and far blur comes on because 800 lies beyond the focus at 300.
  path.EvaluateLens(0.0f);
  CM_GetCameraMatrix(0, &record);
  EXPECT_NEAR(record.angles[0], 0.2f, 1e-5f);
  EXPECT_NEAR(record.angles[1], -0.4f, 1e-5f);
  EXPECT_NEAR(record.angles[2], 0.7f, 1e-5f);
  EXPECT_EQ(record.eye.y, 600.0f);
  EXPECT_NEAR(record.fov, 0.013025f, 1e-6f);
  EXPECT_EQ(record.farBlurOn, 1);
  EXPECT_EQ(record.farBlurDistance, 800.0f);
  EXPECT_EQ(record.focusDistance, 300.0f);
}

void Nothing() {}

TEST_F(CamManager, BindingsTheMatchCoreCalls) {
  EXPECT_EQ(CM_Lookup(-1), -1);
  EXPECT_EQ(CM_Lookup(2), -1);
  EXPECT_EQ(CM_Lookup(0), CM_KIND_IDLE);
  EXPECT_TRUE(CM_RowIsIdle());
  CM_StartShot(2, 0, 0);
  EXPECT_TRUE(CM_RowIsIdle()) << "no such shot";
  // This form takes a shot number and leads to coverage in slot 0, while the one-argument form
  // below takes a slot and starts the shot kind there.
  CM_StartShot(1, 0, 0);
  EXPECT_EQ(CM_Lookup(0), CM_KIND_COVERAGE);
  CM_SetIdle(0);
  DIR_RefreshDisplay();
  EXPECT_EQ(CM_Lookup(0), CM_KIND_COVERAGE);
  EXPECT_TRUE(CM_IsGameplayCoverage());
  CM_StartShot(1);
  EXPECT_EQ(CM_Lookup(1), CM_KIND_SHOT);
  EXPECT_EQ(CAMSHOT_HoldFlag(), 0);
  ASSERT_NE(CM_TryHilight(6, nullptr, nullptr), nullptr);
  EXPECT_EQ(CAMSHOT_HoldFlag(), 1);
  CM_ReleaseRow(0);
  EXPECT_EQ(CAMSHOT_HoldFlag(), 0) << "a kind change ends the hilight";
  CM_GameplayCoverage(0);
  ASSERT_NE(CM_TryHilight(1, nullptr, nullptr), nullptr);
  EXPECT_EQ(CAMSHOT_HoldFlag(), 1);
  Frame(1);
  Frame(1);
  EXPECT_EQ(CAMSHOT_HoldFlag(), 0) << "kind 1 holds one tick";
  CM_SetPuckSide(1);
  EXPECT_EQ(CM_GetRow(0)->shiftGoal, 500.0f) << "view 4's shift unit";
  CM_ShowPair(0, 4, 7);
  EXPECT_EQ(CM_Lookup(0), CM_KIND_TWO_SHOT);
  EXPECT_EQ(CM_GetPlayerHighlight(4), 1.0f);
  EXPECT_EQ(KORUND_TwoShot().second, 7);
  EXPECT_EQ(KORUND_GetRequestedMode(), 6);
  const Vector3 eye = CM_GetCameraPosition(0);
  EXPECT_EQ(eye.y, CM_GetRow(0)->camPos.y);
  const unsigned flags = CM_GetCameraFlags(0);
  CM_ToggleReverse(0);
  // The exclusive or keeps just the changed bits, so the toggle must flip CM_END_BIT and no other,
  // whichever way it stood before.
  EXPECT_EQ(CM_GetCameraFlags(0) ^ flags, CM_END_BIT);
}

TEST_F(CamManager, ASixthKindListenerIsRefused) {
  // Both registration calls fill the same table, so filling it through one makes the other refuse.
  // The refused listener must not be called either.
  for (int i = 0; i < CM_KIND_LISTENERS; ++i) EXPECT_TRUE(CM_AddSwitchCallback(Nothing)) << i;
  EXPECT_FALSE(CM_AddKindListener(CountKindChange));
  listenerCalls = 0;
  CM_GameplayCoverage(0);
  EXPECT_EQ(listenerCalls, 0);
}

TEST_F(CamManager, MatchSettingsAreTheCameraSettings) {
  // The settings are global and outlive the test, so they are put back at the end. The checks in
  // between are EXPECTs, which do not leave the function on failure.
  const CameraSettings kept = g_Settings.cameras;
  g_Settings.cameras = CameraSettings{3, 1, 1, 0};
  CM_SetCamSettings();
  CM_GameplayCoverage(0);
  EXPECT_EQ(CM_ViewType(*CM_GetRow(0)), 3) << "view from \"Camera\"";
  EXPECT_EQ(CM_GetRow(0)->offset.z, -2850.0f) << "mirrored by \"Reverse Cam\"";
  EXPECT_EQ(CM_TryHilight(2, nullptr, nullptr), nullptr) << "\"OnPlay Cams\" off";
  EXPECT_NE(CM_TryHilight(6, nullptr, nullptr), nullptr) << "kind 6 is not optional";
  // Assigned without binding again, so the camera has to read the settings as they are now, not as
  // they were at CM_SetCamSettings.
  g_Settings.cameras = CameraSettings{0, 0, 1, 1};
  CM_SetIdle(0);
  CM_GameplayCoverage(0);
  EXPECT_EQ(CM_ViewType(*CM_GetRow(0)), 4) << "\"BreakAway Cam\" does not force a wide view";
  EXPECT_NE(CM_TryHilight(2, nullptr, nullptr), nullptr);
  g_Settings.cameras = kept;
}

}  // namespace
