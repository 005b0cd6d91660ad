// The light manager on a render world without a device: its goal lamps
// follow the arena effects' lamp flags and light the players near them, and
// its master follower sets the house light of the arena light colours.
#include "cmn/render_qxgl/light_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "cmn/render_qxgl/arena_effects.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/render_tune.h"
#include "lib/cmn/render_qxgl/render.h"
#include "game_side_fixture.h"
#include "irradiance_at.h"

namespace {

class ArenaLightsManager : public GameSideFixture {
 protected:
  void SetUp() override {
    GameSideFixture::SetUp();
    ArenaLightColours::Reset();  // scenes of other tests leave their colours and tint
  }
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
  EXPECT_EQ(lights->lamps[3].colour, 0xFF00FF00u);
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

TEST_F(ArenaLightsManager, TheArenaLightTunerSetsTheBaseColoursAndTheLampScale) {
  manager = CHRLightManager::Make();
  ASSERT_NE(manager, nullptr);
  for (int i = 0; i < ARENA_LIGHT_COLOURS * 4; ++i) TUNER_Entry(TUNER_GROUP_ARENA_LIGHT, i)->value.real = 0.01f * i;
  TUNER_Find(TUNER_GROUP_ARENA_LIGHT, "Goal Light Scale")->value.real = 1.5f;
  TUNER_ApplyAll();
  EXPECT_FLOAT_EQ(ArenaLightColours::Get(kArenaHouseLight).base[1], 0.01f);
  EXPECT_FLOAT_EQ(ArenaLightColours::Get(kArenaBackBoardsIceLight).base[3], 0.27f);
  // Ice (0.08, 0.09, 0.10, 0.11) times the house (0, 0.01, 0.02, 0.03).
  EXPECT_FLOAT_EQ(ArenaLightColours::Get(kArenaIceLight).effective[2], 0.10f * 0.02f);
  EXPECT_FLOAT_EQ(ArenaLightColours::GoalLampScale(), 1.5f);
  CRenderObj::Delete(manager);
  manager = nullptr;
  TUNER_Find(TUNER_GROUP_ARENA_LIGHT, "Goal Light Scale")->value.real = 0.5f;
  TUNER_ApplyAll();
  EXPECT_FLOAT_EQ(ArenaLightColours::GoalLampScale(), 1.5f) << "no manager, no apply step";
}

TEST_F(ArenaLightsManager, TheGlassTintIsTheMasterColourScaledByTheGlassEnvironmentMapScale) {
  EXPECT_EQ(ArenaLightColours::GlassTint(), 0x19191919u) << "until the manager sets it";
  manager = CHRLightManager::Make();
  ASSERT_NE(manager, nullptr);
  manager->Update();
  EXPECT_EQ(ArenaLightColours::GlassTint(), 0x3D3D3D3Du) << "white times 61 / 255";
  TUNER_Find(TUNER_GROUP_LIGHT, "Glass EnvMapScale")->value.integer = 255;
  TUNER_Find(TUNER_GROUP_LIGHT, "LowIce Red")->value.integer = 100;
  TUNER_Find(TUNER_GROUP_LIGHT, "HighIce Alpha")->value.integer = 7;
  TUNER_Find(TUNER_GROUP_LIGHT, "Reflect Fade")->value.real = -50.0f;
  TUNER_ApplyAll();
  const ArenaLightSettings& settings = ArenaLightColours::Settings();
  EXPECT_EQ(settings.glassEnvMapScale, 255);
  EXPECT_EQ(settings.lowIce[0], 100);
  EXPECT_EQ(settings.lowIce[1], 238);
  EXPECT_EQ(settings.highIce[3], 7);
  EXPECT_EQ(settings.reflectScale, 1.0f);
  EXPECT_EQ(settings.reflectFade, -50.0f);
  // A house colour (0.5, 0.25, 1, 0.8) through the arena light tuner; the rig
  // then sets the master back to white at the next update.
  const float house[4] = {0.5f, 0.25f, 1.0f, 0.8f};
  ArenaLightColours::Set(kArenaHouseLight, house, true);
  ArenaLightColours::UpdateGlassTint();
  EXPECT_EQ(ArenaLightColours::GlassTint(), 0xCC7F3FFFu);
  manager->Update();
  EXPECT_EQ(ArenaLightColours::GlassTint(), 0xFFFFFFFFu);
}

TEST_F(ArenaLightsManager, ThePlayersLightSetsLiveWithTheManagerAndFollowTheIrradianceTunersEachUpdate) {
  manager = CHRLightManager::Make();
  ASSERT_NE(manager, nullptr);
  auto* lights = static_cast<CHRLightManager*>(manager);
  EXPECT_EQ(PlayerLights_Current(), &lights->rig);
  TUNER_Find(TUNER_GROUP_IRRADIANCE, "Final Scale")->value.real = 2.0f;
  manager->Update();
  float ambient[4], scale = 0;
  PlayerLights_Ambient(ambient, &scale);
  EXPECT_EQ(scale, 2.0f);
  // The facade's light 0 is set 0's player light.
  LightBlock player;
  PlayerLights_SetForPlayer(&lights->rig, 0, &player);
  const QXGL::IrradianceSet* installed = CRender::GetIrradianceSlot(0);
  ASSERT_NE(installed, nullptr);
  for (int v = 0; v < 10; ++v)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(installed->entries[v][c], player.entries[v][c]) << v << " " << c;
  CRenderObj::Delete(manager);
  manager = nullptr;
  EXPECT_EQ(PlayerLights_Current(), nullptr);
}

// The skins take the rig's body light (set 0) and face light (set 1), each
// with the light of a lit goal lamp only strictly within its radius, at the
// goal-lamp scale.
TEST_F(ArenaLightsManager, SkinsTakeTheRigsBodyAndFaceLightsAndANearbyLitLampsLight) {
  manager = CHRLightManager::Make();
  ASSERT_NE(manager, nullptr);
  auto* lights = static_cast<CHRLightManager*>(manager);
  TUNER_Find(TUNER_GROUP_IRRADIANCE_FACE, "Total Scale")->value.real = 0.5f;
  TUNER_Find(TUNER_GROUP_ARENA_LIGHT, "Goal Light Scale")->value.real = 2.0f;
  TUNER_ApplyAll();
  RENDER_LightGoalLamp(1);  // red, at (-90, 520, 4850)
  lights->Update();
  LightBlock rigBody, rigFace;
  PlayerLights_SetForPlayer(&lights->rig, 0, &rigBody);
  PlayerLights_SetForPlayer(&lights->rig, 1, &rigFace);
  ASSERT_NE(std::memcmp(&rigBody, &rigFace, sizeof rigBody), 0) << "the face set has a scale of its own";
  const struct {
    float distance;
    bool lit;
  } cases[] = {{3250.0f, false}, {3249.9f, true}, {1300.0f, true}};
  for (const auto& t : cases) {
    const Vector4 player{-90.0f, 520.0f, 4850.0f - t.distance, 1.0f};
    LightBlock body, face;
    lights->LightSkins(player, &body, &face);
    if (!t.lit) {
      EXPECT_EQ(std::memcmp(&body, &rigBody, sizeof body), 0) << t.distance;
      EXPECT_EQ(std::memcmp(&face, &rigFace, sizeof face), 0) << t.distance;
      continue;
    }
    // Facing the lamp (+z) the skin gains the lamp's grey (its faded red,
    // 0 just inside the radius) twice.
    const double grey = std::floor(255.0 * (1.0 - t.distance / 3250.0)) / 255.0;
    EXPECT_EQ(std::memcmp(&body, &rigBody, sizeof body) != 0, grey > 0) << t.distance;
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(IrradianceAt(body, 0, 0, 1, c) - IrradianceAt(rigBody, 0, 0, 1, c), kFacingLight * grey * 2, 1e-4);
      EXPECT_NEAR(IrradianceAt(face, 0, 0, 1, c) - IrradianceAt(rigFace, 0, 0, 1, c), kFacingLight * grey * 2, 1e-4);
    }
  }
  // No second skin; every lamp off: the rig's light alone.
  RENDER_GoalLampsOff();
  lights->Update();
  LightBlock body;
  lights->LightSkins({-90.0f, 520.0f, 3550.0f, 1.0f}, &body, nullptr);
  EXPECT_EQ(std::memcmp(&body, &rigBody, sizeof body), 0);
}

}  // namespace
