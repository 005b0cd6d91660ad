// The match scene with the default players' models and skeleton: the
// character render system the scene loads draws the players where their
// match objects stand, at their detail level.
#include "cmn/render_qxgl/character_render_system.h"
#include "render_world_fixture.h"
#include "default_arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "actor_archive.h"
#include "anim/parts/anim_part.h"
#include "anim/parts/anim_part_list.h"
#include "anim/player/body_parts.h"
#include "anim/skeleton/anim_buffer.h"
#include "anim/skeleton/skeleton.h"
#include "archive_tool.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/render_qxgl/actors_file_manager.h"
#include "cmn/render_qxgl/arena_effects.h"
#include "cmn/render_qxgl/face_manager.h"
#include "cmn/render_qxgl/light_manager.h"
#include "cmn/render_qxgl/player_file_manager.h"
#include "cmn/render_qxgl/player_uniform.h"
#include "cmn/render_qxgl/render_options.h"
#include "cmn/render_qxgl/scene_factories.h"
#include "cmn/render_qxgl/glass_reflections.h"
#include "cmn/render_qxgl/hockey_scene.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "irradiance_at.h"
#include "look_at.h"
#include "cmn/render_qxgl/shadow_object.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "data_source.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/files/bigfile.h"
#include "platform/image/shape.h"
#include "platform/image/shape_file.h"
#include "platform/math/runtime_rand.h"
#include "player_sources.h"
#include "cached_builds.h"

