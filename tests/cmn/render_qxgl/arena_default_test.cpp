// The default data set's arena: every entry of the eight drawn components is
// found for every team value and both rink kinds, the game's scene factories
// build it round the rink, and pictures from centre ice, a corner, behind a
// net and beside the doors, with the doors closed and open, match their
// golden PNGs.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "archive_tool.h"
#include "arena_source.h"
#include "cmn/render_qxgl/arena_components.h"
#include "cmn/render_qxgl/arena_effects.h"
#include "cmn/render_qxgl/arena_file_loader.h"
#include "cmn/render_qxgl/arena_objects.h"
#include "cmn/render_qxgl/hockey_scene.h"
#include "cmn/render_qxgl/hr_interface.h"
#include "cmn/render_qxgl/jumbotron.h"
#include "cmn/render_qxgl/render_scene.h"
#include "cmn/render_qxgl/scene_factories.h"
#include "data_source.h"
#include "look_at.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "platform/files/bigfile.h"
#include "render_world_fixture.h"

namespace {

const fs::path kData = fs::path(GELVARO_DATA_DIR);

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class DefaultArena : public RenderWorldFixture {
 protected:
  void SetUp() override {
    RenderWorldFixture::SetUp();
    std::vector<uint8_t> arena;
    std::string error;
    ASSERT_TRUE(tools::buildArenaSource(kData / "gamedata" / "arena.arena.txt", &arena, &error)) << error;
    WriteFile(home.root / "game" / "gamedata" / "arena.viv", arena);
    const fs::path folder = kData / "gamedata" / "characs.viv";
    std::vector<BigfMember> members;
    std::vector<uint8_t> characs;
    ASSERT_TRUE(tools::membersOf(folder, false, &members, &error) && tools::buildModelMembers(folder, members, error) &&
                tools::buildPictureMembers(folder, members, error) && BIGF_build({}, members, &characs))
        << error;
    WriteFile(home.root / "game" / "gamedata" / "characs.viv", characs);
  }
  void TearDown() override {
    HRS_SetFactories(HRSceneFactories{});
    RenderWorldFixture::TearDown();
  }
  // The scene drawn through the main viewport from the camera, as the
  // scene's own viewport draw does.
  void Draw(const Matrix4& camera, const char* golden) {
    HockeyRenderScene* scene = RENDER_GetHockeyRenderScene();
    ASSERT_NE(scene, nullptr);
    CRenderViewPort* viewport = scene->viewports[0];
    ASSERT_NE(viewport, nullptr);
    CRender::BeginFrame(1);
    viewport->camera->SetMatrix(camera);
    viewport->Begin();
    viewport->Clear();
    scene->sceneRoot->Update();
    viewport->End();
    ExpectGolden(golden, 320, 240);
    CRender::EndFrame(1);
  }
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
  EXPECT_EQ(scene->sceneRoot->Group(kGlassGroup)->FirstChild(), static_cast<CRenderObj*>(still))
      << "pcglass heads the glass group";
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
