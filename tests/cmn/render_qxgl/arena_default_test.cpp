// The default data set's arena: every entry of the eight drawn components is
// found for every team value and both rink kinds, the game's scene factories
// build it round the rink, and pictures from centre ice, a corner, behind a
// net and beside the doors, with the doors closed and open, match their
// golden PNGs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "anim/skeleton/anim_buffer.h"
#include "anim/skeleton/skeleton.h"
#include "archive_tool.h"
#include "arena_source.h"
#include "camera/scene_detail.h"
#include "cmn/ai/director/director_services.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/render_qxgl/arena_components.h"
#include "cmn/render_qxgl/hrglass.h"
#include "cmn/render_qxgl/light_manager.h"
#include "cmn/render_qxgl/arena_effects.h"
#include "cmn/render_qxgl/arena_file_loader.h"
#include "cmn/render_qxgl/arena_objects.h"
#include "cmn/render_qxgl/crowd.h"
#include "cmn/render_qxgl/crowd_bulbs.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/render_qxgl/hockey_scene.h"
#include "cmn/render_qxgl/hr_interface.h"
#include "cmn/render_qxgl/jumbo_movie.h"
#include "cmn/render_qxgl/jumbotron.h"
#include "cmn/render_qxgl/render_options.h"
#include "cmn/render_qxgl/render_scene.h"
#include "cmn/render_qxgl/scene_factories.h"
#include "data_source.h"
#include "look_at.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "platform/files/bigfile.h"
#include "platform/math/runtime_rand.h"
#include "qxgl/state/geo_prim_state.h"
#include "render_world_fixture.h"
#include "default_arena.h"

