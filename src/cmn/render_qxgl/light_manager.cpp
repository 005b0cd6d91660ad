/*
 * Turns the light-rig trajectories, the light tuners and the goal lamp flags into the state that
 * players and arena are lit with. Setup binds the followers, installs the tuner hooks, loads the
 * billboard flares and links lamps and flares into the scene. Update then evaluates the followers,
 * passes the master colour to the house light and refreshes the player light sets. LightPlayer and
 * LightSkins change nothing in the manager: they light from what the last Update left, gathered by
 * Inputs.
 */
#include "cmn/render_qxgl/light_manager.h"

#include <algorithm>

#include "anim/trajectory/trajectory.h"
#include "cmn/render_qxgl/arena_components.h"
#include "cmn/render_qxgl/arena_effects.h"
#include "cmn/render_qxgl/glass_panes.h"
#include "cmn/render_qxgl/hockey_scene.h"
#include "cmn/render_qxgl/hr_interface.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/render_scene.h"
#include "cmn/render_qxgl/render_trajectory.h"
#include "cmn/render_qxgl/render_tune.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/memory/heap.h"

namespace {

// Indexed by the Follower enum, so kMaster (1) reads trajectory 4 and kPlayer1 to kPlayer3 (2 to
// 4) read 1 to 3. Reordering the enum means reordering this table.
constexpr int kFollowerTrajectory[HR_LIGHT_FOLLOWERS] = {0, 4, 1, 2, 3};
// Capability 8: without it the ambient takes a share of the player lights.
constexpr int kAmbientCapability = 8;

// Clamps first, since converting a float outside the byte's range is undefined; the product is
// cut, not rounded, so 0.5 gives 127.
uint8_t Byte(float value) { return static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f); }

// LightColour is filled red first and alpha last, while the word has alpha on top: 0xFFFF0000
// becomes {255, 0, 0, 255}.
LightColour FromWord(uint32_t argb) {
  return {static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb),
          static_cast<uint8_t>(argb >> 24)};
}

// The tuner's apply step is a static function without an object, so it finds its lights through
// this pointer. Add sets it, and Clear resets it when it points to the group being cleared.
CHRBillboardLightGroup* currentBillboards = nullptr;

// The billboard tuner's colour as an ARGB word (opaque white without the registry).
uint32_t BillboardColour() {
  const char* names[4] = {"Colour Alpha", "Colour Red", "Colour Green", "Colour Blue"};
  uint32_t word = 0;
  // The names run from alpha to blue because each pass shifts the earlier channels up by 8 bits,
  // which leaves alpha in the top byte.
  for (const char* name : names) {
    const TunerEntry* entry = TUNER_Find(TUNER_GROUP_BILLBOARDS, name);
    word = word << 8 | Byte(entry ? entry->value.real : 1.0f);
  }
  return word;
}

}  // namespace

void LightFollower::Update() {
  CTrajectoryController* controller = source ? source->controller : nullptr;
  // A follower whose trajectory is missing, disabled or without a controller falls back in the
  // same frame and does not keep its last colour.
  if (!controller || !source->enabled) {
    current = defaultColour;
    position = {0, 0, 0, 1};
    return;
  }
  controller->Evaluate();
  // The cast is unchecked: a source that has a controller must be a CRenderTrajectoryColour. Its
  // output is read after Evaluate so that it belongs to this frame.
  const Vector4& colour = static_cast<CRenderTrajectoryColour*>(source)->colour.output;
  current = {Byte(colour.x), Byte(colour.y), Byte(colour.z), Byte(colour.w)};
  position = {source->keys[0].x, source->keys[0].y, source->keys[0].z, 1.0f};
}

void CHRBillboardLightGroup::Clear() {
  // The children are unlinked before they are deleted, so the group holds no pointer to a deleted
  // light.
  RemoveAll();
  for (CRenderObjBillboardLight* light : lights) CRenderObj::Delete(light);
  lights.clear();
  if (currentBillboards == this) currentBillboards = nullptr;
}

