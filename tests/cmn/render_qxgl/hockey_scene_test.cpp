// The hockey scene over the default data's character archive, built here as
// mkdata builds it: the groups and what the load puts into them (recording
// objects from the factories), the viewport draw and its pictures, the
// tint, the markers and the ice-wear map.
#include "cmn/render_qxgl/hockey_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "archive_tool.h"
#include "camera/camera_rows.h"
#include "camera/camera_manager.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/render_qxgl/delayed_prim.h"
#include "cmn/render_qxgl/depth_of_field.h"
#include "character_archive.h"
#include "cmn/render_qxgl/hr_interface.h"
#include "cmn/render_qxgl/ice_wear.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/scene_factories.h"
#include "cmn/render_qxgl/scene_tint.h"
#include "cmn/render_qxgl/screen_2d.h"
#include "data_source.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "lib/cmn/render_qxgl/render_model.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "platform/files/bigfile.h"
#include "render_world_fixture.h"
#include "platform/runtime/print.h"
#include "replay/replay_manager.h"
#include "cached_builds.h"

namespace {

// A render object that only has a label.
class Recorded : public CRenderObj {
 public:
  // Keeps the pointer itself, not a copy, so the name must outlive the object; the factories below
  // pass string literals.
  explicit Recorded(const char* name) : label(name) {}
  void Render() override {}
  int GetType() const override { return 999; }
  const char* label;
};

// Tries one cast after another and returns at the first that fits, so a test can compare a group's
// contents as plain strings. A null pointer or a type not tried here gives "?", which makes an
// unexpected object show up in the comparison.
std::string Label(CRenderObj* object) {
  if (auto* group = dynamic_cast<CRenderObjNamedGroup*>(object)) return group->GetName();
  if (auto* recorded = dynamic_cast<Recorded*>(object)) return recorded->label;
  if (dynamic_cast<HRSceneUpdateHook*>(object)) return "update hook";
  if (dynamic_cast<CHRDelayedPrim*>(object)) return "delayed";
  if (dynamic_cast<HRTint*>(object)) return "tint";
  if (dynamic_cast<DepthOfFieldRenderObj*>(object)) return "depth of field";
  if (dynamic_cast<CRenderObjFastModel*>(object)) return "model";
  return "?";
}

// Follows the sibling links from the first child, so the result is in list order, and the tests
// compare that order as well as the contents. A null group gives an empty list.
std::vector<std::string> Children(const CRenderObjGroup* group) {
  std::vector<std::string> out;
  for (CRenderObj* child = group ? group->FirstChild() : nullptr; child; child = child->next)
    out.push_back(Label(child));
  return out;
}

// What the factories were given.
struct FactoryLog {
  int arenaInfo = -1;
  CHRScene* arenaScene = nullptr;
  int props = 0;
  CRenderFastModel* medal = nullptr;
  CTextureFile* indicatorTextures = nullptr;
};
// Lives at namespace scope because the factory lambdas capture nothing; SetUp resets it so that
// one test does not read what another recorded.
FactoryLog factoryLog;

HRSceneFactories RecordingFactories() {
  HRSceneFactories f;
  f.characterRenderSystem = [] { return static_cast<CRenderObj*>(RENDER_New<Recorded>("Recorded", "people")); };
  f.arena = [](CHRScene* scene, int info) {
    factoryLog.arenaScene = scene;
    factoryLog.arenaInfo = info;
    return static_cast<CRenderObj*>(RENDER_New<Recorded>("Recorded", "arena"));
  };
  f.lightManager = [] { return static_cast<CRenderObj*>(RENDER_New<Recorded>("Recorded", "lights")); };
  f.effectsManager = [] { return static_cast<CRenderObj*>(RENDER_New<Recorded>("Recorded", "effects")); };
  f.propManager = [](int props, CRenderFastModel* const* models) {
    factoryLog.props = props;
    // Slot 6 is the medal in the model table, and reading it here shows that the models were
    // loaded before the prop factory ran.
    factoryLog.medal = models[6];
    return static_cast<CRenderObj*>(RENDER_New<Recorded>("Recorded", "props"));
  };
  f.crowdBulbs = [] { return static_cast<CRenderObj*>(RENDER_New<Recorded>("Recorded", "bulbs")); };
  f.lightEffectsGroup = [] { return static_cast<CRenderObj*>(RENDER_New<Recorded>("Recorded", "light effects")); };
  f.indicators = [](CTextureFile* textures) {
    factoryLog.indicatorTextures = textures;
    return static_cast<CRenderObj*>(RENDER_New<Recorded>("Recorded", "indicators"));
  };
  return f;
}

// Counts reports instead of printing them; the variadic signature is what PRINT_seterroroutput is
// handed, and the arguments are ignored.
int platformErrors = 0;
void CountPlatformError(const char*, ...) { ++platformErrors; }

class HockeyScene : public RenderWorldFixture {
 protected:
  void SetUp() override {
    RenderWorldFixture::SetUp();
    archive = CharacterArchive();
    // The base set-up must run first because the file goes below home.root, and the write must
    // come before Start, which loads the scene from it. A test can still replace the archive
    // between the two.
    std::ofstream out(home.root / "game" / "gamedata" / "characs.viv", std::ios::binary);
    out.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    factoryLog = FactoryLog{};
  }
  void TearDown() override {
    RenderWorldFixture::TearDown();
    // These settings are globals that outlast the fixture, so they are put back after the world is
    // gone; otherwise the next test would start with this one's factories, rules or tint.
    HRS_SetFactories(HRSceneFactories{});
    g_GameSetup.data.gameMode = 0;
    g_GameSetup.data.rulesWord = 0;
    CRender::SetRegisteredObject(HR_REPLAY_MARKER_MODEL, nullptr);
    CM_SetTint(false, 0, 0, 0);
  }
  HockeyRenderScene& Scene() { return *RENDER_GetHockeyRenderScene(); }
  // The main viewport drawn in a frame of its own, its pixels kept.
  void DrawMain(const char* golden = nullptr) {
    CRender::BeginFrame(1);
    Scene().RenderViewport(0);
    int width = 0, height = 0;
    // The back buffer is read between BeginFrame and EndFrame, while the drawn picture is still
    // the current one.
    ASSERT_TRUE(SCREENSHOT_ReadBackBuffer(&pixels, &width, &height));
    // Alpha is forced to 255 so that comparisons depend on colour alone and black is exactly
    // 0xFF000000.
    for (uint32_t& pixel : pixels) pixel |= 0xFF000000u;
    screenWidth = width;
    if (golden) ExpectGolden(golden, width, height);
    CRender::EndFrame(1);
  }
  // Rows are stored one after another from the top, so this depends on the width kept by the last
  // DrawMain; call that first.
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * screenWidth + x]; }
  std::vector<uint8_t> archive;
  std::vector<uint32_t> pixels;
  int screenWidth = 0;
};

