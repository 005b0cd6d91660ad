/*
 * Runs the drawing of players, actors and crowd figures from load to teardown. Load makes the
 * objects, detail managers and file managers, builds the files, binds skins, faces and textures,
 * and hangs four lists into the scene. Each Update then gathers the view and settings into a
 * CharacterFrame, and UpdateFrame empties the lists, lets the detail managers choose and refills
 * them. The scene's groups do the drawing, with render states set by the lists' pre- and
 * post-render callbacks. Tuner hooks are free functions and reach the system through the one
 * global pointer.
 */
#include "cmn/render_qxgl/character_render_system.h"

#include "cmn/ai/flow/game_flow.h"
#include "cmn/render_qxgl/actors_file_manager.h"
#include "cmn/render_qxgl/face_manager.h"
#include "cmn/render_qxgl/hockey_scene.h"
#include "cmn/render_qxgl/player_file_manager.h"
#include "cmn/render_qxgl/player_uniform.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/render_options.h"
#include "cmn/render_qxgl/render_scene.h"
#include "cmn/render_qxgl/render_tune.h"
#include "cmn/render_qxgl/shadow_object.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "platform/memory/heap.h"
#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/timer.h"
#include "platform/window/window.h"
#include "qxgl/device/device_context.h"
#include "qxgl/state/call_cache.h"

namespace {

constexpr int kGameRenderState5 = 5;
constexpr int kIceReflectionDetail = 102;
constexpr int kStencilDetail = 153;
// The main-window wait gives up after this many 10 ms naps.
constexpr int kWindowWaitLimit = 500;
constexpr uint32_t kAnyMemory = 0;

// The tag serves both as the allocation tag and as the name given to the manager.
struct ManagerSpec {
  const char* tag;
  int capacity;
  LodRule rule;
};
// Indexed by CharacterLodManager, so the rows must stay in the order of that enum.
constexpr ManagerSpec kManagers[LOD_MANAGER_COUNT] = {
    {"OnPlayPlayerLODManager", 43, LodRule::OnPlayPlayers},
    {"OffPlayerPlayerLODManager", 45, LodRule::OffPlayPlayers},
    {"VisibilityManager", 18, LodRule::Visibility},
    {"ActorOnPlayLODManager", 7, LodRule::ActorsOnPlay},
    {"ActorOffPlayLODManager", 7, LodRule::ActorsOffPlay},
};

CharacterRenderSystem* g_system = nullptr;
ActorsFileManager* g_actorFiles = nullptr;

// Reads the integer member of the value, so it suits only tuners stored as integers; a missing
// entry gives the fallback.
int PlayerTuner(const char* name, int fallback) {
  const TunerEntry* e = TUNER_Find(TUNER_GROUP_PLAYER, name);
  return e ? e->value.integer : fallback;
}

float PlayerReal(const char* name, float fallback) {
  const TunerEntry* e = TUNER_Find(TUNER_GROUP_PLAYER, name);
  return e ? e->value.real : fallback;
}

void ApplyPlayerTuners(int32_t, int32_t, int32_t) {
  if (g_system) g_system->ReadThresholds();
}

void ApplyGlassReflectionTuners(int32_t, int32_t, int32_t) {
  if (g_system) g_system->glassReflections.ApplyTuner(GLASSREFL_ArenaDetail());
}

// No current window context counts as no stencil, which makes UpdateFrame hide the shadows and
// glass reflections.
bool HasStencil() {
  const QXGL::DeviceContext* context = QXGL::CurrentWindowContext();
  return context && context->HasStencil();
}

void PushState5(CRenderObj*) { CRender::PushGameRenderState(kGameRenderState5, 0); }
void PopState5(CRenderObj*) { CRender::PopGameRenderState(kGameRenderState5); }

// Each pixel takes at most one shadow a frame.
void BeforeShadows(CRenderObj*) {
  SHADOW_ResetDrawCount();
  CRender::PushGameRenderState(kGameRenderState5, 0);
  CRender::NextStencilRef();
  CRender::BeginStencilMask();
}

void AfterShadows(CRenderObj*) {
  // Undoes BeforeShadows in reverse order; the two must stay paired as callbacks of the same list,
  // or the pushed state would be left behind.
  CRender::EndStencilMask();
  CRender::PopGameRenderState(kGameRenderState5);
}

// Waits while the main window is inactive; false once it never came back
// (or there is none): the later managers load without waiting.
bool WaitForMainWindow(const char* name) {
  for (int tries = 0; !hasmainwindow(); ++tries) {
    // 500 naps of 10 ms make about five seconds, not counting the tasks run between them. Without
    // any main window the wait ends on the first try.
    if (tries == kWindowWaitLimit || !WINDOW_getmainwindow()) {
      PRINT_print(PRINT_GRAPHICS, "CharacterRenderSystem - no main window for %s: loading without it\n", name);
      return false;
    }
    SYNCTASK_run(0);
    SLEEP_ms(10);
  }
  return true;
}

}  // namespace

