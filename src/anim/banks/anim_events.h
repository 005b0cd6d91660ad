#pragma once
// The animation events of the game: modules name events by "event." symbols;
// while a bank module loads, each such name is registered (a small id becomes
// the symbol's value) and bound to the game event kind it sends. Firing a key
// of an event track then sends that game event with the key's value split
// into (high 16 bits, low 16 bits).

#include <cstdint>

#include "anim/objects/event_names.h"

// Event names the game knows and the game event kinds they send; "event.Phase"
// sends nothing (-1).
constexpr int kAnimEventNames = 18;
struct AnimEventName {
  const char* name;
  int kind;
};
extern const AnimEventName kAnimEventTable[kAnimEventNames];

// Creates the registry, the handlers and the handler table; nothing when they exist.
void ANIM_EventTable_Init();
void ANIM_EventTable_Shutdown();
// Registers the name and binds its id's handler: the id, found set, for one
// of the names above; 0 with found clear otherwise (the name stays registered).
int32_t ANIM_MapEventName(const char* name, bool& found);
// The resolver of bank modules: event names first, then the global symbol pool.
void* ANIM_ResolveBankSymbol(const char* name, bool& found);
// The handler table, indexed by event id, for EventTrack::FireEvents; null
// while no table exists.
void* const* ANIM_GetEventHandlers();
// The registry, null while none exists.
QXGLAnim::EventNameTable* ANIM_GetEventNames();
// The pair a key's value sends: its value + 0.0001 cut toward zero, then
// (value >> 16 with its sign, value & 0xFFFF).
void ANIM_SplitEventValue(float value, int32_t* high, int32_t* low);