// The tint object and the delayed-primitive queue of the scene.
using HRTintDraw = HockeyScene;
using DelayedPrimQueue = HockeyScene;

TEST_F(HockeyScene, TheSceneHasItsEightGroupsInDrawingOrderAndTheLoadFillsThemInOrder) {
  // Puts 2 into bits 17-18 and also sets the bits on both sides, 16 and 19. The word is 0xD0000:
  // shifting right by 17 gives 6, and only masking with 3 leaves the expected 2.
  g_GameSetup.data.rulesWord = 2u << 17 | 1u << 16 | 1u << 19;
  HRS_SetFactories(RecordingFactories());
  Start();
  HockeyRenderScene& scene = Scene();
  ASSERT_NE(scene.sceneRoot, nullptr);
  const std::vector<std::string> groups = {"Initial Group",   "Ice Below Group", "Ice Middle Group",
                                           "Ice Above Group", "Off Play Group",  "On Play Group",
                                           "Glass Group",     "Transparent Group"};
  for (int i = 0; i < kSceneGroups; ++i) EXPECT_EQ(scene.sceneRoot->Group(i)->GetName(), groups[i]);
  // The root holds more than its groups: the indicators sit after the middle ice layer, the bulbs
  // after the glass and the depth of field last. Since list order is drawing order, a moved entry
  // changes what covers what.
  EXPECT_EQ(Children(scene.sceneRoot),
            (std::vector<std::string>{"Initial Group", "Ice Below Group", "Ice Middle Group", "indicators",
                                      "Ice Above Group", "Off Play Group", "On Play Group", "Glass Group", "bulbs",
                                      "Transparent Group", "depth of field"}));
  EXPECT_EQ(Children(scene.sceneRoot->Group(kInitialGroup)),
            (std::vector<std::string>{"lights", "people", "effects", "update hook"}));
  EXPECT_EQ(Children(scene.sceneRoot->Group(kIceAboveGroup)), std::vector<std::string>{"light effects"});
  EXPECT_EQ(Children(scene.sceneRoot->Group(kOffPlayGroup)), std::vector<std::string>{"props"});
  EXPECT_EQ(Children(scene.sceneRoot->Group(kTransparentGroup)), (std::vector<std::string>{"delayed", "tint"}));
  EXPECT_TRUE(Children(scene.sceneRoot->Group(kIceBelowGroup)).empty()) << "the arena fills its own groups";
  EXPECT_TRUE(Children(scene.sceneRoot->Group(kOnPlayGroup)).empty()) << "the people draw their own figures";
  EXPECT_EQ(factoryLog.arenaInfo, 2) << "bits 17-18 of the rules word";
  // The arena gets the scene root itself, which is how it can reach the groups it fills.
  EXPECT_EQ(factoryLog.arenaScene, scene.sceneRoot);
  EXPECT_EQ(factoryLog.props, 38);
  EXPECT_EQ(factoryLog.medal, scene.models[6]);
  EXPECT_NE(factoryLog.indicatorTextures, nullptr);
  EXPECT_EQ(factoryLog.indicatorTextures, scene.textureFiles[0]) << "the \"plyrind\" texture file";
  EXPECT_NE(scene.tint->texture, nullptr) << "TINT of plyrind";
  EXPECT_NE(scene.indicatorFont, nullptr);
}

