// The people, the arena, its lights, props, bulbs and indicators come from
// the scene factories, which make none yet: until they do, the rink model
// hangs in the "Ice Below Group" and the skinned figures in the "On Play
// Group". The overlays' on-screen test waits for the overlays.
#include "cmn/render_qxgl/hockey_scene.h"

#include <cstdio>

#include "camera/camera_manager.h"
#include "camera/screen_transitions.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/game_setup.h"
#include "cmn/render_qxgl/arena_components.h"
#include "cmn/render_qxgl/character_render_system.h"
#include "cmn/render_qxgl/delayed_prim.h"
#include "cmn/render_qxgl/depth_of_field.h"
#include "cmn/render_qxgl/hr_interface.h"
#include "cmn/render_qxgl/hrglass.h"
#include "cmn/render_qxgl/ice_spray.h"
#include "cmn/render_qxgl/ice_wear.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/render_scene.h"
#include "cmn/render_qxgl/render_tune.h"
#include "cmn/render_qxgl/scene_factories.h"
#include "cmn/render_qxgl/scene_tint.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "lib/cmn/render_qxgl/render_font.h"
#include "lib/cmn/render_qxgl/render_model.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "platform/files/fileloc.h"
#include "platform/files/multiple_file_loader.h"
#include "platform/image/font.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"

namespace {

// A name's position is the index that Group(), AppendTo() and the insert methods take, and the
// constructor appends the groups in this order. Moving a name therefore moves its group in the
// scene and must be matched in the group constants.
constexpr const char* kGroupNames[kSceneGroups] = {"Initial Group",    "Ice Below Group", "Ice Middle Group",
                                                   "Ice Above Group",  "Off Play Group",  "On Play Group",
                                                   "Glass Group",      "Transparent Group"};
constexpr char kRinkModule[] = "gamedata/rink.o";
constexpr uint32_t kModelsPoolWord = MEMCAT_MODELS | 0x400;
// Enough for a font, three texture files and two halves for each of the 16 model slots: 1 + 3 + 2
// * 16 = 36. With the names in kModelSlots plus the trophy, 8 slots are in use, so 1 + 3 + 16 = 20
// are requested. A further texture file needs a larger number.
constexpr int kLoaderRequests = 36;
constexpr char kFontFile[] = "plyrind.ffn";
constexpr int kReplayIndicatorSlot = 15;
constexpr int kTrophySlot = 1;
constexpr int kTintTextureFile = 0;
constexpr int kMiscTextureFile = 1;
constexpr char kTintTexture[] = "TINT";
constexpr int kLiveMode = 1;
constexpr uint32_t kBarColour = 0xFF000000u;
constexpr int kStateZWrite = 0;
constexpr int kStateDepthTest = 1;
constexpr int kStateViewMode = 4;
constexpr int kScreenView = 2;
// About 57.3. The camera's half angle is in radians while the viewport's field of view is kept in
// degrees.
constexpr float kDegreesPerRadian = 360.0f / (2.0f * 3.14159265358979f);
// Bits 17-18 of the set-up's rules word: the arena kind.
constexpr int kArenaInfoShift = 17;
// Applied after the shift, so the kind is 0 to 3 whatever the higher rule bits hold: a word of
// 0x40000 gives 0x40000 >> 17 = 2.
constexpr uint32_t kArenaInfoMask = 3;

// Model slots 0..15 of the character archive; the trophy (slot 1) is named by the league mode.
constexpr const char* kModelSlots[HRS_MODEL_SLOTS] = {nullptr, nullptr,       nullptr, nullptr, nullptr,  nullptr,
                                                      "medal", nullptr,       nullptr, nullptr, "towel",  "waterbottle",
                                                      "hat",   "table",       "clipboard", "rep_ind"};

// Set by the constructor and cleared by the destructor; not an owning pointer. The free functions
// at the end of the file reach the font through it.
HockeyRenderScene* theScene = nullptr;

// Shown while the game flow is outside play or a replay runs.
void OffPlayVisibility(CRenderObj* group) {
  group->visible = GAMEFLOW_IsOutsidePlay() || RENDER_GameMode() != kLiveMode ? 1 : 0;
}

// Null after a printed line when the module is absent; Load() then makes no rink object and
// carries on with the rest of the scene.
CRenderFastModel* LoadRinkModel() {
  void* image = FILELOC_loadquiet(kRinkModule, kModelsPoolWord);
  if (!image) {
    PRINT_print(PRINT_GRAPHICS, "HockeyRenderScene::Load - '%s' did not load\n", kRinkModule);
    return nullptr;
  }
  // The loader hands back just a pointer, so the image's length is read from its heap block.
  return RENDER_New<CRenderFastModel>("CRenderFastModel", "rink", image, static_cast<uint32_t>(MEM_size(image)), true);
}

}  // namespace

