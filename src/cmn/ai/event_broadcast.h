#pragma once
// The game-event broadcaster: numbered game events with four arguments sent
// to the match's listeners.

#include <cstdint>

struct GameEventRecord {
  int kind;
  int32_t a, b, c, d;
};

// Sends game event kind with its four arguments.
void ZYVBC_BroadcastEvent(int kind, int32_t a, int32_t b, int32_t c, int32_t d);
// The last event broadcast and the count since program start.
GameEventRecord ZYVBC_LastEvent();
int ZYVBC_EventCount();