namespace {

class DefaultArena : public RenderWorldFixture {
 protected:
  void SetUp() override {
    RenderWorldFixture::SetUp();
    WriteDefaultArena(home.root / "game" / "gamedata");
    // The glass skeleton poses into the shared bone buffer, which the match
    // start fixes before the arena loads.
    beforeWorld = [] { CSkeleton::InitMaxBones(kMatchBones); };
    // The shattering glass pieces' animations, as the game starts them.
    ASSERT_TRUE(ANIM_HeapInit());
  }
  void TearDown() override {
    HRS_SetFactories(HRSceneFactories{});
    RenderWorldFixture::TearDown();
    QXGLAnimationBuffer_Reserve(1);
    while (QXGLAnimationBuffer_State().referenceCount > 1) QXGLAnimationBuffer_Unreference();
    QXGLAnimationBuffer_Shutdown(1);
    ANIM_HeapShutdown();
  }
  static constexpr int kMatchBones = 50;
  // The game's effects clock: 9,900 units a second, 330 a step.
  static constexpr int kEffectsPerSecond = 9900;
  static constexpr int kEffectsPerStep = 330;
  // The scene drawn through the main viewport from the camera, as the
  // scene's own viewport draw does, and compared with the golden picture
  // when one is named.
  void Draw(const Matrix4& camera, const char* golden) { DrawScene(camera, golden); }
};

TEST_F(DefaultArena, EveryEntryIsFoundForEveryTeamValueAndRinkKind) {
  Start();
  // Every team value the set-up can give (crowd sets are capped at 99).
  for (int team = 0; team <= 99; ++team) {
    ArenaComponents* arena = ArenaComponents::Create(kArenaAllComponents);
    ASSERT_NE(arena, nullptr);
    ArenaFileLoader loader;
    for (int i = 0; i < ARENA_COMPONENTS; ++i) loader.AddComponent(arena->InLoadOrder(i));
    ArenaInfo info;
    // The team's own logos, roof and puck; the rink kinds in turn.
    for (int index : {0, 2, 6, 7, 16, ArenaInfo::kScoreboard}) info.values[index] = static_cast<int16_t>(team);
    info.values[ArenaInfo::kRinkKind] = info.values[11] = static_cast<int16_t>(team % 3);
    loader.Load(info, nullptr);
    const ArenaComponent* drawn[] = {arena->ice,     arena->board, arena->net,       arena->glass,
                                     arena->stadium, arena->puck,  arena->scoreBoard};
    for (const ArenaComponent* c : drawn) {
      for (int i = 0; i < c->ModelCount(); ++i)
        EXPECT_NE(c->models->At(i), nullptr) << team << ": model " << c->ModelEntry(i).name;
      // The scoreboard's logo file is released once its logos are drawn.
      for (int i = 0; i < c->TextureCount() - (c == arena->scoreBoard ? 1 : 0); ++i)
        EXPECT_NE(c->textureFiles->At(i), nullptr) << team << ": texture " << c->TextureEntry(i).name;
    }
    ASSERT_NE(CHRJumbo::Get(), nullptr);
    EXPECT_EQ(CHRJumbo::Get()->reelCount, 1) << team << ": the reel is read";
    EXPECT_EQ(CHRJumbo::Get()->layoutSlots, 30);
    EXPECT_NE(arena->light->textureFiles->At(0), nullptr) << "billboards";
    EXPECT_NE(arena->net->files->Get(0), nullptr) << "hinet_mesh.do";
    EXPECT_NE(arena->scoreBoard->files->Get(0), nullptr) << "logo_NN.bit";
    ArenaComponents::Destroy();
    if (HasFailure()) break;
  }
}

TEST_F(DefaultArena, TheGameFactoriesBuildTheArenaRoundTheRinkWithItsStillGlassAndPuckRing) {
  HRS_SetFactories(HRS_GameFactories());
  Start();
  HockeyRenderScene* scene = RENDER_GetHockeyRenderScene();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->rink, nullptr) << "the arena's ice replaces the rink model";
  EXPECT_NE(scene->propManager, nullptr);
  const ArenaComponents* arena = ArenaComponents::Get();
  ASSERT_NE(arena, nullptr);
  ASSERT_NE(arena->puck->puckGroup, nullptr);
  ASSERT_NE(scene->textureFiles[0], nullptr);
  EXPECT_EQ(arena->puck->puckGroup->ring, scene->textureFiles[0]->FindTexture("RNG1"));
  EXPECT_NE(arena->puck->puckGroup->ring, nullptr);
  CRenderObjFastModel* still = arena->glass->instances->At(20);
  ASSERT_NE(still, nullptr);
  ASSERT_NE(arena->glass->glass, nullptr);
  EXPECT_EQ(scene->sceneRoot->Group(kGlassGroup)->FirstChild(), static_cast<CRenderObj*>(arena->glass->glass))
      << "the glass object heads the glass group";
  EXPECT_EQ(arena->glass->glass->DrawMode(), kGlassStill);
  EXPECT_EQ(scene->sceneRoot->Group(kGlassGroup)->preRender, GLASS_SetUpLighting) << "the glass light set";
}

TEST_F(DefaultArena, TheGlassFlexesOverItsRingAndBreaksInsideItsBenchAndPenaltyPanes) {
  HRS_SetFactories(HRS_GameFactories());
  Start();
  const CHRGlass* glass = ArenaComponents::Get()->glass->glass;
  ASSERT_NE(glass, nullptr);
  ASSERT_NE(glass->Controller(), nullptr);
  EXPECT_EQ(glass->Controller()->BoneCount(), 41);
  EXPECT_EQ(glass->Controller()->RootCount(), 1);
  ASSERT_EQ(glass->BreakModels().size(), 4u);
  const int panes[4] = {5, 5, 3, 3};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(glass->BreakModels()[i].PaneCount(), panes[i]) << i;
  ASSERT_EQ(glass->StencilModels().size(), 9u);
  // The league arena's bench glass (x -2040, z 200..1300, five panes of 220).
  const struct {
    float x, y, z;
    int onPane;
  } cases[] = {{-2040, 300, 750, 1}, {-2040, 300, 1000, 1}, {-2040, 300, 300, 0}, {-2040, 300, 1250, 0},
               {-2040, 100, 750, 0}, {2040, 300, -500, 1},  {0, 300, 750, 0}};
  for (const auto& t : cases) EXPECT_EQ(RENDER_IsOnGlassPane(t.x, t.y, t.z), t.onPane) << t.x << " " << t.y << " " << t.z;
}