CRenderObjBillboardLight* CHRBillboardLightGroup::Add() {
  auto* light = RENDER_New<CRenderObjBillboardLight>("CRenderObjBillboardLight");
  if (!light) return nullptr;
  lights.push_back(light);
  Append(light);
  currentBillboards = this;
  return light;
}

void CHRBillboardLightGroup::Update() {
  const CHRInterface* hri = CHRInterface::Instance();
  if (hri && hri->livePlay == 0) CRenderObjGroup::Update();
}

void CHRBillboardLightGroup::ApplyTuner(int32_t, int32_t, int32_t) {
  if (!currentBillboards) return;
  const uint32_t colour = BillboardColour();
  for (CRenderObjBillboardLight* light : currentBillboards->lights) light->colour = colour;
}

CHRBillboardLightGroup* CHRBillboardLightGroup::Current() { return currentBillboards; }

CRenderObj* CHREffectsManager::Make() { return RENDER_New<CHREffectsManager>("CHREffectsManager"); }

CHRLightManager::~CHRLightManager() {
  TUNER_SetApplyHook(TUNER_GROUP_ARENA_LIGHT, nullptr);
  TUNER_SetApplyHook(TUNER_GROUP_LIGHT, nullptr);
  TUNER_SetApplyHook(TUNER_GROUP_BILLBOARDS, nullptr);
  // Another manager may have made its own rig current since, and that one must stay in place.
  if (PlayerLights_Current() == &rig) PlayerLights_Release();
}

CRenderObj* CHRLightManager::Make() {
  CHRLightManager* manager = RENDER_New<CHRLightManager>("CHRLightManager");
  if (manager) manager->Setup();
  return manager;
}

void CHRLightManager::Setup() {
  PlayerLights_Create(&rig);
  const CHRInterface* hri = CHRInterface::Instance();
  for (int i = 0; i < HR_LIGHT_FOLLOWERS; ++i) {
    followers[i] = LightFollower{};
    followers[i].source = hri ? hri->GetLightTrajectory(kFollowerTrajectory[i]) : nullptr;
  }
  followers[kMaster].defaultColour = {255, 255, 255, 255};
  TUNER_SetApplyHook(TUNER_GROUP_ARENA_LIGHT, ArenaLightColours::ApplyTuner);
  TUNER_SetApplyHook(TUNER_GROUP_LIGHT, ArenaLightColours::ApplyLightTuner);
  TUNER_SetApplyHook(TUNER_GROUP_BILLBOARDS, CHRBillboardLightGroup::ApplyTuner);
  const float x[ARENA_GOAL_LAMPS] = {-90, -90, 90, 90}, z[ARENA_GOAL_LAMPS] = {-4850, 4850, -4850, 4850};
  for (int i = 0; i < ARENA_GOAL_LAMPS; ++i) {
    lamps[i].position = {x[i], 520, z[i], 1};
    // Lamps 0 and 1 stand at x -90 and are red, lamps 2 and 3 at x 90 and are green. They stay
    // hidden until Update reads their flags.
    lamps[i].colour = i < 2 ? 0xFFFF0000u : 0xFF00FF00u;
    lamps[i].visible = 0;
  }
  LoadBillboards();
  LinkIntoScene();
}

void CHRLightManager::LinkIntoScene() {
  HockeyRenderScene* scene = RENDER_GetHockeyRenderScene();
  CRenderObjNamedGroup* transparent = scene && scene->sceneRoot ? scene->sceneRoot->Group(kTransparentGroup) : nullptr;
  if (!transparent) return;
  // Each insertion goes before the present first child, so the order comes out reversed:
  // billboards, then lamps 3, 2, 1, 0, then the earlier children.
  for (CRenderObjOmniLight& lamp : lamps) transparent->InsertBefore(transparent->FirstChild(), &lamp);
  transparent->InsertBefore(transparent->FirstChild(), &billboards);
}

