// The front end's player as the create-player screen shows him: the default
// data's generators make the player models, two uniforms, the default face,
// the team masks and the create-player art; the loads are finished by hand
// from the files; a skater and a goalie in two teams' uniforms are drawn on
// their floor with shadow and reflection, read back and compared with golden
// PNGs.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "anim/skeleton/anim_buffer.h"
#include "anim/skeleton/skeleton.h"
#include "archive_files.h"
#include "cmn/fesystem/fe_player_manager.h"
#include "cmn/fesystem/fe_player_view.h"
#include "cmn/render_qxgl/face_manager.h"
#include "cmn/render_qxgl/player_uniform.h"
#include "cmn/render_qxgl/shadow_object.h"
#include "dressed_player_folder.h"
#include "host/d3d8/adapter_profile.h"
#include "lib/cmn/render_qxgl/render.h"
#include "manual_load_source.h"
#include "platform/events/event_manager.h"
#include "platform/memory/heap.h"
#include "player_sources.h"
#include "qxgl/back_buffer.h"
#include "qxgl/caps/caps.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/methods/golden_png.h"
#include "cached_builds.h"

namespace {

namespace fs = std::filesystem;
constexpr int kSize = 160;

class FEPlayerManagerPictures : public DressedPlayerFolder {
 protected:
  void SetUp() override {
    DressedPlayerFolder::SetUp();
    if (HasFatalFailure()) return;
    D3D8::AdapterProfile profile = D3D8::HostAdapterProfile();
    profile.currentMode.Format = D3D8::D3DFMT_X8R8G8B8;
    D3D8::InstallAdapterProfile(profile);
    ASSERT_TRUE(CRender::CreateDevice(false));
    ASSERT_TRUE(CRender::Init(kSize, kSize, nullptr, false, 0));
    ASSERT_TRUE(ANIM_HeapInit());
    CSkeleton::InitMaxBones(50);
    EVMGR_create();
    clock.rateA = clock.rateB = FEPlayerManager::kTicksPerSecond;
  }
  void TearDown() override {
    FEPlayerManager::Destroy();
    EVMGR_destroy();
    QXGLAnimationBuffer_Release();
    ANIM_HeapShutdown();
    CRender::Shutdown();
    QXGL::SetAllocFunction(nullptr);
    QXGL::SetFreeFunction(nullptr);
    D3D8::RemoveAdapterProfile();
    QXGL::ForgetCaps();
    DressedPlayerFolder::TearDown();
  }
  // The player dressed in the team's uniform, shown at position, after
  // frames; turned round, he shows the camera his back.
  std::vector<uint32_t> Picture(int team, int position, int frames, int number = 17, bool turned = false) {
    FEPlayerManager* manager = FEPlayerManager::Create(0, &source, &clock);
    EXPECT_NE(manager, nullptr);
    if (!manager) return {};
    manager->SetFloorDrawing(true, true, true);
    manager->SetTeam(team);
    manager->SetFace(5004);
    manager->SetName("LINDQVIST");
    manager->SetNumber(number);
    manager->SetShownModel(position);
    if (turned) manager->SetWorldMatrix(Matrix4{{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}});
    FinishLoads();
    for (int frame = 0; frame < frames; ++frame) {
      clock.Advance(2);
      manager->Update();
      FEPLAYER_DrawFrame(*manager, kSize, kSize, frame + 1 < frames);
    }
    EXPECT_FALSE(manager->UniformPending());
    return ReadLibraryBackBuffer(kSize);
  }

  CValueClock clock;
};

TEST_F(FEPlayerManagerPictures, ASkaterInTheFirstTeamsUniformOnHisFloor) {
  const std::vector<uint32_t> pixels = Picture(2, 1, 40);
  EXPECT_EQ(goldentest::CompareWithGolden("feplayer_skater", pixels, kSize), "");
}

TEST_F(FEPlayerManagerPictures, AGoalieInTheSecondTeamsUniformOnHisFloor) {
  const std::vector<uint32_t> pixels = Picture(3, 4, 40);
  EXPECT_EQ(goldentest::CompareWithGolden("feplayer_goalie", pixels, kSize), "");
}

TEST_F(FEPlayerManagerPictures, EveryFrameDrawsTheShadowAfresh) {
  // Far more frames than one frame's allowance of shadow draws.
  Picture(2, 1, SHADOW_MAX_DRAWS + 10);
  EXPECT_GT(SHADOW_DrawCount(), 0);
  EXPECT_LE(SHADOW_DrawCount(), SHADOW_MAX_LIGHTS);
}

TEST_F(FEPlayerManagerPictures, TheGoalieLooksUnlikeTheSkaterInOneUniform) {
  const std::vector<uint32_t> skater = Picture(2, 1, 10);
  FEPlayerManager::Destroy();
  const std::vector<uint32_t> goalie = Picture(2, 4, 10);
  EXPECT_GT(goldentest::DifferingPixels(skater, goalie), 100u);
}

// Name and number are printed on his back only.
TEST_F(FEPlayerManagerPictures, TheNumberIsOnHisBack) {
  const auto picture = [this](int number, bool turned) {
    const std::vector<uint32_t> pixels = Picture(2, 1, 4, number, turned);
    FEPlayerManager::Destroy();
    return pixels;
  };
  EXPECT_GT(goldentest::DifferingPixels(picture(17, true), picture(70, true)), 10u);
  EXPECT_EQ(goldentest::DifferingPixels(picture(17, false), picture(70, false)), 0u);
}

TEST_F(FEPlayerManagerPictures, TwoTeamsLookApart) {
  const std::vector<uint32_t> first = Picture(2, 1, 10);
  FEPlayerManager::Destroy();
  const std::vector<uint32_t> second = Picture(3, 1, 10);
  EXPECT_GT(goldentest::DifferingPixels(first, second), 100u);
}

// A dressed player changes team: the new uniform and mask go on before the
// old ones are freed (his parts hold their textures until then), and he looks
// like a player made in the new team's uniform, not the old one's.
TEST_F(FEPlayerManagerPictures, ATeamChangeDressesHimInTheNewUniform) {
  const std::vector<uint32_t> second = Picture(3, 1, 10);
  FEPlayerManager::Destroy();
  const std::vector<uint32_t> first = Picture(2, 1, 10);
  FEPlayerManager* manager = FEPlayerManager::Get();
  ASSERT_NE(manager, nullptr);
  manager->SetTeam(3);
  FinishLoads();
  for (int frame = 0; frame < 10; ++frame) {
    clock.Advance(2);
    manager->Update();
    FEPLAYER_DrawFrame(*manager, kSize, kSize, frame + 1 < 10);
  }
  EXPECT_FALSE(manager->UniformPending());
  const std::vector<uint32_t> changed = ReadLibraryBackBuffer(kSize);
  EXPECT_LT(goldentest::DifferingPixels(changed, second), goldentest::DifferingPixels(changed, first));
}

}  // namespace