TEST_F(HockeyScene, WithoutFactoriesTheRinkAndTheFiguresStandInTheirGroups) {
  // A default-constructed set has no factories, so nothing from an earlier test can add recorded
  // objects to the groups.
  HRS_SetFactories(HRSceneFactories{});
  Start();
  HockeyRenderScene& scene = Scene();
  EXPECT_EQ(Children(scene.sceneRoot->Group(kInitialGroup)), std::vector<std::string>{"update hook"});
  EXPECT_EQ(Children(scene.sceneRoot->Group(kIceBelowGroup)), std::vector<std::string>{"model"});
  EXPECT_EQ(Children(scene.sceneRoot), (std::vector<std::string>{
                                           "Initial Group", "Ice Below Group", "Ice Middle Group", "Ice Above Group",
                                           "Off Play Group", "On Play Group", "Glass Group", "Transparent Group",
                                           "depth of field"}));
  // With no arena object to ask, both queries have to answer 0 rather than fail.
  EXPECT_EQ(RENDER_NearestDoor(0, 0, 0), 0);
  EXPECT_EQ(RENDER_IsOnGlassPane(0, 0, 0), 0);
}

TEST_F(HockeyScene, TheTrophyFollowsTheLeagueModeAndOnlyNamedSlotsLoad) {
  // Modes 0 and 9 both take the fallback name TRCH. Mode 5 is the case where the texture and model
  // names differ, so the two results must not be swapped or merged.
  const struct {
    int mode;
    const char* texture;
    const char* model;
  } cases[] = {{3, "TRA1", "TRA1"}, {4, "TRB1", "TRB1"}, {5, "TRC0", "TRCM"}, {0, "TRCH", "TRCH"}, {9, "TRCH", "TRCH"}};
  for (const auto& c : cases) {
    const char* texture = nullptr;
    const char* model = nullptr;
    HockeyRenderScene::TrophyNames(c.mode, &texture, &model);
    EXPECT_STREQ(texture, c.texture) << c.mode;
    EXPECT_STREQ(model, c.model) << c.mode;
    // Every member the load asks for is in the default archive.
    for (const char* file : {"plyrind", "misc", c.texture})
      EXPECT_NE(BIGF_databyname(archive.data(), archive.size(), (std::string(file) + ".fsh").c_str()), nullptr) << file;
    for (int slot = 0; slot < HRS_MODEL_SLOTS; ++slot) {
      const char* name = HockeyRenderScene::ModelSlotName(slot, c.mode);
      // A null name marks a slot that the load leaves empty, so there is no archive member to look
      // for.
      if (!name) continue;
      for (const char* ending : {".ord", ".orl"})
        EXPECT_NE(BIGF_databyname(archive.data(), archive.size(), (std::string(name) + ending).c_str()), nullptr)
            << name << ending;
    }
  }
  EXPECT_NE(BIGF_databyname(archive.data(), archive.size(), "plyrind.ffn"), nullptr);
  // Expected slot contents for mode 4, where slot 1 takes the trophy model TRB1; a null entry
  // means the slot must stay null after the load.
  const char* named[HRS_MODEL_SLOTS] = {nullptr, "TRB1",    nullptr, nullptr, nullptr, nullptr,
                                        "medal", nullptr,   nullptr, nullptr, "towel", "waterbottle",
                                        "hat",   "table",   "clipboard", "rep_ind"};
  g_GameSetup.data.gameMode = 4;
  Start();
  for (int slot = 0; slot < HRS_MODEL_SLOTS; ++slot) {
    if (!named[slot]) {
      EXPECT_EQ(Scene().models[slot], nullptr) << slot;
      continue;
    }
    ASSERT_NE(Scene().models[slot], nullptr) << slot;
    EXPECT_STREQ(Scene().models[slot]->GetName(), named[slot]);
    EXPECT_NE(Scene().models[slot]->GetFirstModel(), nullptr) << named[slot] << " holds its model";
  }
  for (int file = 0; file < HRS_TEXTURE_FILES; ++file) EXPECT_NE(Scene().textureFiles[file], nullptr) << file;
  // Texture file 2 is the trophy's, and it must follow the same mode as the model in slot 1.
  EXPECT_NE(Scene().textureFiles[2]->FindTexture("TRB1"), nullptr);
}