namespace {

namespace fs = std::filesystem;

// The row's distance down the rink, toward the camera.
constexpr float kRowX = -1800.0f;

class CharacterScene : public RenderWorldFixture {
 protected:
  void SetUp() override {
    RenderWorldFixture::SetUp();
    // A forced shutdown of the shared bone buffer keeps its references, so
    // an earlier test can leave a buffer on a heap since made anew: start
    // from none.
    ResetBoneBuffer();
    // The shared bone buffer the skins' methods bind, as the match start
    // makes it before the players load.
    beforeWorld = [] { CSkeleton::InitMaxBones(kMatchBones); };
    const fs::path data = fs::path(GELVARO_DATA_DIR) / "gamedata";
    ASSERT_TRUE(CachedBuildSource(data / "skel.skeleton.txt", home.root / "game" / "gamedata"));
    const fs::path folder = data / "players.viv";
    std::vector<BigfMember> members;
    std::string error;
    std::vector<uint8_t> image;
    ASSERT_TRUE(tools::membersOf(folder, false, &members, &error) && CachedBuildModelMembers(folder, members, error) &&
                BIGF_build({}, members, &image))
        << error;
    std::ofstream(home.root / "game" / PLAYER_MODEL_ARCHIVE, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // Two uniforms of the generator's own colours: team 0 wears uniform 10,
    // team 1 uniform 21.
    const fs::path uniformText = home.root / "uniforms.txt";
    std::ofstream(uniformText) << "uniforms 10 10\nuniforms 21 21\nlogos 1 2\n";
    std::vector<uint8_t> jerseys;
    ASSERT_TRUE(tools::buildUniformArchive(uniformText, &jerseys, &error)) << error;
    std::ofstream(home.root / "game" / UNIFORM_ARCHIVE, std::ios::binary)
        .write(reinterpret_cast<const char*>(jerseys.data()), static_cast<std::streamsize>(jerseys.size()));
    std::memset(&g_GameSetup.data, 0, sizeof g_GameSetup.data);
    g_GameSetup.data.teams[0].option8 = 1;
    g_GameSetup.data.teams[1].option8 = 2;
    g_GameSetup.data.teamSettings[1] = 1u << 12;
    kept = g_RenderOptions;
    g_RenderOptions.onplayPlayer = 255;
    g_RenderOptions.offplayPlayer = 255;
    HRSceneFactories people;
    people.characterRenderSystem = CRS_Factory;
    HRS_SetFactories(people);
  }
  void TearDown() override {
    HRS_SetFactories(HRSceneFactories{});
    std::memset(&g_GameSetup.data, 0, sizeof g_GameSetup.data);
    g_RenderOptions = kept;
    RenderWorldFixture::TearDown();
    ANIM_FreeBodyPartSkeletons();
    ResetBoneBuffer();
  }
  // Back to no buffer and no reference.
  static void ResetBoneBuffer() {
    QXGLAnimationBuffer_Reserve(1);
    while (QXGLAnimationBuffer_State().referenceCount > 1) QXGLAnimationBuffer_Unreference();
    QXGLAnimationBuffer_Shutdown(1);
  }
  static constexpr int kMatchBones = 50;
  // The players named (players 0-3 unless told) in a row across the rink, the
  // others left out.
  void Place(CharacterRenderSystem& system, std::vector<int> placed = {0, 1, 2, 3}, float angleStep = 0.8f) {
    const float zs[4] = {-450, -150, 150, 450};
    for (int j = 0; j < system.playerObjects.Count(); ++j) {
      PlayerObject* p = system.playerObjects.Get(j);
      const auto at = std::find(placed.begin(), placed.end(), j);
      if (at == placed.end()) {
        p->lodItem.disabled = 1;
        continue;
      }
      const auto k = at - placed.begin();
      people.push_back(std::make_unique<CAIObject>(j));
      people.back()->SetPosition(CFVector3{kRowX, 0, zs[k]});
      people.back()->Trajectory().angles[0] = CAngle(angleStep * static_cast<float>(k));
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

// Pixels of a picture within a squared distance of a colour.
int PixelsNear(const std::vector<uint32_t>& pixels, uint32_t colour, int within) {
  const auto channel = [](uint32_t c, int shift) { return static_cast<int>(c >> shift & 0xFF); };
  return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [&](uint32_t p) {
    int d = 0;
    for (int shift : {0, 8, 16}) d += (channel(p, shift) - channel(colour, shift)) * (channel(p, shift) - channel(colour, shift));
    return d <= within;
  }));
}

// Pixels of the colour's hue under any strength of white light: their
// channels in the colour's proportions (within the tolerance) and not near
// black, where the proportions are lost.
int PixelsOfHue(const std::vector<uint32_t>& pixels, uint32_t colour, double tolerance) {
  const auto proportions = [](uint32_t c, double* out) {
    const double r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF, sum = r + g + b;
    out[0] = r / sum, out[1] = g / sum, out[2] = b / sum;
    return sum;
  };
  double want[3];
  proportions(colour, want);
  return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [&](uint32_t p) {
    double have[3];
    if (proportions(p, have) < 48) return false;
    for (int i = 0; i < 3; ++i)
      if (std::fabs(have[i] - want[i]) > tolerance) return false;
    return true;
  }));
}

// Two skaters of each team facing the camera: each team's skaters wear the
// main colour of its own jersey picture, and no jersey is left untextured
// (the fail shape's magenta).
TEST_F(CharacterScene, EachTeamsSkatersWearTheirOwnJersey) {
  Start();
  CharacterRenderSystem* system = CharacterRenderSystem::Get();
  ASSERT_NE(system, nullptr);
  Place(*system, {1, 2, 21, 22}, 0.0f);
  for (int i = 0; i < 3; ++i) Frame();
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  ASSERT_TRUE(SCREENSHOT_ReadBackBuffer(&pixels, &width, &height));
  // The two sides' jersey colours, read from the team files the uniform
  // manager built: a corner of each torso picture.
  auto* uniforms = static_cast<PlayerUniformManager*>(system->fileManagers[FILES_UNIFORMS]);
  ASSERT_NE(uniforms, nullptr);
  uint32_t main[2] = {};
  for (int team = 0; team < 2; ++team) {
    CTextureFile* jersey = uniforms->TeamFile(team, 0);
    CTexture* torso = jersey ? jersey->FindTexture("TORS") : nullptr;
    ASSERT_NE(torso, nullptr) << team;
    ASSERT_NE(torso->GetEntry(), nullptr) << team;
    ASSERT_EQ(SHAPE_bitsperpixel(torso->GetEntry()), 32) << team;
    main[team] = SHAPE_getpixel(torso->GetEntry(), 1, 1, 0);
  }
  ASSERT_NE(main[0] & 0xFFFFFF, main[1] & 0xFFFFFF);
  // Each side's pixels lie in its half of the picture (team 0 on the left).
  const auto half = [&](int side) {
    std::vector<uint32_t> part;
    for (int y = 0; y < height; ++y)
      for (int x = side * width / 2; x < (side + 1) * width / 2; ++x) part.push_back(pixels[y * width + x]);
    return part;
  };
  constexpr int kNear = 3 * 40 * 40;  // lit and filtered, within 40 a channel
  for (int side = 0; side < 2; ++side) {
    EXPECT_GT(PixelsNear(half(side), main[side], kNear), 8) << "side " << side;
  }
  EXPECT_EQ(PixelsNear(pixels, 0xFFFF00FFu, 3 * 30 * 30), 0) << "no jersey draws the fail shape";
}

// The skaters' skins draw lit by the render facade's body light block: under
// the same dim ambient light, a white light from the camera's side makes the
// figures much brighter, the same light from behind them hardly.
TEST_F(CharacterScene, SkatersAreBrighterOnTheSideTheLightComesFrom) {
  Start();
  CharacterRenderSystem* system = CharacterRenderSystem::Get();
  ASSERT_NE(system, nullptr);
  Place(*system, {0, 1, 2, 3}, 0.0f);
  const Matrix4 camera = LookAt({-800, 110, 0}, {-1800, 110, 0});
  // The sum of every pixel's channels under an ambient grey of 0.25 and a
  // white light from +x (toward the camera), from -x, or none.
  const auto brightness = [&](float lightX) -> int64_t {
    float ambient[30] = {0.25f, 0.25f, 0.25f};
    QXGL::IrradianceSet light;
    light.Set(ambient);
    if (lightX != 0) light.AddLight(1, 1, 1, 0, 1, lightX, 0, 0);
    CRender::SetLight(0, light);
    for (int i = 0; i < 2; ++i) DrawScene(camera, nullptr);
    EXPECT_FALSE(system->playerObjects.Get(0)->renderGroup.skinsLit) << "no light manager pushes its own";
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    EXPECT_TRUE(SCREENSHOT_ReadBackBuffer(&pixels, &width, &height));
    int64_t sum = 0;
    for (uint32_t p : pixels) sum += (p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF);
    return sum;
  };
  const int64_t unlit = brightness(0), front = brightness(1), behind = brightness(-1);
  EXPECT_GT(front - unlit, 20000) << "the faces toward the light brighten";
  EXPECT_GT(front - unlit, 4 * (behind - unlit)) << "the faces away from it hardly do";
}

// The match's animation parts, the state words of those named above 0 (their
// figures active), the others 0.
class ActivePartList {
 public:
  explicit ActivePartList(const std::vector<int>& active) {
    for (int i = 0; i < RENDER_PLAYER_ENTRIES; ++i) {
      parts[i] = new CAnimPart();
      if (std::find(active.begin(), active.end(), i) == active.end()) parts[i]->flags = 0;
    }
    list.count = RENDER_PLAYER_ENTRIES;
    list.parts = parts;
    g_AnimPartList = &list;
  }
  ~ActivePartList() {
    g_AnimPartList = nullptr;
    list.parts = nullptr;  // the parts are this object's
    list.count = 0;
    for (CAnimPart* part : parts) delete part;
  }
  ActivePartList(const ActivePartList&) = delete;
  ActivePartList& operator=(const ActivePartList&) = delete;