CharacterRenderSystem* CharacterRenderSystem::Get() { return g_system; }

ActorsFileManager* CRS_ActorFileManager() { return g_actorFiles; }

CharacterRenderSystem::CharacterRenderSystem() {
  // Set before the hooks are installed, because they do nothing while the pointer is null.
  g_system = this;
  TUNER_SetApplyHook(TUNER_GROUP_PLAYER, ApplyPlayerTuners);
  TUNER_SetApplyHook(TUNER_GROUP_SHADOWS, ShadowLights_ApplyTuners);
  TUNER_SetApplyHook(TUNER_GROUP_GLASS_REFLECTIONS, ApplyGlassReflectionTuners);
  glassReflections.players = &playerObjects;
  ReadThresholds();
  players.preRender = PushState5;
  players.postRender = PopState5;
  preRender = PushState5;
  postRender = PopState5;
  shadows.preRender = BeforeShadows;
  shadows.postRender = AfterShadows;
}

CharacterRenderSystem::~CharacterRenderSystem() {
  // The lists point at objects owned by the player, actor and crowd sets, so they are emptied
  // before those sets are torn down. The file managers go last, after the skins made from their
  // models.
  players.RemoveAll();
  shadows.RemoveAll();
  iceReflections.RemoveAll();
  glassReflections.RemoveAll();
  playerObjects.Destroy();
  actors.Destroy();
  crowdFigures.DeleteSkins();
  skeleton.Release();
  ReleaseLODManagers();
  ReleaseFileManagers();
  // If a newer system has taken over the pointer, it and the hooks belong to that system and are
  // left alone.
  if (g_system == this) {
    g_system = nullptr;
    TUNER_SetApplyHook(TUNER_GROUP_PLAYER, nullptr);
    TUNER_SetApplyHook(TUNER_GROUP_SHADOWS, nullptr);
    TUNER_SetApplyHook(TUNER_GROUP_GLASS_REFLECTIONS, nullptr);
  }
}

void CharacterRenderSystem::ReadThresholds() {
  // Runs from the constructor and again from the player tuners' apply hook, so changed distances
  // take effect at the next UpdateFrame.
  thresholds = LOD_ThresholdsFromTuners(PlayerReal("OnPlay_0to1", 158.0f), PlayerReal("OffPlay_0to1", 158.0f),
                                        PlayerReal("OffPlay_1to2", 317.0f));
}

void CharacterRenderSystem::CreatePlayers() {
  playerObjects.Create(PLAYER_OBJECT_COUNT, 2);
  crowdFigures.Bind();
  actors.Bind();
}