TEST_F(HockeyScene, AnArchiveWithoutAModelOrWithABrokenOneLoadsTheRest) {
  const fs::path folder = fs::path(GELVARO_DATA_DIR) / "gamedata" / "characs.viv";
  // The members are built afresh from the data folder, then filtered and packed again, so that the
  // damage lies in single members while the archive's own directory stays valid.
  std::vector<BigfMember> members, kept;
  std::string error;
  ASSERT_TRUE(tools::membersOf(folder, false, &members, &error) && CachedBuildModelMembers(folder, members, error) &&
              tools::buildPictureMembers(folder, members, error))
      << error;
  for (BigfMember& member : members) {
    // rfind with position 0 matches only at the start of the name, so this drops each towel member
    // whatever its ending.
    if (member.name.rfind("towel.", 0) == 0) continue;
    // Halving keeps the member findable by name but cuts its data short, which tests the loader's
    // reading rather than its lookup.
    if (member.name == "hat.orl" || member.name == "plyrind.ffn") member.data.resize(member.data.size() / 2);
    kept.push_back(std::move(member));
  }
  std::vector<uint8_t> image;
  ASSERT_TRUE(BIGF_build({}, kept, &image));
  std::ofstream(home.root / "game" / "gamedata" / "characs.viv", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  // As in the game, a platform error is reported, not fatal.
  platformErrors = 0;
  // The counter is installed around Start alone, so the count covers the load and later errors go
  // to the usual output again.
  PRINT_seterroroutput(CountPlatformError);
  Start();
  PRINT_seterroroutput(nullptr);
  EXPECT_GT(platformErrors, 0) << "the cut font is reported";
  EXPECT_EQ(Scene().models[10], nullptr) << "no towel";
  EXPECT_EQ(Scene().indicatorFont, nullptr) << "a cut font is refused";
  EXPECT_NE(Scene().models[6], nullptr) << "the medal still loads";
  EXPECT_NE(Scene().replayIndicator, nullptr);
  // Drawing afterwards shows that the empty slots and the missing font do not stop a frame.
  DrawMain();
}

TEST_F(HockeyScene, TheReplayIndicatorIsMarkerModelTenUntilTheSceneGoesAndAllItsBlocksGoWithIt) {
  int32_t blocksBefore = 0;
  void* capture = nullptr;  // as the load screen's capture: made before the world, freed during its set-up
  // This is no real object, just a recognisable value. It may be stored and compared but not
  // drawn, and the scene replaces it as marker model during Start.
  CRenderObjFastModel* previous = reinterpret_cast<CRenderObjFastModel*>(uintptr_t{0x1000});
  beforeWorld = [&] {
    capture = RenderAllocator().Allocate("CBackgroundCapture", 64, 0);
    // Taken after the capture is allocated, so the count includes it; that is why the final count
    // is expected to be one lower.
    blocksBefore = RenderAllocator().BlockCount();
    CRender::SetRegisteredObject(HR_REPLAY_MARKER_MODEL, previous);
  };
  HRS_SetFactories(RecordingFactories());
  Start();
  ASSERT_NE(Scene().replayIndicator, nullptr);
  EXPECT_EQ(CRender::GetRegisteredObject(HR_REPLAY_MARKER_MODEL), Scene().replayIndicator);
  // Freeing a block older than the world while the world exists would upset a leak check that
  // merely compares totals, so the 0 from RENDER_Shutdown shows that the world's blocks are
  // counted apart.
  RENDER_HeapFree(capture);
  EXPECT_EQ(RENDER_Shutdown(), 0) << "the world's own blocks, not the capture freed meanwhile";
  EXPECT_EQ(CRender::GetRegisteredObject(HR_REPLAY_MARKER_MODEL), previous);
  EXPECT_EQ(RenderAllocator().BlockCount(), blocksBefore - 1) << "every block of the world and its scene is back";
}

TEST_F(HockeyScene, LetterboxBarsCoverTheirRowsOnlyOverTheMainViewport) {
  Start(640, 480);
  DrawMain();
  for (int y : {0, 30, 59, 420, 479}) EXPECT_NE(At(320, y), 0xFF000000u) << "no letterbox: no bars, row " << y;
  // The second argument is a rate large enough for a single Frame to reach the full 60 rows, which
  // the next assertion confirms.
  RENDER_SetLetterboxTarget(60, 1e6f);
  Frame();
  ASSERT_EQ(RENDER_GetWideScreenAmount(), 60.0f);
  DrawMain("letterbox_bars");
  // With 480 rows and bars of 60, the top bar covers 0 to 59 and the bottom one 420 to 479. Rows
  // 60 and 419 are therefore the first and last of the picture, and an error of one row shows up.
  for (int y : {0, 30, 59, 420, 479}) EXPECT_EQ(At(320, y), 0xFF000000u) << "row " << y;
  for (int y : {60, 419}) EXPECT_NE(At(320, y), 0xFF000000u) << "row " << y;
  // The bars change render states for their own drawing, and these values must hold afterwards for
  // whatever draws next.
  for (int state : {0, 1, 4}) EXPECT_EQ(CRender::GetRenderState(state), state == 0 || state == 1 ? 1 : 0) << state;
}

TEST_F(HockeyScene, TheFieldOfViewIsSetOnlyWhenItChanges) {
  Start();
  DrawMain();
  EXPECT_EQ(Scene().projectionsSet, 0) << "twice the 30-degree half angle is the viewport's 60 degrees";
  // Forces a mismatch. The first of the three draws sets the projection back to 60 degrees; the
  // other two find it equal and leave the counter at 1.
  RENDER_GetMainViewport()->fieldOfView = 45.0f;
  DrawMain();
  DrawMain();
  DrawMain();
  EXPECT_EQ(Scene().projectionsSet, 1);
  EXPECT_NEAR(RENDER_GetMainViewport()->fieldOfView, 60.0f, 1e-4);
}

TEST_F(HRTintDraw, TheVignetteHasTwentyFiveVerticesOnItsRings) {
  Start();
  CHRInterface& hri = *CHRInterface::Instance();
  hri.tintOn = 1;
  hri.tintMode = 0;
  // The bytes are red, green, blue, alpha in memory, so on a little-endian machine A reads as the
  // word 0xC0302010 and B as 0x80605040.
  const uint8_t a[4] = {0x10, 0x20, 0x30, 0xC0}, b[4] = {0x40, 0x50, 0x60, 0x80};
  std::memcpy(hri.tintColourA, a, 4);
  std::memcpy(hri.tintColourB, b, 4);
  DrawMain("tint_vignette");
  const HRTint& tint = *Scene().tint;
  // For a 320 by 240 viewport, d is hypot(160, 120) = 200. The inner ring then reaches 120
  // sideways and 120 * 200 / 320 = 75 up and down; the outer one reaches 240 and 240 * 240 / 320 =
  // 180, past the edges of the screen.
  const double w = 320, h = 240, d = std::hypot(w / 2, h / 2);
  const double pi = std::acos(-1.0);
  EXPECT_NEAR(tint.positions[0].x, w / 2, 1e-3);
  EXPECT_NEAR(tint.positions[0].y, h / 2, 1e-3);
  EXPECT_EQ(tint.colours[0], 0x11302010u) << "colour A with alpha 17";
  // Vertex 0 is the centre, 1 to 12 the inner ring and 13 to 24 the outer ring, in steps of 30
  // degrees. At k = 0 the x values are 160 + 120 = 280 and 160 + 240 = 400.
  for (int k = 0; k < 12; ++k) {
    const double t = k * pi / 6;
    EXPECT_NEAR(tint.positions[1 + k].x, w / 2 + 0.6 * d * std::cos(t), 1e-2) << k;
    EXPECT_NEAR(tint.positions[1 + k].y, h / 2 + 0.6 * d * std::sin(t) * (h - 40) / w, 1e-2) << k;
    EXPECT_NEAR(tint.positions[13 + k].x, w / 2 + 1.2 * d * std::cos(t), 1e-2) << k;
    EXPECT_NEAR(tint.positions[13 + k].y, h / 2 + 1.2 * d * std::sin(t) * h / w, 1e-2) << k;
    EXPECT_EQ(tint.colours[1 + k], 0x80605040u);
    EXPECT_EQ(tint.colours[13 + k], 0xC0302010u);
  }
  // Twelve triangles share the centre vertex 0; the last one closes the circle by returning to
  // vertex 1 instead of running on to 13.
  const uint16_t fan[36] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0, 5, 6, 0, 6, 7,
                            0, 7, 8, 0, 8, 9, 0, 9, 10, 0, 10, 11, 0, 11, 12, 0, 12, 1};
  // Twelve quads, each listed as outer k, outer k + 1, inner k + 1, inner k. The last wraps both
  // rings, giving 24, 13, 1, 12.
  const uint16_t ring[48] = {13, 14, 2, 1, 14, 15, 3, 2, 15, 16, 4, 3, 16, 17, 5, 4, 17, 18, 6, 5, 18, 19, 7, 6,
                             19, 20, 8, 7, 20, 21, 9, 8, 21, 22, 10, 9, 22, 23, 11, 10, 23, 24, 12, 11, 24, 13, 1, 12};
  EXPECT_EQ(std::memcmp(tint.fanIndices, fan, sizeof fan), 0);
  EXPECT_EQ(std::memcmp(tint.ringIndices, ring, sizeof ring), 0);
  EXPECT_LT(At(2, 2) & 0xFF, At(160, 120) & 0xFF) << "darker toward the corners";
}