void CHRLightManager::LoadBillboards() {
  // Cleared before the file is looked up, so a load without a file leaves an empty group, not the
  // old flares.
  billboards.Clear();
  const ArenaComponents* arena = ArenaComponents::Get();
  ArenaFileArray* files = arena && arena->light ? arena->light->files : nullptr;
  void* file = files ? files->Get(0) : nullptr;
  if (!file) return;
  const CTextureFile* textures = arena->light->textureFiles ? arena->light->textureFiles->At(0) : nullptr;
  CTexture* flare = textures ? textures->FindTexture("FLA2") : nullptr;
  const uint32_t colour = BillboardColour();
  std::vector<PaneBox> boxes;
  if (GLASS_ReadPaneBoxes(file, static_cast<size_t>(files->Size(0)), &boxes)) {
    for (const PaneBox& box : boxes) {
      CRenderObjBillboardLight* light = billboards.Add();
      if (!light) break;
      // Each flare sits at its box's centre with half the z extent as its size: z from -50 to 50
      // gives position 0 and size 50.
      light->position = {(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                         (box.min.z + box.max.z) * 0.5f, 1.0f};
      light->size = (box.max.z - box.min.z) * 0.5f;
      light->intensity = 1.0f;
      light->angle = 0.0f;
      light->margin = 0.0f;
      light->colour = colour;
      light->texture = flare;
    }
  }
  // Reached after a failed read or a failed Add too, so the block is freed on each of these paths.
  // The array entry is then emptied so that it does not keep the freed pointer.
  MEM_free(file);
  files->SetFile(0, nullptr, 0);
}

void CHRLightManager::Update() {
  LightFollower& master = followers[kMaster];
  master.Update();
  const float colour[4] = {master.current.red / 255.0f, master.current.green / 255.0f, master.current.blue / 255.0f,
                           master.current.alpha / 255.0f};
  // The house light's enabled flag is read back and passed in unchanged, so the master follower
  // sets the colour without switching the light on or off.
  ArenaLightColours::Set(kArenaHouseLight, colour, ArenaLightColours::Get(kArenaHouseLight).enabled != 0);
  for (int i : {kAmbient, kPlayer1, kPlayer2, kPlayer3}) followers[i].Update();
  ArenaLightColours::UpdateGlassTint();
  PlayerLights_Update(&rig);
  const ArenaLampState& state = RENDER_GetGoalLamps();
  for (int i = 0; i < ARENA_GOAL_LAMPS; ++i) lamps[i].visible = state.flags[i] != 0 ? 1 : 0;
}

PlayerLightingInputs CHRLightManager::Inputs() const {
  PlayerLightingInputs in{};
  in.ambient = {followers[kAmbient].current, followers[kAmbient].position};
  // Relies on kPlayer1, kPlayer2 and kPlayer3 being consecutive in the enum.
  for (int i = 0; i < 3; ++i) in.player[i] = {followers[kPlayer1 + i].current, followers[kPlayer1 + i].position};
  for (int i = 0; i < ARENA_GOAL_LAMPS; ++i) in.lamps[i] = {lamps[i].position, FromWord(lamps[i].colour), lamps[i].visible != 0};
  in.brightenAmbient = !CRender::QueryCaps(kAmbientCapability);
  return in;
}

void CHRLightManager::LightPlayer(const Vector4& position, PlayerLightSet* lightSet) const {
  LIGHT_LightPlayer(Inputs(), position, lightSet);
}

void CHRLightManager::LightSkins(const Vector4& position, LightBlock* skin, LightBlock* secondSkin) const {
  const PlayerLightingInputs inputs = Inputs();
  LightBlock* const blocks[2] = {skin, secondSkin};
  for (int set = 0; set < 2; ++set) {
    if (!blocks[set]) continue;
    // The player light fills the block first and the goal lamp is added to it afterwards; in the
    // other order the fill could overwrite the lamp's share.
    PlayerLights_SetForPlayer(&rig, set, blocks[set]);
    LIGHT_AddGoalLampToSkin(inputs, position, ArenaLightColours::GoalLampScale(), blocks[set]);
  }
}

const CHRLightManager* CHRLightManager::Of(const CRenderObj* object) {
  // The type number stands in for a runtime type check, so HR_LIGHT_MANAGER_TYPE must stay unique
  // among render objects for the cast to hold.
  return object && object->GetType() == HR_LIGHT_MANAGER_TYPE ? static_cast<const CHRLightManager*>(object) : nullptr;
}
