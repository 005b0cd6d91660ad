#pragma once
// The line-slot kinds of a team and where each slot's flag stands in a roster
// position's 64-flag line row.

#include <cstdint>

enum LineSlotKind : int32_t {
  LINE_SC1 = 0, LINE_SC2, LINE_SC3, LINE_SC4,
  LINE_D1, LINE_D2, LINE_D3,
  LINE_5PP1, LINE_5PP2,
  LINE_4PP1, LINE_4PP2,
  LINE_4PK1, LINE_4PK2,
  LINE_3PK1, LINE_3PK2,
  LINE_EXTRA, LINE_GOAL, LINE_SHOOTOUT, LINE_HERO,
};

constexpr int32_t LINE_KINDS = 19;
constexpr int32_t LINE_MAX_SLOTS = 5;
constexpr int32_t LINE_ROW_FLAGS = 64;
// A line table entry that holds nobody.
constexpr int32_t LINE_EMPTY = 255;

// One roster position's flags: kinds 0..14 in kind order, then HERO, SHOOTOUT,
// GOAL and EXTRA, slot order within a kind.
using LineRow = uint8_t[LINE_ROW_FLAGS];

// The slots of a kind; 0 for a kind outside 0..18.
int32_t LineSlot_Count(int32_t kind);
// The flag of (kind, slot) in a line row; -1 when the kind or slot is outside.
int32_t LineSlot_FlagIndex(int32_t kind, int32_t slot);

// The role of each slot, by playing position: the slots of the scoring lines,
// pairs and special units that take a centre, a left or right wing, a left or
// right defenceman.
enum LineSlotRole : int32_t { LINE_ROLE_LW, LINE_ROLE_C, LINE_ROLE_RW, LINE_ROLE_LD, LINE_ROLE_RD, LINE_ROLE_OTHER };
// The role of (kind, slot); LINE_ROLE_OTHER for extra attackers, goalies,
// shooters and heroes, and for a slot outside its kind.
LineSlotRole LineSlot_Role(int32_t kind, int32_t slot);
// The slot of a kind that plays a role, -1 when the kind has none.
int32_t LineSlot_SlotOfRole(int32_t kind, LineSlotRole role);
