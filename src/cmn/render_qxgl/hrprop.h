#pragma once
// Props: the small objects scripted scenes hand to players or set on the ice
// (hats, the trophy, medals, a water bottle, a table, a clipboard). The prop
// manager keeps one prop per prop slot of the render world and draws those
// CHRInterface reports active, each at its slot trajectory or at its
// holder's bone. A held prop stands at the bone's position turned by the
// slot's grip; the full bone pose comes with the players' animation parts.

#include <cstdint>

#include "lib/cmn/render_qxgl/render_obj.h"

class CRenderFastModel;
class CRenderObjFastModel;

constexpr int HRPROP_PROPS = 38;
// The scripted puck's slot: no model of its own.
constexpr int HRPROP_PUCK_SLOT = 17;

// The scene's character model slot of prop i; -1 none (also outside the table).
int HRPROP_ModelSlot(int prop);

class CHRProp final : public CRenderObj {
 public:
  static constexpr int kType = 1037;

  CHRProp(CRenderFastModel* model, int index);
  ~CHRProp() override;
  // Places the model at the slot's place and draws it; nothing without a model.
  void Render() override;
  int GetType() const override { return kType; }
  // The prop's place now (false when the slot has none).
  bool Placement(Matrix4* out) const;

  CRenderObjFastModel* instance = nullptr;
  int32_t index;
};

class CHRPropManager final : public CRenderObj {
 public:
  static constexpr int kType = 1038;
  static constexpr uint32_t kPropColour = 0x99999999u;

  // count props, prop i over models[modelSlots[i]] when that slot is not negative.
  CHRPropManager(int count, const int* modelSlots, CRenderFastModel* const* models);
  ~CHRPropManager() override;
  // Every active prop, in index order, with state value 1 pushed as the prop colour.
  void Render() override;
  int GetType() const override { return kType; }

  static CHRPropManager* Get();

  CHRProp** props = nullptr;
  int32_t count = 0;
};

// The scene's prop-manager factory: the 38 props over the scene's models.
CRenderObj* RENDER_MakePropManager(int props, CRenderFastModel* const* models);
