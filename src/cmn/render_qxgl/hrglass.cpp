/*
 * Draws the arena glass still, flexing or breaking; Update picks the mode and Render acts on it.
 * The Set methods supply models, skeleton and pieces beforehand. Update turns the interface's
 * wobble and break records into pushes on the controller and a chosen broken pane, and Render
 * resets the controller after drawing. Panels are hidden through flags in the models' part
 * records, so draws that hide some show them again afterwards. The broken pane is the exception:
 * it stays hidden until the next break is set up.
 */
#include "cmn/render_qxgl/hrglass.h"

#include <utility>

#include "anim/skeleton/skeleton.h"
#include "cmn/render_qxgl/arena_effects.h"
#include "cmn/render_qxgl/hr_interface.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "lib/cmn/render_qxgl/render_model.h"
#include "platform/runtime/print.h"

namespace {

// Game render state 5: culling against the view volume.
constexpr int kViewCulling = 5;

// Without an instance or a model, both corners come out at the origin.
void Bounds(CRenderObjFastModel* instance, Vector4* min, Vector4* max) {
  Vector3 lo{0, 0, 0}, hi{0, 0, 0};
  if (instance && instance->GetRenderModel()) instance->GetRenderModel()->GetBounds(lo, hi);
  *min = {lo.x, lo.y, lo.z, 1.0f};
  *max = {hi.x, hi.y, hi.z, 1.0f};
}

int PartCount(CRenderObjFastModel* instance) { return instance ? instance->GetPartCount() : 0; }

// Byte 2 of a model's part record is the part's enable flag.
void ShowPart(const uint8_t* part, bool shown) {
  // The flag belongs to the model's record and not to a single draw, so a part left off stays off
  // in later draws.
  if (part) const_cast<uint8_t*>(part)[2] = shown ? 1 : 0;
}

int LookupBone(const char* name, void* skeleton) { return static_cast<CSkeleton*>(skeleton)->FindBone(name); }

PlayerLightSet g_glassLights;

}  // namespace

const PlayerLightSet& GLASS_LightSet() { return g_glassLights; }

// Every light gets a zero vector and white, and the ambient is full white too. The argument is
// ignored.
void GLASS_SetUpLighting(CRenderObj*) {
  constexpr LightColour kWhite = {255, 255, 255, 255};
  for (int i = 0; i < PlayerLightSet::kLights; ++i) g_glassLights.SetLight(i, {0, 0, 0, 0}, kWhite);
  g_glassLights.ambient = kWhite;
}

void GLASS_ApplyLightSet(CRenderObjFastModel* instance) { g_glassLights.ApplyToModel(instance); }

CHRGlass::CHRGlass() { GLASS_SetUpLighting(nullptr); }

CHRGlass::~CHRGlass() { ReleaseController(); }

void CHRGlass::ReleaseController() {
  // The controller goes first because it was handed the skeleton's record.
  CGlassController::Delete(controller);
  controller = nullptr;
  if (skeleton) skeleton->Release();
  RENDER_Delete(skeleton);
  skeleton = nullptr;
}

bool CHRGlass::SetController(CRenderObjFastModel* animated, void* skeletonImage, int32_t skeletonSize,
                             const void* layout, size_t size) {
  ReleaseController();
  animatedGlass = animated;
  animatedParts.clear();
  // Kept in part order, because DrawFlexing uses a group's number as the index of its panel.
  for (int i = 0; i < PartCount(animated); ++i) animatedParts.push_back(animated->GetPart(i));
  if (skeletonImage) {
    skeleton = RENDER_New<CSkeleton>("CSkeleton");
    if (skeleton) skeleton->Load(skeletonImage, skeletonSize);
    if (skeleton && !skeleton->Record()) {
      PRINT_print(PRINT_GRAPHICS, "CHRGlass::SetController - no skeleton in the glass skeleton file\n");
      // Drops the unusable skeleton, so the controller below is created with 0 bones and no
      // lookup.
      ReleaseController();
    }
  }
  controller = CGlassController::Create(layout, size, skeleton ? skeleton->BoneCount() : 0,
                                        skeleton ? LookupBone : nullptr, skeleton);
  if (controller && skeleton) controller->SetSkeleton(skeleton->Record());
  return controller != nullptr;
}

