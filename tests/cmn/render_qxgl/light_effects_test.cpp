// The drawn arena lights on the default arena: the light show's gel, cone and
// spot pools on the ice, the cones' sweep, spots on the puck, scripted
// lights, the omni glow's margin outside the viewport, the billboard flares
// and lit goal lamps.
#include "cmn/render_qxgl/light_effects_group.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <vector>

#include "anim/trajectory/trajectory.h"
#include "arena_source.h"
#include "cmn/render_qxgl/arena_effects.h"
#include "cmn/render_qxgl/hockey_scene.h"
#include "cmn/render_qxgl/light_manager.h"
#include "cmn/render_qxgl/render_scene.h"
#include "cmn/render_qxgl/render_trajectory.h"
#include "cmn/render_qxgl/scene_factories.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "look_at.h"
#include "render_world_fixture.h"
#include "platform/math/math_constants.h"

namespace {


class LightEffects : public RenderWorldFixture {
 protected:
  void SetUp() override {
    RenderWorldFixture::SetUp();
    std::vector<uint8_t> arena;
    std::string error;
    ASSERT_TRUE(tools::buildArenaSource(fs::path(GELVARO_DATA_DIR) / "gamedata" / "arena.arena.txt", &arena, &error))
        << error;
    std::ofstream(home.root / "game" / "gamedata" / "arena.viv", std::ios::binary)
        .write(reinterpret_cast<const char*>(arena.data()), static_cast<std::streamsize>(arena.size()));
    HRS_SetFactories(HRS_GameFactories());
    Start();
    scene = RENDER_GetHockeyRenderScene();
    ASSERT_NE(scene, nullptr);
    group = static_cast<CHRLightEffectsGroup*>(scene->lightEffectsGroup);
    ASSERT_NE(group, nullptr);
    lights = static_cast<CHRLightManager*>(scene->lightManager);
    ASSERT_NE(lights, nullptr);
    CHRInterface::Instance()->livePlay = 0;
    RENDER_SetPuckTraj(&puck);
  }
  void TearDown() override {
    RENDER_SetPuckTraj(nullptr);
    HRS_SetFactories(HRSceneFactories{});
    RenderWorldFixture::TearDown();
  }
  // The scene through the main viewport from the camera on black; the back
  // buffer into pixels.
  void Draw(const Matrix4& camera, std::vector<uint32_t>* pixels, const char* golden = nullptr) {
    CRenderViewPort* viewport = scene->viewports[0];
    CRender::BeginFrame(1);
    viewport->camera->SetMatrix(camera);
    viewport->Begin();
    viewport->SetClearColour(0, 0, 0, 0);
    viewport->Clear();
    if (only)
      only->Render();
    else
      scene->sceneRoot->Update();
    viewport->End();
    int width = 0, height = 0;
    ASSERT_TRUE(SCREENSHOT_ReadBackBuffer(pixels, &width, &height));
    ASSERT_EQ(width, 320);
    if (golden) ExpectGolden(golden, 320, 240);
    CRender::EndFrame(1);
  }
  // Where a world point lands on the 320 x 240 screen, in double precision.
  bool ScreenOf(const Matrix4& camera, const Vector4& p, int* x, int* y) const {
    const CRenderViewPort* viewport = scene->viewports[0];
    double v[4], c[4];
    for (int col = 0; col < 4; ++col)
      v[col] = p.x * camera(0, col) + p.y * camera(1, col) + p.z * camera(2, col) + camera(3, col);
    for (int col = 0; col < 4; ++col) {
      c[col] = 0;
      for (int row = 0; row < 4; ++row) c[col] += v[row] * viewport->projection(row, col);
    }
    if (v[2] > -viewport->nearPlane) return false;
    *x = static_cast<int>(160.0 * (1 + c[0] / c[3]));
    *y = static_cast<int>(120.0 * (1 - c[1] / c[3]));
    return *x >= 0 && *y >= 0 && *x < 320 && *y < 240;
  }
  static int Brightness(uint32_t p) { return static_cast<int>((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)); }

