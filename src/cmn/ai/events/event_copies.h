#pragma once
// The latest payloads of four game-event kinds, copied by their copy listeners
// (body check 90, goal 22, shot outcome 57, penalty assessed 49). Zero from the
// start of the process, overwritten by each new event of the kind, never cleared.

#include <cstdint>

struct LastShotEvent {
  uint8_t bytes[52];
};
static_assert(sizeof(LastShotEvent) == 52);

struct LastCheckEvent {
  uint8_t bytes[40];
};
struct LastGoalEvent {
  uint8_t bytes[100];
};
struct LastPenaltyEvent {
  uint8_t bytes[72];
};

extern LastShotEvent g_LastShotEvent;
extern LastCheckEvent g_LastCheckEvent;
extern LastGoalEvent g_LastGoalEvent;
extern LastPenaltyEvent g_LastPenaltyEvent;

const LastShotEvent* EVENTS_GetLastShotOutcome();
const LastCheckEvent* EVENTS_GetLastCheck();
const LastPenaltyEvent* EVENTS_GetLastPenalty();
const LastGoalEvent* EVENTS_GetLastGoal();