 private:
  CAnimPart* parts[RENDER_PLAYER_ENTRIES] = {};
  CAnimPartList list;
};

// The two coaches and the referee across the rink with the default actor
// archive: each coach wears one of the match's two different outfits, the
// referee his stripes, and every player's simple shadow is the referee's
// shadow model.
TEST_F(CharacterScene, CoachesWearTheirTwoOutfitsBesideTheReferee) {
  const std::vector<uint8_t> archive = ActorArchive();
  std::ofstream(home.root / "game" / ACTOR_ARCHIVE, std::ios::binary)
      .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
  RuntimeRandom random;
  random.Seed(7);
  RUNTIME_setrandgenerator(&random);
  ActivePartList parts({ACTOR_EntryOfFigure(0), ACTOR_EntryOfFigure(1), ACTOR_EntryOfFigure(2)});
  Start();
  RUNTIME_setrandgenerator(nullptr);
  CharacterRenderSystem* system = CharacterRenderSystem::Get();
  ASSERT_NE(system, nullptr);
  ActorsFileManager* actors = CRS_ActorFileManager();
  ASSERT_NE(actors, nullptr);
  EXPECT_STRNE(actors->CoachTexture(0), actors->CoachTexture(1));
  const CRenderObj* simple = system->playerObjects.Get(0)->parts[PART_SIMPLE_SHADOW];
  ASSERT_NE(simple, nullptr);
  EXPECT_EQ(simple->GetType(), ShadowObject::kType);
  EXPECT_GT(static_cast<const ShadowObject*>(simple)->ModelCount(), 0);
  Place(*system, {});
  // Figures 0 and 1 are the coaches, figure 2 the referee.
  const float zs[3] = {-400, 400, 0};
  for (int k = 0; k < 3; ++k) {
    people.push_back(std::make_unique<CAIObject>(ACTOR_EntryOfFigure(k)));
    people.back()->SetPosition(CFVector3{kRowX, 0, zs[k]});
    system->actors.Figure(k).lodItem.matchObject = people.back().get();
  }
  for (int i = 0; i < 3; ++i) Frame();
  for (int k = 0; k < 3; ++k) EXPECT_GE(system->actors.Figure(k).lodItem.lod, 0) << k;
  int drawn = 0;
  for (CRenderObj* c = system->players.FirstChild(); c; c = c->next) ++drawn;
  EXPECT_EQ(drawn, 3);
  ExpectGolden("actors_on_ice", 320, 240);
  // Each coach's side of the ice (the band of rows the figures stand in)
  // holds his own suit's colour (a corner of his outfit picture) and not the
  // other's, and no part draws the fail shape.
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  ASSERT_TRUE(SCREENSHOT_ReadBackBuffer(&pixels, &width, &height));
  uint32_t suits[2] = {};
  for (int coach = 0; coach < 2; ++coach) {
    auto* outfit = static_cast<CTextureFile*>(actors->GetResource(coach));
    ASSERT_NE(outfit, nullptr);
    ASSERT_EQ(outfit->GetNumEntries(), 1);
    suits[coach] = SHAPE_getpixel(FSH_entry(outfit->GetImage(), 0), 0, 15, 0);
  }
  ASSERT_NE(suits[0] & 0xFFFFFF, suits[1] & 0xFFFFFF);
  constexpr double kHue = 0.004;
  for (int side = 0; side < 2; ++side) {
    std::vector<uint32_t> half;
    for (int y = height * 5 / 8; y < height * 9 / 10; ++y)
      for (int x = side * width / 2; x < (side + 1) * width / 2; ++x) half.push_back(pixels[y * width + x]);
    // Lit, each face of a suit is its colour scaled: compared by hue.
    EXPECT_GT(PixelsOfHue(half, suits[side], kHue), 4) << "coach " << side;
    EXPECT_EQ(PixelsOfHue(half, suits[1 - side], kHue), 0) << "coach " << side;
  }
  EXPECT_EQ(PixelsNear(pixels, 0xFFFF00FFu, 3 * 30 * 30), 0) << "nothing draws the fail shape";
}

// The default arena round the players: the glass above the boards mirrors
// the players who stand beside it, drawn through the stencil buffer.
class GlassReflectionScene : public CharacterScene {
 protected:
  void SetUp() override {
    CharacterScene::SetUp();
    WriteDefaultArena(home.root / "game" / "gamedata");
    HRS_SetFactories(HRS_GameFactories());
    g_RenderOptions.onplayArena = g_RenderOptions.offplayArena = kFullDetail;
    beforeWorld = [] { CSkeleton::InitMaxBones(kMatchBones); };
  }
  void TearDown() override {
    CharacterScene::TearDown();
    QXGLAnimationBuffer_Reserve(1);
    while (QXGLAnimationBuffer_State().referenceCount > 1) QXGLAnimationBuffer_Unreference();
    QXGLAnimationBuffer_Shutdown(1);
  }
  static constexpr int kFullDetail = 255;
  static constexpr int kMatchBones = 50;
};

TEST_F(GlassReflectionScene, PlayersBesideTheEastGlassAreMirroredThroughTheStencil) {
  Start();
  CharacterRenderSystem* system = CharacterRenderSystem::Get();
  ASSERT_NE(system, nullptr);
  Place(*system);
  // Toward the east glass (x -2040), behind the row of players.
  const Matrix4 camera = LookAt({-900, 330, -1300}, {-2040, 330, 100});
  for (int i = 0; i < 2; ++i) DrawScene(camera, nullptr);
  const GlassReflectionManager& glass = system->glassReflections.manager;
  EXPECT_EQ(glass.Mode(), 2);
  ASSERT_GE(glass.ImageCount(), 4);
  int east = 0;
  for (int i = 0; i < glass.ImageCount(); ++i) {
    const ReflectionImage& image = glass.Image(i);
    if (image.section != kReflectEast) continue;
    ++east;
    // Mirrored in the plane of the stencil panes' inner face, x = -2032:
    // 232 in front of it, 232 beyond it.
    Vector4 mirrored;
    mirrored.SetTransformed(Vector4{kRowX, 0, 0, 1}, image.matrix);
    EXPECT_NEAR(mirrored.x, -2264.0f, 0.5f) << image.player;
    EXPECT_NEAR(image.distance, 232.0f, 0.5f) << image.player;
  }
  EXPECT_EQ(east, 4);
  EXPECT_EQ(glass.ImagesDrawn(), glass.ImageCount());
  // Mode 2: five sides and the bench, four corners of twelve sub-sections.
  EXPECT_EQ(glass.StencilPasses(), 53);
}

// Seen from above the east boards, players standing by the glass are
// mirrored in it: their images draw over the stands seen through the glass
// (which are drawn before them), and only where the glass is in view, i.e.
// within the pixels its stencil passes mark (debug colouring shows the marks,
// drawn here with the players away so that no image mixes in). They are
// faint figures in the reflection colour (black at half strength): an image
// only darkens what lies behind the glass, and never shows a jersey's colour.
// The same from the side stands across the rink.
TEST_F(GlassReflectionScene, MirrorImagesShowInTheGlassOverTheStandsAndNowhereElse) {
  Start();
  CharacterRenderSystem* system = CharacterRenderSystem::Get();
  ASSERT_NE(system, nullptr);
  Place(*system);
  for (auto& person : people) person->SetPosition(CFVector3{-1960, 0, person->Position().z});
  TunerEntry* drawn = TUNER_Find(TUNER_GROUP_PLAYER, "Draw_Player_Glass_Reflections");
  TunerEntry* debug = TUNER_Find(TUNER_GROUP_GLASS_REFLECTIONS, "Debug Reflections");
  ASSERT_TRUE(drawn && debug);
  Matrix4 camera = LookAt({-1950, 500, -500}, {-2150, 100, 0});
  const auto picture = [&](int images, int marks) {
    drawn->value.integer = images;
    debug->value.integer = marks;
    system->glassReflections.ApplyTuner(kFullDetail);
    for (int i = 0; i < 2; ++i) DrawScene(camera, nullptr);
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    EXPECT_TRUE(SCREENSHOT_ReadBackBuffer(&pixels, &width, &height));
    return pixels;
  };
  const auto away = [&](bool gone) {
    for (int j = 0; j < 4; ++j) system->playerObjects.Get(j)->lodItem.disabled = gone ? 1 : 0;
  };
  const auto differs = [](uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift : {0, 8, 16}) d += std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF));
    return d > 12;
  };
  // Where the images change the picture, every channel darkens or stays.
  const auto brighter = [](uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
      if (static_cast<int>(a >> shift & 0xFF) > static_cast<int>(b >> shift & 0xFF) + 4) return true;
    return false;
  };
  away(true);
  const std::vector<uint32_t> empty = picture(0, 0);
  const std::vector<uint32_t> marked = picture(1, 1);
  EXPECT_EQ(system->glassReflections.manager.ImagesDrawn(), 0);
  away(false);
  const std::vector<uint32_t> bare = picture(0, 0);
  const std::vector<uint32_t> mirrored = picture(1, 0);
  EXPECT_EQ(system->glassReflections.manager.ImagesDrawn(), 4);
  int shown = 0, outside = 0, coloured = 0;
  for (size_t i = 0; i < bare.size(); ++i) {
    if (!differs(mirrored[i], bare[i])) continue;
    ++shown;
    outside += differs(marked[i], empty[i]) ? 0 : 1;
    coloured += brighter(mirrored[i], bare[i]) ? 1 : 0;
  }
  EXPECT_GT(shown, 300) << "the four images show in the glass";
  EXPECT_EQ(outside, 0) << "no image pixel outside the glass in view";
  EXPECT_EQ(coloured, 0) << "an image only darkens the glass";
  debug->value.integer = 0;
  system->glassReflections.ApplyTuner(kFullDetail);
  for (int i = 0; i < 2; ++i) DrawScene(camera, nullptr);
  ExpectGolden("glass_reflections_over_boards", 320, 240);
  // From the west side stands, the players by the far boards: nothing above
  // the boards takes a colour the images would bring.
  camera = LookAt({2600, 700, 0}, {-2040, 150, 0});
  const std::vector<uint32_t> across = picture(0, 0);
  const std::vector<uint32_t> acrossMirrored = picture(1, 0);
  EXPECT_EQ(system->glassReflections.manager.ImagesDrawn(), 4);
  coloured = 0;
  for (size_t i = 0; i < across.size(); ++i) coloured += brighter(acrossMirrored[i], across[i]) ? 1 : 0;
  EXPECT_EQ(coloured, 0) << "an image only darkens the glass";
  ExpectGolden("glass_reflections_from_the_side_stands", 320, 240);
  drawn->value.integer = 1;
}