  HockeyRenderScene* scene = nullptr;
  CHRLightEffectsGroup* group = nullptr;
  CHRLightManager* lights = nullptr;
  CRenderObj* only = nullptr;
  CTrajectory puck;
};

TEST_F(LightEffects, TheGroupHoldsFourGelsTwelveConesSixteenSpotsAndFourScriptedLightsInOrder) {
  EXPECT_EQ(group->GetType(), 1025);
  ASSERT_EQ(group->ChildCount(), 36);
  const CRenderObj* child = group->FirstChild();
  const struct {
    int count, type;
  } runs[] = {{4, 1046}, {12, 1042}, {16, 1043}, {4, 1048}};
  for (const auto& run : runs)
    for (int i = 0; i < run.count; ++i, child = child->next) ASSERT_EQ(child->GetType(), run.type) << i;
  EXPECT_EQ(CRenderObjOmniLight().GetType(), 1044);
  EXPECT_EQ(CRenderObjBillboardLight().GetType(), 1045);
  const CRenderObjConeLight& cone = group->cones[0];
  EXPECT_EQ(cone.size, 600.0f);
  EXPECT_EQ(cone.margin, 128.0f);
  EXPECT_FLOAT_EQ(cone.angle, kPi);
  EXPECT_EQ(cone.colour, 0xFFFFFFFFu);
  EXPECT_NE(group->gels[0].texture, nullptr) << "SPOT";
  EXPECT_NE(group->gels[0].secondTexture, nullptr) << "SP02";
  EXPECT_EQ(group->spots[0].texture, group->gels[0].secondTexture);
  EXPECT_EQ(group->scripted[2].script, CHRInterface::Instance()->GetLightEffectTrajectory(2));
}

TEST_F(LightEffects, ConesSweepAsTheInterfaceAimsThemAndSpotsFollowThePuckOrAPlayer) {
  RENDER_SetSpotlightMode(true);
  effects.Advance(4000);
  RENDER_AddSpotLight(-1);
  RENDER_AddSpotLight(2);
  puck.keys[0] = {300, 0, 400, 1};
  group->Update();
  CHRInterface* hri = CHRInterface::Instance();
  for (int i = 0; i < HRI_CONE_LIGHTS; ++i) {
    Vector4 aim;
    ASSERT_TRUE(hri->GetConeAim(i, &aim));
    EXPECT_TRUE(group->cones[i].visible);
    EXPECT_EQ(group->cones[i].direction.x, aim.x) << i;
    EXPECT_EQ(group->cones[i].direction.z, aim.z) << i;
  }
  // Cone 0 in the corner (5117.65, 2425, 2333.33), its colour (1, 0.537, 0.6862, 1) and range 2000;
  // cone 5 (1, 0, 0.451, 0.811), range 400.
  EXPECT_EQ(group->cones[0].position.x, 5117.65f);
  EXPECT_EQ(group->cones[0].colour, 0xFF88AEFFu);
  EXPECT_EQ(group->cones[0].size, 2000.0f);
  EXPECT_EQ(group->cones[5].colour, 0xFF0073CEu);
  EXPECT_EQ(group->cones[5].size, 400.0f);
  // The puck's spot: white at alpha 128, range 48, π/32, aimed from (-1000, 3660, -1000).
  const CRenderObjSpotLight& spot = group->spots[0];
  EXPECT_TRUE(spot.visible);
  EXPECT_LT(spot.target, 0);
  EXPECT_EQ(spot.colour, 0x80FFFFFFu);
  EXPECT_EQ(spot.size, 48.0f);
  EXPECT_FLOAT_EQ(spot.angle, kPi / 32);
  EXPECT_EQ(spot.direction.x, 1300.0f);
  EXPECT_EQ(spot.direction.y, -3660.0f);
  EXPECT_EQ(spot.direction.z, 1400.0f);
  EXPECT_EQ(group->spots[1].size, 192.0f);
  EXPECT_EQ(group->spots[1].target, 2);
  EXPECT_FALSE(group->spots[2].visible);
  // Gels at their corners at range 400 × 0.75, starting at their angles.
  EXPECT_TRUE(group->gels[2].visible);
  EXPECT_EQ(group->gels[2].position.x, 1050.0f);
  EXPECT_EQ(group->gels[2].position.z, -3300.0f);
  EXPECT_EQ(group->gels[2].size, 300.0f);
  EXPECT_NEAR(group->gels[2].angle, 3 * kPi / 2, 0.1f);
  hri->livePlay = 1;
  puck.keys[0] = {0, 0, 0, 1};
  group->Update();
  EXPECT_EQ(group->spots[0].direction.x, 1300.0f) << "the show stands still in live play";
}

class TestController final : public CTrajectoryController {
 public:
  void OnDetach() override {}
  void Evaluate() override { ++evaluations; }
  int evaluations = 0;
};

TEST_F(LightEffects, AScriptedLightFollowsItsTrajectoryOnlyWhileItRuns) {
  CRenderObjScriptableLight& light = group->scripted[1];
  CRenderTrajectoryColour3* script = CHRInterface::Instance()->GetLightEffectTrajectory(1);
  ASSERT_NE(script, nullptr);
  light.Update();
  EXPECT_FALSE(light.visible) << "without a controller";
  TestController controller;
  controller.Attach(script);
  ASSERT_TRUE(script->enabled);
  // Turned a quarter about y (its z axis becomes x) and placed at (100, 2000, -300).
  script->world = Matrix4{{0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 100, 2000, -300, 1}};
  script->colour.output = {1.0f, 0.5f, 0.0f, 0.25f};
  script->valueA.output = 350.0f;
  script->valueB.output = 800.0f;
  script->angle.output = 0.3f;
  light.Update();
  EXPECT_EQ(controller.evaluations, 1);
  EXPECT_TRUE(light.visible);
  EXPECT_EQ(light.position.x, 100.0f);
  EXPECT_EQ(light.position.y, 2000.0f);
  EXPECT_EQ(light.direction.x, 800.0f);
  EXPECT_EQ(light.direction.z, 0.0f);
  EXPECT_EQ(light.colour, 0x3FFF7F00u);
  EXPECT_EQ(light.size, 350.0f);
  EXPECT_EQ(light.angle, 0.3f);
  EXPECT_EQ(light.mode, 1);
  EXPECT_EQ(light.omni, nullptr);
  script->omni = 1;
  light.Update();
  EXPECT_EQ(light.mode, 0);
  ASSERT_NE(light.omni, nullptr);
  EXPECT_EQ(light.omni->colour, 0x80FFFFFFu);
  script->enabled = 0;
  light.Update();
  EXPECT_FALSE(light.visible);
}

TEST_F(LightEffects, AnOmniGlowUpTo128PixelsOutsideTheViewportStillDraws) {
  // A camera at the origin looking down -z: a point at depth 1000 lands
  // left of the viewport by as many pixels as asked.
  const Matrix4 camera = LookAt({0, 0, 0}, {0, 0, -1});
  CRenderObjOmniLight lamp;
  lamp.size = 600;
  only = &lamp;
  std::vector<uint32_t> pixels;
  Draw(camera, &pixels);  // places the projector
  const CRenderProjector* projector = scene->viewports[0]->projector;
  ASSERT_NE(projector, nullptr);
  const float a[4] = {0, 0, -1000, 1}, b[4] = {-1000, 0, -1000, 1};
  float sa[4], sb[4];
  projector->Project(1, a, sa, nullptr, 1, true);
  projector->Project(1, b, sb, nullptr, 1, true);
  const float perUnit = (sa[0] - sb[0]) / 1000.0f;
  const struct {
    float outside;
    bool drawn;
  } cases[] = {{127.5f, true}, {128.0f - 0.01f, true}, {129.0f, false}, {300.0f, false}};
  for (const auto& c : cases) {
    lamp.position = {-(sa[0] + c.outside) / perUnit, 0, -1000, 1};
    Draw(camera, &pixels);
    int lit = 0;
    for (uint32_t p : pixels) lit += Brightness(p) > 0;
    EXPECT_EQ(lit > 0, c.drawn) << c.outside << " pixels outside, " << lit << " lit";
  }
}

TEST_F(LightEffects, AScriptedLensFlareStrewsItsGlowsTowardTheScreenCentre) {
  // The light a quarter of the screen up and left of the centre: the flare's
  // glows lie on the line through the centre, the last one (t = 1) as far
  // beyond the centre as the light is before it.
  const Matrix4 camera = LookAt({0, 1000, -3000}, {0, 1000, 0});
  CRenderObjScriptableLight light;
  light.size = 5;  // its glint about a hundred pixels long
  only = &light;
  std::vector<uint32_t> pixels;
  Draw(camera, &pixels);
  const CRenderProjector* projector = scene->viewports[0]->projector;
  const float a[4] = {0, 1000, 0, 1}, b[4] = {-1000, 2000, 0, 1};
  float sa[4], sb[4];
  projector->Project(1, a, sa, nullptr, 1, true);
  projector->Project(1, b, sb, nullptr, 1, true);
  // 80 pixels left and 60 up of the centre.
  light.position = {-1000 * 80 / (sa[0] - sb[0]), 1000 + 1000 * 60 / (sa[1] - sb[1]), 0, 1};
  Draw(camera, &pixels);
  const auto at = [&pixels](int x, int y) { return Brightness(pixels[static_cast<size_t>(y) * 320 + static_cast<size_t>(x)]); };
  EXPECT_GT(at(80, 60), 100) << "the glow on the light";
  EXPECT_GT(at(160 + 80, 120 + 60), 0) << "the last glow, mirrored through the centre";
  EXPECT_GT(at(80 + 104, 60 + 78), 0) << "the glow of size 6 at t = 0.65";
  EXPECT_EQ(at(160 + 80, 120 - 60), 0) << "off the line";
  EXPECT_EQ(at(80, 120 + 60), 0) << "off the line";
}

TEST_F(LightEffects, GelConeAndSpotPoolsLightTheIce) {
  const Matrix4 camera = LookAt({0, 6000, -7000}, {0, 0, -500});
  std::vector<uint32_t> pixels;
  RENDER_SetSpotlightMode(true);
  RENDER_AddSpotLight(-1);
  CHRInterface::Instance()->spots[0].range = 300;  // a pool a few pixels wide from this far
  puck.keys[0] = {300, 0, 400, 1};
  Draw(camera, &pixels, "light_pools");
  // The pools alone on black: bright at a gel's centre, on the puck and at
  // the centre of corner cone 1's disc, where its aim meets the ice; dark
  // at centre ice, which no light reaches at this time.
  group->Update();
  only = group;
  Draw(camera, &pixels);
  Vector4 aim;
  ASSERT_TRUE(CHRInterface::Instance()->GetConeAim(1, &aim));
  const struct {
    Vector4 at;
    bool lit;
  } cases[] = {{{-1050, 0, -3300, 1}, true},
               {{300, 0, 400, 1}, true},
               {{5117.65f + aim.x, 2425 + aim.y, -2333.33f + aim.z, 1}, true},
               {{0, 0, -1000, 1}, false}};
  for (const auto& c : cases) {
    int x = 0, y = 0;
    ASSERT_TRUE(ScreenOf(camera, c.at, &x, &y)) << c.at.x << " " << c.at.z;
    const int brightness = Brightness(pixels[static_cast<size_t>(y) * 320 + static_cast<size_t>(x)]);
    if (c.lit)
      EXPECT_GT(brightness, 60) << c.at.x << " " << c.at.z;
    else
      EXPECT_EQ(brightness, 0);
  }
}

TEST_F(LightEffects, BillboardFlaresAndLitGoalLampsAreDrawnAndTheLampsLightPlayers) {
  ASSERT_EQ(lights->billboards.lights.size(), 8u);
  const CRenderObjBillboardLight& flare = *lights->billboards.lights[0];
  const Matrix4 up = LookAt({0, 1500, 0}, {flare.position.x, flare.position.y, flare.position.z});
  std::vector<uint32_t> shown, hidden;
  Draw(up, &shown);
  int x = 0, y = 0;
  ASSERT_TRUE(ScreenOf(up, flare.position, &x, &y));
  size_t at = static_cast<size_t>(y) * 320 + static_cast<size_t>(x);
  lights->billboards.visible = 0;
  Draw(up, &hidden);
  lights->billboards.visible = 1;
  EXPECT_GT(Brightness(shown[at]), Brightness(hidden[at]) + 100) << "the flare at the screen centre";
  // Each flare turns 0.002 radians a pixel of its distance from the screen centre.
  const CRenderObjBillboardLight& offCentre = *lights->billboards.lights[1];
  int ox = 0, oy = 0;
  ASSERT_TRUE(ScreenOf(up, offCentre.position, &ox, &oy));
  EXPECT_NEAR(flare.angle, 0.0f, 0.004f);
  EXPECT_NEAR(offCentre.angle, 0.002 * std::hypot(ox - 160.0, oy - 120.0), 0.006);
  // Goal lamp 0, red, lit.
  const Matrix4 atGoal = LookAt({0, 700, -3000}, {-90, 520, -4850});
  Draw(atGoal, &hidden);
  RENDER_LightGoalLamp(0);
  lights->Update();
  ASSERT_TRUE(lights->lamps[0].visible);
  Draw(atGoal, &shown);
  ASSERT_TRUE(ScreenOf(atGoal, lights->lamps[0].position, &x, &y));
  at = static_cast<size_t>(y) * 320 + static_cast<size_t>(x);
  EXPECT_GT(shown[at] >> 16 & 0xFF, (hidden[at] >> 16 & 0xFF) + 50);
  EXPECT_EQ(shown[at] >> 8 & 0xFF, hidden[at] >> 8 & 0xFF) << "red only";
  // Players near the lit lamp are lit red through the render interface.
  PlayerLightSet set;
  ASSERT_TRUE(CHRInterface::Instance()->LightPlayer({-90, 0, -4000, 1}, &set));
  EXPECT_GT(set.colours[2].red, 0);
  EXPECT_EQ(set.colours[2].green, 0);
  EXPECT_FALSE(CHRInterface::Instance()->LightPlayer({-90, 0, -4000, 1}, nullptr));
  // And their skins: brighter than the rig's light alone.
  LightBlock skin, rigOnly;
  ASSERT_TRUE(CHRInterface::Instance()->LightSkins({-90, 0, -4000, 1}, &skin, nullptr));
  PlayerLights_SetForPlayer(&lights->rig, 0, &rigOnly);
  EXPECT_GT(skin.entries[0][0], rigOnly.entries[0][0]);
  EXPECT_FALSE(CHRInterface::Instance()->LightSkins({-90, 0, -4000, 1}, nullptr, &skin));
  // The billboard tuner recolours every flare.
  TUNER_Find(TUNER_GROUP_BILLBOARDS, "Colour Red")->value.real = 0.5f;
  TUNER_ApplyAll();
  for (const CRenderObjBillboardLight* light : lights->billboards.lights) EXPECT_EQ(light->colour, 0xFF7FFFFFu);
}

}  // namespace