TEST_F(DefaultArena, TheGlassFlexesAfterAHardShotAndPicturesOfABenchPaneShattering) {
  HRS_SetFactories(HRS_GameFactories());
  Start();
  const CHRGlass* glass = ArenaComponents::Get()->glass->glass;
  ASSERT_NE(glass, nullptr);
  // A hard shot into the glass over the +x boards at z 960 (the ring's bone
  // there), a quarter of a wobble later, at its widest.
  effects.SetRate(kEffectsPerSecond, kEffectsPerStep);
  const Matrix4 alongPlusX = LookAt({1200, 700, -1400}, {2040, 380, 960});
  const auto backBuffer = [] {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    EXPECT_TRUE(SCREENSHOT_ReadBackBuffer(&pixels, &width, &height));
    return pixels;
  };
  Draw(alongPlusX, nullptr);
  const std::vector<uint32_t> still = backBuffer();
  RENDER_AddGlassImpact({2040, 300, 960, 1}, 1000, effects.Now());
  effects.Advance(kEffectsPerSecond / 8);
  Draw(alongPlusX, "glass_flexing");
  EXPECT_EQ(glass->DrawMode(), kGlassFlexing);
  EXPECT_GT(goldentest::DifferingPixels(backBuffer(), still), 200u) << "the panels round the shot bulge";
  // The wobble settled, the bench glass at x -2040 breaks in its middle pane.
  effects.Advance(10 * kEffectsPerSecond);
  ASSERT_EQ(RENDER_BreakGlass({-2040, 300, 750, 1}), 1);
  const Matrix4 atMinusXBench = LookAt({-900, 500, -300}, {-2040, 380, 750});
  Draw(atMinusXBench, "glass_breaking");
  EXPECT_EQ(glass->DrawMode(), kGlassBreaking);
  EXPECT_EQ(glass->BrokenPane(), 2);
  for (int i = 0; i < HR_GLASS_PIECES; ++i) EXPECT_TRUE(glass->Piece(i).Built()) << i;
  // A third of a second in the pieces are tipping into the rink; after a
  // second they lie on the ice, the break's time at the shatter's last frame.
  effects.Advance(kEffectsPerSecond / 3);
  Draw(atMinusXBench, "glass_shattering");
  EXPECT_NEAR(CHRInterface::Instance()->glassBreak.time, 80.0f, 1.0f) << "240 frames a second";
  effects.Advance(kEffectsPerSecond);
  Draw(atMinusXBench, "glass_shattered");
  Draw(atMinusXBench, nullptr);
  EXPECT_GE(CHRInterface::Instance()->glassBreak.time, 191.0f);
  EXPECT_EQ(glass->DrawMode(), kGlassBreaking);
}

// The ice sheet alone over the cleared frame, seen straight down on a spot
// without markings: its colour blends in by its own alpha times the ice
// condition's byte 2, fresh (235) and worn (202) alike.
TEST_F(DefaultArena, TheIceSheetTakesItsAlphaFromTheIceCondition) {
  HRS_SetFactories(HRS_GameFactories());
  Start();
  CRenderObjFastModel* sheet = ArenaComponents::Get()->ice->instances->At(0);
  ASSERT_NE(sheet, nullptr);
  const Matrix4 down = LookAt({0, 1500, 2199}, {0, 0, 2200});
  const auto centre = [&](bool drawSheet) {
    DrawView(down, [&] { if (drawSheet) sheet->RenderWithCallbacks(); }, nullptr);
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    EXPECT_TRUE(SCREENSHOT_ReadBackBuffer(&pixels, &width, &height));
    return pixels.empty() ? 0u : pixels[static_cast<size_t>(height / 2 * width + width / 2)];
  };
  const uint32_t clear = centre(false);
  constexpr uint32_t kSheet = 0xA8E8EEF4;  // the sheet's colour in the arena text
  for (const float wear : {0.0f, 1.0f}) {
    RENDER_SetIceWear(wear);
    const uint8_t condition = RENDER_GetIceCondition().bytes[2];
    const uint32_t drawn = centre(true);
    const double alpha = (kSheet >> 24) / 255.0 * (condition / 255.0);
    for (int shift = 0; shift < 24; shift += 8) {
      const double under = clear >> shift & 0xFF, over = kSheet >> shift & 0xFF;
      EXPECT_NEAR(drawn >> shift & 0xFF, under + (over - under) * alpha, 2.0)
          << "wear " << wear << " condition " << int{condition} << " channel " << shift / 8;
    }
  }
}

