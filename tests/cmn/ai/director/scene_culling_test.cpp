// The bystanders of a scripted stoppage scene: distances to camera 0, the
// objects taken out of animation nearer than the farthest scripted one and,
// after a camera switch, around each scripted one; the switch outside play
// drops the frame; the scripted actors give the camera its target -1.

#include <gtest/gtest.h>

#include <cmath>

#include "anim/player/player_part.h"
#include "camera/camera_manager.h"
#include "camera/camera_rows.h"
#include "cmn/ai/director/director_state.h"
#include "cmn/ai/director/scene_culling.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/motion_fixture.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "replay/replay_manager.h"

namespace {

class SceneCulling : public MotionWorld {
 protected:
  void SetUp() override {
    MotionWorld::SetUp();
    _InitLoop_Replay(2097152, 0, 0.75f);
    ASSERT_TRUE(ReplayManager::Ready());
    // The parts come from the animation heap, here the system's.
    ASSERT_TRUE(NSMEM_ensureinit());
    MEM_aliasheap(MEMCAT_ANIMATION, MEMCAT_SYSTEM);
    ANIM_CreatePlayerPartList(nullptr, AI_OBJECTS);
    for (int handle = 0; handle < AI_OBJECTS; ++handle) {
      SetMode(handle, 1);
      if (CAITrajectory* path = AITRAJ_Get(handle)) path->InitPosition(0.0f, 0.0f, 30000.0f);  // far away
    }
    g_GameFlow.state = GAMEFLOW_PRESENTATION;
    g_Director = DirectorState{};
    CameraRecord camera;
    CM_GetCameraMatrix(0, &camera);
    eye = camera.eye;
  }
  void TearDown() override {
    g_GameFlow.state = GAMEFLOW_NONE;
    for (int handle = 0; handle < AI_OBJECTS; ++handle) Object(handle).fields.scriptControlled = 0;
    ANIM_DestroyPlayerPartList();
    ReplayManager::Shutdown();
    MotionWorld::TearDown();
  }
  static int Mode(int handle) { return ANIM_GetPlayerPartList()->GetPart(handle)->GetFlag(kFlagControlMode); }
  static void SetMode(int handle, int mode) { ANIM_GetPlayerPartList()->GetPart(handle)->SetFlag(kFlagControlMode, mode); }
  // The object at (dx, dz) from the camera's eye on the ice.
  void PlaceFromEye(int handle, float dx, float dz) { Place(handle, eye.x + dx, eye.z + dz); }
  Vector3 eye{};
};

TEST_F(SceneCulling, ObjectsNearerThanTheFarthestScriptedOneStopAnimating) {
  PlaceFromEye(3, 300.0f, 400.0f);  // scripted, 500 away
  Object(3).fields.scriptControlled = 1;
  PlaceFromEye(7, 0.0f, 200.0f);     // nearer: culled
  PlaceFromEye(8, 600.0f, 0.0f);     // farther: kept
  PlaceFromEye(19, 100.0f, 100.0f);  // a goalie nearer: culled too (the goalie rule is the sweep's)
  DIR_UpdateSceneCulling();
  EXPECT_NEAR(DIR_GetCameraDistance(3), 500.0f, 0.01f);
  EXPECT_NEAR(DIR_GetCameraDistance(8), 600.0f, 0.01f);
  EXPECT_EQ(Mode(3), 1);
  EXPECT_EQ(Mode(7), 0);
  EXPECT_EQ(Mode(8), 1);
  EXPECT_EQ(Mode(19), 0);
}

TEST_F(SceneCulling, ASwitchOutsidePlayDropsTheFrameAndSweepsAroundTheScriptedOnce) {
  PlaceFromEye(3, 0.0f, 100.0f);
  Object(3).fields.scriptControlled = 1;
  PlaceFromEye(5, 470.0f, 3000.0f);  // within 480 on x only: kept
  PlaceFromEye(6, 470.0f, 570.0f);   // within 480 on both axes, farther than 3: swept
  PlaceFromEye(18, 10.0f, 110.0f);   // a goalie beside him: never swept
  g_Director.presentFlag = 1;
  DIR_OnCameraSwitch();
  EXPECT_EQ(g_Director.presentFlag, 0);
  EXPECT_EQ(g_Director.sweepRequest, 1);
  DIR_UpdateSceneCulling();
  EXPECT_EQ(g_Director.sweepRequest, 0);
  EXPECT_EQ(Mode(5), 1);
  EXPECT_EQ(Mode(6), 0);
  EXPECT_EQ(Mode(18), 1);
  // In play a switch changes nothing, and nothing is culled.
  g_GameFlow.state = GAMEFLOW_LIVE;
  g_Director.presentFlag = 1;
  DIR_OnCameraSwitch();
  EXPECT_EQ(g_Director.presentFlag, 1);
  EXPECT_EQ(g_Director.sweepRequest, 0);
  SetMode(6, 1);
  DIR_UpdateSceneCulling();
  EXPECT_EQ(Mode(6), 1);
}

TEST_F(SceneCulling, TheFirstScriptedPlayerIsTheCamerasTargetMinusOne) {
  Vector3 point{1, 1, 1};
  CM_SetActorTarget(Vector3{0, 0, 0});
  DIR_FeedActorTarget();
  ASSERT_TRUE(CM_GetTargetPosition(-1, &point));
  EXPECT_EQ(point.x, 0.0f) << "the origin until fed";
  Place(12, 150.0f, -700.0f);
  Place(30, 900.0f, 900.0f);
  Object(30).fields.scriptControlled = 1;
  Object(12).fields.scriptControlled = 1;
  DIR_FeedActorTarget();
  ASSERT_TRUE(CM_GetTargetPosition(-1, &point));
  EXPECT_EQ(point.x, 150.0f);
  EXPECT_EQ(point.z, -700.0f);
  Object(12).fields.scriptControlled = 0;
  Object(30).fields.scriptControlled = 0;
  DIR_FeedActorTarget();
  ASSERT_TRUE(CM_GetTargetPosition(-1, &point));
  EXPECT_EQ(point.x, 150.0f) << "kept while no actor is scripted";
}

}  // namespace
