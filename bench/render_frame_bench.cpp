// The render world's frame, RENDER_Frame, at 1280 x 960 over the default
// data's arena (built by the game's scene factories from mkdata's arena
// archive), in a scratch game folder of its own, through the match scene's
// eight groups with the vignette tint on, the letterbox at 60 and all sixteen
// 2D items live (a text and a bevelled box each), a full ring of ice spray at
// centre ice and four player indicators (ring, name label and meter) over
// players of the match world:
// - RenderFrame/GelvaroLlvmpipe: whole frames drawn on Mesa's llvmpipe (the
//   rasteriser's thread count fixed and printed); frames a second, the
//   device's share of the frame and the render blocks allocated a frame. The
//   project's bar is 60 frames a second; there is no other engine drawing
//   this scene to set beside it.
// - RenderFrame/GelvaroGameSide: the same frames with the device lost, so
//   that only the game side runs (nothing drawn, no rasterisation):
//   microseconds and render blocks allocated a frame (goals: under 150 us,
//   none after the first frame).
// - ArenaLoad/GelvaroLlvmpipe: one load of the default arena (the league
//   arena of team value 0: the archive's nested archives unpacked, every
//   member looked up, 62 models and 30 texture files built on the device):
//   milliseconds a load (goal: under 300 ms); every model and texture entry
//   of the drawn components is checked after each load. No other engine
//   reads these files, so there is no peer to set beside it.
// - RenderFrame/GelvaroGameSideScoreboard and RenderFrame/GelvaroLlvmpipeScoreboard:
//   the same two with the scoreboard switch on (the camera slot's effect
//   word) and the crowd's flashes at rate 10, the scoreboard in view from
//   the side stands: game side under 4 ms and no allocation after the first
//   frame, whole frames at 60 a second or more.
// - RenderFrame/GelvaroGameSideLightShow and RenderFrame/GelvaroLlvmpipeLightShow:
//   the same with the arena's light show on (four gel pools, twelve sweeping
//   cones, sixteen spot pools), a goal lamp and both end lamps lit, besides the light
//   rig's eight billboard flares: game side under 2.5 ms and no allocation
//   after the first frame, whole frames at 60 a second or more; both check
//   that every light of the show and every lamp stayed on.
// - RenderFrame/GelvaroGameSidePlayers and RenderFrame/GelvaroLlvmpipePlayers:
//   the same two with the forty players of the match dressed in the default
//   data's models, uniforms and faces, spread over the rink at the default
//   player detail of this machine's processor (255), each with his shadows
//   and his reflection in the ice: game side under 1.5 ms and no allocation
//   after the first frame, whole frames at 60 a second or more; the device's
//   share and the triangles the driver was given a frame (counted by an
//   OpenGL primitives query around the frames) are reported.
// Each variant makes its own world as the match start does (the shared bone
// buffer the players' skinned methods bind comes before the players load)
// and gives it back before the next; the players' whole frames check that
// the players were skinned.
// Both sides check that the world is complete and that its frames ran, every
// 2D item drew once a frame, the letterbox stood at 60 and the spray ring and
// the indicators stayed as set; the scoreboard runs check that the switch
// stayed on, the display was drawn and bulbs lit; the players' runs that
// every player was drawn with a shadow and a reflection each frame.
// The whole frames also report the driver's draws a frame, and the stands'
// instance runs and persons drawn at each level in the last frame; the
// arena is drawn at the processor's default detail, as the game draws it.
// Known gap: the whole frames are far from the bar (13-20 ms of main-thread processor time a frame for the arena, 43
// with the players, against 10, on a loaded machine): llvmpipe's vertex, point and triangle set-up work runs on the
// main thread; the full spray ring's 49,000 points are more than half of the arena's frame, and every player is drawn
// three times (figure, shadow, reflection).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "anim/skeleton/anim_buffer.h"
#include "anim/skeleton/skeleton.h"
#include "archive_tool.h"
#include "arena_source.h"
#include "data_source.h"
#include "player_sources.h"
#include "camera/camera_rows.h"
#include "camera/scene_detail.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/render_qxgl/arena_components.h"
#include "cmn/render_qxgl/arena_effects.h"
#include "cmn/render_qxgl/arena_file_loader.h"
#include "cmn/render_qxgl/character_render_system.h"
#include "cmn/render_qxgl/face_manager.h"
#include "cmn/render_qxgl/crowd_bulbs.h"
#include "cmn/render_qxgl/crowd_stands.h"
#include "lib/cmn/render_qxgl/instance_array.h"
#include "cmn/render_qxgl/hockey_scene.h"
#include "cmn/render_qxgl/ice_spray.h"
#include "cmn/render_qxgl/jumbotron.h"
#include "cmn/render_qxgl/light_effects_group.h"
#include "cmn/render_qxgl/light_manager.h"
#include "cmn/render_qxgl/player_file_manager.h"
#include "cmn/render_qxgl/player_indicators.h"
#include "cmn/render_qxgl/player_uniform.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/render_options.h"
#include "cmn/render_qxgl/render_scene.h"
#include "cmn/render_qxgl/render_tune.h"
#include "cmn/render_qxgl/scene_factories.h"
#include "cmn/render_qxgl/scene_tint.h"
#include "cmn/render_qxgl/screen_2d.h"
#include "lib/cmn/render_qxgl/render.h"
#include "modgen/model_encoder.h"
#include "modgen/module_text.h"
#include "modgen/module_writer.h"
#include "platform/events/event_dispatcher.h"
#include "platform/files/bigfile.h"
#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/memory/memory.h"
#include "platform/runtime/cpu.h"
#include "platform/runtime/game_timer.h"
#include "platform/settings/settings.h"
#include "host/d3d8/direct3d.h"
#include "qxgl/device/device_context.h"
#include "qxgl/methods/skinning.h"
#include "replay/data_provider.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