// Every arena model draws through a drawing-state block of its own, which
// its instance's material hook sets (the library's compare numbers: 4
// less-or-equal, 7 greater-or-equal, 8 always; blend modes 0 off, 1 blend,
// 2 add) and no other model shares.
TEST_F(DefaultArena, EachMaterialHookSetsTheDrawingStatesOfItsOwnModel) {
  HRS_SetFactories(HRS_GameFactories());
  Start();
  const ArenaComponents* arena = ArenaComponents::Get();
  ASSERT_NE(arena, nullptr);
  const struct {
    const char* what;
    const ArenaComponent* component;
    int instance;
    int depthTest, alphaTest, alphaCompare, blend;
  } rows[] = {
      {"low_ground_low: no depth test", arena->stadium, 4, 8, 0, 16, 0},
      {"luxury_boxes: no hook, the game's states", arena->stadium, 7, 4, 0, 16, 0},
      {"up_seats: alpha cut-out 64", arena->stadium, 8, 4, 1, 64, 1},
      {"up_seats mirrored: alpha cut-out 64", arena->stadium, 9, 4, 1, 64, 1},
      {"mbrds_boards_back: alpha cut-out", arena->board, 1, 4, 1, 1, 1},
      {"mbrds_shadow: no depth test, blended", arena->board, 9, 8, 1, 1, 1},
      {"icex: no depth test, blended", arena->ice, 0, 8, 1, 1, 1},
      {"rooflight_ref: added", arena->ice, 1, 4, 0, 16, 2},
      {"hinet_mesh: alpha cut-out 64", arena->net, 2, 4, 1, 64, 1},
      {"mbrds_anim_glass (skinned): alpha cut-out", arena->glass, 0, 4, 1, 1, 1},
  };
  std::vector<const QXGL::GeoPrimState*> blocks;
  for (const auto& row : rows) {
    CRenderObjFastModel* instance = row.component->instances->At(row.instance);
    ASSERT_NE(instance, nullptr) << row.what;
    ASSERT_GT(instance->ModelCount(), 0) << row.what;
    const QXGL::GeoPrimState* block = instance->GetStateBlock(0);
    ASSERT_NE(block, nullptr) << row.what;
    EXPECT_EQ(block->depthTestMethod, row.depthTest) << row.what;
    EXPECT_EQ(block->alphaTestEnable, row.alphaTest) << row.what;
    if (row.alphaTest) {
      EXPECT_EQ(block->alphaCompareValue, row.alphaCompare) << row.what;
    }
    EXPECT_EQ(block->alphaBlendMode, row.blend) << row.what;
    EXPECT_EQ(block->transparencyMethod, row.blend != 0 ? 1 : 0) << row.what;
    EXPECT_EQ(block->cullEnable, 0) << row.what;
    for (const QXGL::GeoPrimState* other : blocks) EXPECT_NE(block, other) << row.what << " shares a block";
    blocks.push_back(block);
  }
}