void CharacterRenderSystem::CreateLodManagers() {
  // Fills only empty slots; managers that already exist are kept.
  for (int m = 0; m < LOD_MANAGER_COUNT; ++m)
    if (!lodManagers[m])
      lodManagers[m] = RENDER_New<LodManager>(kManagers[m].tag, kManagers[m].tag, kManagers[m].capacity,
                                              kManagers[m].rule);
  // Players are registered with both the on-play and off-play managers, and actors likewise;
  // UpdateFrame consults just one of each pair per frame.
  playerObjects.RegisterLodItems(lodManagers[LOD_ON_PLAY_PLAYERS]);
  playerObjects.RegisterLodItems(lodManagers[LOD_OFF_PLAY_PLAYERS]);
  crowdFigures.RegisterLodItems(lodManagers[LOD_VISIBILITY]);
  actors.RegisterLodItems(lodManagers[LOD_ACTORS_ON_PLAY]);
  actors.RegisterLodItems(lodManagers[LOD_ACTORS_OFF_PLAY]);
}

void CharacterRenderSystem::CreateFileManagers() {
  fileManagers[FILES_PLAYERS] = RENDER_New<PlayerFileManager>("PlayerFileManager");
  fileManagers[FILES_UNIFORMS] = RENDER_New<PlayerUniformManager>("CPlayerUniform");
  FaceManager* faces = RENDER_New<FaceManager>("CFaceManager");
  // The faces ride on the figures' heads, drawn with the figures' placement.
  if (faces) faces->SetSkeleton(face.Get());
  fileManagers[FILES_FACES] = faces;
  fileManagers[FILES_CROWD] = RENDER_New<NISCrowdFileManager>("NISCrowdFileManager");
  g_actorFiles = RENDER_New<ActorsFileManager>("ActorFileManager");
  fileManagers[FILES_ACTORS] = g_actorFiles;
  bool window = true;
  // Goes in enum order, uniforms first, not in the order of creation above. StartLoad is called on
  // every manager before the first Build. Once a wait has failed, the flag stays false through
  // both loops, so the timeout is paid at most once.
  for (RenderFileManager* manager : fileManagers) {
    if (!manager) continue;
    if (window) window = WaitForMainWindow(manager->GetName());
    manager->StartLoad();
  }
  for (RenderFileManager* manager : fileManagers) {
    if (!manager) continue;
    if (window) window = WaitForMainWindow(manager->GetName());
    // Taken after the window wait, so the printed time covers Build alone. The memory change is
    // free before minus free after: 900 then 700 prints 200, positive when Build used memory.
    const uint32_t start = TIMER_getticks();
    const int32_t memoryBefore = MEM_totalfree(kAnyMemory);
    manager->Build();
    PRINT_print(PRINT_GRAPHICS, "    RENDERFILELOADER %s: Time Loading %d, Memory Change %d\n", manager->GetName(),
                static_cast<int>(TIMER_getticks() - start), memoryBefore - MEM_totalfree(kAnyMemory));
  }
}

void CharacterRenderSystem::HangLists(CHRScene* scene) {
  if (!scene) return;
  scene->AppendTo(kIceAboveGroup, &players);
  // The mirror images lie beyond the glass, where the stands are: they draw
  // once everything opaque is down, just before the glass itself, or the
  // stands drawn after them would cover them.
  scene->InsertBeforeGroup(kGlassGroup, &glassReflections);
  // Becomes the first child, ahead of whatever the group already holds.
  if (CRenderObjNamedGroup* below = scene->Group(kIceBelowGroup))
    below->InsertBefore(below->FirstChild(), &iceReflections);
  scene->AppendTo(kIceMiddleGroup, &shadows);
}