TEST_F(HRTintDraw, TheTintQuadReachesPastTheLetterboxAndOtherModesDrawNothing) {
  Start();
  RENDER_SetLetterboxTarget(20, 1e6f);
  Frame();
  CHRInterface& hri = *CHRInterface::Instance();
  hri.tintOn = 1;
  hri.tintMode = 1;
  DrawMain("tint_quad");
  const HRTint& tint = *Scene().tint;
  // The quad exceeds the 240-row viewport by the letterbox amount at both ends: 240 + 20 = 260 and
  // 0 - 20 = -20.
  const float corners[4][2] = {{320, 260}, {0, 260}, {0, -20}, {320, -20}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(tint.quad[i].x, corners[i][0]) << i;
    EXPECT_EQ(tint.quad[i].y, corners[i][1]) << i;
  }
  hri.tintMode = 0;
  hri.tintOn = 0;
  DrawMain();
  // The reference is drawn with the same letterbox and the tint off, so any difference in the loop
  // below can come only from the mode.
  const std::vector<uint32_t> untinted = pixels;
  for (int mode : {2, -1}) {
    hri.tintOn = 1;
    hri.tintMode = mode;
    DrawMain();
    EXPECT_EQ(pixels, untinted) << "mode " << mode;
  }
}

TEST_F(HRTintDraw, TheFrameTakesTheCameraManagersTint) {
  Start();
  CM_SetTint(true, 1, 0x80102030u, 0x40506070u);
  Frame();
  const CHRInterface& hri = *CHRInterface::Instance();
  EXPECT_EQ(hri.tintOn, 1);
  EXPECT_EQ(hri.tintMode, 1);
  // The word 0x80102030 is stored lowest byte first as 30, 20, 10, 80, so the interface gets the
  // camera's colour without reordering.
  const uint8_t a[4] = {0x30, 0x20, 0x10, 0x80};
  EXPECT_EQ(std::memcmp(hri.tintColourA, a, 4), 0) << "the ARGB word's bytes in memory order";
  EXPECT_NE(Scene().tint->quad[0].x, 0.0f) << "the quad was drawn in the frame";
  CM_SetTint(false, 0, 0, 0);
  Frame();
  EXPECT_EQ(hri.tintOn, 0);
}