CRenderObjFastModel* CHRGlass::StencilInstance(int i) const {
  return i >= 0 && i < static_cast<int>(stencilInstances.size()) ? stencilInstances[static_cast<size_t>(i)] : nullptr;
}

// Both arrays must hold count entries, and entry i of each belongs to the same model.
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
  // Makes both lists equally long, so one model index serves both. A missing instance becomes
  // null, which the drawing code skips.
  breakInstances.resize(breakModels.size(), nullptr);
  brokenModel = brokenPane = hiddenGroup = -1;
  breakRunning = false;
}

int CHRGlass::SetPieces(const GlassPieceSource (&sources)[HR_GLASS_PIECES], CClock* clock) {
  int built = 0;
  for (int i = 0; i < HR_GLASS_PIECES; ++i) {
    const GlassPieceSource& source = sources[i];
    built += pieces[i].Build(source.skeleton, source.skeletonSize, source.animation, source.animationSize,
                             source.instance, clock);
  }
  return built;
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
  // The mode can only be raised from here: a wobble makes it flexing, and a break overrides that.
  // Without an interface the glass stays still.
  drawMode = kGlassStill;
  const CHRInterface* hri = CHRInterface::Instance();
  if (!hri) return;
  for (const HRGlassWobble& wobble : hri->glassWobbles) {
    if (!wobble.active || !controller) continue;
    controller->Push({wobble.x, wobble.y, wobble.z, 1.0f}, wobble.amplitude, HR_GLASS_WOBBLE_RADIUS);
    drawMode = kGlassFlexing;
  }
  if (breakModels.empty()) return;
  // Called even when no break is on, so that a negative time can clear breakRunning.
  UpdateBreak();
  if (hri->glassBreak.time >= 0.0f) drawMode = kGlassBreaking;
}

// The record's time works in both directions. A value of 0 or more starts a break; from then on
// the first piece's frame is written back into it. A negative value ends the break.
void CHRGlass::UpdateBreak() {
  HRGlassBreak& record = CHRInterface::Instance()->glassBreak;
  if (record.time < 0.0f) {
    breakRunning = false;
    return;
  }
  if (breakRunning) {
    // The break's time is the first piece's frame while it flies.
    if (pieces[0].CurrentFrame() >= 0.0f) record.time = pieces[0].CurrentFrame();
    return;
  }
  int model = -1, pane = -1;
  // If no pane is chosen, nothing has changed yet and the next Update tries again.
  if (!GLASS_ChooseBreak(breakModels, {record.x, record.y, record.z, 1.0f}, &model, &pane)) return;
  brokenModel = model;
  brokenPane = pane;
  for (Glass::SAnimMgr& piece : pieces) piece.Start(record.time);
  // Goes through every model, so that a pane hidden by an earlier break is shown again.
  for (int m = 0; m < static_cast<int>(breakModels.size()); ++m) ShowPanes(m, m == model ? pane : -1);
  const CGlassBreakModel& chosen = breakModels[static_cast<size_t>(model)];
  if (controller) {
    // The middle of the model's box finds the nearest bone, whose group is the animated panel to
    // leave out. A box from x 100 to 300 searches from 200.
    const float x = (chosen.boundsMin.x + chosen.boundsMax.x) * 0.5f;
    const float z = (chosen.boundsMin.z + chosen.boundsMax.z) * 0.5f;
    hiddenGroup = controller->Bone(controller->NearestBone(x, z)).group;
  }
  breakRunning = true;
}

// Limits the draw to a run of panes: firstPane 2 with paneCount 3 shows panes 2, 3 and 4. A
// paneCount of 0 hides every listed pane, while a negative one leaves the flags alone and draws
// the model as it is.
void CHRGlass::DrawStencilModel(int model, int firstPane, int paneCount) {
  CRenderObjFastModel* instance = StencilInstance(model);
  if (!instance) return;
  const std::vector<CGlassPaneStencil>& panes = stencilModels[static_cast<size_t>(model)].panes;
  const int count = static_cast<int>(panes.size());
  for (int i = 0; paneCount >= 0 && i < count; ++i)
    ShowPart(instance->GetPart(panes[static_cast<size_t>(i)].part), i >= firstPane && i < firstPane + paneCount);
  instance->RenderWithCallbacks();
  for (int i = 0; paneCount >= 0 && i < count; ++i) ShowPart(instance->GetPart(panes[static_cast<size_t>(i)].part), true);
}

