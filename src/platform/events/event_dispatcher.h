#pragma once
// The match's event-callback dispatcher: 20 numbered event slots, each with up
// to four handlers kept in the order they were added, and a ring of deferred
// events delivered once a frame. It exists between EVInit and EVShutdown; the
// meaning of each event number belongs to the senders and handlers.
// Handler arguments are pointer-sized, so that senders may pass the address
// of an object on 64-bit machines.

#include <cstdint>

constexpr int EV_EVENT_SLOTS = 20;
constexpr int EV_HANDLERS_PER_EVENT = 4;
// The deferred ring: one position always stays empty, so it holds 19 events.
constexpr int EV_RING_SLOTS = 20;
// The key of handlers added without one.
constexpr int32_t EV_NO_KEY = -1;

// The events game audio listens to: state codes of the fight and director
// code (codes 9 and 10 drive the door sound), presentation codes 0-5 of the
// screen transitions and the renderer, ceremony codes, and the sound tags of
// the animation and script players (the acting player's handle as context,
// his position or none, the tag's sound id and extra value).
enum EVDispatcherEvents : int {
  EV_STATE_CODES = 1,
  EV_PRESENTATION = 10,
  EV_CEREMONY = 12,
  EV_SOUND_TAG = 15,
};

using EVArg = intptr_t;
using EVHandler = void (*)(EVArg a, EVArg b, EVArg c, EVArg d);

// Makes the dispatcher with empty slots and an empty ring, enabled, without context.
void EVInit();
void EVShutdown();
// While disabled, EVSend sends nothing; posting and EVUpdate go on.
void EVEnable();
void EVDisable();
// The first two arguments of EVSendWithContext; returns the value.
EVArg EVSetContext(EVArg value, void* pointer);
// A null handler removes the handler with the key (false when there is none).
// A handler whose key is present replaces it in place; otherwise it is added
// at the end. False when the event number is outside 0..19 or the slot holds
// four handlers already.
bool EVAddKeyedHandler(int32_t key, int event, EVHandler handler);
// EVAddKeyedHandler(EV_NO_KEY, ...): a second call replaces the first.
bool EVAddHandler(int event, EVHandler handler);
// Calls the event's handlers now, in position order.
void EVSend(EVArg a, EVArg b, int event, EVArg c, EVArg d);
void EVSendWithContext(int event, EVArg c, EVArg d);
// Queues the event for the next EVUpdate; false when the ring is full.
bool EVPost(EVArg a, EVArg b, int event, EVArg c, EVArg d);
// Delivers the events posted before the call; those posted by the handlers
// wait for the next one.
void EVUpdate();