CHRScene::CHRScene() : CRenderObjNamedGroup("") {
  for (int i = 0; i < kSceneGroups; ++i) {
    groups[i] = RENDER_New<CRenderObjNamedGroup>("CRenderObjNamedGroup", kGroupNames[i]);
    Append(groups[i]);
  }
}

CHRScene::~CHRScene() {
  for (CRenderObjNamedGroup*& group : groups) {
    CRenderObj::Delete(group);
    group = nullptr;
  }
}

// Null for an index outside 0 to kSceneGroups - 1, which is what lets AppendTo() ignore a bad
// index.
CRenderObjNamedGroup* CHRScene::Group(int group) const {
  return group >= 0 && group < kSceneGroups ? groups[group] : nullptr;
}

void CHRScene::AppendTo(int group, CRenderObj* object) {
  // With no such group the object is silently not added, and it remains the caller's to delete.
  if (CRenderObjNamedGroup* target = Group(group)) target->Append(object);
}

// The object becomes a neighbour of the group in the scene, not a child of it. Unlike in
// AppendTo(), the result of Group() is passed on unchecked, so the index must be a valid one.
void CHRScene::InsertAfterGroup(int group, CRenderObj* object) { InsertAfter(Group(group), object); }

void CHRScene::InsertBeforeGroup(int group, CRenderObj* object) { InsertBefore(Group(group), object); }

// Load() hangs this hook in the Initial Group, so the wear map is updated as part of the scene's
// own update.
void HRSceneUpdateHook::Update() { IceWearMap_Update(); }

// The downcast is unchecked: the main viewport's scene must be a CHRScene. A null viewport leaves
// sceneRoot null, and Load() then returns without doing anything.
HockeyRenderScene::HockeyRenderScene(CRenderViewPort* mainViewport)
    : sceneRoot(mainViewport ? static_cast<CHRScene*>(mainViewport->scene) : nullptr) {
  viewports[0] = mainViewport;
  updateHook.visible = 1;
  if (CRenderObjNamedGroup* offPlay = sceneRoot ? sceneRoot->Group(kOffPlayGroup) : nullptr)
    offPlay->update = OffPlayVisibility;
  // The latest scene constructed becomes the one Get() returns.
  theScene = this;
}

HockeyRenderScene* HockeyRenderScene::Get() { return theScene; }

// Writes both names in every case, so callers need no check; any mode other than 3, 4 and 5 gets
// the default trophy.
void HockeyRenderScene::TrophyNames(int leagueMode, const char** texture, const char** model) {
  switch (leagueMode) {
    case 3: *texture = *model = "TRA1"; break;
    case 4: *texture = *model = "TRB1"; break;
    // The one mode whose picture and model have different names, which is why there are two
    // outputs.
    case 5:
      *texture = "TRC0";
      *model = "TRCM";
      break;
    default: *texture = *model = "TRCH"; break;
  }
}

// Null for a slot out of range or without a model, which callers skip. Slot 6 gives "medal", slot
// 2 gives null, and slot 1 depends on the league mode: mode 4 gives "TRB1".
const char* HockeyRenderScene::ModelSlotName(int slot, int leagueMode) {
  if (slot < 0 || slot >= HRS_MODEL_SLOTS) return nullptr;
  if (slot != kTrophySlot) return kModelSlots[slot];
  const char* texture = nullptr;
  const char* model = nullptr;
  TrophyNames(leagueMode, &texture, &model);
  return model;
}