// With the hand skeletons of the data set loaded before the scene, every
// player and actor has a hand skin of rows "lefthand" and "righthand" posed
// through each, advanced before it is drawn; a player with both gloves off shows the
// two hands and neither glove at full detail.
TEST_F(GlassReflectionScene, PlayersAndActorsGetTheirHandSkinsOverTheHandSkeletons) {
  const fs::path data = fs::path(GELVARO_DATA_DIR) / "gamedata";
  const fs::path game = home.root / "game" / "gamedata";
  for (const char* source : {"lhandsk.skeleton.txt", "rhandsk.skeleton.txt"})
    ASSERT_TRUE(CachedBuildSource(data / source, game)) << source;
  beforeScene = [] { InitBodyPartSkeletons(nullptr, "gamedata/lhandsk.o", "gamedata/rhandsk.o", 0); };
  Start();
  CharacterRenderSystem* system = CharacterRenderSystem::Get();
  ASSERT_NE(system, nullptr);
  ASSERT_TRUE(ANIM_GetLeftHandSkeleton()->Bound() && ANIM_GetRightHandSkeleton()->Bound());
  CSkeleton* hands[2] = {system->leftHand.Get(), system->rightHand.Get()};
  ASSERT_TRUE(hands[0] && hands[1]);
  const auto expectHands = [&](CRenderObj* const* parts, const std::string& who) {
    for (int side = 0; side < 2; ++side) {
      CRenderObj* part = parts[PART_LEFT_HAND + side];
      ASSERT_NE(part, nullptr) << who << " side " << side;
      ASSERT_TRUE(part->IsModel()) << who;
      const auto* skin = static_cast<const RenderSkin*>(part);
      EXPECT_EQ(skin->skeleton, hands[side]) << who;
      EXPECT_EQ(skin->advance, 1) << who << ": flag B";
      EXPECT_GT(skin->ModelCount(), 0) << who << ": a variation of its own";
    }
  };
  for (int j = 0; j < system->playerObjects.Count(); ++j)
    expectHands(system->playerObjects.Get(j)->parts, "player " + std::to_string(j));
  for (int k = 0; k < ACTOR_FIGURES; ++k) expectHands(system->actors.Figure(k).parts, "actor " + std::to_string(k));
  Place(*system, {1});
  PlayerObject& p = *system->playerObjects.Get(1);
  p.entry->equipment = (p.entry->equipment & ~0xF) | 0x5;
  system->thresholds = {1e12f, 1, 1};
  for (int i = 0; i < 2; ++i) Frame();
  ASSERT_EQ(p.state, 2);
  std::vector<CRenderObj*> drawn;
  for (CRenderObj* c = p.renderGroup.FirstChild(); c; c = c->next) drawn.push_back(c);
  for (int slot : {PART_LEFT_HAND, PART_RIGHT_HAND})
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), p.parts[slot]), 1) << slot;
  for (int slot : {PART_LEFT_GLOVE, PART_RIGHT_GLOVE})
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), p.parts[slot]), 0) << slot;
}

