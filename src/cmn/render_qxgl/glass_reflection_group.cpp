#include "cmn/render_qxgl/glass_reflection_group.h"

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

// The player's reflection figure drawn with the image's matrix after its
// placement, then put back where it stood.
void DrawPlayerImage(const ReflectionImage& image, void* context) {
  const PlayerObject* player = static_cast<PlayerObjects*>(context)->Get(image.player);
  CRenderObjFastModel* figure = player ? PLAYEROBJ_AsModel(player->parts[PART_REFLECTION_SKIN]) : nullptr;
  if (!figure) return;
  const Matrix4 placement = figure->matrix;
  placement.Multiply(figure->matrix, image.matrix);
  figure->Render();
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
  manager.Setup(glass, halfWidth, arenaDetail);
  ApplyTuner(arenaDetail);
}

void GlassReflectionGroup::ApplyTuner(int arenaDetail) {
  const GlassReflectionSettings settings = GLASSREFL_TunerSettings();
  manager.SetDrawSettings(settings);
  manager.ApplySettings(arenaDetail, settings.culling, nullptr, nullptr);
}

void GlassReflectionGroup::Update(const LodView& view, const CRenderObjGroup& shadows) {
  manager.BeginFrame();
  if (!players) return;
  manager.SetViewTest(InView, const_cast<LodView*>(&view));
  for (const CRenderObj* node = shadows.FirstChild(); node; node = node->next) {
    for (int j = 0; j < players->Count(); ++j) {
      const PlayerObject* player = players->Get(j);
      if (!IsShadowOf(*player, node)) continue;
      const Vector3 at = player->lodItem.WorldPosition();
      manager.Offer(j, {at.x, at.y, at.z, 1.0f});
      break;
    }
  }
  manager.SetViewTest(nullptr, nullptr);
}

void GlassReflectionGroup::Render() {
  if (!visible) return;
  manager.Draw(SHADOW_DrawCount(), DrawPlayerImage, players);
}
