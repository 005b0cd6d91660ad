/*
 * Joins the reflection manager to the players and their shadows. Update starts a fresh frame,
 * finds the player behind each node of the shadow list, remembers the node as his figure and
 * offers his position; Render later has the manager call back once per image to draw that figure
 * mirrored. Update must therefore run before Render in a frame, and the remembered nodes must stay
 * alive between the two.
 */
#include "cmn/render_qxgl/glass_reflection_group.h"

#include <algorithm>
#include <iterator>

#include "cmn/ai/flow/game_flow.h"
#include "cmn/render_qxgl/lod_manager.h"
#include "cmn/render_qxgl/player_object_set.h"
#include "cmn/render_qxgl/render_options.h"
#include "cmn/render_qxgl/render_scene.h"
#include "cmn/render_qxgl/shadow_object.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"

namespace {

bool InView(const Vector4& centre, float radius, void* view) {
  return static_cast<const LodView*>(view)->SphereVisible({centre.x, centre.y, centre.z}, radius);
}

// The player's shadow figure, posed again and drawn with the image's matrix
// after its placement in the colour the group pushed (the reflection colour,
// whose alpha makes the image a faint figure in the glass), then put back
// where it stood.
void DrawPlayerImage(const ReflectionImage& image, void* context) {
  const auto* group = static_cast<const GlassReflectionGroup*>(context);
  // An index outside the array, or a player without a figure, draws nothing.
  RenderSkin* figure = image.player >= 0 && image.player < PLAYER_OBJECT_COUNT ? group->shadowFigures[image.player]
                                                                               : nullptr;
  if (!figure) return;
  // The copy is both the source of the product and the state to restore. Without the restore, a
  // player's second image would be mirrored from his first.
  const Matrix4 placement = figure->matrix;
  placement.Multiply(figure->matrix, image.matrix);
  figure->RenderSkin::Render();
  figure->matrix = placement;
}

// Whether the object is one of the player's shadows.
bool IsShadowOf(const PlayerObject& player, const CRenderObj* node) {
  return node && (player.parts[PART_SHADOW] == node || player.parts[PART_SIMPLE_SHADOW] == node);
}

}  // namespace

int GLASSREFL_ArenaDetail() {
  const bool live = RENDER_GameMode() == 1 && !GAMEFLOW_IsOutsidePlay();
  return live ? g_RenderOptions.onplayArena : g_RenderOptions.offplayArena;
}

void GlassReflectionGroup::Setup(CHRGlass* glass, float halfWidth, int arenaDetail) {
  // The manager takes the mode from the detail here, so ApplyTuner with the same detail finds it
  // unchanged and does not build the areas again.
  manager.Setup(glass, halfWidth, arenaDetail);
  ApplyTuner(arenaDetail);
}

void GlassReflectionGroup::ApplyTuner(int arenaDetail) {
  const GlassReflectionSettings settings = GLASSREFL_TunerSettings();
  manager.SetDrawSettings(settings);
  // No view test is left installed; Update sets one just for the time of its offers.
  manager.ApplySettings(arenaDetail, settings.culling, nullptr, nullptr);
}

void GlassReflectionGroup::Update(const LodView& view, const CRenderObjGroup& shadows) {
  // Images and figures are cleared before the check for players, so none from the last frame
  // survive when there are no players.
  manager.BeginFrame();
  std::fill(std::begin(shadowFigures), std::end(shadowFigures), nullptr);
  if (!players) return;
  manager.SetViewTest(InView, const_cast<LodView*>(&view));
  for (const CRenderObj* node = shadows.FirstChild(); node; node = node->next) {
    for (int j = 0; j < players->Count(); ++j) {
      const PlayerObject* player = players->Get(j);
      if (!IsShadowOf(*player, node)) continue;
      // The cast gives null for a shadow that is not a RenderSkin. The player is still offered,
      // and DrawPlayerImage then skips his images.
      if (j < PLAYER_OBJECT_COUNT) shadowFigures[j] = dynamic_cast<RenderSkin*>(const_cast<CRenderObj*>(node));
      const Vector3 at = player->lodItem.WorldPosition();
      manager.Offer(j, {at.x, at.y, at.z, 1.0f});
      break;
    }
  }
  // The test's context is the caller's view, so the pointer must not outlast this call.
  manager.SetViewTest(nullptr, nullptr);
}

void GlassReflectionGroup::Render() {
  if (!visible) return;
  // Below mode 2 the shadows already drawn reduce the number of images allowed.
  manager.Draw(SHADOW_DrawCount(), DrawPlayerImage, this);
}