TEST_F(HRTintDraw, OnlyTheMainViewportRunsTheTint) {
  Start();
  CHRInterface& hri = *CHRInterface::Instance();
  hri.tintOn = 1;
  hri.tintMode = 0;
  CRenderCamera camera;
  // A local viewport that shares the scene root. The scene keeps just its address, so it has to be
  // taken out again before the test returns.
  CRenderViewPort secondary(0, 0, 64, 64, 25, 24000, &camera, Scene().sceneRoot, 0, 0, 0);
  Scene().SetViewport(1, &secondary);
  CRender::BeginFrame(1);
  Scene().RenderViewport(1);
  CRender::EndFrame(1);
  // The centre vertex is written when the vignette is built, so a 0 here means that the tint did
  // not run, although the same root was drawn with the tint switched on.
  EXPECT_EQ(Scene().tint->positions[0].x, 0.0f) << "no vignette over the secondary viewport";
  EXPECT_EQ(Scene().currentViewport, 1);
  DrawMain();
  EXPECT_EQ(Scene().tint->positions[0].x, 160.0f);
  Scene().SetViewport(1, nullptr);
}

TEST_F(DelayedPrimQueue, MarkersQueueSixtyAndEveryFrameEmptiesTheQueue) {
  Start();
  CHRDelayedPrim& queue = *CHRDelayedPrim::Instance();
  // One more than the queue holds: the 61st is dropped, the count stays at 60 and index 59 is the
  // last valid entry.
  for (int i = 0; i < 61; ++i) RENDER_AddMarker(0.5f, Vector4{1, 2, 3, 1}, 2.0f, 0xFF00FF00u);
  EXPECT_EQ(queue.Count(), 60);
  EXPECT_EQ(queue.Marker(59).model, HR_REPLAY_MARKER_MODEL);
  EXPECT_EQ(queue.Marker(59).keepBlend, 1);
  EXPECT_EQ(queue.Marker(59).yaw, 0.5f);
  CRenderViewPort* main = Scene().viewports[0];
  // Drawing the main viewport also empties the queue, as the next test shows. Taking the viewport
  // away leaves the frame itself as the only thing that can clear it.
  Scene().SetViewport(0, nullptr);
  Frame();
  EXPECT_EQ(queue.Count(), 0) << "no main viewport drawn, the frame still empties the queue";
  Scene().SetViewport(0, main);
}