void CHRGlass::ShowPanes(int model, int hiddenPane) {
  CRenderObjFastModel* instance = breakInstances[static_cast<size_t>(model)];
  if (!instance) return;
  for (const CGlassPane& pane : breakModels[static_cast<size_t>(model)].panes)
    ShowPart(instance->GetPart(pane.part), pane.part != hiddenPane);
}

// An index outside the parts is ignored, so a hiddenGroup of -1 hides nothing.
void CHRGlass::ShowAnimatedPart(int part, bool shown) {
  if (part >= 0 && part < static_cast<int>(animatedParts.size())) ShowPart(animatedParts[static_cast<size_t>(part)], shown);
}

void CHRGlass::ShowAnimatedParts(bool shown) {
  for (const uint8_t* part : animatedParts) ShowPart(part, shown);
}

void CHRGlass::DrawAnimated() {
  if (animatedGlass) animatedGlass->RenderWithCallbacks();
}

// The shared animation buffer holds whatever was drawn last: the rest pose is
// evaluated again before each draw.
void CHRGlass::DrawAnimatedAtRest() {
  if (controller) controller->ResetPose();
  DrawAnimated();
}

// Each touched group's panels drawn in its own pose, then the untouched ones
// once at rest.
void CHRGlass::DrawFlexing() {
  if (!controller || !controller->AnyGroupTouched()) {
    DrawAnimatedAtRest();
    return;
  }
  // With four panels and only group 1 touched, panel 1 is drawn alone in its bent pose, then
  // panels 0, 2 and 3 together at rest: two draws in all.
  ShowAnimatedParts(false);
  bool untouched = false;
  const int parts = static_cast<int>(animatedParts.size());
  for (int group = 0; group < parts; ++group) {
    if (!controller->GroupTouched(group)) {
      untouched = true;
      continue;
    }
    ShowAnimatedPart(group, true);
    controller->WritePose(group);
    DrawAnimated();
    // Returns to rest so that one group's bend does not carry over into the next draw.
    controller->ResetPose();
    ShowAnimatedPart(group, false);
  }
  if (untouched) {
    for (int group = 0; group < parts; ++group) ShowAnimatedPart(group, !controller->GroupTouched(group));
    DrawAnimatedAtRest();
  }
  ShowAnimatedParts(true);
}

// Call only while breakRunning is set: before a break is chosen both indices are -1.
void CHRGlass::DrawPieces() {
  const CGlassPane& pane = breakModels[static_cast<size_t>(brokenModel)].panes[static_cast<size_t>(brokenPane)];
  // View culling is off just for the pieces, and the pop below must match this push.
  CRender::PushGameRenderState(kViewCulling, 0);
  for (Glass::SAnimMgr& piece : pieces) {
    if (!piece.Built()) continue;
    GLASS_ApplyLightSet(piece.Piece());
    piece.Draw(pane);
  }
  CRender::PopGameRenderState(kViewCulling);
}

void CHRGlass::DrawBroken() {
  if (breakRunning) DrawPieces();
  CRenderObjFastModel* broken = breakRunning ? breakInstances[static_cast<size_t>(brokenModel)] : nullptr;
  if (broken) {
    GLASS_ApplyLightSet(broken);
    broken->RenderWithCallbacks();
  }
  // Leaves out the animated panel nearest the break model, which has just been drawn in its place.
  ShowAnimatedPart(hiddenGroup, false);
  DrawAnimatedAtRest();
  ShowAnimatedParts(true);
}

void CHRGlass::DrawStill() {
  // A separate still model needs no pose; without one, the animated glass at rest stands in.
  if (still) {
    still->RenderWithCallbacks();
  } else {
    DrawAnimatedAtRest();
  }
}

void CHRGlass::Render() {
  switch (drawMode) {
    case kGlassFlexing:
      DrawFlexing();
      break;
    case kGlassBreaking:
      DrawBroken();
      break;
    default:
      DrawStill();
      break;
  }
  // Must come after the drawing, since DrawFlexing depends on the pushes made in Update.
  if (controller) controller->Reset();
}

// Has no flexing case, so bending glass is drawn as still here. Resetting the controller is left
// to Render.
void CHRGlass::RenderForStencil() {
  if (drawMode == kGlassBreaking) {
    DrawBroken();
  } else {
    DrawStill();
  }
}
