#pragma once
// How a player's morale turns into a rating change, by the morale model's
// thresholds (highest first).

#include <cstdint>

class PlayerMorale {
 public:
  // The "MoralModifiers" entry of the first "MoralThresholds" entry that the
  // morale (50..100) reaches; 0 when none.
  static int32_t Modifier(int32_t morale);
};