void CharacterRenderSystem::Load(CHRScene* scene) {
  CreatePlayers();
  CreateLodManagers();
  CreateFileManagers();
  // The cast holds because CreateFileManagers puts exactly this type in the slot; the pointer is
  // null if the allocation failed.
  auto* models = static_cast<PlayerFileManager*>(fileManagers[FILES_PLAYERS]);
  skeleton.Load();
  playerObjects.Assemble(models, skeleton.Get(), leftHand.Get(), rightHand.Get());
  HangLists(scene);
  auto* uniforms = static_cast<PlayerUniformManager*>(fileManagers[FILES_UNIFORMS]);
  RenderFileManager* faces = fileManagers[FILES_FACES];
  // The same index j names the player object, its face and its uniform set. A face is attached
  // only if it reports being a model, which the cast to RenderSkin relies on.
  for (int j = 0; j < playerObjects.Count(); ++j) {
    if (faces) {
      CRenderObj* face = faces->CreateInstance(j);
      if (face && face->IsModel()) playerObjects.AttachFace(j, static_cast<RenderSkin*>(face));
    }
    if (uniforms && uniforms->Set(j)) playerObjects.BindTextureSet(j, uniforms->Set(j)->library);
  }
  for (int team = 0; team < 2 && uniforms; ++team) {
    playerObjects.ApplyNumbers(team, uniforms->TeamFile(team, 0));
    playerObjects.ApplyCaptainLetters(team, uniforms->TeamFile(team, 0));
  }
  LoadFigures();
  // Freed only now because LoadFigures still passes this manager to AttachHands for the actors'
  // hands.
  if (models) models->FreeModelLists();
  ShadowLights_FromTuners();
}

void CharacterRenderSystem::LoadFigures() {
  auto* models = static_cast<PlayerFileManager*>(fileManagers[FILES_PLAYERS]);
  auto* uniforms = static_cast<PlayerUniformManager*>(fileManagers[FILES_UNIFORMS]);
  auto* crowd = static_cast<NISCrowdFileManager*>(fileManagers[FILES_CROWD]);
  if (crowd) crowd->SetSkeleton(skeleton.Get());
  crowdFigures.CreateSkins(crowd);
  actors.AssembleModels(g_actorFiles, skeleton.Get());
  actors.AttachHands(models, leftHand.Get(), rightHand.Get());
  RenderFileManager* faces = fileManagers[FILES_FACES];
  for (int k = 0; k < ACTOR_FIGURES; ++k) {
    // Actors have their own numbering, mapped here to a face entry, whereas Load uses the player
    // index directly.
    CRenderObj* face = faces ? faces->CreateInstance(ACTOR_EntryOfFigure(k)) : nullptr;
    if (face && face->IsModel()) actors.AttachFace(k, static_cast<RenderSkin*>(face));
    if (!uniforms) continue;
    actors.BindTextureFile(k, uniforms->CommonFile(0));
    actors.BindTextureFile(k, uniforms->CommonFile(2));
  }
  if (uniforms) crowdFigures.BindTextureFile(uniforms->CommonFile(2));
}

void CharacterRenderSystem::DrawManager(LodManager* manager) {
  if (!manager) return;
  for (int i = 0; i < manager->Count(); ++i) {
    // The cast expects items registered by the player objects, so only the two player managers may
    // be passed in; the crowd and actor managers must not be.
    auto* item = static_cast<PlayerLodItem*>(manager->Get(i));
    PlayerObject* owner = item ? item->owner : nullptr;
    if (!owner) continue;
    // The chosen level is stored on the player before it is listed and placed.
    owner->state = item->lod;
    const int player = playerObjects.IndexOf(owner);
    playerObjects.AddToDrawList(player, &players);
    playerObjects.AddShadowAndReflection(player, &shadows, &iceReflections);
    playerObjects.Place(player);
  }
}

