#pragma once
// Platform events embedded by their owners: an automatic-reset event wakes one
// waiter per signal and resets itself; a manual-reset event stays signalled
// and wakes every waiter until it is reset.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

struct PlatformEvent {
  std::mutex mutex;
  std::condition_variable changed;
  bool created = false;
  bool manualReset = false;
  bool signalled = false;
};

// Makes an automatic-reset event, not signalled; true.
bool EVENT_create(PlatformEvent* event);
// Makes a manual-reset event, not signalled; true.
bool EVENT_createmanual(PlatformEvent* event);
// Signals the event. False for an event that is not created.
bool EVENT_set(PlatformEvent* event);
// Clears the signal. False for an event that is not created.
bool EVENT_reset(PlatformEvent* event);
// True when the event is signalled (an automatic event is reset by this).
bool EVENT_poll(PlatformEvent* event);
// Waits for the signal; false when the event is not created or is closed meanwhile.
bool EVENT_wait(PlatformEvent* event);
// Waits up to ticks x 1000 / timer frequency milliseconds (not at all while
// the timer is stopped); true when signalled.
bool EVENT_waitticks(PlatformEvent* event, int ticks);
// Waits up to the given time, whatever the timer does; true when signalled.
bool EVENT_waitfor(PlatformEvent* event, std::chrono::microseconds limit);
// Ends the event; waiters return false.
void EVENT_close(PlatformEvent* event);