TEST_F(DefaultArena, TheLightManagerPlacesABillboardAtEachBoxAndFreesTheFile) {
  HRS_SetFactories(HRS_GameFactories());
  Start();
  const auto* lights = static_cast<const CHRLightManager*>(RENDER_GetHockeyRenderScene()->lightManager);
  ASSERT_NE(lights, nullptr);
  // The default team archive's eight boxes (200 deep, 1100 to 1300 high).
  const std::vector<CRenderObjBillboardLight*>& billboards = lights->billboards.lights;
  ASSERT_EQ(billboards.size(), 8u);
  EXPECT_EQ(billboards[0]->position.x, -3000.0f);
  EXPECT_EQ(billboards[0]->position.y, 1200.0f);
  EXPECT_EQ(billboards[0]->position.z, -3000.0f);
  EXPECT_EQ(billboards[3]->size, 100.0f);
  EXPECT_EQ(billboards[3]->angle, 0.0f);
  EXPECT_NE(billboards[3]->texture, nullptr) << "FLA2";
  EXPECT_EQ(ArenaComponents::Get()->light->files->Get(0), nullptr);
}

TEST_F(DefaultArena, PicturesFromCentreIceACornerBehindANetAndAtTheDoorsClosedAndOpen) {
  HRS_SetFactories(HRS_GameFactories());
  Start();
  const struct {
    const char* name;
    Matrix4 camera;
  } views[] = {
      {"arena_centre", LookAt({0, 900, -1800}, {0, 0, 600})},
      {"arena_corner", LookAt({-1800, 700, -4300}, {600, 0, -1200})},
      {"arena_behind_net", LookAt({0, 500, -5200}, {0, 100, -3000})},
      {"arena_doors", LookAt({900, 450, -2700}, {2040, 80, -600})},
  };
  for (const auto& view : views) Draw(view.camera, (std::string(view.name) + "_closed").c_str());
  for (int door = 0; door < ARENA_BOARD_DOORS; ++door) EXPECT_EQ(RENDER_TriggerDoor(door, 1, 1), 1);
  effects.Advance(100000);
  for (const auto& view : views) Draw(view.camera, (std::string(view.name) + "_open").c_str());
}

// Notes the environment map bound while its models would be built.
class EnvironmentProbe final : public ArenaComponent {
 public:
  EnvironmentProbe() : ArenaComponent(0, 0, 0, 0) {}
  const ArenaModelEntry& ModelEntry(int) const override { return model; }
  const ArenaTextureEntry& TextureEntry(int) const override { return texture; }
  const ArenaInstanceEntry& InstanceEntry(int) const override { return instance; }
  const ArenaFileEntry& FileEntry(int) const override { return file; }
  void OnModelsCreated(const ArenaInfo&) override {
    seen = CRender::GetShaderSlotTop(CRender::ShaderSlotOf("spectexture"));
  }
  void* seen = nullptr;

 private:
  ArenaModelEntry model{};
  ArenaTextureEntry texture{};
  ArenaInstanceEntry instance{};
  ArenaFileEntry file{};
};

TEST_F(DefaultArena, TheGlassEnvironmentMapBindsTheModelsBuiltAfterItUntilTheGlassInstancesExist) {
  Start();
  const int slot = CRender::ShaderSlotOf("spectexture");
  void* const before = CRender::GetShaderSlotTop(slot);
  GlassComponent glass;
  EnvironmentProbe probe;
  ArenaFileLoader loader;
  loader.AddComponent(&glass);
  loader.AddComponent(&probe);
  loader.Load(ArenaInfo{}, nullptr);
  ASSERT_NE(glass.textureFiles->At(0), nullptr);
  EXPECT_NE(probe.seen, nullptr);
  EXPECT_EQ(probe.seen, glass.textureFiles->At(0)->FindTexture("EMAP"));
  EXPECT_EQ(CRender::GetShaderSlotTop(slot), before) << "popped once the glass instances exist";
}

}  // namespace

