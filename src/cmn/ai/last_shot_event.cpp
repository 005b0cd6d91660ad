/*
 * Keeps one zero-initialised record for the process and hands out its address.
 */
#include "cmn/ai/last_shot_event.h"

constinit LastShotEvent g_LastShotEvent = {};

const LastShotEvent* EVENTS_GetLastShotOutcome() { return &g_LastShotEvent; }
