/*
 * Gives the colour-carrying trajectories their rest, copy and store behaviour, and places the
 * rig's five lights from a fixed preset table. A controller writes key 0 of its trajectory's
 * position and colour, then refreshes the colour output and the world matrix from those keys.
 * StorePrevious copies current keys into the previous ones, so it has to run before the next
 * evaluation overwrites them. A light must be bound before a preset can place it, which is why rig
 * creation binds each pair first and applies row 0 last.
 */
#include "cmn/render_qxgl/render_trajectory.h"

#include "cmn/ai/director/director_init.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/render_scene.h"
#include "lib/cmn/render_qxgl/render.h"
#include "platform/runtime/print.h"

namespace {

constexpr Vector4 kIdentityRotation = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr int kSpotlightModifier = 1;
constexpr int kModifierRow = 5;
constexpr float kSpotlightDarkening = 0.7f;
// Keys 0 and 1 are what the colour-and-value kinds keep as previous.
constexpr int kValueKindsLastKey = 1;

// Light 0 carries only an ambient colour, light 3 nothing, light 4 only a colour.
constexpr LightRigPreset kPresets[LIGHTRIG_PRESET_ROWS][LIGHTRIG_LIGHTS] = {
    {{0, 0, 0, 0.65f, 0.65f, 0.65f},
     {-21750, 17750, 0, 0.57f, 0.57f, 0.6f},
     {19750, 0, -20500, 0.41f, 0.41f, 0.41f},
     {},
     {0, 0, 0, 1, 1, 1}},
    {{0, 0, 0, 0.7f, 0.7f, 0.7f}, {-2675, 2125, 1525, 0.8f, 0.8f, 1}, {}, {}, {0, 0, 0, 1, 1, 1}},
    {{0, 0, 0, 0.65f, 0.65f, 0.65f}, {2090, 800, -258, 0.28f, 0.28f, 0.63f}, {}, {}, {0, 0, 0, 0.9f, 0.9f, 0.9f}},
    {{0, 0, 0, 0.75f, 0.75f, 0.75f}, {-800, 1150, -2990, 0.6f, 0.6f, 1}, {}, {}, {0, 0, 0, 1, 1, 1}},
    {{0, 0, 0, 0.6f, 0.6f, 0.6f},
     {13000, 1000, 13000, 0.8f, 0.8f, 1},
     {6500, 2300, -7500, 0.4f, 0.4f, 0.4f},
     {},
     {0, 0, 0, 1, 1, 1}},
    {{0, 0, 0, 0.3f, 0.3f, 0.5f},
     {13000, 1000, 3000, 0.8f, 0.8f, 1},
     {6500, 2300, -7500, 0.4f, 0.4f, 0.4f},
     {},
     {0, 0, 0, 0.8f, 0.8f, 0.8f}},
};

}  // namespace

CRenderTrajectoryColour::CRenderTrajectoryColour() { colour.Rest(kRestColour); }

void CRenderTrajectoryColour::CopyFrom(const CTrajectory& other) {
  if (&other == this) return;
  CTrajectory::CopyFrom(other);
  // A source of another kind fails this cast even if it has a colour channel of its own, such as
  // CRenderTrajectoryColour1; then only the base state is copied and the colour and lastKey here
  // stay as they were.
  if (const auto* source = dynamic_cast<const CRenderTrajectoryColour*>(&other)) {
    colour = source->colour;
    lastKey = source->lastKey;
  }
}

void CRenderTrajectoryColour::Reset() {
  CTrajectory::Reset();
  colour.Rest(kRestColour);
}

// After a bind lastKey is 0, so only colour key 0 is copied and previous keys 1 and 2 keep their
// old values.
void CRenderTrajectoryColour::StorePrevious() {
  colour.StoreKeys(lastKey);
  CTrajectory::StorePrevious();
}

// The float channels have no initial values of their own; without these calls their keys and
// outputs would be indeterminate until first written.
CRenderTrajectoryColour1::CRenderTrajectoryColour1() {
  colour.Rest(kRestColour);
  valueA.Rest(0.0f);
  valueB.Rest(0.0f);
}

void CRenderTrajectoryColour1::Reset() {
  CTrajectory::Reset();
  colour.Rest(kRestColour);
  valueA.Rest(0.0f);
  valueB.Rest(0.0f);
}

void CRenderTrajectoryColour1::StorePrevious() {
  colour.StoreKeys(kValueKindsLastKey);
  valueA.StoreKeys(kValueKindsLastKey);
  valueB.StoreKeys(kValueKindsLastKey);
  CTrajectory::StorePrevious();
}

void CRenderTrajectoryColour1::CopyOutputs() {
  colour.CopyToOutput();
  valueA.CopyToOutput();
  valueB.CopyToOutput();
}

CRenderTrajectoryColour3::CRenderTrajectoryColour3() {
  colour.Rest(kRestColour);
  valueA.Rest(0.0f);
  valueB.Rest(0.0f);
  angle.Rest(0.0f);
}

void CRenderTrajectoryColour3::Reset() {
  CTrajectory::Reset();
  colour.Rest(kRestColour);
  valueA.Rest(0.0f);
  valueB.Rest(0.0f);
  angle.Rest(0.0f);
}

