/*
 * Keeps the four last-event records in zeroed static storage and returns read-only pointers to
 * them, so a pointer fetched once also shows later events.
 */
#include "cmn/ai/events/event_copies.h"

constinit LastShotEvent g_LastShotEvent = {};
constinit LastCheckEvent g_LastCheckEvent = {};
constinit LastGoalEvent g_LastGoalEvent = {};
constinit LastPenaltyEvent g_LastPenaltyEvent = {};

const LastShotEvent* EVENTS_GetLastShotOutcome() { return &g_LastShotEvent; }

const LastCheckEvent* EVENTS_GetLastCheck() { return &g_LastCheckEvent; }

const LastPenaltyEvent* EVENTS_GetLastPenalty() { return &g_LastPenaltyEvent; }

const LastGoalEvent* EVENTS_GetLastGoal() { return &g_LastGoalEvent; }
