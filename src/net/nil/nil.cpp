/*
 * Builds and tears down the layer's process-wide objects and gives other code its lock, clock and
 * idle pump. NILConfig marks the started state: start-up returns at once while it is set, and
 * shutdown while it is null. Between the two, the periodic task runs idleCallback, which enters
 * PollIdle, takes the NIL lock and hands the current NIL time to the idle items.
 */
#include "net/nil/nil.h"

#include <atomic>
#include <cstdio>

#include "host/system/system.h"
#include "net/nil/idle.h"
#include "net/nil/net_config.h"
#include "net/nil/nil_alloc.h"
#include "net/nil/polling_receiver.h"
#include "platform/memory/memory.h"
#include "platform/runtime/debug_break.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"
#include "platform/runtime/thread.h"

// Wraps the platform section so that its block is counted; the section itself still needs CS_init
// after new and CS_delete before delete.
struct NILMutexObject : NILCounted<NILMutexObject> {
  static constexpr const char* kTag = "NILMutex";
  PlatformCS section;
};

struct NILTimerObject : NILCounted<NILTimerObject> {
  static constexpr const char* kTag = "NILTimer";
  CRealTimeClock clock;
};

class NILEventManagerObject final : public EventManager, public NILCounted<NILEventManagerObject> {
 public:
  static constexpr const char* kTag = "NILEventManager";
  static constexpr uint16_t kHighestType = 12;
  using NILCounted<NILEventManagerObject>::operator new;
  using NILCounted<NILEventManagerObject>::operator delete;

  NILEventManagerObject() : EventManager(10, NILPoolFlags()) {}
  EventNode* PostEvent(uint16_t type, bool immediate) override {
    // The limit is inclusive: type 12 reaches the base class, 13 gives null, so callers must check
    // the answer.
    if (type > kHighestType) {
      DebugBreakIfDebugged("NILEventManager::PostEvent - event type %u above %u\n", type, kHighestType);
      return nullptr;
    }
    return EventManager::PostEvent(type, immediate);
  }
};

NILMutexObject* NILMutex = nullptr;
NILTimerObject* NILTimer = nullptr;
NILIdleTask* NILIdleTaskObject = nullptr;
NILEventManagerObject* NILEventManager = nullptr;
NILNetConfig* NILConfig = nullptr;

namespace {

int idleCallback(int, int) {
  PollIdle();
  return 0;
}

}  // namespace

// An empty setting counts as unset and gives the default.
const char* NILRouteProbe() {
  const char* text = host::environment("GELVARO_NET_ROUTE_PROBE");
  return text && *text ? text : kNILRouteProbeDefault;
}

void NILStartUp() {
  if (NILConfig) return;
  NSMEM_pushpool(NILPoolFlags());
  // A timer that already exists is kept, so its clock is not restarted.
  if (!NILTimer) {
    NILTimer = new NILTimerObject;
    if (NILTimer) {
      NILTimer->clock.Start();
      NILTimer->clock.SetRate(1000, 1000);
    }
  }
  NILMutex = new NILMutexObject;
  if (NILMutex) CS_init(&NILMutex->section);
  NSMEM_poppool();
  if (NILIdleTaskObject) {
    DebugBreakIfDebugged("NILStartUp - an idle task exists already\n");
  } else if ((NILIdleTaskObject = new NILIdleTask)) {
    // Remembers whether the task was added, so that NILShutDown removes the callback only in that
    // case.
    NILIdleTaskObject->registered = SYNCTASK_add(idleCallback, -1, 0) != 0;
  }
  if (NILEventManager)
    DebugBreakIfDebugged("NILStartUp - an event manager exists already\n");
  else
    NILEventManager = new NILEventManagerObject;
  NILXUtilPollingCreate();
  NILConfig = new NILNetConfigSootwirePC(NILRouteProbe());
  // Stays as the printed text when the configuration could not be allocated; NILConfig is then
  // null and NILIsStarted answers false.
  char text[16] = "0.0.0.0";
  if (NILConfig) NILConfig->GetLocalAddressText(text);
  PRINT_print(PRINT_CONNECTION, "NIL - started: local address %s\n", text);
}

void NILShutDown() {
  if (!NILConfig) return;
  delete NILConfig;
  NILConfig = nullptr;
  NILXUtilPollingDestroy();
  if (!NILEventManager) DebugBreakIfDebugged("NILShutDown - no event manager\n");
  delete NILEventManager;
  NILEventManager = nullptr;
  // Counted only after the configuration is deleted, because its pump is itself an idle item.
  if (!NILIdleTaskObject || NILIdleTaskObject->Count() != 0)
    DebugBreakIfDebugged("NILShutDown - idle task absent or items left in it\n");
  if (NILIdleTaskObject && NILIdleTaskObject->registered) SYNCTASK_remove(idleCallback);
  delete NILIdleTaskObject;
  NILIdleTaskObject = nullptr;
  if (NILMutex) CS_delete(&NILMutex->section);
  delete NILMutex;
  NILMutex = nullptr;
  delete NILTimer;
  NILTimer = nullptr;
  // Read after the last delete, so a count above zero means blocks from NILAlloc are still held.
  PRINT_print(PRINT_CONNECTION, "NIL - shut down: %d live allocations, peak %d bytes\n", NILAllocCount.load(),
              NILAllocPeakBytes.load());
}

bool NILIsStarted() { return NILConfig != nullptr; }

void NILLock() {
  if (NILMutex) CS_enter(&NILMutex->section);
}

void NILUnlock() {
  if (NILMutex) CS_leave(&NILMutex->section);
}

namespace {

std::atomic<uint32_t (*)()> injectedClock{nullptr};

}  // namespace

uint32_t NILTime() {
  // Loaded once into a local, so a concurrent NILSetClock(nullptr) cannot clear the pointer
  // between the test and the call.
  if (uint32_t (*clock)() = injectedClock.load()) return clock();
  // The 32-bit value wraps after about 49.7 days; unsigned subtraction still gives the elapsed
  // time, as 5 - 4294967290 is 11.
  return NILTimer ? static_cast<uint32_t>(NILTimer->clock.Now()) : 0;
}

void NILSetClock(uint32_t (*clock)()) { injectedClock.store(clock); }

int32_t NILTicksPerSecond() { return NILTimer ? NILTimer->clock.rateB : 1000; }

void PollIdle() {
  // Held for the whole run; items may take the lock again because it is reentrant for its owner.
  NILLockHold hold;
  if (NILIdleTaskObject) NILIdleTaskObject->RunIdleItems(NILTime());
}

EventManager* GetEventManager() {
  if (!NILEventManager) DebugBreakIfDebugged("GetEventManager - the layer has no event manager\n");
  return NILEventManager;
}

void FormatDottedAddress(uint32_t address, char* text) {
  std::snprintf(text, 16, "%d.%d.%d.%d", static_cast<int>(address >> 24 & 0xFF), static_cast<int>(address >> 16 & 0xFF),
                static_cast<int>(address >> 8 & 0xFF), static_cast<int>(address & 0xFF));
}

void NILSleep(int milliseconds) { SLEEP_ms(milliseconds); }
