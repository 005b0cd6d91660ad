/*
 * Keeps the game state that render objects read, and answers queries about it. The light, door,
 * indicator and selection values live in the one instance, where setters store them for later
 * readers. Other answers are fetched on demand from the AI world, the animation parts, the prop
 * slots, the replay manager or the scene's light manager. Create has to run before Instance
 * returns anything but null. Setters for the indexed records ignore an index outside their array.
 */
#include "cmn/render_qxgl/hr_interface.h"

#include <cmath>
#include <cstring>
#include <new>

#include "anim/parts/anim_part.h"
#include "anim/parts/anim_part_list.h"
#include "anim/trajectory/trajectory.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/render_qxgl/hockey_scene.h"
#include "cmn/render_qxgl/light_manager.h"
#include "cmn/render_qxgl/player_indicators.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/render_options.h"
#include "cmn/render_qxgl/render_scene.h"
#include "cmn/render_qxgl/render_trajectory.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/print.h"
#include "replay/replay_manager.h"

namespace {

constexpr int32_t kInterfacePoolFlags = 0x402;
constexpr int32_t kLiveMode = 1;
// Effects-clock units to the cone sweep's time.
constexpr float kConeTimeScale = 0.00125f;

enum RenderControlKind : int { kSpotlight = 4, kSelectionA = 5, kSelectionB = 6, kPuckVisible = 7 };

// Corner cones differ only in place, rest angles and sweep speeds. The first one rests at 1.058 on
// its first angle and swings 0.2745 either way, so it stays between 0.7835 and 1.3325.
constexpr HRConeEntry Corner(float x, float z, float base1, float base2, float f1, float f2) {
  return {x, 2425, z, base1, base2, 0.2745f, 0.254f, 1, 0.537f, 0.6862f, 1, 0.157f, 2000, 1, 3144, f1, f2};
}
constexpr HRConeEntry Centre(float x, float z, float base1, float base2, bool blue, float f1, float f2) {
  return blue ? HRConeEntry{x, 3670, z, base1, base2, 0.92f, 0.51f, 1, 0.19f, 0.49f, 1, 0.185f, 400, 1, 3500, f1, f2}
              : HRConeEntry{x, 3670, z, base1, base2, 0.92f, 0.51f, 1, 0, 0.451f, 0.811f, 0.185f, 400, 1, 3500, f1, f2};
}

// Cones 0..3 hang at the corners, 4..11 above centre ice.
constexpr HRConeEntry kCones[HRI_CONE_LIGHTS] = {
    Corner(5117.65f, 2333.33f, 1.058f, 1.2f, 0.00392157f, 0.0823529f),
    Corner(5117.65f, -2333.33f, -1.058f, -1.2f, 0.0764706f, 0.072549f),
    Corner(-5117.65f, 2333.33f, -1.058f, 1.2f, 0.0529412f, 0.0901961f),
    Corner(-5117.65f, -2333.33f, 1.058f, -1.2f, 0.064706f, 0.098039f),
    Centre(500, 1600, 0.4f, -0.7f, true, 0.05f, 0.09f),
    Centre(1600, 500, 1.2f, -0.7f, false, 0.04f, 0.1f),
    Centre(1600, -500, -1.2f, 0.7f, true, 0.06f, 0.08f),
    Centre(500, -1600, -0.4f, 0.7f, false, 0.07f, 0.09f),
    Centre(-500, -1600, 0.4f, 0.7f, true, 0.04f, 0.1f),
    Centre(-1600, -500, 1.2f, 0.7f, false, 0.05f, 0.06f),
    Centre(-1600, 500, -1.2f, -0.7f, true, 0.07f, 0.08f),
    Centre(-500, 1600, -0.4f, -0.7f, false, 0.065f, 0.082353f),
};

CHRInterface* instance = nullptr;

bool InRange(int i, int count) { return i >= 0 && i < count; }

// Actors have parts 40 to 46 before the crowd begins at 47, so an actor index above 6 reads a
// crowd figure's flags.
constexpr int kFirstActorPart = 40;
constexpr int kFirstCrowdPart = 47;

// A part's state word: its flags.
uint32_t PartStateWord(int index) {
  // A missing list, a negative index and a missing part all give 0, the same as a part with no
  // flags set.
  const CAnimPart* part = g_AnimPartList && index >= 0 ? g_AnimPartList->GetPart(index) : nullptr;
  return part ? part->flags : 0;
}

// Looked up on each call, because the interface is created before the scene exists. Both users
// test the result for null.
const CHRLightManager* SceneLightManager() {
  const HockeyRenderScene* scene = RENDER_GetHockeyRenderScene();
  return CHRLightManager::Of(scene ? scene->lightManager : nullptr);
}

}  // namespace

// A bad index falls back to cone 0, so the returned reference is valid for any argument.
const HRConeEntry& HRI_ConeEntry(int cone) { return kCones[InRange(cone, HRI_CONE_LIGHTS) ? cone : 0]; }

