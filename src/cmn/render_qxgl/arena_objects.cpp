/*
 * Moves and draws the arena's animated pieces each frame. The Update methods copy matrices held
 * elsewhere (a door record's swing, the net's and puck's trajectory objects, a scripted prop) into
 * model instances and set visible flags, so Update has to come before Render. Door and spray share
 * the effects clock of the HR interface. The instances are borrowed and not deleted here.
 */
#include "cmn/render_qxgl/arena_objects.h"

#include <cmath>

#include "anim/trajectory/trajectory.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/render_qxgl/arena_effects.h"
#include "cmn/render_qxgl/hr_interface.h"
#include "cmn/render_qxgl/ice_spray.h"
#include "cmn/render_qxgl/render_options.h"
#include "cmn/render_qxgl/render_scene.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "platform/runtime/game_timer.h"

namespace {

constexpr float kThirtyDegrees = 0.5235988f;
constexpr float kDetailStep = 1000.0f;
constexpr float kOutsidePlayScale = 0.6f;
constexpr int kScriptedPuckProp = 17;
constexpr int kGameStateZWrite = 0;
constexpr int kGameStateBlend = 2;

// The swing's rotation with the translation of the saved placement.
Matrix4 Swung(const Matrix4& swing, const Matrix4& saved) {
  // Only the translation row comes from the saved placement; the axes are entirely the swing's.
  Matrix4 m = swing;
  m(3, 0) = saved(3, 0);
  m(3, 1) = saved(3, 1);
  m(3, 2) = saved(3, 2);
  return m;
}

int32_t EffectsNow() {
  const CHRInterface* hri = CHRInterface::Instance();
  return hri && hri->effectsClock ? hri->effectsClock->Now() : 0;
}

}  // namespace

void ArenaShape::Show(bool visible) const {
  if (!owner || !name) return;
  if (visible)
    owner->ShowParts(name);
  else
    owner->HideParts(name);
}

void CHRBoardsDoor::Setup(int doorIndex, HRDoorRecord* doorRecord, CRenderObjFastModel* doorInstance,
                          ArenaShape closed, CRenderObjFastModel* glassDoorInstance, ArenaShape second) {
  index = doorIndex;
  record = doorRecord;
  door = doorInstance;
  closedShape = closed;
  glassDoor = glassDoorInstance;
  secondShape = second;
  if (door) {
    // The matrix at this moment becomes the rest placement, so Setup must run before an Update
    // swings the model, or the swung pose would be kept as closed.
    savedDoor = door->matrix;
    door->visible = 0;
  }
  if (glassDoor) savedGlassDoor = glassDoor->matrix;
}

void CHRBoardsDoor::Update() {
  RENDER_AdvanceDoor(RENDER_GetDoorEffect(index), EffectsNow());
  const bool open = record && record->open;
  if (door) {
    // Built from the saved placement each time, not from the current matrix, so the swing does not
    // add up over frames.
    door->matrix = open ? Swung(record->swing, savedDoor) : savedDoor;
    if (glassDoor) glassDoor->matrix = open ? Swung(record->swing, savedGlassDoor) : savedGlassDoor;
    door->visible = open ? 1 : 0;
  } else if (glassDoor) {
    glassDoor->matrix = savedGlassDoor;
  }
  // Without a door model the closed shapes stay shown even for an open record, as there is no
  // model to take their place.
  closedShown = !open || !door;
  closedShape.Show(closedShown);
  secondShape.Show(closedShown);
}

void CHRBoardsDoor::Render() {
  if (door && door->visible) door->RenderWithCallbacks();
}

CHRNet::CHRNet(CRenderObjFastModel* meshInstance, CRenderObjFastModel* frameInstance,
               CRenderObjFastModel* reflectionInstance, CTrajectory* net)
    : mesh(meshInstance), frame(frameInstance), reflection(reflectionInstance), netObject(net) {}

void CHRNet::Update() {
  if (netObject)
    for (CRenderObjFastModel* instance : {mesh, frame, reflection})
      if (instance) instance->matrix = netObject->world;
  if (mesh) mesh->visible = visible;
}

