#pragma once
// Each player's four penalty slots: slot 0 the penalty being served, slots
// 1 to 3 the ones that follow it. Players by handle (team × 20 + entry).

#include <cstdint>

constexpr int PENALTY_SLOTS = 4;
constexpr int PENALTY_PLAYERS = 40;

struct PenaltySlot {
  uint8_t active;
  int32_t seconds;  // penalty time left
};

// The slot, null outside the table.
PenaltySlot* PENALTY_Slot(int handle, int slot);
// Every slot of every player empty (the match start).
void PENALTY_ClearAll();