CHRInterface::CHRInterface()
    : detailSettings(&g_RenderDetailSettings), sceneSettings(&g_RenderDetailSettings.scene) {}

CHRInterface* CHRInterface::Instance() { return instance; }

CHRInterface* CHRInterface::Create() {
  if (instance) return instance;
  void* block = RenderAllocator().Allocate("CHRInterface::operator new", sizeof(CHRInterface), kInterfacePoolFlags);
  if (!block) {
    PRINT_print(PRINT_GRAPHICS, "CHRInterface::Create - no room\n");
    return nullptr;
  }
  // Constructed inside the pool block, which is why Destroy uses RENDER_Delete and not a plain
  // delete.
  instance = new (block) CHRInterface();
  return instance;
}

void CHRInterface::Destroy() {
  RENDER_Delete(instance);
  instance = nullptr;
}

bool CHRInterface::IsOutsidePlay() const { return GAMEFLOW_IsOutsidePlay(); }

CAIObject* CHRInterface::GetMatchObject(int index) const { return AI_GetObject(index); }

// The result points into the object's own trajectory and is not a copy, so it must not outlive the
// object.
const Matrix4* CHRInterface::GetObjectMatrix(int index) const {
  CAIObject* object = AI_GetObject(index);
  return object ? &object->Trajectory().world : nullptr;
}

uint32_t CHRInterface::GetCrowdAnimValue(int i) const { return PartStateWord(kFirstCrowdPart + i); }

uint32_t CHRInterface::GetActorAnimValue(int i) const { return PartStateWord(kFirstActorPart + i); }

bool CHRInterface::IsNotLive() const { return ReplayManager::State() != kLiveMode; }

CTrajectory* CHRInterface::GetLightTrajectory(int i) const { return RENDER_GetLightTrajectory(i); }

CRenderTrajectoryColour3* CHRInterface::GetLightEffectTrajectory(int i) const { return RENDER_GetColour3Trajectory(i); }

CTrajectory* CHRInterface::GetNetTrajectory(int n) const { return RENDER_GetNetTraj(n); }

// Each out pointer may be null if the caller doesn't need it. None is written when the result is
// false.
bool CHRInterface::GetPropHolder(int slot, int32_t* holder, int32_t* bone, const Matrix4** grip) const {
  const RenderPropSlot* prop = RENDER_GetPropSlot(slot);
  if (!prop || prop->holder < 0) return false;
  if (holder) *holder = prop->holder;
  if (bone) *bone = prop->bone;
  if (grip) *grip = prop->handMatrix;
  return true;
}

// A prop is active while it is held or, once free, while its trajectory has an enabled controller.
bool CHRInterface::IsPropActive(int slot) const {
  const RenderPropSlot* prop = RENDER_GetPropSlot(slot);
  if (!prop) return false;
  if (prop->holder >= 0) return true;
  const CTrajectoryController* controller = prop->trajectory ? prop->trajectory->controller : nullptr;
  return controller && controller->enabled;
}

const Matrix4* CHRInterface::GetPropMatrix(int slot) const {
  const RenderPropSlot* prop = RENDER_GetPropSlot(slot);
  return prop && prop->trajectory ? &prop->trajectory->world : nullptr;
}

HRDoorRecord* CHRInterface::GetDoorRecord(int door) { return InRange(door, HRI_DOORS) ? &doors[door] : nullptr; }

bool CHRInterface::GetPuckVisible() const { return RENDER_IsPuckVisible(); }

void CHRInterface::SetPuckVisible(bool visible) {
  if (visible)
    RENDER_ShowPuck();
  else
    RENDER_HidePuck();
}

void CHRInterface::EnableGelLight(int i, bool on) {
  if (InRange(i, HRI_GEL_LIGHTS)) gels[i].on = on ? 1 : 0;
}

// Stores the values without switching the light on, which is left to EnableGelLight. The range is
// the same 400 for every gel.
void CHRInterface::SetGelLight(int i, const Vector4& position, float angle, float scale) {
  if (!InRange(i, HRI_GEL_LIGHTS)) return;
  constexpr float kGelRange = 400.0f;
  gels[i].position = position;
  gels[i].range = kGelRange;
  gels[i].angle = angle;
  gels[i].scale = scale;
}

bool CHRInterface::IsSpotLightUsed(int i) const { return InRange(i, HRI_SPOT_LIGHTS) && spots[i].used; }

void CHRInterface::EnableSpotLight(int i, bool on) {
  if (InRange(i, HRI_SPOT_LIGHTS)) spots[i].used = on ? 1 : 0;
}

// Unlike the gel and cone setters, this one also switches its light on.
void CHRInterface::SetSpotLight(int i, const Vector4& position, int player, uint32_t colour, float angle, float range,
                                float intensity) {
  if (!InRange(i, HRI_SPOT_LIGHTS)) return;
  HRSpotLight& spot = spots[i];
  spot.used = 1;
  spot.position = position;
  // Copying the word keeps its memory order: on a little-endian machine 0x11223344 is stored as
  // 44, 33, 22, 11.
  std::memcpy(spot.colour, &colour, sizeof(spot.colour));
  spot.range = range;
  spot.angle = angle;
  spot.intensity = intensity;
  spot.target = player;
}

