#pragma once
// The network interface layer's process-wide services: start-up and
// shutdown, the NIL lock, the NIL clock, the idle task, the event manager and
// the network configuration that owns the transport and every connection.

#include <cstdint>

#include "platform/events/event_manager.h"
#include "platform/runtime/critical_section.h"

class NILIdleTask;
class NILNetConfig;
class CRealTimeClock;

// The NIL lock: a platform critical section, reentrant for its owner.
struct NILMutexObject;
// The NIL clock: a real-time clock counting milliseconds from its creation.
struct NILTimerObject;

// The event manager of the layer: refuses (assertion) types above 12.
class NILEventManagerObject;

extern NILMutexObject* NILMutex;
extern NILTimerObject* NILTimer;
extern NILIdleTask* NILIdleTaskObject;
extern NILEventManagerObject* NILEventManager;
extern NILNetConfig* NILConfig;

// Builds the layer once: timer, lock, idle task (a periodic task), event
// manager, configuration (the transport starts and the local address is
// found toward the route-probe destination, see NILSetRouteProbe).
void NILStartUp();
// Tears it down in the reverse order; nothing when not started.
void NILShutDown();
bool NILIsStarted();

// Where the local-address query looks for a route; the setting
// GELVARO_NET_ROUTE_PROBE, "24.1.1.1" by default. A UDP connect toward it only
// picks the interface and sends nothing.
constexpr const char* kNILRouteProbeDefault = "24.1.1.1";
const char* NILRouteProbe();

// Enters and leaves the NIL lock (nothing before start-up).
void NILLock();
void NILUnlock();
class NILLockHold {
 public:
  NILLockHold() { NILLock(); }
  ~NILLockHold() { NILUnlock(); }
  NILLockHold(const NILLockHold&) = delete;
  NILLockHold& operator=(const NILLockHold&) = delete;
};

// Elapsed NIL milliseconds (0 without a timer); the clock's rate, 1000.
uint32_t NILTime();
// Tests: NILTime reads clock instead of the timer (null puts the timer back).
void NILSetClock(uint32_t (*clock)());
int32_t NILTicksPerSecond();
// One run of the idle items under the NIL lock.
void PollIdle();
// The NIL event manager; null (assertion) when the layer has none.
EventManager* GetEventManager();

// "%d.%d.%d.%d", most significant byte first; text holds 16 bytes.
void FormatDottedAddress(uint32_t address, char* text);
void NILSleep(int milliseconds);
