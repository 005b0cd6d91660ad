// The match scene with the default players' models and skeleton: the
// character render system the scene loads draws the players where their
// match objects stand, at their detail level.
#include "cmn/render_qxgl/character_render_system.h"
#include "render_world_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

#include "archive_tool.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/render_qxgl/player_file_manager.h"
#include "cmn/render_qxgl/render_options.h"
#include "cmn/render_qxgl/scene_factories.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "data_source.h"
#include "platform/files/bigfile.h"

namespace {

namespace fs = std::filesystem;

// The row's distance down the rink, toward the camera.
constexpr float kRowX = -1800.0f;

class CharacterScene : public RenderWorldFixture {
 protected:
  void SetUp() override {
    RenderWorldFixture::SetUp();
    const fs::path data = fs::path(GELVARO_DATA_DIR) / "gamedata";
    ASSERT_TRUE(tools::buildSource(data / "skel.skeleton.txt", home.root / "game" / "gamedata"));
    const fs::path folder = data / "players.viv";
    std::vector<BigfMember> members;
    std::string error;
    std::vector<uint8_t> image;
    ASSERT_TRUE(tools::membersOf(folder, false, &members, &error) && tools::buildModelMembers(folder, members, error) &&
                BIGF_build({}, members, &image))
        << error;
    std::ofstream(home.root / "game" / PLAYER_MODEL_ARCHIVE, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    kept = g_RenderOptions;
    g_RenderOptions.onplayPlayer = 255;
    g_RenderOptions.offplayPlayer = 255;
    HRSceneFactories people;
    people.characterRenderSystem = CRS_Factory;
    HRS_SetFactories(people);
  }
  void TearDown() override {
    HRS_SetFactories(HRSceneFactories{});
    g_RenderOptions = kept;
    RenderWorldFixture::TearDown();
  }
  // Players 0-3 in a row across the rink, the others left out.
  void Place(CharacterRenderSystem& system) {
    const float zs[4] = {-450, -150, 150, 450};
    for (int j = 0; j < system.playerObjects.Count(); ++j) {
      PlayerObject* p = system.playerObjects.Get(j);
      if (j >= 4) {
        p->lodItem.disabled = 1;
        continue;
      }
      people.push_back(std::make_unique<CAIObject>(j));
      people.back()->SetPosition(CFVector3{kRowX, 0, zs[j]});
      people.back()->Trajectory().angles[0] = CAngle(0.8f * static_cast<float>(j));
      p->matchObject = people.back().get();
      p->entry->state = 2;  // dressed, stick in hand
    }
  }
  RenderOptions kept{};
  std::vector<std::unique_ptr<CAIObject>> people;
};

TEST_F(CharacterScene, PlayersStandWhereTheirMatchObjectsAreAtFullDetail) {
  Start();
  CharacterRenderSystem* system = CharacterRenderSystem::Get();
  ASSERT_NE(system, nullptr) << "the scene's load made the character render system";
  ASSERT_NE(system->skeleton.Get(), nullptr);
  Place(*system);
  for (int i = 0; i < 3; ++i) Frame();
  int drawn = 0;
  for (CRenderObj* c = system->players.FirstChild(); c; c = c->next) ++drawn;
  EXPECT_EQ(drawn, 4);
  EXPECT_EQ(system->detailLevel, 4);
  EXPECT_EQ(system->iceReflections.visible, 1);
  for (int j = 0; j < 4; ++j) {
    const PlayerObject* p = system->playerObjects.Get(j);
    EXPECT_GE(p->state, 0) << j;
    ASSERT_NE(p->parts[0], nullptr) << j;
    const Matrix4& at = static_cast<const CRenderObjFastModel*>(p->parts[0])->matrix;
    EXPECT_EQ(at(3, 0), people[j]->Position().x) << j;
  }
  ExpectGolden("players_on_ice", 320, 240);
}

}  // namespace