namespace {

// The default scoreboard with the scoreboard switch on, and the crowd's
// flashes, seen through the game's factories.
class CHRJumboPictures : public DefaultArena {
 protected:
  void SetUp() override {
    DefaultArena::SetUp();
    HRS_SetFactories(HRS_GameFactories());
    // The bulbs' places and the spray's jitter draw from the runtime's rand.
    random.Seed(5);
    RUNTIME_setrandgenerator(&random);
  }
  void TearDown() override {
    RUNTIME_setrandgenerator(nullptr);
    std::memset(SCOREBOARD_GetData(), 0, sizeof(DirectorScoreboard));
    CM_SetEffects(0, 0);
    CM_ApplyEffects(0);
    DefaultArena::TearDown();
  }
  void SwitchOn() {
    CM_SetEffects(0, CM_EFFECT_SCOREBOARD);
    CM_ApplyEffects(0);
    ASSERT_EQ(g_RenderDetailSettings.scene.scoreboardSwitch, 1);
  }
  RuntimeRandom random;
};

TEST_F(CHRJumboPictures, TheScoreboardFromCentreIceShowsTheRecordAndItsScreensPlayTheReel) {
  Start();
  SwitchOn();
  DirectorScoreboard& board = *SCOREBOARD_GetData();
  board.minutes = 0;
  board.seconds = 59;
  board.tenths = 7;
  board.goals[0] = 3;
  board.goals[1] = 2;
  board.shots[0] = 24;
  board.shots[1] = 17;
  board.period = 1;
  board.penaltyNumbers[0] = 12;
  board.penaltyMinutes[0] = 2;
  board.penaltyNumbers[5] = 8;
  board.penaltyMinutes[5] = 1;
  board.penaltySeconds[5] = 30;
  CHRInterface* hri = CHRInterface::Instance();
  ASSERT_NE(hri, nullptr);
  hri->selectionA = hri->selectionB = 0;
  const Matrix4 camera = LookAt({0, 880, -720}, {0, 1070, -160});
  Draw(camera, "scoreboard_frame0");
  CHRJumbo* jumbo = CHRJumbo::Get();
  ASSERT_NE(jumbo, nullptr);
  // Fifteen frames a second: frame 7 after fourteen ticks of the thirty a second.
  for (int tick = 0; tick <= 14; ++tick) {
    CHRJumbo::Tick(0, 0);
    jumbo->Update();
  }
  EXPECT_EQ(jumbo->movies[0]->frame[0], 8) << "frame 7 shown, 8 next";
  Draw(camera, "scoreboard_frame7");
}

TEST_F(CHRJumboPictures, TheCameraInsideTheScoreboardHidesItAndSkipsTheUpdate) {
  Start();
  SwitchOn();
  CHRJumbo* jumbo = CHRJumbo::Get();
  ASSERT_NE(jumbo, nullptr);
  CRenderObjFastModel* instance = ArenaComponents::Get()->scoreBoard->instances->At(0);
  ASSERT_NE(instance, nullptr);
  const struct {
    Vector3 eye;
    bool inside;
  } cases[] = {{{0, 1000, 0}, true}, {{319.5f, 1219.5f, -159.5f}, true}, {{0, 1000, -400}, false}, {{321, 1000, 0}, false}};
  for (const auto& c : cases) {
    const int64_t copies = jumbo->glyphCopies;
    SCOREBOARD_GetData()->tenths = static_cast<uint8_t>((SCOREBOARD_GetData()->tenths + 1) % 10);
    Draw(LookAt(c.eye, {c.eye.x, c.eye.y - 100, c.eye.z + 100}), nullptr);
    EXPECT_EQ(instance->visible, c.inside ? 0 : 1) << c.eye.x << " " << c.eye.y << " " << c.eye.z;
    EXPECT_EQ(jumbo->glyphCopies > copies, !c.inside);
  }
  // The switch off: hidden wherever the camera is, nothing drawn into the display.
  CM_SetEffects(0, 0);
  CM_ApplyEffects(0);
  const int64_t copies = jumbo->glyphCopies;
  SCOREBOARD_GetData()->goals[0] = 9;
  Draw(LookAt({0, 620, -1150}, {0, 1070, -160}), nullptr);
  EXPECT_EQ(instance->visible, 0);
  EXPECT_EQ(jumbo->glyphCopies, copies);
}

// Through the whole frame: the camera slot's scoreboard effect shows the
// scoreboard outside play, and live play hides it with nothing drawn into it.
TEST_F(CHRJumboPictures, TheFrameHidesTheScoreboardInLivePlayAndShowsItOutsidePlay) {
  Start();
  const int savedState = g_GameFlow.state;
  CRenderObjFastModel* instance = ArenaComponents::Get()->scoreBoard->instances->At(0);
  CHRJumbo* jumbo = CHRJumbo::Get();
  ASSERT_TRUE(instance && jumbo);
  CM_SetEffects(0, CM_EFFECT_SCOREBOARD);
  g_GameFlow.state = GAMEFLOW_LIVE;
  Frame();
  EXPECT_EQ(instance->visible, 0);
  EXPECT_EQ(jumbo->glyphCopies, 0);
  g_GameFlow.state = GAMEFLOW_MATCH_START;
  Frame();
  EXPECT_EQ(instance->visible, 1);
  EXPECT_GT(jumbo->glyphCopies, 0);
  g_GameFlow.state = savedState;
}

TEST_F(CHRJumboPictures, TheStandsWithFlashesAtRateTen) {
  RuntimeRandom random;
  random.Seed(10);
  RUNTIME_setrandgenerator(&random);
  Start();
  ASSERT_NE(CHRCrowdBulbs::FlashTexture(), nullptr) << "the light billboards' flash";
  RENDER_SetCrowdFlashRate(10.0f);
  Draw(LookAt({0, 500, -2500}, {0, 1500, -7000}), "arena_flashes");
  RUNTIME_setrandgenerator(nullptr);
  ArenaComponents::Destroy();
  EXPECT_EQ(CHRCrowdBulbs::FlashTexture(), nullptr) << "taken back with the billboards";
}

// The stands across the rink from high on the broadcast side, at the
// arena's full detail (every leaf drawn).
class CrowdPictures : public CHRJumboPictures {
 protected:
  void SetUp() override {
    CHRJumboPictures::SetUp();
    savedOptions = g_RenderOptions;
    g_RenderOptions.onplayArena = g_RenderOptions.offplayArena = 255;
  }
  void TearDown() override {
    CHRJumboPictures::TearDown();
    g_RenderOptions = savedOptions;
  }
  RenderOptions savedOptions{};
  static Matrix4 BroadcastView() { return LookAt({-3400, 1500, 0}, {2600, 500, 0}); }
};

// The stands at three excitement levels after the same updates: most
// persons seated at the floor and at 0.45, standing at the top; the stands
// from the broadcast side at the top level match their golden picture.
TEST_F(CrowdPictures, TheStandsAtThreeExcitementLevels) {
  Start();
  ASSERT_TRUE(EVENTS_Init());
  const struct {
    float excitement;
    bool standing;
  } levels[] = {{0.3f, false}, {0.45f, false}, {1.0f, true}};
  for (const auto& level : levels) {
    random.Seed(7);
    CrowdControl::Init();
    ASSERT_TRUE(CrowdControl::IsInitialised());
    for (int i = 0; i < 120; ++i) {
      CrowdControl::SetExcitement(level.excitement);
      CrowdControl::Update();
    }
    const CrowdComponent* crowd = ArenaComponents::Get()->crowd;
    ASSERT_GT(crowd->GetPersonCount(), 0);
    int standing = 0;
    for (int i = 0; i < crowd->GetPersonCount(); ++i) {
      const int clip = crowd->GetPersons()[i].clip;
      standing += clip == kCrowdStandClap || clip == kCrowdCheer || clip == kCrowdCheerToStandClap ||
                  clip == kCrowdStandClapToCheer;
    }
    EXPECT_EQ(standing > crowd->GetPersonCount() / 2, level.standing) << level.excitement << ": " << standing;
  }
  Draw(BroadcastView(), "crowd_stands_broadcast");
  CrowdControl::Shutdown();
  EVENTS_Shutdown();
}

}  // namespace
