/*
 * Keeps two static tables. One holds a word of bits per camera slot, which the set functions store
 * and CM_ApplyEffects later spreads over the scene settings as 0 or 1. The other lists optional
 * settings, filled by CM_AddDetailItem and resolved by CM_SelectDetail. Both paths read the
 * on-play flag to choose between on-play and off-play levels, so slot 0's effect set has to be
 * chosen before either is applied.
 */
#include "camera/scene_detail.h"

#include <algorithm>
#include <cmath>

#include "camera/camera_hilights.h"
#include "cmn/render_qxgl/player_objects.h"
#include "cmn/render_qxgl/render_options.h"

namespace {

uint32_t effects[CM_CAMERA_SLOTS] = {};
DetailItem details[CM_DETAIL_ITEMS] = {};
int detailCount = 0;
bool onPlay = false;

// A grade made a whole number: 0.499999 toward zero, then rounded.
int32_t Whole(float grade) { return static_cast<int32_t>(std::lround(grade < 0 ? grade + 0.499999f : grade - 0.499999f)); }

// The on-play flag is shared by the whole module, but slot 0 alone decides it: a new set on slot 1
// changes neither the flag nor the highlights.
void SetSlotWord(int slot, uint32_t word, bool live) {
  CM_SetEffects(slot, word);
  if (slot != 0) return;
  CM_ClearPlayerHighlights();
  onPlay = live;
}

int32_t Switch(uint32_t word, uint32_t bits) { return (word & bits) != 0 ? 1 : 0; }

}  // namespace

uint32_t CM_GetEffects(int slot) { return slot >= 0 && slot < CM_CAMERA_SLOTS ? effects[slot] : 0; }

void CM_SetEffects(int slot, uint32_t value) {
  if (slot >= 0 && slot < CM_CAMERA_SLOTS) effects[slot] = value;
}

void CM_ClearEffects(int slot) { SetSlotWord(slot, 0, false); }

void CM_SetLiveEffects(int slot) { SetSlotWord(slot, 0, true); }

void CM_SetReplayEffects(int slot) { SetSlotWord(slot, CM_EFFECT_SCOREBOARD | CM_EFFECT_ROOF, false); }

void CM_SetShotEffects(int slot) { SetSlotWord(slot, CM_EFFECT_ROOF, false); }

bool CM_IsOnPlay() { return onPlay; }

void CM_ApplyEffects(int slot) {
  const uint32_t word = CM_GetEffects(slot);
  RenderSceneSettings& scene = g_RenderDetailSettings.scene;
  scene.scoreboardSwitch = Switch(word, CM_EFFECT_SCOREBOARD);
  scene.roofSwitch = Switch(word, CM_EFFECT_ROOF);
  scene.backBoardLight[0] = Switch(word, CM_EFFECT_BACKBOARD_A);
  scene.backBoardLight[1] = Switch(word, CM_EFFECT_BACKBOARD_B | CM_EFFECT_BACKBOARD_B2);
  scene.tunnelSwitch = Switch(word, CM_EFFECT_TUNNEL);
  const int32_t detail = onPlay ? g_RenderOptions.onplayPlayer : g_RenderOptions.offplayPlayer;
  if (PlayerRenderTable* table = RENDER_GetPlayerTable()) table->lightLevel = static_cast<float>(detail) / 255.0f;
}

void CM_ClearDetail() { detailCount = 0; }

void CM_AddDetailItem(const char* name, int32_t* setting, float a, float b, float c, float d, float e,
                      int32_t flags) {
  if (detailCount >= CM_DETAIL_ITEMS) return;
  const auto unit = [](float w) { return std::clamp(w, 0.0f, 1.0f); };
  // The name and setting pointers are stored as given, so what they point to must last until
  // CM_ClearDetail.
  details[detailCount++] = DetailItem{name, setting, {unit(a), unit(b), unit(c), unit(d), unit(e)}, flags, 0};
}

int CM_DetailCount() { return detailCount; }

const DetailItem* CM_GetDetailItem(int i) { return i >= 0 && i < detailCount ? &details[i] : nullptr; }

void CM_SelectDetail() {
  // The highest score among the relative items becomes the divisor; absolute items are left out so
  // that they cannot shift the others' grades.
  float most = 0.0f;
  for (int i = 0; i < detailCount; ++i)
    if (!(details[i].flags & CM_DETAIL_ABSOLUTE)) most = std::max(most, details[i].weights[0]);
  DetailItem* listed[CM_DETAIL_ITEMS];
  int count = 0;
  for (int i = 0; i < detailCount; ++i) {
    DetailItem& item = details[i];
    const float score = item.weights[0];
    if (item.flags & CM_DETAIL_ABSOLUTE) {
      item.grade = Whole(score * 255.0f);
      continue;
    }
    // Every score 0 leaves nothing to rank: the grades stay 0.
    item.grade = most > 0.0f ? Whole(score / most * 255.0f) : 0;
    listed[count++] = &item;
  }
  if (most > 0.0f) {
    std::stable_sort(listed, listed + count, [](const DetailItem* a, const DetailItem* b) { return a->grade < b->grade; });
    float running = 0.0f;
    for (int i = 0; i < count; ++i) {
      // Grades now follow rank, not score: three items get 85, 170 and 255 however close their
      // scores were, and ties keep the order of adding.
      running += 255.0f / static_cast<float>(count);
      listed[i]->grade = Whole(running);
    }
  }
  for (int i = 0; i < detailCount; ++i) {
    DetailItem& item = details[i];
    const bool player = (item.flags & CM_DETAIL_PLAYER) != 0;
    const int32_t limit = player ? (onPlay ? g_RenderOptions.onplayPlayer : g_RenderOptions.offplayPlayer)
                                 : (onPlay ? g_RenderOptions.onplayArena : g_RenderOptions.offplayArena);
    // Low grades are the last to go: with grades 85, 170 and 255, a limit of 200 leaves the first
    // two on.
    if (item.setting) *item.setting = item.grade <= limit ? 1 : 0;
  }
}
