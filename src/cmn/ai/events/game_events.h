#pragma once
// Game events of the match: numbered events with their payloads sent to the
// listeners registered at match start. The listeners belong to other services
// (statistics, cues, audio, story, camera, overlay, crowd, network, goalie);
// each service installs its handler for its group, and the match start
// registers every group's listener kind by kind in a fixed order.

#include <cstdint>

#include "cmn/ai/events/event_broadcaster.h"

constexpr int EVENT_KINDS = 111;
constexpr int EVENT_POOL_ENTRIES = 235;
constexpr int EVENT_REGISTRATIONS = 165;

enum EventGroup {
  EVENT_GROUP_STATISTICS,
  EVENT_GROUP_CUES,
  EVENT_GROUP_AUDIO,
  EVENT_GROUP_STORY,
  EVENT_GROUP_CAMERA,
  EVENT_GROUP_OVERLAY,
  EVENT_GROUP_CROWD,
  EVENT_GROUP_NETWORK,
  EVENT_GROUP_GOALIE,
  EVENT_GROUP_COPY,   // this service's copy listeners
  EVENT_GROUP_EMPTY,  // a listener that does nothing
  EVENT_GROUPS
};

// Installs a service's handler for its group (null: none); the copy and empty
// groups are this service's own and take no handler.
void EVENTS_SetGroupHandler(EventGroup group, GameEventListener handler);
// The listener the match start registers for a group.
GameEventListener EVENTS_GroupListener(EventGroup group);
// How many listeners of the group the match start registers for the kind.
int EVENTS_GroupSlots(int kind, EventGroup group);

// Creates the broadcaster and registers every listener; false (and nothing
// changed) when a broadcaster exists already.
bool EVENTS_Init();
// Clears and forgets the broadcaster when there is one.
void EVENTS_Shutdown();
// The broadcaster, null outside a match.
EventBroadcaster* EVENTS_Broadcaster();

// Sends kind with four values (-1 unused); all four -1 send a null payload.
// Without a broadcaster the event is dropped with a debug print.
void ZYVBC_BroadcastEvent(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d);
// For senders with a record of their own: the event goes out with that payload.
// Every event is stamped with the simulation clock's time and printed with
// it on the general channel.
void EVENTS_Send(int32_t kind, const void* payload);
