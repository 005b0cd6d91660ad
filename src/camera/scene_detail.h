#pragma once
// The scene-effect word of each camera slot, which switches parts of the
// arena (scoreboard, roof, tunnel, back-board lights) by camera situation,
// and the render detail table, which switches optional render settings by
// the user's detail levels.

#include <cstdint>

constexpr int CM_CAMERA_SLOTS = 2;
constexpr int CM_DETAIL_ITEMS = 32;

enum SceneEffectBits : uint32_t {
  CM_EFFECT_SCOREBOARD = 1u << 0,
  CM_EFFECT_ROOF = 1u << 1,
  CM_EFFECT_BACKBOARD_A = 1u << 4,
  CM_EFFECT_BACKBOARD_B = 1u << 5,
  CM_EFFECT_TUNNEL = 1u << 6,
  CM_EFFECT_BACKBOARD_B2 = 1u << 7,
};

// Slot 0 or 1; another slot gives 0 and is not written.
uint32_t CM_GetEffects(int slot);
void CM_SetEffects(int slot, uint32_t value);
// The effect sets. Each replaces the slot's word; on slot 0 they also clear
// the player highlights, and the live set raises the on-play flag that the
// others clear.
void CM_ClearEffects(int slot);
void CM_SetLiveEffects(int slot);
void CM_SetReplayEffects(int slot);
void CM_SetShotEffects(int slot);
bool CM_IsOnPlay();
// The slot's word to the scene switch words of the render settings, and the
// player light level from the on-play or off-play player detail.
void CM_ApplyEffects(int slot);

struct DetailItem {
  const char* name;
  int32_t* setting;
  float weights[5];
  int32_t flags;
  int32_t grade;
};

void CM_ClearDetail();
// Ignored when the table is full; weights clamped into 0..1.
void CM_AddDetailItem(const char* name, int32_t* setting, float a, float b, float c, float d, float e, int32_t flags);
int CM_DetailCount();
// Null outside the table.
const DetailItem* CM_GetDetailItem(int i);
// Grades the items 0..255 by score and switches each on while its grade is
// within the user's detail level for its kind (player or arena) and the
// on-play flag.
void CM_SelectDetail();

constexpr int32_t CM_DETAIL_PLAYER = 1;
constexpr int32_t CM_DETAIL_ABSOLUTE = 2;
