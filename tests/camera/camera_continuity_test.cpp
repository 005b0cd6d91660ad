/*
 * Drives gameplay coverage for 2000 frames while the puck sweeps the rink, and checks the
 * resulting camera each frame. The puck trajectory is handed to the render world once; moving its
 * single key then changes what the camera follows at the next update. Planned changes of camera
 * and shot interrupt the run, and the strict checks are relaxed around them. A second test checks
 * when a shot event clears the last target code.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "anim/trajectory/trajectory.h"
#include "camera_fixture.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/render_qxgl/render_scene.h"
#include "replay/data_provider.h"

namespace {

// Coverage over a render world whose puck runs through every zone of the rink.
class CamManagerContinuity : public CameraFixture {
 protected:
  void SetUp() override {
    CameraFixture::SetUp();
    // The category may already be active from an earlier test in the same process, so it is
    // created only when needed.
    if (!CNSMem::IsCategoryActive(MEMCAT_RENDERING)) CNSMem::CreateCategory(MEMCAT_RENDERING, 0, "MP_RENDERING", 0, 0);
    DataProviderManager::Init();
    RENDER_PreInit(RenderSetup{words, nullptr, nullptr});
    ASSERT_NE(RENDER_GetWorld(), nullptr);
    RENDER_SetPuckTraj(&puck);
  }
  void TearDown() override {
    // The renderer was given pointers to members of this fixture, so it is shut down before they
    // are destroyed and before the camera's own teardown.
    RENDER_Shutdown();
    CameraFixture::TearDown();
  }

  void PlacePuck(int frame) {
    // Thirty frames a second matches the step of 330 ticks at 9900 a second. The slower sine takes
    // about 608 frames, so 2000 frames cover the rink's length roughly three times each way.
    const float t = static_cast<float>(frame) / 30.0f;
    puck.keys[0] = {1700.0f * std::sin(0.9f * t), 0.0f, 4000.0f * std::sin(0.31f * t + 0.3f), 1.0f};
  }

  int32_t words[11] = {};
  CTrajectory puck;
};

TEST_F(CamManagerContinuity, TheEyeGlidesStaysAboveTheIceAndKeepsThePuckInView) {
  constexpr int kFrames = 2000, kStep = 330;
  // Speed limits are per camera unit, so the frame's ticks are converted before they bound the
  // distance moved.
  constexpr float kDt = kStep * CM_CAMERA_UNITS_PER_TICK;
  PlacePuck(0);
  CM_GameplayCoverage(0);
  CM_Update();
  int settledFrom = 30;
  Vector3 eye = CM_GetRow(0)->camPos;
  int inView = 0, checked = 0;
  for (int frame = 1; frame <= kFrames; ++frame) {
    bool jump = false;
    if (frame == 500) {
      reverse = 1;
      CM_SetPendingCamera(5);
    } else if (frame == 900) {
      reverse = 0;
      CM_SetPendingCamera(3);
    } else if (frame == 1300) {
      CM_StartTwoShot(0, 3, 14);
    } else if (frame == 1500) {
      CM_GameplayCoverage(0);
    }
    // A planned change may cut to a new place, so this frame skips the distance check, and the
    // view check waits 30 frames, one second, for the springs to settle.
    if (frame == 500 || frame == 900 || frame == 1300 || frame == 1500) {
      jump = true;
      settledFrom = frame + 30;
    }
    PlacePuck(frame);
    Frame(kStep);
    const CameraRow& row = *CM_GetRow(0);
    ASSERT_GE(row.camPos.y, 50.0f) << frame;
    if (!jump) {
      const Vector3 moved = row.camPos - eye;
      // The limit applies to each axis separately; the extra 0.01 absorbs float rounding.
      const float limit = row.filter.spring[0].speedLimit * kDt + 0.01f;
      ASSERT_LE(std::fabs(moved.x), limit) << frame;
      ASSERT_LE(std::fabs(moved.y), limit) << frame;
      ASSERT_LE(std::fabs(moved.z), limit) << frame;
    }
    eye = row.camPos;
    if (frame < settledFrom || CM_GetSlot(0)->kind != CM_KIND_COVERAGE) continue;
    Vector3 seen;
    seen.SetTransformed(Vector3{puck.keys[0].x, puck.keys[0].y, puck.keys[0].z}, CM_GetCameraMatrix(0));
    const float half = std::tan(CM_GetHalfAngle(0));
    ++checked;
    // The camera looks along negative z, so depth is -z. With a depth of 300 and a tangent of 0.5
    // the puck may be 150 off centre vertically and 200 horizontally, for a 4:3 picture.
    if (seen.z < 0.0f && std::fabs(seen.y) <= -seen.z * half && std::fabs(seen.x) <= -seen.z * half * 4.0f / 3.0f)
      ++inView;
    else
      ADD_FAILURE() << "frame " << frame << ": the puck at camera (" << seen.x << ", " << seen.y << ", " << seen.z
                    << ")";
    if (::testing::Test::HasFailure()) return;
  }
  // Guards against a pass with hardly any frames checked, since unsettled frames and the two-shot
  // are skipped.
  EXPECT_GT(checked, 1000);
  EXPECT_EQ(inView, checked);
}

TEST_F(CamManagerContinuity, AShotForgetsATargetFarFromThePuckUnlessTold) {
  const int32_t plain[4] = {0, 0, 0, 0}, told[4] = {0, 0, 10, 0};
  const struct {
    float puckZ;
    const int32_t* words;
    int32_t code;
  } cases[] = {{4000, plain, 0}, {4000, told, 7}, {1000, plain, 7}};
  // With the puck at z 4000 the code is cleared to 0 unless the event's third word is 10; at z
  // 1000 it stays 7 either way.
  for (const auto& c : cases) {
    puck.keys[0] = {0, 0, c.puckZ, 1};
    KORUND_LastTargetCode() = 7;
    EVENTS_GroupListener(EVENT_GROUP_CAMERA)(GameEvent{25, 0, 0, c.words});
    EXPECT_EQ(KORUND_LastTargetCode(), c.code) << c.puckZ << " " << c.words[2];
  }
}

}  // namespace
