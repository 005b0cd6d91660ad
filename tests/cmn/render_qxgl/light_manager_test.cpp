// The light manager on a render world without a device: its goal lamps
// follow the arena effects' lamp flags and light the players near them, and
// its master follower sets the house light of the arena light colours.
#include "cmn/render_qxgl/light_manager.h"

#include <gtest/gtest.h>

#include <cmath>

#include "cmn/render_qxgl/arena_effects.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "game_side_fixture.h"

namespace {

class ArenaLightsManager : public GameSideFixture {
 protected:
  void TearDown() override {
    CRenderObj::Delete(manager);
    ArenaLightColours::Reset();
    GameSideFixture::TearDown();
  }
  CRenderObj* manager = nullptr;
};

TEST_F(ArenaLightsManager, GoalLampsFollowTheLampFlagsAndLightNearbyPlayers) {
  manager = CHRLightManager::Make();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->GetType(), 1026);
  auto* lights = static_cast<CHRLightManager*>(manager);
  const Vector4 nearGoal1{-90, 0, 4000, 1};
  lights->Update();
  PlayerLightSet set;
  lights->LightPlayer(nearGoal1, &set);
  EXPECT_EQ(set.colours[2].red, 0);  // every lamp off: light 2 is C3's
  RENDER_LightGoalLamp(1);
  lights->Update();
  EXPECT_TRUE(lights->lamps[1].visible);
  EXPECT_FALSE(lights->lamps[0].visible);
  lights->LightPlayer(nearGoal1, &set);
  const float distance = std::hypot(520.0f, 850.0f);
  EXPECT_EQ(set.colours[2].red, static_cast<uint8_t>(255 * (1.0f - distance / 3250.0f)));
  EXPECT_EQ(set.colours[2].green, 0);
  EXPECT_GT(set.directions[2].z, 0.0f);
  RENDER_LightEndLamps();
  lights->Update();
  EXPECT_TRUE(lights->lamps[2].visible && lights->lamps[3].visible);
  EXPECT_EQ(lights->lamps[3].colour.green, 255);
}

TEST_F(ArenaLightsManager, WithoutARunningRigTheMasterIsOpaqueWhite) {
  const float dim[4] = {0.2f, 0.2f, 0.2f, 1.0f};
  ArenaLightColours::Set(kArenaHouseLight, dim, false);
  manager = CHRLightManager::Make();
  ASSERT_NE(manager, nullptr);
  manager->Update();
  EXPECT_EQ(ArenaLightColours::Get(kArenaHouseLight).base[0], 1.0f);
  EXPECT_FLOAT_EQ(ArenaLightColours::Get(kArenaIceLight).effective[0], 0.66f);
}

TEST_F(ArenaLightsManager, TheEffectsManagerHoldsItsPlace) {
  manager = CHREffectsManager::Make();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->GetType(), 1018);
}

}  // namespace