// Works in two phases: every file is requested by name and resolved in one go, then each block is
// fetched with Find() under the same name. The names must be built identically in both phases. A
// missing file costs its own prop, texture or font and the others still load.
void HockeyRenderScene::LoadCharacterArchive(int leagueMode) {
  if (FILELOC_existsquiet(HRS_ARCHIVE) <= 0) {
    PRINT_print(PRINT_GRAPHICS, "HockeyRenderScene::Load - no '%s': no character props\n", HRS_ARCHIVE);
    return;
  }
  CMultipleFileLoader loader;
  if (!loader.Init(kLoaderRequests, 1, MEMCAT_MODELS)) return;
  loader.AddFile(HRS_ARCHIVE, false);
  loader.Request(kFontFile, 1);
  const char* trophyTexture = nullptr;
  const char* trophyModel = nullptr;
  TrophyNames(leagueMode, &trophyTexture, &trophyModel);
  // The order is fixed by kTintTextureFile (0) and kMiscTextureFile (1), which index textureFiles
  // later; the trophy's picture comes third.
  const char* files[HRS_TEXTURE_FILES] = {"plyrind", "misc", trophyTexture};
  char name[CMultipleFileLoader::kPathBytes];
  for (const char* file : files) {
    std::snprintf(name, sizeof name, "%s%s", file, ".fsh");
    loader.Request(name, 1);
  }
  for (int slot = 0; slot < HRS_MODEL_SLOTS; ++slot) {
    const char* model = ModelSlotName(slot, leagueMode);
    if (!model) continue;
    std::snprintf(name, sizeof name, "%s.ord", model);
    loader.Request(name, 1);
    std::snprintf(name, sizeof name, "%s.orl", model);
    loader.Request(name, 0);
  }
  loader.ResolveAll();

  // A temporary library, registered with the texture manager while the models are built, then
  // removed and deleted. The texture files outlive it in textureFiles, where the destructor
  // deletes them.
  CTextureLibrary* library = RENDER_New<CTextureLibrary>("CTextureLibrary", HRS_TEXTURE_FILES, 1);
  for (int i = 0; i < HRS_TEXTURE_FILES; ++i) {
    std::snprintf(name, sizeof name, "%s%s", files[i], ".fsh");
    int32_t size = 0;
    void* image = loader.Find(name, &size);
    if (!image) continue;
    textureFiles[i] = RENDER_New<CTextureFile>("CTextureFile", image, static_cast<size_t>(size), true);
    // No texture file was made to take the image over, so it is freed here.
    if (!textureFiles[i]) {
      MEM_free(image);
      continue;
    }
    textureFiles[i]->CreateTextures(true);
    if (library) library->SetFile(i, textureFiles[i], false);
  }
  CTextureManager* manager = CTextureManager::Get();
  if (manager && library) manager->AddLibrary(library);

  for (int slot = 0; slot < HRS_MODEL_SLOTS; ++slot) {
    const char* model = ModelSlotName(slot, leagueMode);
    if (!model) continue;
    int32_t firstSize = 0, secondSize = 0;
    std::snprintf(name, sizeof name, "%s.ord", model);
    void* first = loader.Find(name, &firstSize);
    std::snprintf(name, sizeof name, "%s.orl", model);
    void* second = loader.Find(name, &secondSize);
    // A model needs both halves. If one is missing, the other is freed here, as nothing else holds
    // it, and the loop goes on to the next slot.
    if (!first || !second) {
      PRINT_print(PRINT_GRAPHICS, "HockeyRenderScene::Load - the model '%s' is not in '%s'\n", model, HRS_ARCHIVE);
      if (first) MEM_free(first);
      if (second) MEM_free(second);
      continue;
    }
    // The model keeps both blocks: its objects live in the late half.
    models[slot] = RENDER_New<CRenderFastModel>("CRenderFastModel", model, first, static_cast<uint32_t>(firstSize),
                                                second, static_cast<uint32_t>(secondSize), true);
    // Without a model to keep them, both halves are still this function's to free.
    if (!models[slot]) {
      MEM_free(first);
      MEM_free(second);
    }
  }
  if (models[kReplayIndicatorSlot])
    replayIndicator = RENDER_New<CRenderObjFastModel>("CRenderObjFastModel", models[kReplayIndicatorSlot]);
  if (manager && library) manager->RemoveLibrary(library);
  RENDER_Delete(library);

  int32_t fontSize = 0;
  void* font = loader.Find(kFontFile, &fontSize);
  // The block is checked before it is treated as a Font; one that fails is freed, and the message
  // below then covers both a missing and a bad font.
  if (font && FONT_check(font, static_cast<size_t>(fontSize)))
    indicatorFont = RENDER_New<CRenderFont>("CRenderFont", static_cast<Font*>(font), true);
  else if (font)
    MEM_free(font);
  if (!indicatorFont) PRINT_print(PRINT_GRAPHICS, "HockeyRenderScene::Load - no indicator font '%s'\n", kFontFile);
  loader.Release();
}