void CRenderTrajectoryColour3::StorePrevious() {
  colour.StoreKeys(kValueKindsLastKey);
  valueA.StoreKeys(kValueKindsLastKey);
  valueB.StoreKeys(kValueKindsLastKey);
  angle.StoreKeys(kValueKindsLastKey);
  CTrajectory::StorePrevious();
}

void CRenderTrajectoryColour3::CopyOutputs() {
  colour.CopyToOutput();
  valueA.CopyToOutput();
  valueB.CopyToOutput();
  angle.CopyToOutput();
}

// Out of range answers row 0, light 3, whose entry is all zeros: row 6 with light 0 gives a black
// light at the origin. The reference points into the static table, so it stays valid.
const LightRigPreset& LIGHTRIG_Preset(int row, int light) {
  if (row < 0 || row >= LIGHTRIG_PRESET_ROWS || light < 0 || light >= LIGHTRIG_LIGHTS) return kPresets[0][3];
  return kPresets[row][light];
}

CLightRigController::CLightRigController(int index) : lightIndex(index) {}

CLightRigController::~CLightRigController() {
  // The back pointer is cleared only while it still names this controller, so one attached later
  // is left in place. This reads the trajectory, which must therefore still exist.
  if (trajectory && trajectory->controller == this) trajectory->controller = nullptr;
}

void CLightRigController::Bind(CRenderTrajectoryColour* target) {
  if (!target) return;
  SetEnabled(true);
  Attach(target);
  // Evaluate writes colour key 0 alone, so that is the one key StorePrevious needs to keep.
  target->lastKey = 0;
  target->time = 0;
  target->previousTime = 0;
  target->enabled = 1;
}

void CLightRigController::Unbind() { SetEnabled(false); }

CRenderTrajectoryColour* CLightRigController::Bound() const {
  // The unchecked cast holds because Bind accepts only this kind; attaching another kind through
  // the base would break it.
  return static_cast<CRenderTrajectoryColour*>(trajectory);
}

void CLightRigController::Evaluate() {
  CRenderTrajectoryColour* target = Bound();
  if (!target) return;
  // The modifier overrides the chosen row without changing presetRow, so the first evaluation
  // after it goes off returns to that row.
  const int row = DIR_IsModifierOn(kSpotlightModifier) ? kModifierRow : presetRow;
  const LightRigPreset& preset = LIGHTRIG_Preset(row, lightIndex);
  float rgb[3] = {preset.red, preset.green, preset.blue};
  if (RENDER_IsSpotlightMode()) CRender::ScaleColour(rgb, kSpotlightDarkening);
  // Mirroring flips z alone: row 0, light 2 moves from (19750, 0, -20500) to (19750, 0, 20500).
  target->keys[0] = {preset.x, preset.y, mirrored ? -preset.z : preset.z, 1.0f};
  target->quaternion = kIdentityRotation;
  target->colour.keys[0] = {rgb[0], rgb[1], rgb[2], 1.0f};
  target->CopyOutputs();
  TRAJ_WorldMatrix(target->quaternion, target->keys[0], target->world);
}

// Placement depends on no time or path key, so both evaluations give the same result.
void CLightRigController::EvaluatePath() { Evaluate(); }

LightRig* RENDER_CreateLightRig() {
  auto* rig = RENDER_New<LightRig>("LightRig");
  if (!rig) return nullptr;
  for (int i = 0; i < LIGHTRIG_LIGHTS; ++i) {
    rig->trajectories[i] = RENDER_New<CRenderTrajectoryColour>("CTrajectory");
    rig->controllers[i] = RENDER_New<CLightRigController>("CLightRigController", i);
    if (!rig->trajectories[i] || !rig->controllers[i]) {
      PRINT_print(PRINT_GRAPHICS, "RENDER_CreateLightRig - no room for light %d\n", i);
      // The rig may be part filled here: if light 2 fails, entries 3 and 4 are still null from
      // their initialisers, and RENDER_Delete has to accept them.
      RENDER_DestroyLightRig(rig);
      return nullptr;
    }
    rig->controllers[i]->Bind(rig->trajectories[i]);
  }
  LIGHTRIG_SetPreset(rig, 0, false);
  return rig;
}

void RENDER_DestroyLightRig(LightRig* rig) {
  if (!rig) return;
  for (int i = 0; i < LIGHTRIG_LIGHTS; ++i) {
    // Controllers go before trajectories because their destructor reads and writes the trajectory
    // they are bound to.
    RENDER_Delete(rig->controllers[i]);
    RENDER_Delete(rig->trajectories[i]);
  }
  RENDER_Delete(rig);
}

// The row is stored unchecked, and LIGHTRIG_Preset handles a bad one at evaluation. While the
// modifier is on, the new row is remembered but the lights still take row 5.
void LIGHTRIG_SetPreset(LightRig* rig, int row, bool mirrored) {
  if (!rig) return;
  for (CLightRigController* controller : rig->controllers) {
    if (!controller) continue;
    controller->presetRow = row;
    controller->mirrored = mirrored ? 1 : 0;
    controller->Evaluate();
  }
}
