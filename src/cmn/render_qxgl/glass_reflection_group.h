#pragma once
// The character render system's glass-reflection group: once a frame the
// players drawn (the shadow list names them) are offered to the glass
// reflection sections, and the group draws their mirror images in the
// "Ice Above Group", each on the player's shadow figure in the reflection
// colour.

#include "cmn/render_qxgl/glass_reflections.h"
#include "cmn/render_qxgl/player_object_set.h"
#include "lib/cmn/render_qxgl/render_obj.h"

class CHRGlass;
class RenderSkin;
class PlayerObjects;
struct LodView;

// The arena detail of the play state: on-play in live play, else off-play.
int GLASSREFL_ArenaDetail();

class GlassReflectionGroup : public CRenderObjGroup {
 public:
  static constexpr int kType = 1052;
  int GetType() const override { return kType; }

  // The sections over the glass's stencil models (null glass: no images).
  void Setup(CHRGlass* glass, float halfWidth, int arenaDetail);
  // The tuner group's settings and the mode of the arena detail.
  void ApplyTuner(int arenaDetail);
  // The frame's sections: every player whose shadow is in the list is
  // offered where he stands; images out of the view are dropped when culling.
  void Update(const LodView& view, const CRenderObjGroup& shadows);
  using CRenderObjGroup::Update;
  // The stencil passes and images; nothing while hidden.
  void Render() override;

  GlassReflectionManager manager;
  PlayerObjects* players = nullptr;
  // The shadow figure each player drew this frame (the list's node; null
  // for a player without one), which his images draw.
  RenderSkin* shadowFigures[PLAYER_OBJECT_COUNT] = {};
};