void HockeyRenderScene::Load() {
  if (!sceneRoot || loaded) return;
  loaded = true;
  for (int i = 0; i < kSceneGroups; ++i)
    PRINT_print(PRINT_GENERAL, "HockeyRenderScene::Load - group %d \"%s\"\n", i,
                sceneRoot->Group(i) ? sceneRoot->Group(i)->GetName() : "(none)");
  const HRSceneFactories& make = HRS_GetFactories();
  const int leagueMode = g_GameSetup.data.gameMode;
  if (make.characterRenderSystem) characterRenderSystem = make.characterRenderSystem();
  // Has to come before the steps that use its results: the "misc" pictures bound to the actors,
  // the models given to the prop manager, and the tint file searched for the puck ring and the
  // tint.
  LoadCharacterArchive(leagueMode);
  // The actors but the referee also wear the "misc" pictures.
  if (CharacterRenderSystem* people = CharacterRenderSystem::Get())
    for (int figure : {0, 1, 3, 4, 5, 6}) people->actors.BindTextureFile(figure, textureFiles[kMiscTextureFile]);
  const int arenaInfo = static_cast<int>(g_GameSetup.data.rulesWord >> kArenaInfoShift & kArenaInfoMask);
  // Made before the reflections are set up, since they take their glass from the arena components.
  if (make.arena) arenaLoader = make.arena(sceneRoot, arenaInfo);
  // The players are mirrored in the glass component's stencil panes.
  if (CharacterRenderSystem* people = CharacterRenderSystem::Get()) {
    // Either the components or their glass may be absent; the reflections are then set up with a
    // null glass, which means no stencil models.
    const ArenaComponents* arena = ArenaComponents::Get();
    people->glassReflections.Setup(arena && arena->glass ? arena->glass->glass : nullptr, RENDER_GetRinkHalfWidth(),
                                   GLASSREFL_ArenaDetail());
  }
  // Without an arena loader the rink model takes its place, and the ice wear map is initialised
  // here with the rink's half-width.
  if (!arenaLoader) {
    rinkModel = LoadRinkModel();
    if (rinkModel) rink = RENDER_New<CRenderObjFastModel>("CRenderObjFastModel", rinkModel);
    sceneRoot->AppendTo(kIceBelowGroup, rink);
    IceWearMap_Init(RENDER_GetRinkHalfWidth());
  }
  if (!characterRenderSystem) figures.Build(sceneRoot->Group(kOnPlayGroup));
  if (make.lightManager) lightManager = make.lightManager();
  if (make.effectsManager) effectsManager = make.effectsManager();
  if (make.propManager) propManager = make.propManager(HRS_PROPS, models);
  if (make.crowdBulbs) crowdBulbs = make.crowdBulbs();
  // Placed between the Glass Group and the Transparent Group, as a neighbour of both.
  sceneRoot->InsertAfterGroup(kGlassGroup, crowdBulbs);
  sceneRoot->AppendTo(kInitialGroup, lightManager);
  sceneRoot->AppendTo(kInitialGroup, characterRenderSystem);
  sceneRoot->AppendTo(kInitialGroup, effectsManager);
  // The hook is a member, not an allocation, so the destructor has no delete for it.
  sceneRoot->AppendTo(kInitialGroup, &updateHook);
  if (arenaLoader && textureFiles[kTintTextureFile])
    ARENA_SetPuckRing(textureFiles[kTintTextureFile]->FindTexture("RNG1"));
  if (make.lightEffectsGroup) lightEffectsGroup = make.lightEffectsGroup();
  sceneRoot->AppendTo(kIceAboveGroup, lightEffectsGroup);
  if (make.indicators) indicators = make.indicators(textureFiles[kTintTextureFile]);
  // Puts the indicators between the Ice Middle Group and the Ice Above Group.
  sceneRoot->InsertBeforeGroup(kIceAboveGroup, indicators);
  sceneRoot->AppendTo(kOffPlayGroup, propManager);
  if (replayIndicator) {
    replayIndicator->SetRenderState(7, 1);
    replayIndicator->SetRenderState(6, 1);
    replayIndicator->SetRenderState(2, 1);
    // The object registered before is remembered so that the destructor can put it back.
    previousMarker = CRender::GetRegisteredObject(HR_REPLAY_MARKER_MODEL);
    CRender::SetRegisteredObject(HR_REPLAY_MARKER_MODEL, replayIndicator);
  }
  // The delayed primitives go into the Transparent Group ahead of the tint, and the depth of field
  // follows the whole group.
  sceneRoot->AppendTo(kTransparentGroup, CHRDelayedPrim::Instance());
  CTexture* tintTexture =
      textureFiles[kTintTextureFile] ? textureFiles[kTintTextureFile]->FindTexture(kTintTexture) : nullptr;
  tint = RENDER_New<HRTint>("HRTint", tintTexture);
  sceneRoot->AppendTo(kTransparentGroup, tint);
  depthOfField = RENDER_New<DepthOfFieldRenderObj>("DepthOfFieldRenderObj", viewports[0]);
  sceneRoot->InsertAfterGroup(kTransparentGroup, depthOfField);
}

