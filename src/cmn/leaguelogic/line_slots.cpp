/*
 * Answers, for a line kind and slot, how many slots there are, which flag in a line row belongs to
 * the slot and which playing position fills it. The lookups check their range through
 * LineSlot_Count before they touch a table, so a bad kind or slot gets a neutral answer.
 */
#include "cmn/leaguelogic/line_slots.h"

namespace {

constexpr int32_t COUNTS[LINE_KINDS] = {3, 3, 3, 3, 2, 2, 2, 5, 5, 4, 4, 4, 4, 3, 3, 2, 2, 5, 5};
// Where each kind's first flag stands in a line row.
constexpr int32_t FIRST_FLAG[LINE_KINDS] = {0, 3, 6, 9, 12, 14, 16, 18, 23, 28, 32, 36, 40, 44, 47, 62, 60, 55, 50};

constexpr LineSlotRole SC[] = {LINE_ROLE_LW, LINE_ROLE_C, LINE_ROLE_RW};
constexpr LineSlotRole PAIR[] = {LINE_ROLE_LD, LINE_ROLE_RD};
constexpr LineSlotRole FIVE[] = {LINE_ROLE_LW, LINE_ROLE_C, LINE_ROLE_RW, LINE_ROLE_LD, LINE_ROLE_RD};
constexpr LineSlotRole FOUR[] = {LINE_ROLE_LW, LINE_ROLE_C, LINE_ROLE_LD, LINE_ROLE_RD};
constexpr LineSlotRole THREE[] = {LINE_ROLE_C, LINE_ROLE_LD, LINE_ROLE_RD};

// The range tests rely on the enum order. A negative kind would match the first one, so callers
// reject it beforehand.
const LineSlotRole* roles(int32_t kind) {
  if (kind <= LINE_SC4) return SC;
  if (kind <= LINE_D3) return PAIR;
  if (kind <= LINE_5PP2) return FIVE;
  if (kind <= LINE_4PK2) return FOUR;
  if (kind <= LINE_3PK2) return THREE;
  return nullptr;
}

}  // namespace

int32_t LineSlot_Count(int32_t kind) { return kind >= 0 && kind < LINE_KINDS ? COUNTS[kind] : 0; }

int32_t LineSlot_FlagIndex(int32_t kind, int32_t slot) {
  if (slot < 0 || slot >= LineSlot_Count(kind)) return -1;
  // Slot 2 of kind 7 gives 18 + 2 = 20.
  return FIRST_FLAG[kind] + slot;
}

LineSlotRole LineSlot_Role(int32_t kind, int32_t slot) {
  if (slot < 0 || slot >= LineSlot_Count(kind)) return LINE_ROLE_OTHER;
  const LineSlotRole* table = roles(kind);
  return table ? table[slot] : LINE_ROLE_OTHER;
}

int32_t LineSlot_SlotOfRole(int32_t kind, LineSlotRole role) {
  for (int32_t slot = 0; slot < LineSlot_Count(kind); ++slot)
    if (LineSlot_Role(kind, slot) == role) return slot;
  return -1;
}
