/*
 * Wraps the scene's prop models in drawable objects and draws the ones CHRInterface reports
 * active. The manager builds one CHRProp per index from the slot table; on render it pushes a
 * tint, and the prop asks CHRInterface for its place and draws its own instance there. A prop
 * without a model is still made, so array index, prop index and CHRInterface slot stay equal. The
 * manager pointer holds the latest manager constructed until that one is destroyed.
 */
#include "cmn/render_qxgl/hrprop.h"

#include "anim/trajectory/trajectory.h"
#include "cmn/render_qxgl/hr_interface.h"
#include "cmn/render_qxgl/player_animation.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kStateValueTint = 1;
constexpr int kNone = -1;
constexpr int kHat = 12, kTrophy = 1, kMedal = 6, kWaterBottle = 11, kTable = 13, kClipboard = 14;

// Several props share one model slot, each with its own instance over that model; prop 12 gives
// slot 11, while prop 17, the puck, gives -1.
constexpr int kPropModels[HRPROP_PROPS] = {
    kHat,  kTrophy, kHat,  kNone, kNone, kNone, kMedal, kHat,  kHat,  kHat,  kHat,  kHat,  kWaterBottle,
    kMedal, kMedal, kTable, kClipboard, kNone, kHat, kHat, kHat, kHat, kHat, kHat, kHat, kHat, kHat,
    kHat,  kHat,   kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};

CHRPropManager* manager = nullptr;

}  // namespace

int HRPROP_ModelSlot(int prop) { return prop >= 0 && prop < HRPROP_PROPS ? kPropModels[prop] : kNone; }

CHRProp::CHRProp(CRenderFastModel* model, int propIndex) : index(propIndex) {
  if (model) instance = RENDER_New<CRenderObjFastModel>("CRenderObjFastModel", model);
}

CHRProp::~CHRProp() { CRenderObj::Delete(instance); }

bool CHRProp::Placement(Matrix4* out) const {
  const CHRInterface* hri = CHRInterface::Instance();
  if (!hri || !out) return false;
  int32_t holder = -1, bone = -1;
  const Matrix4* grip = nullptr;
  if (!hri->GetPropHolder(index, &holder, &bone, &grip)) {
    const Matrix4* free = hri->GetPropMatrix(index);
    if (!free) return false;
    *out = *free;
    return true;
  }
  // A held prop takes its rotation from the grip, not from the bone; the bone only shifts the
  // translation row. A grip offset of 2 in x with the bone at x 10 gives 12.
  Vector4 at;
  if (!PLAYERANIM_BonePosition(holder, bone, &at)) return false;
  *out = grip ? *grip : g_IdentityMatrix4;
  (*out)(3, 0) += at.x;
  (*out)(3, 1) += at.y;
  (*out)(3, 2) += at.z;
  return true;
}

void CHRProp::Render() {
  if (!instance) return;
  Matrix4 place;
  if (!Placement(&place)) return;
  instance->matrix = place;
  instance->RenderWithCallbacks();
}

CHRPropManager::CHRPropManager(int propCount, const int* modelSlots, CRenderFastModel* const* models) {
  manager = this;
  if (propCount <= 0) return;
  // Capped at 38 so that reading modelSlots[i] stays inside kPropModels, which the factory passes
  // in.
  const int made = propCount > HRPROP_PROPS ? HRPROP_PROPS : propCount;
  props = static_cast<CHRProp**>(NSMEM_allocsrc(static_cast<int32_t>(sizeof(CHRProp*)) * made,
                                                      "cmn/render_qxgl/hrprop", __LINE__, 0));
  if (!props) {
    PRINT_print(PRINT_GRAPHICS, "CHRPropManager - no room for %d props\n", made);
    return;
  }
  // Set only once the array exists, so after a failed allocation the loops in Render and the
  // destructor run zero times.
  count = made;
  for (int i = 0; i < count; ++i) {
    const int slot = modelSlots ? modelSlots[i] : kNone;
    CRenderFastModel* model = slot >= 0 && models ? models[slot] : nullptr;
    props[i] = RENDER_New<CHRProp>("CHRProp", model, i);
  }
}

CHRPropManager::~CHRPropManager() {
  for (int i = 0; i < count; ++i) CRenderObj::Delete(props[i]);
  MEM_free(props);
  // A newer manager may have registered itself meanwhile; its pointer must survive the end of this
  // one.
  if (manager == this) manager = nullptr;
}

void CHRPropManager::Render() {
  const CHRInterface* hri = CHRInterface::Instance();
  if (!hri) return;
  for (int i = 0; i < count; ++i) {
    if (!props[i] || !hri->IsPropActive(i)) continue;
    CRender::PushStateValue(kStateValueTint, kPropColour);
    props[i]->Render();
    CRender::PopStateValue(kStateValueTint);
  }
}

CHRPropManager* CHRPropManager::Get() { return manager; }

CRenderObj* RENDER_MakePropManager(int props, CRenderFastModel* const* models) {
  return RENDER_New<CHRPropManager>("CHRPropManager", props, kPropModels, models);
}
