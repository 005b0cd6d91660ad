// Props: the prop table, free and held placement, props without a model.
#include "cmn/render_qxgl/hrprop.h"

#include <gtest/gtest.h>

#include "anim/trajectory/trajectory.h"
#include "cmn/render_qxgl/player_animation.h"
#include "game_side_fixture.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"

namespace {

// Knows one bone only, bone 9 of player 4, at (10, 20, 30); any other pair returns false and
// leaves out unwritten.
bool BoneAt(int player, int bone, Vector4* out) {
  if (player != 4 || bone != 9) return false;
  *out = Vector4{10, 20, 30, 1};
  return true;
}

// The first three entries are null, so the code under test may use nothing of the player animation
// but the bone lookup.
const PlayerAnimationAccess kBoneAccess = {nullptr, nullptr, nullptr, BoneAt};

class PropManager : public GameSideFixture {
 protected:
  // The manager goes while the world and its slots still stand, and the access is cleared so that
  // no later test sees this bone.
  void TearDown() override {
    CRenderObj::Delete(props);
    PLAYERANIM_SetAccess(nullptr);
    GameSideFixture::TearDown();
  }
  RenderPropSlot& Slot(int i) { return RENDER_GetWorld()->propSlots[i]; }
  CRenderObj* props = nullptr;
};

TEST(PropTable, EveryPropHasTheModelSlotOfItsKind) {
  // 12 hat, 1 trophy, 6 medal, 11 water bottle, 13 table, 14 clipboard.
  const int expected[HRPROP_PROPS] = {12, 1,  12, -1, -1, -1, 6,  12, 12, 12, 12, 12, 11, 6,  6,  13, 14, -1, 12,
                                      12, 12, 12, 12, 12, 12, 12, 12, 12, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  for (int i = 0; i < HRPROP_PROPS; ++i) EXPECT_EQ(HRPROP_ModelSlot(i), expected[i]) << i;
  // The list above covers props 0 to 37, so 38 and -1 are the first indices outside it on either
  // side.
  EXPECT_EQ(HRPROP_ModelSlot(38), -1);
  EXPECT_EQ(HRPROP_ModelSlot(-1), -1);
}

TEST_F(PropManager, PropsWithoutAModelAreMadeAndDrawNothing) {
  // Sixteen null models: each prop is still made, but with a null instance.
  CRenderFastModel* models[16] = {};
  props = RENDER_MakePropManager(HRPROP_PROPS, models);
  ASSERT_NE(props, nullptr);
  CHRPropManager* manager = CHRPropManager::Get();
  ASSERT_EQ(manager, props);
  ASSERT_EQ(manager->count, HRPROP_PROPS);
  for (int i = 0; i < HRPROP_PROPS; ++i) {
    ASSERT_NE(manager->props[i], nullptr);
    EXPECT_EQ(manager->props[i]->instance, nullptr) << i;
  }
  Slot(HRPROP_PUCK_SLOT).holder = 2;
  Slot(3).holder = 1;
  manager->Render();  // active props without models: nothing drawn, nothing broken
  Slot(HRPROP_PUCK_SLOT).holder = -1;
  Slot(3).holder = -1;
}

TEST_F(PropManager, FreePropsStandAtTheirSlotAndHeldPropsAtTheBone) {
  PLAYERANIM_SetAccess(&kBoneAccess);
  CRenderFastModel* models[16] = {};
  props = RENDER_MakePropManager(HRPROP_PROPS, models);
  CHRProp& free = *CHRPropManager::Get()->props[6];
  CHRProp& held = *CHRPropManager::Get()->props[HRPROP_PUCK_SLOT];
  Slot(6).trajectory->world = g_IdentityMatrix4;
  Slot(6).trajectory->world(3, 2) = 4000;
  Matrix4 place;
  ASSERT_TRUE(free.Placement(&place));
  EXPECT_EQ(place(3, 2), 4000.0f);
  // The grip's first row becomes (0, 0, 1), a quarter turn, and its translation is 1 along x: the
  // held prop lands at 10 + 1 = 11, with y left at the bone's 20.
  Matrix4 grip = g_IdentityMatrix4;
  grip(0, 0) = 0;
  grip(0, 2) = 1;
  grip(3, 0) = 1;
  Slot(HRPROP_PUCK_SLOT) = RenderPropSlot{Slot(HRPROP_PUCK_SLOT).trajectory, 4, 9, &grip};
  ASSERT_TRUE(held.Placement(&place));
  EXPECT_EQ(place(3, 0), 11.0f);
  EXPECT_EQ(place(3, 1), 20.0f);
  EXPECT_EQ(place(0, 2), 1.0f) << "the grip turns the prop";
  Slot(HRPROP_PUCK_SLOT).bone = 8;
  EXPECT_FALSE(held.Placement(&place)) << "a bone the holder lacks places nothing";
  // The slot outlives this test but grip is a local, so the pointer to it must not stay there.
  Slot(HRPROP_PUCK_SLOT) = RenderPropSlot{Slot(HRPROP_PUCK_SLOT).trajectory, -1, 0, nullptr};
}

}  // namespace