TEST_F(DelayedPrimQueue, AMarkerDrawsTheReplayIndicatorOnTheIce) {
  Start();
  // The small height lifts the marker off the ice surface at y = 0.
  RENDER_AddMarker(0, Vector4{0, 0.1f, 0, 1}, 6.0f, 0xFFFFFFFFu);
  DrawMain("replay_marker");
  EXPECT_EQ(CHRDelayedPrim::Instance()->Count(), 0) << "drawn markers leave the queue";
}

TEST_F(HockeyScene, TheOffPlayGroupShowsOutsidePlayOrInReplays) {
  Start();
  CRenderObjNamedGroup* offPlay = Scene().sceneRoot->Group(kOffPlayGroup);
  ASSERT_NE(offPlay->update, nullptr);
  g_GameFlow.state = 4;  // live play
  offPlay->Update();
  // In live play the group is hidden only when the game mode is 1, so the expectation is computed
  // from the current mode instead of assuming one.
  EXPECT_EQ(offPlay->visible, RENDER_GameMode() != 1 ? 1 : 0);
  g_GameFlow.state = 0;
  offPlay->Update();
  EXPECT_EQ(offPlay->visible, 1);
}

TEST_F(HockeyScene, DepthOfFieldStartsAtItsDefaults) {
  Start();
  ASSERT_NE(DepthOfFieldRenderObj::Instance(), nullptr);
  EXPECT_EQ(DepthOfFieldRenderObj::Viewport(), RENDER_GetMainViewport());
  // The pointer leads to the live parameters: the value written through it is undone by the reset,
  // and the same pointer then reads the defaults.
  float* params = DepthOfField_Params();
  params[4] = 7;
  DepthOfField_ResetParams();
  const float expected[DOF_PARAMS] = {50.0f, 2.0f, 90.0f, 1.0f, -1.0f};
  for (int i = 0; i < DOF_PARAMS; ++i) EXPECT_EQ(params[i], expected[i]) << i;
  // Shut down within the test to see that the instance and its viewport are both cleared and do
  // not point into a destroyed world.
  RENDER_Shutdown();
  EXPECT_EQ(DepthOfFieldRenderObj::Instance(), nullptr);
  EXPECT_EQ(DepthOfFieldRenderObj::Viewport(), nullptr);
}

class IceWear : public HockeyScene {
 protected:
  void TearDown() override {
    // The condition is global and decides the fill value, so it is restored for tests that expect
    // a fresh sheet.
    IceWearMap_SetCondition(ICEWEAR_FRESH_CONDITION);
    HockeyScene::TearDown();
  }
};

TEST_F(IceWear, MarksStepTheTexelUnderThePointInsideTheRinkOnly) {
  Start();
  // The column is (x + L) * 64 / (2 * L) and the row (z + 4800) * 64 / 9600, both rounded down.
  // For x = 2100 and L = 2424 that is 4524 * 64 / 4848 = 59.7, so column 59. Points exactly on the
  // boards lie outside.
  const struct {
    float halfWidth, x, z;
    int column, row;  // -1: not marked
  } cases[] = {{2064, 0, 0, 32, 32},          {2064, -0.01f, -0.01f, 31, 31}, {2064, -2064, 0, -1, -1},
               {2064, 2064, 0, -1, -1},       {2064, 0, 4800, -1, -1},        {2064, 0, -4800, -1, -1},
               {2064, -2063.9f, -4799.9f, 0, 0}, {2064, 2063.9f, 4799.9f, 63, 63}, {2064, 2100, 0, -1, -1},
               {2424, 2100, 0, 59, 32},       {2424, 2423, 150, 63, 33},      {2064, 1031.99f, 2399.99f, 47, 47},
               {2064, 1032, 2400, 48, 48}};
  for (const auto& c : cases) {
    // Initialising again refills the map, so each case begins without the mark of the one before.
    IceWearMap_Init(c.halfWidth);
    ASSERT_EQ(IceWearMap_Texel(0, 0), 0x1FFF) << "condition 20 gives alpha 1 and colour 0xFFF";
    IceWearMap_Mark(c.x, c.z);
    int marked = 0;
    for (int row = 0; row < ICEWEAR_SIDE; ++row)
      for (int column = 0; column < ICEWEAR_SIDE; ++column)
        if (IceWearMap_Texel(column, row) != 0x1FFF) {
          ++marked;
          EXPECT_EQ(column, c.column) << c.x << " " << c.z;
          EXPECT_EQ(row, c.row) << c.x << " " << c.z;
          // One mark raises the top four bits, the alpha, by 1 and leaves the colour bits 0xFFF
          // alone.
          EXPECT_EQ(IceWearMap_Texel(column, row), 0x2FFF);
        }
    EXPECT_EQ(marked, c.column < 0 ? 0 : 1) << c.x << " " << c.z;
  }
}

