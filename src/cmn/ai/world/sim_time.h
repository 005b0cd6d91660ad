#pragma once
// Spans on the simulation clock. A reading is a signed 32-bit count that a
// restore, a replay or a peer's resynchronisation may set anywhere, so the
// span from an older reading is taken in 64 bits: it never overflows, and a
// clock set back gives a negative span rather than a wrapped one.

#include <cstdint>

#include "platform/runtime/game_timer.h"

// Simulation-clock units from then to now.
inline int64_t SIMTIME_Since(int32_t then) {
  return static_cast<int64_t>(g_ZYVTimer.simClock.Now()) - static_cast<int64_t>(then);
}
