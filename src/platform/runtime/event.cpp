/*
 * Builds events from a mutex, a condition variable and three flags, all read and written under the
 * event's mutex. The three waiting calls share waitUntil, which sleeps until the event is
 * signalled or closed and then consumes the signal through take, as EVENT_poll does without
 * sleeping. An event must be created before use; the other calls except EVENT_close report one
 * that is not and return false.
 */
#include "platform/runtime/event.h"

#include <chrono>

#include "platform/runtime/print.h"
#include "platform/runtime/timer.h"

namespace {

bool make(PlatformEvent* event, bool manualReset) {
  {
    // Creating an event again drops a signal still pending.
    std::lock_guard<std::mutex> lock(event->mutex);
    event->created = true;
    event->manualReset = manualReset;
    event->signalled = false;
  }
  return true;
}

bool reportMissing(const char* operation, const PlatformEvent* event) {
  PRINT_alert("%s - event %p is not created\n", operation, static_cast<const void*>(event));
  return false;
}

// Takes the signal when there is one; the lock is held.
bool take(PlatformEvent* event) {
  if (!event->signalled) return false;
  if (!event->manualReset) event->signalled = false;
  return true;
}

// Waits until signalled or closed, at most until the deadline when one is given.
bool waitUntil(PlatformEvent* event, const char* operation, const std::chrono::microseconds* limit) {
  std::unique_lock<std::mutex> lock(event->mutex);
  if (!event->created) return reportMissing(operation, event);
  // Closing counts as settled too, otherwise a waiter without a limit would sleep on after
  // EVENT_close.
  auto settled = [event] { return event->signalled || !event->created; };
  if (limit)
    event->changed.wait_for(lock, *limit, settled);
  else
    event->changed.wait(lock, settled);
  // After a timeout take finds no signal and gives false; a closed event fails the first test.
  return event->created && take(event);
}

}  // namespace

bool EVENT_create(PlatformEvent* event) { return make(event, false); }

bool EVENT_createmanual(PlatformEvent* event) { return make(event, true); }

bool EVENT_set(PlatformEvent* event) {
  std::unique_lock<std::mutex> lock(event->mutex);
  if (!event->created) return reportMissing("EVENT_set", event);
  event->signalled = true;
  // Read while the lock is held, since the notification happens after it is released.
  bool wakeAll = event->manualReset;
  lock.unlock();
  if (wakeAll)
    event->changed.notify_all();
  else
    event->changed.notify_one();
  return true;
}

bool EVENT_reset(PlatformEvent* event) {
  std::lock_guard<std::mutex> lock(event->mutex);
  if (!event->created) return reportMissing("EVENT_reset", event);
  event->signalled = false;
  return true;
}

bool EVENT_poll(PlatformEvent* event) {
  std::lock_guard<std::mutex> lock(event->mutex);
  if (!event->created) return reportMissing("EVENT_poll", event);
  return take(event);
}

bool EVENT_wait(PlatformEvent* event) { return waitUntil(event, "EVENT_wait", nullptr); }

bool EVENT_waitticks(PlatformEvent* event, int ticks) {
  int frequency = TIMER_getfrequency();
  // Widened before multiplying so that large tick counts do not overflow: 50 ticks at 100 per
  // second give 500 ms.
  long long ms = (frequency > 0 && ticks > 0) ? static_cast<long long>(ticks) * 1000 / frequency : 0;
  std::chrono::microseconds limit = std::chrono::milliseconds(ms);
  return waitUntil(event, "EVENT_waitticks", &limit);
}

bool EVENT_waitfor(PlatformEvent* event, std::chrono::microseconds limit) {
  return waitUntil(event, "EVENT_waitfor", &limit);
}

void EVENT_close(PlatformEvent* event) {
  {
    std::lock_guard<std::mutex> lock(event->mutex);
    event->created = false;
    event->signalled = false;
  }
  // Every waiter must wake to see the event closed, even on an automatic-reset event.
  event->changed.notify_all();
}