// Pixels of a picture whose every channel lies more than by below the same
// pixel of another (darker), or any channel more than by away (changed).
int ComparedPixels(const std::vector<uint32_t>& picture, const std::vector<uint32_t>& other, int by, bool darker) {
  int counted = 0;
  for (size_t i = 0; i < picture.size() && i < other.size(); ++i) {
    bool below = true, away = false;
    for (int shift : {0, 8, 16}) {
      const int a = static_cast<int>(picture[i] >> shift & 0xFF), b = static_cast<int>(other[i] >> shift & 0xFF);
      below = below && a + by < b;
      away = away || std::abs(a - b) > by;
    }
    counted += (darker ? below : away) ? 1 : 0;
  }
  return counted;
}
int DarkerPixels(const std::vector<uint32_t>& picture, const std::vector<uint32_t>& other, int by) {
  return ComparedPixels(picture, other, by, true);
}

// The default ice sheet is drawn over the players' shadows and mirror
// images: seen from above, the shadows darken the ice round the players;
// seen from low over it, the mirror images change the ice in front of them.
TEST_F(GlassReflectionScene, ShadowsAndMirrorImagesShowThroughTheIceSheet) {
  Start();
  CharacterRenderSystem* system = CharacterRenderSystem::Get();
  ASSERT_NE(system, nullptr);
  Place(*system);
  TunerEntry* shadows = TUNER_Find(TUNER_GROUP_PLAYER, "Draw_Player_Shadows");
  TunerEntry* mirrored = TUNER_Find(TUNER_GROUP_PLAYER, "Draw_Player_Ice_Reflections");
  ASSERT_TRUE(shadows && mirrored);
  const auto picture = [&](const Matrix4& camera) {
    DrawScene(camera, nullptr);
    DrawScene(camera, nullptr);
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    EXPECT_TRUE(SCREENSHOT_ReadBackBuffer(&pixels, &width, &height));
    return pixels;
  };
  const Matrix4 above = LookAt({kRowX + 300, 900, 500}, {kRowX + 300, 0, 0});
  mirrored->value.integer = 0;
  const std::vector<uint32_t> shaded = picture(above);
  EXPECT_EQ(SHADOW_DrawCount(), 16) << "four players under four lights";
  shadows->value.integer = 0;
  const std::vector<uint32_t> bare = picture(above);
  // The shadows blend in their tinted black by their lights' strength (at
  // most the "Intensity" tuner, 0.25), and the sheet lets a third of that
  // through: a faint darkening.
  EXPECT_GT(DarkerPixels(shaded, bare, 4), 400);
  EXPECT_LT(DarkerPixels(bare, shaded, 4), 20) << "a shadow only darkens the ice";
  const Matrix4 low = LookAt({kRowX, 40, 900}, {kRowX, 0, 0});
  mirrored->value.integer = 1;
  const std::vector<uint32_t> withImages = picture(low);
  mirrored->value.integer = 0;
  const std::vector<uint32_t> without = picture(low);
  EXPECT_GT(ComparedPixels(withImages, without, 24, false), 400);
}

