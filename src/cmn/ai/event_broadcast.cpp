// Least broadcaster: keeps the last event; no listener is registered yet.
#include "cmn/ai/event_broadcast.h"

namespace {
GameEventRecord lastEvent = {-1, 0, 0, 0, 0};
int eventCount = 0;
}  // namespace

void ZYVBC_BroadcastEvent(int kind, int32_t a, int32_t b, int32_t c, int32_t d) {
  lastEvent = {kind, a, b, c, d};
  ++eventCount;
}

GameEventRecord ZYVBC_LastEvent() { return lastEvent; }

int ZYVBC_EventCount() { return eventCount; }
