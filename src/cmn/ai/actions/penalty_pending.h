#pragma once
// The pending penalty list: penalties called and not yet assessed (10
// entries, filled in call order).

#include <cstdint>

constexpr int PENALTY_PENDING_ENTRIES = 10;

struct PendingPenalty {
  int32_t kind;  // the foul cause, 0 for an empty entry
  int32_t player;
  int32_t team;
  int32_t severity;  // 0x2 minor, 0x4 double minor, 0x8 major, 0x10 game misconduct
};

// Appends the penalty; a full list drops it with a debug print (false).
bool PENALTY_AddPending(int player, int cause, int severity);
const PendingPenalty& PENALTY_GetPending(int index);
int PENALTY_CountPending();
void PENALTY_ClearPending();