// Close views of a skater (player 1, number 70, captain) and a goalie
// (player 0, number 7, mask) of team 0, each with a face of the generator's
// face archive, facing a camera in front of them.
class PlayerObjectsPicture : public CharacterScene {
 protected:
  void SetUp() override {
    CharacterScene::SetUp();
    const fs::path faces = home.root / "faces.txt";
    std::ofstream(faces) << "model " << (fs::path(GELVARO_DATA_DIR) / "gamedata/face.figure.txt").string()
                         << " 0\nfaces 5004 5001 5002\n";
    std::vector<uint8_t> archive;
    std::string error;
    ASSERT_TRUE(tools::buildFaceArchive(faces, &archive, &error)) << error;
    std::ofstream(home.root / "game" / FACE_ARCHIVE, std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    beforeScene = [] {
      PlayerRenderEntry* goalie = RENDER_GetPlayerObject(0);
      goalie->kindWord = 1, goalie->jersey = 7, goalie->flags = 16, goalie->faceId = 5001;
      PlayerRenderEntry* skater = RENDER_GetPlayerObject(1);
      skater->jersey = 70, skater->flags = 4 | 2, skater->faceId = 5002;
    };
  }
  // The two side by side facing +z, the camera in front of them.
  void Stand(CharacterRenderSystem& system) {
    Place(system, {0, 1}, 0.0f);
    people[0]->SetPosition(CFVector3{kRowX + 70, 0, 0});
    people[1]->SetPosition(CFVector3{kRowX - 70, 0, 0});
  }
  // The last frame's list alone (what the ice above it hides).
  void DrawList(const Matrix4& camera, CRenderObj& list, const char* golden) {
    DrawView(camera, [&list] { list.Render(); }, golden);
  }
  static constexpr float kHuge = 1e12f;
};

// The detail levels the off-play rule chooses, each drawn with its parts:
// level 0 the plain body, level 1 the helmet, stick and visor, level 2 the
// full body with gloves, face and the goalie's pads.
TEST_F(PlayerObjectsPicture, ASkaterAndAGoalieAtEachDetailLevel) {
  Start();
  CharacterRenderSystem* system = CharacterRenderSystem::Get();
  ASSERT_NE(system, nullptr);
  Stand(*system);
  struct Level {
    int lod;
    LodThresholds thresholds;
    const char* golden;
  };
  const Level levels[] = {{0, {kHuge, kHuge, kHuge}, "player_objects_lod0"},
                          {1, {kHuge, 1, kHuge}, "player_objects_lod1"},
                          {2, {kHuge, 1, 1}, "player_objects_lod2"}};
  const Matrix4 camera = LookAt({kRowX, 130, 470}, {kRowX, 105, 0});
  for (const Level& level : levels) {
    system->thresholds = level.thresholds;
    DrawScene(camera, level.golden);
    for (int j = 0; j < 2; ++j) EXPECT_EQ(system->playerObjects.Get(j)->state, level.lod) << level.golden << " " << j;
  }
}

// Both turned away from the camera at full detail: the goalie's 7 across
// his back (the single digit), the skater's 7 and 0 side by side (two digits).
TEST_F(PlayerObjectsPicture, TheirJerseyNumbersOnTheirBacks) {
  Start();
  CharacterRenderSystem* system = CharacterRenderSystem::Get();
  ASSERT_NE(system, nullptr);
  Stand(*system);
  for (auto& person : people) person->Trajectory().angles[0] = CAngle(static_cast<float>(M_PI));
  system->thresholds = {kHuge, 1, 1};
  DrawScene(LookAt({kRowX, 160, 300}, {kRowX, 150, 0}), "player_objects_numbers");
  for (int j = 0; j < 2; ++j) {
    const PlayerObject& p = *system->playerObjects.Get(j);
    EXPECT_EQ(p.state, 2) << j;
    const auto* full = static_cast<const CRenderObjFastModel*>(p.parts[2]);
    EXPECT_NE(full->FindPart("DGT1"), nullptr) << j;
    EXPECT_NE(full->FindPart("DGT2"), nullptr) << j;
  }
}

// A hand reset after the skater's handedness changes draws his other stick
// from the next frame on: seen from above, the blade's toe turns the other
// way (the rest of the two sticks is the same); turning back draws the first
// picture again.
TEST_F(PlayerObjectsPicture, AHandResetDrawsTheOtherStick) {
  Start();
  CharacterRenderSystem* system = CharacterRenderSystem::Get();
  ASSERT_NE(system, nullptr);
  HockeyRenderScene* scene = RENDER_GetHockeyRenderScene();
  ASSERT_NE(scene, nullptr);
  Stand(*system);
  system->thresholds = {kHuge, 1, 1};
  const Matrix4 above = LookAt({kRowX - 70, 260, 160}, {kRowX - 70, 0, 40});
  const auto picture = [&] {
    DrawScene(above, nullptr);
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    EXPECT_TRUE(SCREENSHOT_ReadBackBuffer(&pixels, &width, &height));
    return pixels;
  };
  PlayerRenderEntry* skater = RENDER_GetPlayerObject(1);
  DrawScene(above, nullptr);  // the detail levels settle
  const std::vector<uint32_t> first = picture();
  EXPECT_EQ(picture(), first) << "the same frame twice";
  skater->flags ^= 1;
  scene->ResetPlayerParts(1);
  const std::vector<uint32_t> other = picture();
  skater->flags ^= 1;
  scene->ResetPlayerParts(1);
  const std::vector<uint32_t> again = picture();
  EXPECT_GT(ComparedPixels(other, first, 24, false), 20);
  EXPECT_EQ(ComparedPixels(again, first, 24, false), 0);
}

// One skater at centre of the view: seen from above, his four shadows under
// the default shadow lights (one draw each, the reflection off); seen from
// low over the ice, no shadows (their tuner off) and his mirror image under
// the ice, drawn alone.
class ShadowObjectPicture : public PlayerObjectsPicture {
 protected:
  // The skater alone at the centre of the view, at full detail.
  CharacterRenderSystem* StandTheSkater() {
    Start();
    CharacterRenderSystem* system = CharacterRenderSystem::Get();
    if (!system) return nullptr;
    Place(*system, {1}, 0.0f);
    people[0]->SetPosition(CFVector3{kRowX, 0, 0});
    system->thresholds = {kHuge, 1, 1};
    return system;
  }
};

TEST_F(ShadowObjectPicture, FourShadowsUnderTheDefaultLightsAndTheIceReflection) {
  CharacterRenderSystem* system = StandTheSkater();
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(ShadowLights_Get().count, 4);
  TUNER_Find(TUNER_GROUP_PLAYER, "Draw_Player_Ice_Reflections")->value.integer = 0;
  const Matrix4 above = LookAt({kRowX, 700, 260}, {kRowX, 0, 0});
  DrawScene(above, "shadow_object_four_shadows");
  EXPECT_EQ(SHADOW_DrawCount(), 4);
  EXPECT_EQ(system->iceReflections.visible, 0);
  // The shadows are drawn in the configured colour with their lights'
  // intensity as alpha: red at full intensity reddens the ice under them; at
  // a faint intensity they all but vanish.
  const auto seen = [&](float red, float intensity) {
    TUNER_Find(TUNER_GROUP_SHADOWS, "Shad Col Red")->value.real = red;
    TUNER_Find(TUNER_GROUP_SHADOWS, "Intensity")->value.real = intensity;
    ShadowLights_FromTuners();
    DrawScene(above, nullptr);
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    EXPECT_TRUE(SCREENSHOT_ReadBackBuffer(&pixels, &width, &height));
    return pixels;
  };
  const std::vector<uint32_t> standard = seen(0, 0.25f), reddened = seen(1, 1), faint = seen(0, 0.05f);
  int redder = 0;
  for (size_t i = 0; i < standard.size(); ++i) {
    const auto channel = [](uint32_t pixel, int shift) { return static_cast<int>(pixel >> shift & 0xFF); };
    redder += channel(reddened[i], 16) - channel(reddened[i], 8) > channel(standard[i], 16) - channel(standard[i], 8) + 40;
  }
  EXPECT_GT(redder, 300) << "a red shadow colour";
  EXPECT_GT(ComparedPixels(standard, faint, 8, false), 300) << "the default shadows show";
  TUNER_Find(TUNER_GROUP_PLAYER, "Draw_Player_Shadows")->value.integer = 0;
  const std::vector<uint32_t> none = seen(0, 0.25f);
  EXPECT_EQ(ComparedPixels(faint, none, 8, false), 0) << "faint shadows all but vanish";
  TUNER_Find(TUNER_GROUP_PLAYER, "Draw_Player_Shadows")->value.integer = 1;
  TUNER_Find(TUNER_GROUP_PLAYER, "Draw_Player_Ice_Reflections")->value.integer = 1;
  TUNER_Find(TUNER_GROUP_PLAYER, "Draw_Player_Shadows")->value.integer = 0;
  const Matrix4 low = LookAt({kRowX, 30, 760}, {kRowX, 0, 0});
  DrawScene(low, "shadow_object_no_shadows");
  DrawList(low, system->iceReflections, "shadow_object_ice_reflection");
  EXPECT_EQ(system->shadows.visible, 0);
  EXPECT_EQ(system->iceReflections.visible, 1);
  EXPECT_EQ(system->iceReflections.FirstChild(), system->playerObjects.Get(1)->parts[PART_REFLECTION]);
}

// The mirror image under the ice holds the stick the skater holds, in his
// hand's form, and none when he holds none (the two forms differ only in the
// blade's toe, too small to see from here).
TEST_F(ShadowObjectPicture, TheIceReflectionShowsTheStickThePlayerHolds) {
  CharacterRenderSystem* system = StandTheSkater();
  ASSERT_NE(system, nullptr);
  TUNER_Find(TUNER_GROUP_PLAYER, "Draw_Player_Shadows")->value.integer = 0;
  const Matrix4 low = LookAt({kRowX, 30, 760}, {kRowX, 0, 0});
  PlayerRenderEntry* skater = RENDER_GetPlayerObject(1);
  const auto* reflection =
      static_cast<const CRenderObjFastModel*>(system->playerObjects.Get(1)->parts[PART_REFLECTION_SKIN]);
  ASSERT_NE(reflection, nullptr);
  const auto shown = [&](const char* part) {
    const uint8_t* record = reflection->FindPart(part);
    EXPECT_NE(record, nullptr) << part;
    return record && record[2] != 0;
  };
  const struct {
    int handedness, state;
    bool left, right;
  } cases[] = {{0, 2, true, false}, {1, 2, false, true}, {1, 0, false, false}, {0, 2, true, false}};
  std::vector<std::vector<uint32_t>> pictures;
  for (const auto& c : cases) {
    skater->flags = (skater->flags & ~1) | c.handedness;
    skater->state = c.state;
    DrawScene(low, nullptr);
    DrawList(low, system->iceReflections, nullptr);
    EXPECT_EQ(shown("stickl0_2"), c.left) << c.handedness << " " << c.state;
    EXPECT_EQ(shown("stickr0_2"), c.right) << c.handedness << " " << c.state;
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    EXPECT_TRUE(SCREENSHOT_ReadBackBuffer(&pixels, &width, &height));
    pictures.push_back(pixels);
  }
  EXPECT_GT(ComparedPixels(pictures[2], pictures[0], 24, false), 20) << "no stick";
  EXPECT_EQ(ComparedPixels(pictures[3], pictures[0], 24, false), 0) << "the first picture again";
}

// The players lit by the scene's light manager, whose two player lights C1
// and C2 stand on either side of the rink, one reddish, one bluish.
class PlayerObjectsLighting : public CharacterScene {
 protected:
  void SetUp() override {
    CharacterScene::SetUp();
    HRSceneFactories made;
    made.characterRenderSystem = CRS_Factory;
    made.lightManager = CHRLightManager::Make;
    HRS_SetFactories(made);
  }
  // The manager's lights for player 1, standing where Place put him, and
  // his render group holding the part alone in the lighting mode.
  PlayerObject& LitPlayer(PlayerLightSet* expected, CRenderObj* part, int mode) {
    Start();
    CharacterRenderSystem* system = CharacterRenderSystem::Get();
    auto* manager = static_cast<CHRLightManager*>(RENDER_GetHockeyRenderScene()->lightManager);
    EXPECT_TRUE(system && manager && manager->GetType() == HR_LIGHT_MANAGER_TYPE);
    manager->followers[CHRLightManager::kPlayer1].current = {200, 90, 40, 255};
    manager->followers[CHRLightManager::kPlayer1].position = {-2000, 900, 0, 1};
    manager->followers[CHRLightManager::kPlayer2].current = {30, 60, 220, 255};
    manager->followers[CHRLightManager::kPlayer2].position = {2000, 900, 300, 1};
    Place(*system, {1});
    PlayerObject& p = *system->playerObjects.Get(1);
    const Vector3 at = p.lodItem.WorldPosition();
    manager->LightPlayer(Vector4{at.x, at.y, at.z, 1}, expected);
    p.renderGroup.RemoveAll();
    p.renderGroup.Append(part);
    p.renderGroup.lightingMode = mode;
    return p;
  }
};

// A part that keeps the facade's lights it is drawn under.
class LightProbe : public CRenderObj {
 public:
  void Render() override {
    CRender::CopyLightParameters(&seen);
    ++draws;
  }
  int GetType() const override { return kFastModel; }
  LightParameters seen{};
  int draws = 0;
};

void ExpectLights(const LightParameters& block, const PlayerLightSet& expected, int lights) {
  for (int i = 0; i < lights; ++i) {
    Vector4 direction{};
    LightColour colour{};
    ASSERT_TRUE(expected.GetLight(i, &direction, &colour));
    EXPECT_FLOAT_EQ(block.x[i], direction.x) << i;
    EXPECT_FLOAT_EQ(block.y[i], direction.y) << i;
    EXPECT_FLOAT_EQ(block.z[i], direction.z) << i;
    EXPECT_NEAR(block.colour[i][0], colour.red / 255.0f, 1e-6f) << i;
    EXPECT_NEAR(block.colour[i][1], colour.green / 255.0f, 1e-6f) << i;
    EXPECT_NEAR(block.colour[i][2], colour.blue / 255.0f, 1e-6f) << i;
  }
}

TEST_F(PlayerObjectsLighting, ModeOneDrawsThePartsUnderThePlayersTwoLightsAndRestoresTheFacades) {
  PlayerLightSet expected;
  LightProbe probe;
  PlayerObject& p = LitPlayer(&expected, &probe, 1);
  LightParameters before{}, after{};
  CRender::CopyLightParameters(&before);
  p.renderGroup.Render();
  CRender::CopyLightParameters(&after);
  p.renderGroup.RemoveAll();
  EXPECT_EQ(probe.draws, 1);
  ExpectLights(probe.seen, expected, 2);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "lights 0 and 1 popped";
  EXPECT_NE(probe.seen.x[0], before.x[0]);
}

// Mode 2 takes the player's lights at the update (the parts take them through
// PlayerLightSet::ApplyToModel as they are drawn); without a light manager
// the group keeps none and still draws.
TEST_F(PlayerObjectsLighting, ModeTwoTakesThePlayersLightsAtTheUpdate) {
  PlayerLightSet expected;
  LightProbe probe;
  PlayerObject& p = LitPlayer(&expected, &probe, 2);
  p.renderGroup.Update();
  ASSERT_TRUE(p.renderGroup.lit);
  LightParameters taken{};
  p.renderGroup.lights.ApplyToLightBlock(&taken);
  ExpectLights(taken, expected, PlayerLightSet::kLights);
  EXPECT_EQ(p.renderGroup.lights.ambient.red, expected.ambient.red);
  CRenderObj* manager = RENDER_GetHockeyRenderScene()->lightManager;
  RENDER_GetHockeyRenderScene()->lightManager = nullptr;
  p.renderGroup.Update();
  RENDER_GetHockeyRenderScene()->lightManager = manager;
  EXPECT_FALSE(p.renderGroup.lit);
  EXPECT_FALSE(p.renderGroup.skinsLit);
  p.renderGroup.Render();
  p.renderGroup.RemoveAll();
  EXPECT_GE(probe.draws, 1);
}

// A part that keeps the facade's body and face light blocks it is drawn under.
class SkinLightProbe : public CRenderObj {
 public:
  void Render() override {
    body = *CRender::GetIrradianceSlot(0);
    face = *CRender::GetIrradianceSlot(1);
    ++draws;
  }
  int GetType() const override { return kFastModel; }
  LightBlock body{}, face{};
  int draws = 0;
};

// A player near a lit goal lamp: from the update his parts are drawn with his
// skins' light blocks, brighter on the side facing the lamp than the rig's,
// and the facade's blocks are back after the draw.
TEST_F(PlayerObjectsLighting, TheSkinsAreDrawnWithTheLightOfANearbyLitGoalLamp) {
  PlayerLightSet unused;
  SkinLightProbe probe;
  PlayerObject& p = LitPlayer(&unused, &probe, 1);
  people[0]->SetPosition(CFVector3{-90, 0, -3300});  // 1,635 from lamp 0 at (-90, 520, -4850)
  auto* manager = static_cast<CHRLightManager*>(RENDER_GetHockeyRenderScene()->lightManager);
  RENDER_LightGoalLamp(0);
  manager->Update();
  p.renderGroup.Update();  // a group updated at the top draws too
  ASSERT_TRUE(p.renderGroup.skinsLit);
  probe.draws = 0;
  LightBlock rig[2], before[2], after[2];
  for (int slot = 0; slot < 2; ++slot) {
    PlayerLights_SetForPlayer(&manager->rig, slot, &rig[slot]);
    before[slot] = *CRender::GetIrradianceSlot(slot);
  }
  p.renderGroup.Render();
  for (int slot = 0; slot < 2; ++slot) after[slot] = *CRender::GetIrradianceSlot(slot);
  p.renderGroup.RemoveAll();
  ASSERT_EQ(probe.draws, 1);
  EXPECT_EQ(std::memcmp(&probe.body, &p.renderGroup.skinLights[0], sizeof probe.body), 0);
  EXPECT_EQ(std::memcmp(&probe.face, &p.renderGroup.skinLights[1], sizeof probe.face), 0);
  EXPECT_EQ(std::memcmp(before, after, sizeof before), 0) << "slots 0 and 1 popped";
  // Toward the lamp (-z) the body gains the red lamp's faded grey; away from it a sixteenth.
  const double distance = std::hypot(520.0, 1550.0);
  const double grey = std::floor(255.0 * (1.0 - distance / 3250.0)) / 255.0;
  const double toward[3] = {0, 520 / distance, -1550 / distance};
  for (int c = 0; c < 3; ++c) {
    const double gain = IrradianceAt(probe.body, toward[0], toward[1], toward[2], c) -
                        IrradianceAt(rig[0], toward[0], toward[1], toward[2], c);
    const double back = IrradianceAt(probe.body, -toward[0], -toward[1], -toward[2], c) -
                        IrradianceAt(rig[0], -toward[0], -toward[1], -toward[2], c);
    EXPECT_NEAR(gain, kFacingLight * grey * ArenaLightColours::GoalLampScale(), 1e-3) << c;
    EXPECT_NEAR(back, kFacingAway * grey * ArenaLightColours::GoalLampScale(), 1e-3) << c;
  }
  // The lamp off: the rig's lights alone.
  RENDER_GoalLampsOff();
  manager->Update();
  p.renderGroup.Update();
  EXPECT_EQ(std::memcmp(&p.renderGroup.skinLights[0], &rig[0], sizeof rig[0]), 0);
  EXPECT_EQ(std::memcmp(&p.renderGroup.skinLights[1], &rig[1], sizeof rig[1]), 0);
}

}  // namespace