HockeyRenderScene::~HockeyRenderScene() {
  for (int slot = 0; slot < HRS_MODEL_SLOTS; ++slot) {
    RENDER_Delete(models[slot]);
    models[slot] = nullptr;
  }
  SPRAY_Destroy();
  // Done before the indicator is deleted further down, so the registry does not keep a pointer to
  // a dead object. The condition matches the one under which Load() registered it.
  if (replayIndicator) CRender::SetRegisteredObject(HR_REPLAY_MARKER_MODEL, previousMarker);
  CHRDelayedPrim::Destroy();
  RENDER_Delete(indicatorFont);
  CRenderObj::Delete(depthOfField);
  CRenderObj::Delete(tint);
  CRenderObj::Delete(propManager);
  CRenderObj::Delete(crowdBulbs);
  CRenderObj::Delete(arenaLoader);
  CRenderObj::Delete(lightEffectsGroup);
  CRenderObj::Delete(lightManager);
  CRenderObj::Delete(effectsManager);
  for (CTextureFile*& file : textureFiles) {
    RENDER_Delete(file);
    file = nullptr;
  }
  CRenderObj::Delete(indicators);
  CRenderObj::Delete(replayIndicator);
  CRenderObj::Delete(characterRenderSystem);
  figures.Release();
  CRenderObj::Delete(rink);
  RENDER_Delete(rinkModel);
  IceWearMap_Release();
  // A scene constructed later may have taken the pointer over, in which case it is left alone.
  if (theScene == this) theScene = nullptr;
}

// Other indices are ignored. Replacing viewport 0 does not change sceneRoot, which stays the scene
// of the viewport given to the constructor.
void HockeyRenderScene::SetViewport(int index, CRenderViewPort* viewport) {
  if (index == 0 || index == 1) viewports[index] = viewport;
}

void HockeyRenderScene::RenderViewport(int index) {
  if (index != 0 && index != 1) return;
  // Recorded before drawing because DrawViewport() uses it to decide whether the transitions and
  // the letterbox belong to this view.
  currentViewport = index;
  if (!viewports[index]) return;
  ++viewportsDrawn[index];
  // The figures are placed for the main view alone; drawing viewport 1 does not place them again.
  if (index == 0) figures.Place();
  DrawViewport(viewports[index]);
}