int CHRPuck::DetailFor(float distance, int count) {
  // With 3 children, distance 1000 gives 0.52, truncated to 0, so index 2; 2000 gives 1.05, so
  // index 1; 4000 gives 2.09, so index 0.
  const int step = static_cast<int>(distance * kThirtyDegrees / kDetailStep);
  const int index = (count - 1) - step;
  return index < 0 ? 0 : (index > count - 1 ? count - 1 : index);
}

void CHRPuck::ShrinkAxes(Matrix4& m) {
  for (int row = 0; row < 3; ++row) {
    const float length = std::sqrt(m(row, 0) * m(row, 0) + m(row, 1) * m(row, 1) + m(row, 2) * m(row, 2));
    if (length == 0.0f) continue;
    // Dividing by the current length makes the result absolute: a row of length 2 is multiplied by
    // 0.3. Repeating this on a matrix kept from the last frame therefore does not shrink it
    // further.
    for (int c = 0; c < 3; ++c) m(row, c) *= kOutsidePlayScale / length;
  }
}

void CHRPuck::SetInstances(CRenderObjFastModel* const made[kChildren]) {
  children = 0;
  for (int i = 0; i < kChildren; ++i) {
    instances[i] = made[i];
    if (made[i]) Append(made[i]);
    ++children;
  }
}

void CHRPuck::Update() {
  const CHRInterface* hri = CHRInterface::Instance();
  if (!visible || children == 0) return;
  // The scripted prop wins over the puck object; with neither, the matrix of the last update is
  // kept. The matrix is a copy, so the shrinking below leaves the source alone.
  const Matrix4* source = nullptr;
  if (hri && hri->IsPropActive(kScriptedPuckProp)) source = hri->GetPropMatrix(kScriptedPuckProp);
  if (!source && puckObject) source = &puckObject->world;
  if (source) matrix = *source;
  if (GAMEFLOW_IsOutsidePlay()) ShrinkAxes(matrix);
  const CRenderCamera* camera = RENDER_GetMainCamera();
  const Vector4 eye = camera ? camera->GetPosition() : Vector4{0, 0, 0, 1};
  const float dx = matrix(3, 0) - eye.x, dy = matrix(3, 1) - eye.y, dz = matrix(3, 2) - eye.z;
  drawn = DetailFor(std::sqrt(dx * dx + dy * dy + dz * dz), children);
  for (int i = 0; i < kChildren; ++i) {
    if (!instances[i]) continue;
    instances[i]->matrix = matrix;
    instances[i]->visible = i == drawn ? 1 : 0;
  }
}

void CHRPuck::Render() {
  if (!visible) return;
  // The quad is centred on the puck at the puck's own height and drawn before the models.
  if (flags[1] && g_RenderOptions.puckShadow && ring) {
    const float x = matrix(3, 0), y = matrix(3, 1), z = matrix(3, 2);
    const float h = kRingHalfSize;
    const Vector4 corners[4] = {{x - h, y, z + h, 1}, {x + h, y, z + h, 1}, {x + h, y, z - h, 1},
                                {x - h, y, z - h, 1}};
    CRender::PushGameRenderState(kGameStateBlend, 1);
    CRender::PushGameRenderState(kGameStateZWrite, 0);
    CRender::DrawTexture(corners, kRingColour, ring, nullptr);
    CRender::PopGameRenderState(kGameStateZWrite);
    CRender::PopGameRenderState(kGameStateBlend);
  }
  CRenderObjGroup::Render();
}

void CHRSpray::Update() {
  const CHRInterface* hri = CHRInterface::Instance();
  CClock* clock = hri ? hri->effectsClock : nullptr;
  const int32_t now = clock ? clock->Now() : 0;
  const float ticksPerSecond = clock && clock->rateB > 1 ? static_cast<float>(clock->rateB) : 1.0f;
  // With rateB 60, 3 ticks since the last update give 0.05 seconds.
  const float dt = started && clock ? static_cast<float>(now - lastTicks) / ticksPerSecond : 0.0f;
  lastTicks = now;
  started = 1;
  SPRAY_Update(dt);
}

void CHRSpray::Render() {
  // Hiding stops only the drawing; Update still ages the spray.
  if (visible) SPRAY_Draw();
}