void CharacterRenderSystem::UpdateFrame(const CharacterFrame& frame) {
  // The lists are rebuilt from nothing every frame; without this the figures of earlier frames
  // would pile up in them.
  players.RemoveAll();
  shadows.RemoveAll();
  iceReflections.RemoveAll();
  glassReflections.RemoveAll();
  LodFrame lod;
  lod.view = frame.view;
  lod.gameMode = frame.gameMode;
  lod.detailFactor = LOD_DetailFactor(frame.playerDetail);
  // Any game mode other than 1 counts as off play, even when the outside-play flag is false.
  const bool offPlay = frame.outsidePlay || frame.gameMode != 1;
  const int first = offPlay ? LOD_ACTORS_OFF_PLAY : LOD_ACTORS_ON_PLAY;
  const int playerManager = offPlay ? LOD_OFF_PLAY_PLAYERS : LOD_ON_PLAY_PLAYERS;
  if (lodManagers[first]) lodManagers[first]->Update(lod, thresholds);
  if (lodManagers[playerManager]) lodManagers[playerManager]->Update(lod, thresholds);
  if (offPlay && lodManagers[LOD_VISIBILITY]) lodManagers[LOD_VISIBILITY]->Update(lod, thresholds);
  DrawManager(lodManagers[playerManager]);
  actors.Place();
  actors.AddToDrawList(&players);
  actors.AddShadowAndReflection(&iceReflections, &shadows);
  if (offPlay) crowdFigures.AddVisible(&players);
  // Must follow the filling above, since it takes the finished shadow list as input.
  glassReflections.Update(frame.view, shadows);
  detailLevel = LOD_DetailLevel(frame.playerDetail);
  glassReflections.visible = PlayerTuner("Draw_Player_Glass_Reflections", 1) == 1;
  iceReflections.visible = frame.playerDetail > kIceReflectionDetail && PlayerTuner("Draw_Player_Ice_Reflections", 1) == 1;
  shadows.visible = detailLevel > 0 && PlayerTuner("Draw_Player_Shadows", 1) == 1;
  players.visible = PlayerTuner("Draw_Players", 1) == 1;
  // Comes last so that it overrides the tuners. At detail 120 the ice reflections may still show,
  // being allowed from 103, but shadows and glass reflections need 154 or more and a stencil
  // buffer.
  if (!frame.hasStencil || frame.playerDetail <= kStencilDetail) {
    shadows.visible = 0;
    glassReflections.visible = 0;
  }
}

void CharacterRenderSystem::Update() {
  CharacterFrame frame;
  CRenderViewPort* viewport = CRenderViewPort::Current();
  // Without a viewport or camera the view keeps its defaults and the pass still runs.
  if (viewport && viewport->camera) {
    // World to clip is view times projection, in that order because points are row vectors; for
    // the same reason the camera position is row 3 of cameraToWorld.
    viewport->camera->view.Multiply(frame.view.worldToClip, viewport->projection);
    const Matrix4& toWorld = viewport->camera->cameraToWorld;
    frame.view.camera = {toWorld(3, 0), toWorld(3, 1), toWorld(3, 2)};
    frame.view.nearPlane = viewport->nearPlane;
  }
  frame.gameMode = RENDER_GameMode();
  frame.outsidePlay = GAMEFLOW_IsOutsidePlay();
  frame.playerDetail = LOD_PlayerDetail(frame.gameMode, frame.outsidePlay, g_RenderOptions.onplayPlayer,
                                        g_RenderOptions.offplayPlayer);
  frame.hasStencil = HasStencil();
  UpdateFrame(frame);
}

void CharacterRenderSystem::ReleaseFileManagers() {
  // All models go before any textures, because skins can be bound to another manager's textures,
  // as Load does with the uniforms.
  for (RenderFileManager* manager : fileManagers)
    if (manager) manager->ReleaseModels();
  for (RenderFileManager*& manager : fileManagers) {
    if (!manager) continue;
    manager->ReleaseTextures();
    RENDER_Delete(manager);
    manager = nullptr;
  }
  g_actorFiles = nullptr;
}

void CharacterRenderSystem::ReleaseLODManagers() {
  for (LodManager*& manager : lodManagers) {
    RENDER_Delete(manager);
    // A nulled slot lets CreateLodManagers fill it again.
    manager = nullptr;
  }
}

CRenderObj* CRS_Factory() {
  auto* system = RENDER_New<CharacterRenderSystem>("CharacterRenderSystem");
  HockeyRenderScene* scene = HockeyRenderScene::Get();
  // Without a running scene Load gets null: everything is still loaded, but HangLists returns
  // early and the lists are not hung anywhere.
  if (system) system->Load(scene ? scene->sceneRoot : nullptr);
  return system;
}
