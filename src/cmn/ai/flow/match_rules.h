#pragma once
// The match's rules as the set-up block's rules word holds them.

#include <cstdint>

#include "cmn/ai/game_setup.h"

inline uint32_t RULESWORD_Field(int shift, uint32_t mask) { return (g_GameSetup.data.rulesWord >> shift) & mask; }
// The clock-speed setting, 0 to 15 (bits 2-5). The game clock reads it as
// ticks per game second - 5; the team momentum reads the same four bits as
// its slider s (RULESWORD_MomentumSlider).
inline int RULESWORD_ClockSpeed() { return static_cast<int>(RULESWORD_Field(2, 15)); }
inline int RULESWORD_MomentumSlider() { return RULESWORD_ClockSpeed(); }
// Fighting, 0 to 3 (bits 23-24); the fights read it as the momentum threshold.
inline int RULESWORD_Fighting() { return static_cast<int>(RULESWORD_Field(23, 3)); }
constexpr int32_t AI_MOMENTUM_NEVER = 100000000;
// The team momentum a fight needs, by the Fighting setting: 100000000 (no
// fights), 650, 500, 375.
inline int32_t AI_GetMomentumThreshold() {
  constexpr int32_t kThresholds[4] = {AI_MOMENTUM_NEVER, 650, 500, 375};
  return kThresholds[RULESWORD_Fighting()];
}
inline bool RULESWORD_Offsides() { return RULESWORD_Field(9, 1) != 0; }
inline bool RULESWORD_Icing() { return RULESWORD_Field(10, 1) != 0; }
inline bool RULESWORD_TwoLinePass() { return RULESWORD_Field(11, 1) != 0; }
// TieBreak, the overtime mode 0 to 7 (bits 19-21).
inline int RULESWORD_TieBreak() { return static_cast<int>(RULESWORD_Field(19, 7)); }
// RefType 0 to 3 (bits 25-26).
inline int RULESWORD_RefType() { return static_cast<int>(RULESWORD_Field(25, 3)); }
