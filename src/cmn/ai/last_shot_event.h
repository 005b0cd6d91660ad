#pragma once
// Least shot-outcome record: nothing copies into it yet (the copy listener of
// game event 57 comes with the match's event broadcaster), and its fields are
// named when the shooting code lands. Zero from the start of the process, and
// not cleared at a match start.

#include <cstdint>

struct LastShotEvent {
  uint8_t bytes[52];
};
static_assert(sizeof(LastShotEvent) == 52);

extern LastShotEvent g_LastShotEvent;

// The record, for its readers (the stories of the automatic replays).
const LastShotEvent* EVENTS_GetLastShotOutcome();