void CHRInterface::EnableConeLight(int i, bool on) {
  if (InRange(i, HRI_CONE_LIGHTS)) cones[i].on = on ? 1 : 0;
}

// The unnamed argument is the kind, which is not stored. The three values become angle, range and
// intensity, and the on flag stays as it was.
void CHRInterface::SetConeLight(int i, const Vector4& position, const Vector4& aim, const uint8_t colour[4], int,
                                float value1, float value2, float value3) {
  if (!InRange(i, HRI_CONE_LIGHTS)) return;
  HRConeLight& cone = cones[i];
  cone.position = position;
  cone.aimPosition = aim;
  std::memcpy(cone.colour, colour, sizeof(cone.colour));
  cone.angle = value1;
  cone.range = value2;
  cone.intensity = value3;
}

// The sweep depends only on the clock and the cone table, so no state is kept between calls. The
// result is an offset from the lamp: the cone's position is not added.
bool CHRInterface::GetConeAim(int i, Vector4* out) const {
  if (!InRange(i, HRI_CONE_LIGHTS) || !out) return false;
  const HRConeEntry& c = kCones[i];
  CClock* clock = RENDER_GetEffectsClock();
  // Time counts from the spotlight start. At that moment both sines are 0 and the cone is at its
  // rest angles; 800 clock units later t is 1. Without a clock, now is taken as 0.
  const int32_t now = clock ? clock->Now() : 0;
  const float t = static_cast<float>(now - RENDER_GetSpotlightStart()) * kConeTimeScale;
  const EulerAngles angles{std::sin(t * c.frequency1) * c.amplitude1 + c.base1,
                           std::sin(t * c.frequency2) * c.amplitude2 + c.base2, 0.0f, 0};
  Matrix4 rotation;
  angles.ToMatrix(rotation);
  // A vector pointing straight down, as long as the cone, is turned by the two angles; for cone 0
  // it starts as (0, -3144, 0).
  out->SetTransformed(Vector4{0.0f, -c.length, 0.0f, 1.0f}, rotation);
  return true;
}

bool CHRInterface::LightPlayer(const Vector4& position, PlayerLightSet* lightSet) const {
  const CHRLightManager* manager = SceneLightManager();
  if (!manager || !lightSet) return false;
  manager->LightPlayer(position, lightSet);
  return true;
}

bool CHRInterface::LightSkins(const Vector4& position, QXGL::IrradianceSet* skin,
                              QXGL::IrradianceSet* secondSkin) const {
  const CHRLightManager* manager = SceneLightManager();
  if (!manager || !skin) return false;
  manager->LightSkins(position, skin, secondSkin);
  return true;
}

// Only raises the flag: any value of on other than 1 leaves it unchanged.
void CHRInterface::UseIndicatorRecord(int k, int on) {
  if (InRange(k, HRI_INDICATOR_RECORDS) && on == 1) indicators[k].used = 1;
}

// Fills this record and the indicator object's record of the same number, so the two stay in step.
// The used flag is not touched.
void CHRInterface::SetIndicatorRecord(int k, int request, int player, const HRIndicatorSource* source) {
  if (!InRange(k, HRI_INDICATOR_RECORDS)) return;
  indicators[k].request = request;
  indicators[k].player = player;
  std::memset(indicators[k].values, 0, sizeof(indicators[k].values));
  RENDER_SetIndicatorRecord(k, source, player, 0, 0, 0, 0);
}

// The cue lives on the stack during the call, so a hook must copy whatever it wants to keep.
void CHRInterface::CallPlayerEffect(int player, bool on, int amount) const {
  if (!playerEffectHook) return;
  const PlayerEffectCue cue{player, static_cast<uint8_t>(on ? 1 : 0), amount};
  playerEffectHook(&cue);
}

void CHRInterface::CallPlayerEffectOff(int player, bool on) const { CallPlayerEffect(player, on, 0); }

// Being static, it has no object of its own and goes through the instance. The spotlight kind
// works without one; the selection and puck kinds are dropped until Create has succeeded.
void CHRInterface::RenderControlHandler(intptr_t, intptr_t, intptr_t kind, intptr_t value) {
  switch (kind) {
    case kSpotlight: RENDER_SetSpotlightMode(value != 0); break;
    case kSelectionA:
      if (instance) instance->selectionA = static_cast<int32_t>(value);
      break;
    case kSelectionB:
      if (instance) instance->selectionB = static_cast<int32_t>(value);
      break;
    case kPuckVisible:
      if (instance) instance->SetPuckVisible(value != 0);
      break;
    default: break;  // kinds 2, 3 and 8 do nothing; others are not render control
  }
}
