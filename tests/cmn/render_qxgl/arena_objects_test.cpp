// The arena's moving parts on a render world without a device: board doors,
// nets and the puck group.
#include "cmn/render_qxgl/arena_objects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "anim/trajectory/trajectory.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/render_qxgl/arena_effects.h"
#include "cmn/render_qxgl/hr_interface.h"
#include "game_side_fixture.h"
#include "cmn/render_qxgl/render_options.h"
#include "cmn/render_qxgl/render_scene.h"
#include "cmn/render_qxgl/render_tune.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "platform/events/event_dispatcher.h"
#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/memory/memory.h"
#include "platform/runtime/game_timer.h"
#include "replay/data_provider.h"

namespace {


// Everything pushed to made is deleted in TearDown, before the base fixture goes down. An object
// that a test deletes itself must stay out of that list, or it would be deleted twice.
class ArenaObjects : public GameSideFixture {
 protected:
  void TearDown() override {
    for (CRenderObj* object : made) CRenderObj::Delete(object);
    GameSideFixture::TearDown();
  }
  CRenderObjFastModel* Instance() {
    auto* instance = RENDER_New<CRenderObjFastModel>("CRenderObjFastModel", nullptr);
    made.push_back(instance);
    return instance;
  }
  template <typename T>
  T* Make(const char* tag) {
    T* object = RENDER_New<T>(tag);
    made.push_back(object);
    return object;
  }
  std::vector<CRenderObj*> made;
};

// Points are row vectors here, so the translation sits in row 3 and the tests read a position back
// as matrix(3, 0) to matrix(3, 2). The upper 3x3 block stays identity.
Matrix4 At(float x, float y, float z) {
  Matrix4 m = g_IdentityMatrix4;
  m(3, 0) = x;
  m(3, 1) = y;
  m(3, 2) = z;
  return m;
}

TEST_F(ArenaObjects, BoardsDoorSwingsItsInstancesAndSwapsTheClosedShape) {
  CRenderObjFastModel* door = Instance();
  CRenderObjFastModel* glass = Instance();
  door->matrix = At(-2070.5f, 0, 577.8f);
  glass->matrix = At(-2070.5f, 10, 577.8f);
  auto* object = Make<CHRBoardsDoor>("CHRBoardsDoor");
  object->Setup(0, hri->GetDoorRecord(0), door, ArenaShape{}, glass, ArenaShape{});
  EXPECT_EQ(door->visible, 0) << "hidden until it opens";
  object->Update();
  EXPECT_EQ(object->closedShown, 1);
  RENDER_TriggerDoor(0, 1, 1);
  // The clock is moved between the trigger and Update so that the door is caught mid-swing. At 50
  // the angle is pi + pi/4, about 3.927, where cosine and sine are both about -0.707.
  effects.SetTime(50);
  object->Update();
  const float angle = RENDER_GetDoorEffect(0)->angle;
  EXPECT_NEAR(angle, std::numbers::pi + std::numbers::pi / 4, 1e-5);
  EXPECT_EQ(door->visible, 1);
  EXPECT_EQ(object->closedShown, 0);
  EXPECT_NEAR(door->matrix(0, 0), std::cos(angle), 1e-6);
  // The swing replaces the axes and leaves the translation exact. Door and glass differ in y (0
  // and 10), which shows that each turns at its own position.
  EXPECT_EQ(door->matrix(3, 0), -2070.5f);
  EXPECT_EQ(glass->matrix(3, 1), 10.0f);
  EXPECT_NEAR(glass->matrix(2, 0), std::sin(angle), 1e-6);
  RENDER_TriggerDoor(0, 0, 0);
  object->Update();
  EXPECT_EQ(door->visible, 0);
  EXPECT_EQ(object->closedShown, 1);
  // Comparing bytes demands the saved matrix itself. One recomputed from a closed angle could
  // differ in the last bits, or by a negative zero, and fail.
  EXPECT_EQ(std::memcmp(&door->matrix, &object->savedDoor, sizeof(Matrix4)), 0);
}

TEST_F(ArenaObjects, ADoorReportedOpenWithoutAnInstanceKeepsItsClosedShape) {
  CRenderObjFastModel* glass = Instance();
  glass->matrix = At(1, 2, 3);
  auto* object = Make<CHRBoardsDoor>("CHRBoardsDoor");
  object->Setup(1, hri->GetDoorRecord(1), nullptr, ArenaShape{}, glass, ArenaShape{});
  RENDER_TriggerDoor(1, 1, 1);
  effects.SetTime(40);
  object->Update();
  // Asserting the open flag first shows that the trigger arrived, so closedShown staying 1 comes
  // from the null door instance. The glass does not swing either: its axes stay identity.
  ASSERT_EQ(hri->doors[1].open, 1);
  EXPECT_EQ(object->closedShown, 1);
  EXPECT_EQ(glass->matrix(3, 2), 3.0f);
  EXPECT_EQ(glass->matrix(0, 0), 1.0f);
}

TEST_F(ArenaObjects, CHRNetFollowsItsNetObjectAndTheMeshFollowsTheNetsVisibility) {
  CRenderObjFastModel* mesh = Instance();
  CRenderObjFastModel* frame = Instance();
  CRenderObjFastModel* reflection = Instance();
  CTrajectory trajectory;
  trajectory.world = At(0, 0, 4264);
  auto* net = RENDER_New<CHRNet>("CHRNet", mesh, frame, reflection, &trajectory);
  made.push_back(net);
  // Hiding the net reaches the mesh on Update but not the frame, which stays visible. All three
  // instances take the trajectory's world matrix even so.
  net->visible = 0;
  net->Update();
  for (CRenderObjFastModel* instance : {mesh, frame, reflection}) EXPECT_EQ(instance->matrix(3, 2), 4264.0f);
  EXPECT_EQ(mesh->visible, 0);
  EXPECT_EQ(frame->visible, 1);
  auto* lone = RENDER_New<CHRNet>("CHRNet", nullptr, nullptr, nullptr, nullptr);
  made.push_back(lone);
  lone->Update();  // nothing to move, nothing to break
}

// The level is 2 minus the whole part of distance * (pi / 6) / 1000, held at 0 or above. The
// switches therefore lie near 1909.859 and 3819.719: 3819.73 gives step 2 and level 0.
TEST(CHRPuckDetail, TheLevelFollowsTheTruncatedThirtyDegreeSteps) {
  EXPECT_EQ(CHRPuck::DetailFor(1909.85f, 3), 2) << "0.99999 truncates to 0: still puck2";
  EXPECT_EQ(CHRPuck::DetailFor(1909.86f, 3), 1);
  EXPECT_EQ(CHRPuck::DetailFor(3819.71f, 3), 1);
  EXPECT_EQ(CHRPuck::DetailFor(3819.73f, 3), 0);
  EXPECT_EQ(CHRPuck::DetailFor(1e9f, 3), 0);
  // A grid around each switch against the exact steps of 30 degrees in double precision.
  for (double d = 0; d < 6000; d += 0.37) {
    // The reference starts from the same rounded float that DetailFor receives; using d itself
    // could land on the other side of a switch. Past about 5729.58 the step reaches 3, and the
    // clamp keeps the level at 0.
    const float distance = static_cast<float>(d);
    const int step = static_cast<int>(std::floor(static_cast<double>(distance) * (std::numbers::pi / 6) / 1000.0));
    const int expected = std::max(0, 2 - step);
    ASSERT_EQ(CHRPuck::DetailFor(distance, 3), expected) << d;
  }
}

TEST(CHRPuckDetail, OutsidePlayEveryAxisRowHasLengthPointSixAndAZeroRowStaysZero) {
  Matrix4 m = g_IdentityMatrix4;
  m(0, 0) = 3;
  m(0, 1) = 4;
  m(1, 0) = m(1, 1) = m(1, 2) = 0;
  m(2, 2) = 0.1f;
  m(3, 0) = 77;
  // Each row is brought to length 0.6 whatever its length was: (3, 4) has length 5 and becomes
  // (0.36, 0.48), while the 0.1 row grows. Row 3 is the position and must not be scaled.
  CHRPuck::ShrinkAxes(m);
  EXPECT_NEAR(std::hypot(m(0, 0), m(0, 1)), 0.6, 1e-6);
  EXPECT_NEAR(m(0, 0) / m(0, 1), 0.75, 1e-6);
  // Dividing by the zero length would give NaN, which fails this comparison.
  EXPECT_EQ(m(1, 0) + m(1, 1) + m(1, 2), 0.0f);
  EXPECT_NEAR(m(2, 2), 0.6, 1e-6);
  EXPECT_EQ(m(3, 0), 77.0f);
}

TEST_F(ArenaObjects, CHRPuckShowsTheChildOfItsDistanceAtThePuckMatrix) {
  CRenderObjFastModel* pucks[3] = {Instance(), Instance(), Instance()};
  // The group is kept out of made because the test deletes it itself at the end.
  auto* group = RENDER_New<CHRPuck>("CHRPuck");
  CTrajectory puck;
  puck.world = At(0, 0, 3000);
  group->puckObject = &puck;
  group->SetInstances(pucks);
  group->Update();
  // The camera sits at the origin: 3000 units gives puck1.
  EXPECT_EQ(group->drawn, 1);
  // The sum packs the three flags into bits 1, 2 and 4, so the value 2 means that pucks[1] is
  // shown and the other two are hidden.
  EXPECT_EQ(pucks[0]->visible + pucks[1]->visible * 2 + pucks[2]->visible * 4, 2);
  // A hidden child receives the matrix too, so a change of level finds it already in place.
  EXPECT_EQ(pucks[2]->matrix(3, 2), 3000.0f);
  g_GameFlow.state = 0;  // outside play
  ASSERT_TRUE(GAMEFLOW_IsOutsidePlay());
  group->Update();
  EXPECT_NEAR(pucks[1]->matrix(0, 0), 0.6, 1e-6);
  // The ring needs the preference as well as the flag; with neither the
  // group only draws its children.
  group->flags[1] = 1;
  g_RenderOptions.puckShadow = 0;
  group->Render();
  // The children go with the group.
  CRenderObj::Delete(group);
}

}  // namespace
