#pragma once
// The glass above the boards as one render object of the "Glass Group": it
// pushes the flexing glass with the frame's glass wobbles, starts a break in
// the pane nearest the break point, and draws the whole glass still, flexing
// or breaking. Its break models also answer whether a point lies on a
// breakable pane, and its stencil models give the glass reflections their
// panes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cmn/render_qxgl/glass_controller.h"
#include "cmn/render_qxgl/glass_pieces.h"
#include "cmn/render_qxgl/glass_panes.h"
#include "cmn/render_qxgl/light_sets.h"
#include "lib/cmn/render_qxgl/render_obj.h"

class CClock;
class CRenderObjFastModel;
class CSkeleton;

constexpr int HR_GLASS_TYPE = 1019;
// The reach of a glass wobble's push.
constexpr float HR_GLASS_WOBBLE_RADIUS = 500.0f;
// The pieces a broken pane shatters into.
constexpr int HR_GLASS_PIECES = 4;

// A shattering piece's model with its skeleton and animation modules.
struct GlassPieceSource {
  CRenderObjFastModel* instance;
  const void* skeleton;
  int32_t skeletonSize;
  const void* animation;
  int32_t animationSize;
};

enum GlassDrawMode { kGlassFlexing = 0, kGlassBreaking = 1, kGlassStill = 2 };

// The one light set every glass instance is drawn with: three lights without
// a direction and the ambient colour, all opaque white.
const PlayerLightSet& GLASS_LightSet();
// The "Glass Group"'s pre-draw: builds the glass light set again.
void GLASS_SetUpLighting(CRenderObj* group);
// Hands the glass light set to a glass instance (nothing for null).
void GLASS_ApplyLightSet(CRenderObjFastModel* instance);

class CHRGlass final : public CRenderObj {
 public:
  CHRGlass();
  ~CHRGlass() override;

  // The simpler whole-glass model drawn while the glass is still (may be null).
  void SetStill(CRenderObjFastModel* pcglass) { still = pcglass; }
  // Replaces any previous controller and skeleton; the glass skeleton module
  // (may be null) poses the animated glass, part j of which shows the panels
  // of group j. False (no controller) when the layout is refused.
  bool SetController(CRenderObjFastModel* animatedGlass, void* skeletonImage, int32_t skeletonSize,
                     const void* layout, size_t size);
  bool SetController(CRenderObjFastModel* animatedGlass, const void* layout, size_t size) {
    return SetController(animatedGlass, nullptr, 0, layout, size);
  }
  // One break model per instance over its pane boxes; the piece extent
  // scales the shatter pieces onto a pane.
  void SetBreakModels(int count, CRenderObjFastModel* const* instances, const std::vector<PaneBox>* paneBoxes,
                      const Vector3& pieceExtent);
  // Break models already built, with their instances (an instance may be null).
  void SetBreakModels(std::vector<CGlassBreakModel> models, std::vector<CRenderObjFastModel*> instances);
  void SetStencilModels(int count, CRenderObjFastModel* const* instances, const std::vector<PaneBox>* paneBoxes);
  // The four animation sets of the shattering pieces, on the clock; a piece
  // whose modules are refused is not drawn. The number of sets built.
  int SetPieces(const GlassPieceSource (&sources)[HR_GLASS_PIECES], CClock* clock);

  void Update() override;
  void Render() override;
  // Draws the glass into the stencil buffer: breaking or still.
  void RenderForStencil();
  int GetType() const override { return HR_GLASS_TYPE; }

  bool IsOnBreakablePane(const Vector4& point) const { return GLASS_IsOnBreakablePane(breakModels, point); }

  int DrawMode() const { return drawMode; }
  CGlassController* Controller() const { return controller; }
  const std::vector<CGlassBreakModel>& BreakModels() const { return breakModels; }
  const std::vector<CGlassStencilModel>& StencilModels() const { return stencilModels; }
  int BrokenModel() const { return brokenModel; }
  int BrokenPane() const { return brokenPane; }
  int HiddenGroup() const { return hiddenGroup; }
  bool BreakRunning() const { return breakRunning; }
  CSkeleton* Skeleton() const { return skeleton; }
  const Glass::SAnimMgr& Piece(int i) const { return pieces[i]; }
  CRenderObjFastModel* StencilInstance(int i) const;
  // Stencil model i with only its panes first .. first + count - 1 shown
  // (count below 0: every pane); its panes are all shown again afterwards.
  void DrawStencilModel(int model, int firstPane, int paneCount);

 private:
  void ReleaseController();
  void UpdateBreak();
  void ShowPanes(int model, int hiddenPane);
  void ShowAnimatedParts(bool shown);
  void ShowAnimatedPart(int part, bool shown);
  void DrawAnimated();
  void DrawAnimatedAtRest();
  void DrawFlexing();
  void DrawPieces();
  void DrawBroken();
  void DrawStill();

  CRenderObjFastModel* still = nullptr;
  CGlassController* controller = nullptr;
  CSkeleton* skeleton = nullptr;
  CRenderObjFastModel* animatedGlass = nullptr;
  std::vector<const uint8_t*> animatedParts;
  int drawMode = kGlassStill;
  std::vector<CGlassBreakModel> breakModels;
  std::vector<CRenderObjFastModel*> breakInstances;
  std::vector<CGlassStencilModel> stencilModels;
  std::vector<CRenderObjFastModel*> stencilInstances;
  int brokenModel = -1;
  int brokenPane = -1;
  int hiddenGroup = -1;
  bool breakRunning = false;
  Glass::SAnimMgr pieces[HR_GLASS_PIECES];
};