// A viewport that renders to a texture keeps its own count. The cast gives null for another kind
// of viewport and for none at all, and the scene's own counter is returned instead.
int32_t HockeyRenderScene::CaptureCount() const {
  if (const auto* texture = dynamic_cast<const CRenderViewPortTexture*>(viewports[1])) return texture->renderCount;
  return captureCount;
}

void HockeyRenderScene::DrawViewport(CRenderViewPort* viewport) {
  if (viewport->camera) viewport->camera->SetMatrix(CM_GetCameraMatrix(0));
  // Twice the half angle, in degrees: a half angle of 0.4 radians gives 0.8 * 57.3, about 45.8
  // degrees.
  const float fieldOfView = 2.0f * CM_GetHalfAngle(0) * kDegreesPerRadian;
  // The projection and zoom are redone just when the angle differs from the viewport's current
  // one; the aspect and the clip planes are passed back unchanged.
  if (fieldOfView != viewport->fieldOfView) {
    viewport->SetProjection(fieldOfView, viewport->aspect, viewport->nearPlane, viewport->farPlane);
    const CHRInterface* hri = CHRInterface::Instance();
    viewport->UpdateZoom(hri && hri->livePlay);
    ++projectionsSet;
  }
  viewport->Begin();
  viewport->Clear();
  if (sceneRoot) sceneRoot->Update();
  // Transitions and letterbox follow the scene update so that they lie over the picture, and are
  // left out of viewport 1.
  if (currentViewport == 0) {
    TRANS_Update();
    DrawLetterbox(*viewport);
  }
  viewport->End();
}

// Draws a bar of height h at the top and one at the bottom: with a viewport 480 high and h = 60
// they cover 0 to 60 and 420 to 480. An amount of zero or less returns before any render state is
// pushed.
void HockeyRenderScene::DrawLetterbox(const CRenderViewPort& viewport) {
  const float h = RENDER_GetWideScreenAmount();
  if (h <= 0) return;
  CRender::PushGameRenderState(kStateZWrite, 0);
  CRender::PushGameRenderState(kStateDepthTest, 0);
  CRender::PushGameRenderState(kStateViewMode, kScreenView);
  CRender::DrawFilledRect(0, 0, viewport.width, h, 0, kBarColour, nullptr);
  CRender::DrawFilledRect(0, viewport.height - h, viewport.width, h, 0, kBarColour, nullptr);
  // Each of the three pushes above needs its pop here, or the bars' settings would stay in force
  // for later drawing.
  CRender::PopGameRenderState(kStateViewMode);
  CRender::PopGameRenderState(kStateZWrite);
  CRender::PopGameRenderState(kStateDepthTest);
}

void HockeyRenderScene::ResetPlayerParts(int player) {
  if (CharacterRenderSystem* people = CharacterRenderSystem::Get()) people->playerObjects.ResetHandParts(player);
}

// Call before HockeyRenderScene::Load(), which puts the delayed primitive instance into the scene.
// The scene's destructor destroys the delayed primitives and the spray again, so a new scene needs
// another call.
void RENDER_CreateSceneServices() {
  CHRInterface::Create();
  CHRDelayedPrim::Create();
  TUNER_ApplyAll();
  SPRAY_Create(kSprayLive);
}

// Gives 0 when there is no arena or it has no boards. The w of 1 marks the vector as a position.
int RENDER_NearestDoor(float x, float y, float z) {
  const ArenaComponents* arena = ArenaComponents::Get();
  return arena && arena->board ? arena->board->NearestDoor(Vector4{x, y, z, 1.0f}) : 0;
}

// Without an arena or its glass the answer is 0, the same as for a point off the breakable panes.
int RENDER_IsOnGlassPane(float x, float y, float z) {
  const ArenaComponents* arena = ArenaComponents::Get();
  const CHRGlass* glass = arena && arena->glass ? arena->glass->glass : nullptr;
  return glass && glass->IsOnBreakablePane(Vector4{x, y, z, 1.0f}) ? 1 : 0;
}

// Null while no scene exists and also when the font did not load, so callers must check.
CRenderFont* RENDER_GetIndicatorFont() { return theScene ? theScene->indicatorFont : nullptr; }
