#include "cmn/render_qxgl/hrglass.h"

#include <utility>

#include "cmn/render_qxgl/arena_effects.h"
#include "cmn/render_qxgl/hr_interface.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "lib/cmn/render_qxgl/render_model.h"

namespace {

void Bounds(CRenderObjFastModel* instance, Vector4* min, Vector4* max) {
  Vector3 lo{0, 0, 0}, hi{0, 0, 0};
  if (instance && instance->GetRenderModel()) instance->GetRenderModel()->GetBounds(lo, hi);
  *min = {lo.x, lo.y, lo.z, 1.0f};
  *max = {hi.x, hi.y, hi.z, 1.0f};
}

int PartCount(CRenderObjFastModel* instance) { return instance ? instance->GetPartCount() : 0; }

}  // namespace

CHRGlass::~CHRGlass() { CGlassController::Delete(controller); }

bool CHRGlass::SetController(CRenderObjFastModel* animated, const void* layout, size_t size) {
  CGlassController::Delete(controller);
  animatedGlass = animated;
  controller = CGlassController::Create(layout, size, 0, nullptr, nullptr);
  return controller != nullptr;
}

void CHRGlass::SetBreakModels(int count, CRenderObjFastModel* const* instances, const std::vector<PaneBox>* paneBoxes,
                              const Vector3& pieceExtent) {
  std::vector<CGlassBreakModel> models;
  for (int i = 0; i < count; ++i) {
    Vector4 min, max;
    Bounds(instances[i], &min, &max);
    models.push_back(CGlassBreakModel::Build(paneBoxes[i], PartCount(instances[i]), min, max, pieceExtent));
  }
  SetBreakModels(std::move(models), std::vector<CRenderObjFastModel*>(instances, instances + count));
}

void CHRGlass::SetBreakModels(std::vector<CGlassBreakModel> models, std::vector<CRenderObjFastModel*> instances) {
  breakModels = std::move(models);
  breakInstances = std::move(instances);
  breakInstances.resize(breakModels.size(), nullptr);
  brokenModel = brokenPane = hiddenGroup = -1;
  breakRunning = false;
}

void CHRGlass::SetStencilModels(int count, CRenderObjFastModel* const* instances,
                                const std::vector<PaneBox>* paneBoxes) {
  stencilModels.clear();
  stencilInstances.clear();
  for (int i = 0; i < count; ++i) {
    Vector4 min, max;
    Bounds(instances[i], &min, &max);
    stencilModels.push_back(CGlassStencilModel::Build(paneBoxes[i], PartCount(instances[i]), min, max));
    stencilInstances.push_back(instances[i]);
  }
}

void CHRGlass::Update() {
  RENDER_UpdateGlassImpacts();
  drawMode = kGlassStill;
  const CHRInterface* hri = CHRInterface::Instance();
  if (!hri) return;
  for (const HRGlassWobble& wobble : hri->glassWobbles) {
    if (!wobble.active || !controller) continue;
    controller->Push({wobble.x, wobble.y, wobble.z, 1.0f}, wobble.amplitude, HR_GLASS_WOBBLE_RADIUS);
    drawMode = kGlassFlexing;
  }
  if (breakModels.empty()) return;
  UpdateBreak();
  if (hri->glassBreak.time >= 0.0f) drawMode = kGlassBreaking;
}

void CHRGlass::UpdateBreak() {
  const HRGlassBreak& record = CHRInterface::Instance()->glassBreak;
  if (record.time < 0.0f) {
    breakRunning = false;
    return;
  }
  if (breakRunning) return;
  int model = -1, pane = -1;
  if (!GLASS_ChooseBreak(breakModels, {record.x, record.y, record.z, 1.0f}, &model, &pane)) return;
  brokenModel = model;
  brokenPane = pane;
  const CGlassBreakModel& chosen = breakModels[static_cast<size_t>(model)];
  if (controller) {
    const float x = (chosen.boundsMin.x + chosen.boundsMax.x) * 0.5f;
    const float z = (chosen.boundsMin.z + chosen.boundsMax.z) * 0.5f;
    hiddenGroup = controller->Bone(controller->NearestBone(x, z)).group;
  }
  breakRunning = true;
}

void CHRGlass::DrawAnimatedAtRest() {
  if (animatedGlass) animatedGlass->RenderWithCallbacks();
}

void CHRGlass::DrawBroken() {
  CRenderObjFastModel* broken = breakRunning ? breakInstances[static_cast<size_t>(brokenModel)] : nullptr;
  if (broken) broken->RenderWithCallbacks();
  DrawAnimatedAtRest();
}

void CHRGlass::Render() {
  switch (drawMode) {
    case kGlassFlexing:
      DrawAnimatedAtRest();
      break;
    case kGlassBreaking:
      DrawBroken();
      break;
    default:
      if (still) {
        still->RenderWithCallbacks();
      } else {
        DrawAnimatedAtRest();
      }
      break;
  }
  if (controller) controller->Reset();
}

void CHRGlass::RenderForStencil() {
  if (drawMode == kGlassBreaking) {
    DrawBroken();
  } else if (still) {
    still->RenderWithCallbacks();
  } else {
    DrawAnimatedAtRest();
  }
}
