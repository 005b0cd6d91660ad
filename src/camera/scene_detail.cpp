// Least scene detail: the table is kept, but not yet graded against the
// user's detail levels, and no player highlight or light level is set.
#include "camera/scene_detail.h"

#include <algorithm>

#include "cmn/render_qxgl/render_options.h"

namespace {

uint32_t effects[CM_CAMERA_SLOTS] = {};
DetailItem details[CM_DETAIL_ITEMS] = {};
int detailCount = 0;

int32_t Switch(uint32_t word, uint32_t bits) { return (word & bits) != 0 ? 1 : 0; }

}  // namespace

uint32_t CM_GetEffects(int slot) { return slot >= 0 && slot < CM_CAMERA_SLOTS ? effects[slot] : 0; }

void CM_SetEffects(int slot, uint32_t value) {
  if (slot >= 0 && slot < CM_CAMERA_SLOTS) effects[slot] = value;
}

void CM_ApplyEffects(int slot) {
  const uint32_t word = CM_GetEffects(slot);
  RenderSceneSettings& scene = g_RenderDetailSettings.scene;
  scene.scoreboardSwitch = Switch(word, CM_EFFECT_SCOREBOARD);
  scene.roofSwitch = Switch(word, CM_EFFECT_ROOF);
  scene.backBoardLight[0] = Switch(word, CM_EFFECT_BACKBOARD_A);
  scene.backBoardLight[1] = Switch(word, CM_EFFECT_BACKBOARD_B | CM_EFFECT_BACKBOARD_B2);
  scene.tunnelSwitch = Switch(word, CM_EFFECT_TUNNEL);
}

void CM_ClearDetail() { detailCount = 0; }

void CM_AddDetailItem(const char* name, int32_t* setting, float a, float b, float c, float d, float e,
                      int32_t flags) {
  if (detailCount >= CM_DETAIL_ITEMS) return;
  const auto unit = [](float w) { return std::clamp(w, 0.0f, 1.0f); };
  details[detailCount++] = DetailItem{name, setting, {unit(a), unit(b), unit(c), unit(d), unit(e)}, flags, 0};
}

int CM_DetailCount() { return detailCount; }

const DetailItem* CM_GetDetailItem(int i) { return i >= 0 && i < detailCount ? &details[i] : nullptr; }
