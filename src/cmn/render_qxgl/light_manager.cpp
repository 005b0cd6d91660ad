#include "cmn/render_qxgl/light_manager.h"

#include <algorithm>

#include "anim/trajectory/trajectory.h"
#include "cmn/render_qxgl/arena_components.h"
#include "cmn/render_qxgl/arena_effects.h"
#include "cmn/render_qxgl/glass_panes.h"
#include "cmn/render_qxgl/hr_interface.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/render_trajectory.h"
#include "cmn/render_qxgl/render_tune.h"
#include "lib/cmn/render_qxgl/render.h"
#include "platform/memory/heap.h"

namespace {

constexpr int kFollowerTrajectory[HR_LIGHT_FOLLOWERS] = {0, 4, 1, 2, 3};
// Capability 8: without it the ambient takes a share of the player lights.
constexpr int kAmbientCapability = 8;

uint8_t Byte(float value) { return static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f); }

}  // namespace

void LightFollower::Update() {
  CTrajectoryController* controller = source ? source->controller : nullptr;
  if (!controller || !source->enabled) {
    current = defaultColour;
    position = {0, 0, 0, 1};
    return;
  }
  controller->Evaluate();
  const Vector4& colour = static_cast<CRenderTrajectoryColour*>(source)->colour.output;
  current = {Byte(colour.x), Byte(colour.y), Byte(colour.z), Byte(colour.w)};
  position = {source->keys[0].x, source->keys[0].y, source->keys[0].z, 1.0f};
}

CRenderObj* CHREffectsManager::Make() { return RENDER_New<CHREffectsManager>("CHREffectsManager"); }

CHRLightManager::~CHRLightManager() { TUNER_SetApplyHook(TUNER_GROUP_ARENA_LIGHT, nullptr); }

CRenderObj* CHRLightManager::Make() {
  CHRLightManager* manager = RENDER_New<CHRLightManager>("CHRLightManager");
  if (manager) manager->Setup();
  return manager;
}

void CHRLightManager::Setup() {
  const CHRInterface* hri = CHRInterface::Instance();
  for (int i = 0; i < HR_LIGHT_FOLLOWERS; ++i) {
    followers[i] = LightFollower{};
    followers[i].source = hri ? hri->GetLightTrajectory(kFollowerTrajectory[i]) : nullptr;
  }
  followers[kMaster].defaultColour = {255, 255, 255, 255};
  TUNER_SetApplyHook(TUNER_GROUP_ARENA_LIGHT, ArenaLightColours::ApplyTuner);
  const float x[ARENA_GOAL_LAMPS] = {-90, -90, 90, 90}, z[ARENA_GOAL_LAMPS] = {-4850, 4850, -4850, 4850};
  for (int i = 0; i < ARENA_GOAL_LAMPS; ++i) {
    lamps[i].position = {x[i], 520, z[i], 1};
    lamps[i].colour = i < 2 ? LightColour{255, 0, 0, 255} : LightColour{0, 255, 0, 255};
    lamps[i].visible = false;
  }
  LoadBillboards();
}

void CHRLightManager::LoadBillboards() {
  billboards.clear();
  const ArenaComponents* arena = ArenaComponents::Get();
  ArenaFileArray* files = arena && arena->light ? arena->light->files : nullptr;
  void* file = files ? files->Get(0) : nullptr;
  if (!file) return;
  std::vector<PaneBox> boxes;
  if (GLASS_ReadPaneBoxes(file, static_cast<size_t>(files->Size(0)), &boxes)) {
    for (const PaneBox& box : boxes) {
      const Vector4 centre{(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                           (box.min.z + box.max.z) * 0.5f, 1.0f};
      billboards.push_back({centre, (box.max.z - box.min.z) * 0.5f, 1.0f, 0.0f, {255, 255, 255, 255}});
    }
  }
  MEM_free(file);
  files->SetFile(0, nullptr, 0);
}

void CHRLightManager::Update() {
  LightFollower& master = followers[kMaster];
  master.Update();
  const float colour[4] = {master.current.red / 255.0f, master.current.green / 255.0f, master.current.blue / 255.0f,
                           master.current.alpha / 255.0f};
  ArenaLightColours::Set(kArenaHouseLight, colour, ArenaLightColours::Get(kArenaHouseLight).enabled != 0);
  for (int i : {kAmbient, kPlayer1, kPlayer2, kPlayer3}) followers[i].Update();
  const ArenaLampState& state = RENDER_GetGoalLamps();
  for (int i = 0; i < ARENA_GOAL_LAMPS; ++i) lamps[i].visible = state.flags[i] != 0;
}

PlayerLightingInputs CHRLightManager::Inputs() const {
  PlayerLightingInputs in{};
  in.ambient = {followers[kAmbient].current, followers[kAmbient].position};
  for (int i = 0; i < 3; ++i) in.player[i] = {followers[kPlayer1 + i].current, followers[kPlayer1 + i].position};
  std::copy(std::begin(lamps), std::end(lamps), in.lamps);
  in.brightenAmbient = !CRender::QueryCaps(kAmbientCapability);
  return in;
}

void CHRLightManager::LightPlayer(const Vector4& position, PlayerLightSet* lightSet) const {
  LIGHT_LightPlayer(Inputs(), position, lightSet);
}