namespace {

constexpr int kWidth = 1280, kHeight = 960;
constexpr int kLetterbox = 60;
// The 2D item slots of each class: class 2 one, class 1 twelve, class 0 three.
constexpr int kItemClasses[] = {SCREEN2D_CLASS_SINGLE, SCREEN2D_CLASS_GENERAL, SCREEN2D_CLASS_TOP};
constexpr int kItemsOfClass[] = {1, 12, 3};

constexpr int kIndicators = 4;
// The bones of the shared buffer the skins' methods bind, as the match start makes it.
constexpr int kMatchBones = 50;

// A full spray ring around centre ice (the effects clock stands still, so
// the particles keep their ages) and four indicated players near it.
bool AddSprayAndIndicators() {
  for (int i = 0; i < SPRAY_RING - 1; ++i) {
    const float x = static_cast<float>(i % 20) * 40 - 400, z = static_cast<float>(i / 20) * 40 - 200;
    SPRAY_Emit({x, 5, z, 1}, {x + 30, 3, z + 10, 1}, {-300, 0, static_cast<float>(200 + i)}, 40, -500);
  }
  IceSpraySystem* spray = SPRAY_Get();
  if (!spray || !AI_BuildWorld() || !CHRIndicators::Instance()) return false;
  for (int i = 0; i < SPRAY_RING; ++i) spray->particles[i].age = 0.01f * static_cast<float>(i % 40);
  for (int k = 0; k < kIndicators; ++k) {
    Matrix4& at = AI_GetObject(k)->Trajectory().world;
    at(3, 0) = static_cast<float>(k) * 300 - 450;
    at(3, 2) = 300;
    const HRIndicatorSource source{"SKATER", 1, 0.5f, 0.5f};
    RENDER_SetIndicatorRecord(k, &source, k, 1, 0, 50, 120);
  }
  return true;
}

// The spray ring is still full and the indicators still placed.
bool SprayAndIndicatorsKept() {
  const IceSpraySystem* spray = SPRAY_Get();
  const CHRIndicators* indicators = CHRIndicators::Instance();
  if (!spray || (spray->head + 1) % SPRAY_RING != spray->tail || !indicators) return false;
  for (int k = 0; k < kIndicators; ++k)
    if (indicators->records[k].playerIndex != k) return false;
  return true;
}

// 2D item draws since the session began.
int64_t itemDraws = 0;

// A player's line of the overlays: a bevelled gradient box and a text in it.
void DrawItem(Screen2DItem* item, void*) {
  ++itemDraws;
  RENDER_DrawBox(0, 0, 120, 20, 0xC0203040u, 0xC0304050u, 0xC0102030u, 0xC0203040u, 0, 1);
  RENDER_PrintText(0x10, 4, 10, "%02d %s %d:%02d", item->extra, "SKATER", item->extra / 4, item->extra * 3 % 60);
}

std::string ReadData(const std::string& name) {
  std::ifstream file(std::string(GELVARO_DATA_DIR) + "/gamedata/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

bool WriteModule(const std::filesystem::path& path, const std::string& moduleText) {
  modgen::Module module;
  modgen::Written written;
  std::string error;
  if (!modgen::parseModuleText(moduleText, "bench", &module, &error) || !modgen::writeModule(module, &written, &error)) {
    std::fprintf(stderr, "render_frame_bench: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(written.bytes.data()), static_cast<std::streamsize>(written.bytes.size()));
  return true;
}

// The default data's players in the game folder: skeleton, model set,
// uniforms of teams 0 and 1 (10 and 21) and faces.
bool WritePlayerFiles(const std::filesystem::path& game) {
  namespace fs = std::filesystem;
  const fs::path data = fs::path(GELVARO_DATA_DIR) / "gamedata";
  std::vector<uint8_t> bytes;
  std::string error;
  const auto write = [&](const char* name) {
    std::ofstream(game / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  // The players' models as mkdata built them for the game folder: building
  // them again here would fill the game heap the world is made in.
  std::error_code copied;
  fs::copy_file(fs::path(GELVARO_GAMEDATA_DIR) / PLAYER_MODEL_ARCHIVE, game / PLAYER_MODEL_ARCHIVE,
                fs::copy_options::overwrite_existing, copied);
  if (copied || !tools::buildSource(data / "skel.skeleton.txt", game / "gamedata")) {
    std::fprintf(stderr, "render_frame_bench: players: %s\n", copied ? copied.message().c_str() : "skel");
    return false;
  }
  std::ofstream(game / "uniforms.txt") << "uniforms 10 10\nuniforms 21 21\nlogos 1 2\n";
  if (!tools::buildUniformArchive(game / "uniforms.txt", &bytes, &error)) {
    std::fprintf(stderr, "render_frame_bench: uniforms: %s\n", error.c_str());
    return false;
  }
  write(UNIFORM_ARCHIVE);
  if (!tools::buildFaceArchive(data / "faceKolt.faces.txt", &bytes, &error)) {
    std::fprintf(stderr, "render_frame_bench: faces: %s\n", error.c_str());
    return false;
  }
  write(FACE_ARCHIVE);
  g_GameSetup.data.teams[0].option8 = 1;
  g_GameSetup.data.teams[1].option8 = 2;
  g_GameSetup.data.teamSettings[1] = 1u << 12;
  return true;
}

// The forty players in eight files of five across the rink, sticks in hand.
void SpreadPlayers() {
  for (int j = 0; j < PLAYER_OBJECT_COUNT; ++j) {
    Matrix4& at = AI_GetObject(j)->Trajectory().world;
    at(3, 0) = static_cast<float>(j % 8) * 420 - 1470;
    at(3, 2) = static_cast<float>(j / 8) * 450 - 900;
    RENDER_GetPlayerObject(j)->state |= 2;
  }
}

// The players' lists of the last frame hold every player, his shadow and his reflection.
bool EveryPlayerDrawn() {
  const CharacterRenderSystem* system = CharacterRenderSystem::Get();
  if (!system || !system->shadows.visible || !system->iceReflections.visible) return false;
  int counts[3] = {};
  const CRenderObjGroup* lists[3] = {&system->players, &system->shadows, &system->iceReflections};
  for (int k = 0; k < 3; ++k)
    for (const CRenderObj* c = lists[k]->FirstChild(); c; c = c->next) ++counts[k];
  return counts[0] >= PLAYER_OBJECT_COUNT && counts[1] == PLAYER_OBJECT_COUNT && counts[2] == PLAYER_OBJECT_COUNT;
}

// The players are skinned: the shared bone buffer is there, and the last
// skinned draw of the frame built its palette from it (a method whose bones
// did not resolve builds none).
bool PlayersSkinned() { return QXGLAnimationBuffer_State().skinBuffer != nullptr && QXGL::Palette().built > 0; }

// The match's render world over a scratch game folder holding the method
// module and the rink; the file system and settings are given back as found.
class RenderWorldSession {
 public:
  // With the arena, the scene's factories build it from the archive; with
  // the players, the character render system dresses them from theirs.
  explicit RenderWorldSession(bool device, bool withArena = true, bool withPlayers = false) {
    setenv("LP_NUM_THREADS", "2", 0);
    char pattern[] = "/tmp/gelvaro-bench-render-XXXXXX";
    folder = mkdtemp(pattern);
    std::filesystem::create_directories(folder / "gamedata");
    std::string rink, error;
    if (!modgen::ModelModuleText(ReadData("rink.model.txt"), "rink", &rink, &error)) {
      std::fprintf(stderr, "render_frame_bench: rink: %s\n", error.c_str());
      return;
    }
    if (!WriteModule(folder / "gamedata" / "qxglrm.o", ReadData("qxglrm.module.txt")) ||
        !WriteModule(folder / "gamedata" / "rink.o", rink))
      return;
    std::vector<uint8_t> arena;
    if (!tools::buildArenaSource(std::string(GELVARO_DATA_DIR) + "/gamedata/arena.arena.txt", &arena, &error)) {
      std::fprintf(stderr, "render_frame_bench: arena: %s\n", error.c_str());
      return;
    }
    std::ofstream(folder / "gamedata" / "arena.viv", std::ios::binary)
        .write(reinterpret_cast<const char*>(arena.data()), static_cast<std::streamsize>(arena.size()));
    savedOptions = g_RenderOptions;
    std::memcpy(&savedSetup, &g_GameSetup.data, sizeof savedSetup);
    if (withPlayers) {
      if (!WritePlayerFiles(folder)) return;
      g_RenderOptions.onplayPlayer = g_RenderOptions.offplayPlayer = SETTINGS_processordetail(CPU_detect());
    }
    if (withArena) {
      HRS_SetFactories(HRS_GameFactories());
      g_RenderOptions.onplayArena = g_RenderOptions.offplayArena = SETTINGS_processordetail(CPU_detect());
    }
    std::memcpy(&savedSettings, &g_Settings, sizeof(g_Settings));
    std::snprintf(g_Settings.gameFolder, SETTINGS_PATH, "%s/", folder.c_str());
    CNSMem::Init();
    CNSMem::Get(0);
    ownsFiles = !FILESYS_isrunning();
    if (ownsFiles) FILESYS_init(0, 0, 0);
    FILELOC_start();
    if (device && (!CRender::CreateDevice(false) || !CRender::Init(kWidth, kHeight, nullptr, false, 0))) return;
    // The match start makes the shared bone buffer before the players load:
    // their skinned methods bind it as they are resolved.
    if (!CSkeleton::InitMaxBones(kMatchBones)) return;
    holdsBoneBuffer = true;
    EVInit();
    DataProviderManager::Init();
    TUNER_CreateRegistry();
    clock.rateB = 1000;
    RENDER_SetFrameClock(&clock);
    const RenderSetup setup{words, &effects, &camera};
    RENDER_PreInit(setup);
    RENDER_Init(setup);
    RMLoad(setup);
    ICInit();
    RENDER_SetLetterboxTarget(kLetterbox, 1e6f);
    CM_SetTint(true, 0, 0xC0102030u, 0x40000000u);
    RENDER_SetCurrentFont(CRender::GetDefaultFont());
    int items = 0, slot = 0;
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < kItemsOfClass[c]; ++i, ++slot)
        items += RENDER_Add2DItem(20 + 140 * (slot % 4), 20 + 30 * (slot / 4), 120, 20, DrawItem, nullptr, -1, nullptr,
                                  kItemClasses[c], slot) >= 0;
    ready = RENDER_GetHockeyRenderScene() != nullptr && (ArenaComponents::Get() != nullptr) == withArena &&
            items == SCREEN2D_ITEMS && (!withArena || AddSprayAndIndicators());
    if (ready && withPlayers) SpreadPlayers();
  }
  ~RenderWorldSession() {
    AI_FreeWorld();
    CM_SetTint(false, 0, 0, 0);
    RENDER_SetCurrentFont(nullptr);
    RENDER_Shutdown();
    RENDER_SetFrameClock(nullptr);
    TUNER_DestroyRegistry();
    EVShutdown();
    DataProviderManager::Init();
    CRender::Shutdown();
    // As the match end gives the buffer back: the next variant makes its own.
    if (holdsBoneBuffer) QXGLAnimationBuffer_Release();
    HRS_SetFactories(HRSceneFactories{});
    if (ownsFiles) FILE_shutdown();
    std::memcpy(&g_Settings, &savedSettings, sizeof(g_Settings));
    g_RenderOptions = savedOptions;
    std::memcpy(&g_GameSetup.data, &savedSetup, sizeof savedSetup);
    std::filesystem::remove_all(folder);
  }
  RenderWorldSession(const RenderWorldSession&) = delete;
  RenderWorldSession& operator=(const RenderWorldSession&) = delete;

  // One frame 16 ms after the previous.
  void Frame() {
    clock.Advance(16);
    RENDER_Frame();
  }

  bool ready = false;

 private:
  std::filesystem::path folder;
  SettingsRecord savedSettings{};
  RenderOptions savedOptions{};
  decltype(g_GameSetup.data) savedSetup{};
  bool ownsFiles = false;
  bool holdsBoneBuffer = false;
  CValueClock clock, effects, camera;
  int32_t words[ENGINE_PREFS_WORDS] = {};
};

// Render blocks still held after the frames that were not before them, a frame.
struct HeldBlocks {
  int32_t before = RenderAllocator().BlockCount();
  double PerFrame(int64_t frames) const {
    return static_cast<double>(RenderAllocator().BlockCount() - before) / static_cast<double>(std::max<int64_t>(1, frames));
  }
};

// The game side's time a frame, from its own run, for the device's share of a whole frame.
double gameSideSeconds = 0;

// The scoreboard shown and the crowd flashing, from the next frame on.
void ShowScoreboardAndFlashes() {
  CM_SetEffects(0, CM_EFFECT_SCOREBOARD);
  RENDER_SetCrowdFlashRate(10.0f);
}

// After the frames: the switch still on, the display drawn, bulbs lit.
void CheckScoreboardAndFlashes(benchmark::State& state) {
  const HockeyRenderScene* scene = RENDER_GetHockeyRenderScene();
  const auto* bulbs = scene ? static_cast<const CHRCrowdBulbs*>(scene->crowdBulbs) : nullptr;
  if (g_RenderDetailSettings.scene.scoreboardSwitch != 1) state.SkipWithError("the scoreboard switch went off");
  if (!CHRJumbo::Get() || CHRJumbo::Get()->glyphCopies == 0) state.SkipWithError("the scoreboard was not drawn");
  if (!bulbs || bulbs->rate != 10.0f) state.SkipWithError("the crowd stopped flashing");
}

void RunGameSide(benchmark::State& state, bool scoreboard, bool players = false) {
  // The world needs its device to be complete; with the device lost the
  // frames run every game step while nothing is drawn.
  RenderWorldSession session(true, true, players);
  if (!session.ready || !CRender::IsInitialised()) {
    state.SkipWithError("the render world could not be made");
    return;
  }
  if (scoreboard) ShowScoreboardAndFlashes();
  session.Frame();
  CRender::OnDeviceLost();
  HockeyRenderScene& scene = *RENDER_GetHockeyRenderScene();
  const int drawnBefore = scene.viewportsDrawn[0];
  const HeldBlocks held;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) session.Frame();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  CRender::OnDeviceRestored();
  gameSideSeconds = seconds / static_cast<double>(std::max<int64_t>(1, state.iterations()));
  if (scene.viewportsDrawn[0] - drawnBefore != static_cast<int>(state.iterations()))
    state.SkipWithError("a frame did not reach its main viewport");
  if (CRender::GetFrameParam() != TUNER_LockFrameRate()) state.SkipWithError("the frame did not reach its last step");
  if (RENDER_GetWideScreenAmount() != kLetterbox) state.SkipWithError("the letterbox did not reach 60");
  if (!SprayAndIndicatorsKept()) state.SkipWithError("the spray or the indicators were lost");
  state.counters["held_blocks_per_frame"] = held.PerFrame(state.iterations());
  if (scoreboard) CheckScoreboardAndFlashes(state);
  if (players && !EveryPlayerDrawn()) state.SkipWithError("a player, his shadow or his reflection was not listed");
}

void BM_RenderFrame_GelvaroGameSide(benchmark::State& state) { RunGameSide(state, false); }
BENCHMARK(BM_RenderFrame_GelvaroGameSide)->Name("RenderFrame/GelvaroGameSide")->Unit(benchmark::kMicrosecond)->UseRealTime();

// The persons of the stands drawn at each level in the last frame and the
// instance runs (one a visible block of seats) that drew them.
void ReportStands(benchmark::State& state) {
  const ArenaComponents* arena = ArenaComponents::Get();
  const CrowdComponent* crowd = arena ? arena->crowd : nullptr;
  if (!crowd || crowd->GetPersonCount() == 0) {
    state.SkipWithError("the stands were not built");
    return;
  }
  int runs = 0;
  for (int level = 0; level < CROWD_LEVELS; ++level) {
    int persons = 0;
    for (const CRenderObj* run = crowd->groups[level] ? crowd->groups[level]->FirstChild() : nullptr; run;
         run = run->next, ++runs)
      persons += static_cast<const InstanceArray*>(run)->count;
    state.counters["stands_persons_level" + std::to_string(level)] = persons;
  }
  state.counters["stands_runs_per_frame"] = runs;
}

void RunLlvmpipe(benchmark::State& state, bool scoreboard, bool players = false) {
  RenderWorldSession session(true, true, players);
  if (!session.ready || !CRender::IsInitialised()) {
    state.SkipWithError("the render world could not be made on the device");
    return;
  }
  if (scoreboard) ShowScoreboardAndFlashes();
  session.Frame();  // the first frame may allocate
  HockeyRenderScene& scene = *RENDER_GetHockeyRenderScene();
  const int drawnBefore = scene.viewportsDrawn[0];
  const int64_t itemDrawsBefore = itemDraws;
  const HeldBlocks held;
  // The triangles the driver is given, counted by the driver.
  GLuint query = 0;
  glGenQueries(1, &query);
  glBeginQuery(GL_PRIMITIVES_GENERATED, query);
  const uint64_t driverDrawsBefore = QXGL::GetD3DDevice()->DriverDrawCalls();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) session.Frame();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  glEndQuery(GL_PRIMITIVES_GENERATED);
  GLuint64 triangles = 0;
  glGetQueryObjectui64v(query, GL_QUERY_RESULT, &triangles);
  glDeleteQueries(1, &query);
  const auto frames = static_cast<double>(std::max<int64_t>(1, state.iterations()));
  state.counters["triangles_per_frame"] = static_cast<double>(triangles) / frames;
  state.counters["driver_draws_per_frame"] =
      static_cast<double>(QXGL::GetD3DDevice()->DriverDrawCalls() - driverDrawsBefore) / frames;
  if (scene.viewportsDrawn[0] - drawnBefore != static_cast<int>(state.iterations()))
    state.SkipWithError("a frame drew no main viewport");
  if (itemDraws - itemDrawsBefore != SCREEN2D_ITEMS * state.iterations()) state.SkipWithError("a 2D item was not drawn");
  if (scene.tint->positions[0].x != kWidth / 2) state.SkipWithError("the vignette was not drawn");
  if (!SprayAndIndicatorsKept()) state.SkipWithError("the spray or the indicators were lost");
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  if (gameSideSeconds > 0) state.counters["device_share"] = 1.0 - gameSideSeconds / (seconds / frames);
  state.counters["held_blocks_per_frame"] = held.PerFrame(state.iterations());
  state.SetLabel(std::string("LP_NUM_THREADS=") + std::getenv("LP_NUM_THREADS"));
  if (scoreboard) CheckScoreboardAndFlashes(state);
  ReportStands(state);
  if (players && !EveryPlayerDrawn()) state.SkipWithError("a player, his shadow or his reflection was not listed");
  if (players && !PlayersSkinned()) state.SkipWithError("the players were drawn unskinned");
}

void BM_RenderFrame_GelvaroLlvmpipe(benchmark::State& state) { RunLlvmpipe(state, false); }
BENCHMARK(BM_RenderFrame_GelvaroLlvmpipe)->Name("RenderFrame/GelvaroLlvmpipe")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderFrame_GelvaroGameSideScoreboard(benchmark::State& state) { RunGameSide(state, true); }
BENCHMARK(BM_RenderFrame_GelvaroGameSideScoreboard)
    ->Name("RenderFrame/GelvaroGameSideScoreboard")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_RenderFrame_GelvaroLlvmpipeScoreboard(benchmark::State& state) { RunLlvmpipe(state, true); }
BENCHMARK(BM_RenderFrame_GelvaroLlvmpipeScoreboard)
    ->Name("RenderFrame/GelvaroLlvmpipeScoreboard")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_RenderFrame_GelvaroGameSidePlayers(benchmark::State& state) { RunGameSide(state, false, true); }
BENCHMARK(BM_RenderFrame_GelvaroGameSidePlayers)
    ->Name("RenderFrame/GelvaroGameSidePlayers")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_RenderFrame_GelvaroLlvmpipePlayers(benchmark::State& state) { RunLlvmpipe(state, false, true); }
BENCHMARK(BM_RenderFrame_GelvaroLlvmpipePlayers)
    ->Name("RenderFrame/GelvaroLlvmpipePlayers")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Every model and texture entry of the components the arena draws was built.
bool ArenaComplete(const ArenaComponents& arena) {
  const ArenaComponent* drawn[] = {arena.ice, arena.board, arena.net, arena.glass, arena.stadium, arena.puck};
  for (const ArenaComponent* c : drawn) {
    if (!c) return false;
    for (int i = 0; i < c->ModelCount(); ++i)
      if (!c->models->At(i)) return false;
    for (int i = 0; i < c->TextureCount(); ++i)
      if (!c->textureFiles->At(i)) return false;
  }
  return true;
}

void BM_ArenaLoad_GelvaroLlvmpipe(benchmark::State& state) {
  // The scene's own arena stays out: each load below is the only arena.
  RenderWorldSession session(true, false);
  if (!session.ready || !CRender::IsInitialised()) {
    state.SkipWithError("the render world could not be made on the device");
    return;
  }
  const ArenaInfo info;
  for (auto _ : state) {
    ArenaComponents* arena = ArenaComponents::Create(kArenaAllComponents);
    ArenaFileLoader loader;
    for (int i = 0; arena && i < ARENA_COMPONENTS; ++i) loader.AddComponent(arena->InLoadOrder(i));
    loader.Load(info, nullptr);
    if (!arena || !ArenaComplete(*arena)) state.SkipWithError("an arena entry was not built");
    ArenaComponents::Destroy();
  }
}
BENCHMARK(BM_ArenaLoad_GelvaroLlvmpipe)->Name("ArenaLoad/GelvaroLlvmpipe")->Unit(benchmark::kMillisecond)->UseRealTime();

// The light show, the sixteen spot pools, goal lamp 0 and the two end lamps, from the next frame on.
void StartLightShow() {
  RENDER_SetSpotlightMode(true);
  for (int i = 0; i < HRI_SPOT_LIGHTS; ++i) RENDER_AddSpotLight(i % 2 ? i : -1);
  RENDER_LightGoalLamp(0);
  RENDER_LightEndLamps();
}

// Every light of the show drawn and every lamp lit.
void CheckLightShow(benchmark::State& state) {
  const HockeyRenderScene* scene = RENDER_GetHockeyRenderScene();
  const auto* group = scene ? static_cast<const CHRLightEffectsGroup*>(scene->lightEffectsGroup) : nullptr;
  const auto* lights = scene ? static_cast<const CHRLightManager*>(scene->lightManager) : nullptr;
  if (!group || !lights || lights->billboards.lights.empty()) {
    state.SkipWithError("the arena's lights are missing");
    return;
  }
  int on = 0;
  for (const CRenderObj* child = group->FirstChild(); child; child = child->next) on += child->visible;
  if (on != HRI_GEL_LIGHTS + HRI_CONE_LIGHTS + HRI_SPOT_LIGHTS) state.SkipWithError("a light of the show went out");
  for (int lamp : {0, 2, 3})
    if (!lights->lamps[lamp].visible) state.SkipWithError("a goal lamp went out");
}

void BM_RenderFrame_GelvaroGameSideLightShow(benchmark::State& state) {
  RenderWorldSession session(true);
  if (!session.ready || !CRender::IsInitialised()) {
    state.SkipWithError("the render world could not be made");
    return;
  }
  StartLightShow();
  session.Frame();
  CRender::OnDeviceLost();
  const HeldBlocks held;
  for (auto _ : state) session.Frame();
  CRender::OnDeviceRestored();
  state.counters["held_blocks_per_frame"] = held.PerFrame(state.iterations());
  CheckLightShow(state);
}
BENCHMARK(BM_RenderFrame_GelvaroGameSideLightShow)
    ->Name("RenderFrame/GelvaroGameSideLightShow")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_RenderFrame_GelvaroLlvmpipeLightShow(benchmark::State& state) {
  RenderWorldSession session(true);
  if (!session.ready || !CRender::IsInitialised()) {
    state.SkipWithError("the render world could not be made on the device");
    return;
  }
  StartLightShow();
  session.Frame();
  const HeldBlocks held;
  for (auto _ : state) session.Frame();
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["held_blocks_per_frame"] = held.PerFrame(state.iterations());
  state.SetLabel(std::string("LP_NUM_THREADS=") + std::getenv("LP_NUM_THREADS"));
  CheckLightShow(state);
}
BENCHMARK(BM_RenderFrame_GelvaroLlvmpipeLightShow)
    ->Name("RenderFrame/GelvaroLlvmpipeLightShow")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