TEST_F(IceWear, TheLoadSpansTheMapOverTheLargeRinksHalfWidth) {
  // Must be set before Start, because the load takes the rink's half width from it. With the
  // smaller 2064 the point below would be outside and leave no mark.
  words[8] = 1;  // the large rink
  Start();
  ASSERT_NE(IceWearMap_Texture(), nullptr) << "the least rink stands in for the ice component";
  IceWearMap_Mark(2100, 0);
  EXPECT_EQ(IceWearMap_Texel(59, 32), 0x2FFF) << "x = 2100 lies inside L = 2424";
}

TEST_F(IceWear, AlphaSaturatesAtFifteenAndTheFillTakesTheConditionsUpperBits) {
  Start();
  IceWearMap_Init(2064);
  // Alpha starts at 1, so 14 marks reach 15 and the other six must not wrap it round. The texel is
  // 2564 / 64.5 = 39 across and 5300 / 150 = 35 down.
  for (int i = 0; i < 20; ++i) IceWearMap_Mark(500, 500);
  EXPECT_EQ(IceWearMap_Texel(39, 35), 0xFFFF);
  // The condition shifted right by four bits gives the new alpha: 0x3F becomes 3. The fill also
  // wipes the marks, so the saturated texel ends up equal to an untouched one.
  IceWearMap_SetCondition(0x3F);
  IceWearMap_Fill();
  EXPECT_EQ(IceWearMap_Texel(39, 35), 0x3FFF);
  EXPECT_EQ(IceWearMap_Texel(0, 63), 0x3FFF);
  IceWearMap_Release();
  EXPECT_EQ(IceWearMap_Texture(), nullptr);
  // After the release there is no texture to write to, and both calls have to return without
  // touching it.
  IceWearMap_Mark(0, 0);
  IceWearMap_Fill();
}

TEST_F(IceWear, PlayersAreMarkedOnlyWhilePlayIsLive) {
  Start();
  ASSERT_TRUE(AI_BuildWorld());
  IceWearMap_Init(2064);
  // Putting the players on one spot sends their marks to a single texel, which makes the result
  // easy to find and the neighbour a check for stray marks.
  for (int player = 0; player < AI_WORLD_PLAYERS; ++player)
    AI_GetObject(player)->SetPosition(CFVector3{-1000, 0, -2000});
  // Offsets from the rink's corner: -1000 + 2064 = 1064 and -2000 + 4800 = 2800, which give column
  // 16 and row 18.
  const int column = static_cast<int>(1064.0f / 4128 * 64), row = static_cast<int>(2800.0f / 9600 * 64);
  g_GameFlow.state = 0;  // outside play: every update marks
  ASSERT_EQ(ReplayManager::State(), 1) << "live play";
  // A set whistle must block the marking even though the flow state and the replay state would
  // allow it; clearing it is the only change before the second update.
  g_AD.whistle = 1;
  IceWearMap_Update();
  EXPECT_EQ(IceWearMap_Texel(column, row), 0x1FFF) << "play stopped";
  g_AD.whistle = 0;
  IceWearMap_Update();
  EXPECT_EQ(IceWearMap_Texel(column, row), 0xFFFF) << "forty players on one cell";
  EXPECT_EQ(IceWearMap_Texel(column + 1, row), 0x1FFF);
  AI_FreeWorld();
}

TEST_F(IceWear, TheMarkedMapMatchesItsGoldenPicture) {
  Start(640, 480);
  IceWearMap_Init(2064);
  // Each step moves about three columns and exactly four rows, so the marks form a dotted diagonal
  // of separate texels; the sixteen on one point add a single fully worn one.
  for (int i = 0; i < 14; ++i) IceWearMap_Mark(-1500 + 200 * i, -4000 + 600 * i);
  for (int i = 0; i < 16; ++i) IceWearMap_Mark(1000, 3000);
  RENDER_Set2DMode(0);
  // The map is drawn from a 2D item's callback, so nothing appears until RENDER_Draw2DItems runs
  // it inside the frame.
  const int slot = RENDER_Add2DItem(64, 48, 256, 256,
                                    [](Screen2DItem*, void*) {
                                      RENDER_DrawTextureSized(0, 0, IceWearMap_Texture(), 256, 256, 0);
                                    },
                                    nullptr, -1, nullptr, SCREEN2D_CLASS_GENERAL, 0);
  ASSERT_GE(slot, 0);
  CRender::BeginFrame(1);
  // The viewport is begun, cleared and ended without drawing the scene, which leaves the golden
  // picture with the map on a plain background.
  RENDER_GetMainViewport()->Begin();
  RENDER_GetMainViewport()->Clear();
  RENDER_GetMainViewport()->End();
  RENDER_Draw2DItems();
  ExpectGolden("ice_wear_marked", 640, 480);
  CRender::EndFrame(1);
}

}  // namespace
