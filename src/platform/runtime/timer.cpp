#include "platform/runtime/timer.h"

#include <atomic>

#include "host/system/tick_source.h"
#include "platform/runtime/event.h"
#include "platform/runtime/exit_handlers.h"
#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"
#include "platform/runtime/thread.h"

namespace {

constexpr int kDefaultFrequency = 100;
constexpr int kHighestFrequency = 10000;
constexpr int kStartAttempts = 5;
constexpr uint32_t kMillisecondsIn16_16 = 65536000;
constexpr uint32_t kOneMillisecondIn16_16 = 65536;
// Further behind than this, the tick restarts from now instead of catching up.
constexpr int32_t kResyncMilliseconds = -1000;

struct TimerState {
  std::atomic<int> frequency{0};
  std::atomic<int> active{0};
  std::atomic<uint32_t> ticks{0};
  std::atomic<uint32_t> taskClock{0};
  std::atomic<uint32_t> deadline{0};
  // The schedule: written by TIMER_init and the tick handler, never at once.
  uint32_t period = 0;
  uint32_t fraction = 0;
  uint32_t due = 0;
  uint32_t resyncs = 0;
  std::atomic<unsigned> timerId{0};
  std::atomic<int> hold{0};
  std::atomic<TimerTickFunction> tickFunctions[TIMER_TICK_FUNCTIONS] = {};
  PlatformThread thread{};
  std::atomic<bool> threadRunning{false};
  PlatformEvent wake;

  TimerState() { EVENT_create(&wake); }
};

// Never destroyed: the timer thread may still wait on it while the process exits.
TimerState& timer() {
  static TimerState* state = new TimerState;
  return *state;
}

void clearRunning(TimerState& t) {
  t.frequency = 0;
  t.active = 0;
}

// The one-shot timer's callback: moves the due time on by one period, arms the
// next tick no sooner than 1 ms ahead, and wakes the timer thread.
void tickHandler() {
  TimerState& t = timer();
  host::TickSource& source = host::tickSource();
  t.fraction += t.period;
  t.due += t.fraction >> 16;
  t.fraction &= 0xFFFF;
  if (t.active) {
    int32_t delay = static_cast<int32_t>(t.due - source.nowMs()) - 1;
    if (delay < 1) {
      if (delay < kResyncMilliseconds) {
        t.due = source.nowMs() + 1;
        ++t.resyncs;
      }
      delay = 1;
    }
    unsigned id = source.armOneShot(static_cast<uint32_t>(delay), tickHandler);
    t.timerId = id;
    if (id == 0) {
      clearRunning(t);
      source.end();
    }
  }
  if (t.threadRunning && t.hold == 0) EVENT_set(&t.wake);
}

void timerThread() {
  TimerState& t = timer();
  EVENT_wait(&t.wake);
  while (t.active) {
    // The task clock moves first: whoever sees the new tick count finds the
    // periodic tasks of that tick already due.
    ++t.taskClock;
    ++t.ticks;
    for (auto& slot : t.tickFunctions)
      if (TimerTickFunction function = slot.load()) function();
    EVENT_wait(&t.wake);
  }
  t.frequency = 0;
  t.threadRunning = false;
}

// Wakes the timer thread so that it sees the timer stopped, waits for its end
// and releases it.
void endTimerThread(TimerState& t) {
  if (!t.thread.handle || THREAD_iscurrent(&t.thread)) return;
  EVENT_set(&t.wake);
  THREAD_wait(&t.thread, 0);
  THREAD_close(&t.thread);
}

bool untilTicksAdvance(uint32_t start, int n) { return static_cast<int32_t>(TIMER_getticks() - start) < n; }

// Runs the periodic tasks until the tick counter has advanced by n from start;
// false when the timer stopped first.
bool waitForTicks(uint32_t start, int n, const char* operation) {
  while (untilTicksAdvance(start, n)) {
    if (!TIMER_getfrequency()) {
      PRINT_alert("%s - the timer is stopped\n", operation);
      return false;
    }
    SYNCTASK_run(0);
    SLEEP_ms(0);
  }
  return true;
}

}  // namespace

int TIMER_init(int frequency) {
  TimerState& t = timer();
  host::TickSource& source = host::tickSource();
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    TIMER_stop();
    if (frequency == 0) frequency = kDefaultFrequency;
    if (frequency < 1 || frequency > kHighestFrequency) {
      PRINT_error("TIMER_init - BAD TIMER FREQUENCY SPECIFIED %d\n", frequency);
      frequency = kDefaultFrequency;
    }
    t.fraction = 0;
    t.ticks = 0;
    t.period = kMillisecondsIn16_16 / static_cast<uint32_t>(frequency);
    if (!source.available()) {
      clearRunning(t);
      PRINT_error("TIMER_init - MULTIMEDIA TIMER NOT FOUND.\n");
      return 0;
    }
    if (t.period < kOneMillisecondIn16_16) {
      clearRunning(t);
      PRINT_error("TIMER_init - MULTIMEDIA TIMER CANNOT SUPPORT THIS FREQUENCY.\n");
      return 0;
    }
    t.thread = {};
    EVENT_reset(&t.wake);
    t.threadRunning = true;
    if (!THREAD_start(&t.thread, timerThread, 0, 0, THREAD_HIGHEST)) {
      t.threadRunning = false;
      clearRunning(t);
      PRINT_error("TIMER_init - FAILED TO CREATE TIMER THREAD.\n");
      return 0;
    }
    if (unsigned code = source.begin()) {
      clearRunning(t);
      endTimerThread(t);
      PRINT_error("TIMER_init - FAILED TO INITIALIZE MULTIMEDIA TIMER : 0x%x.\n", code);
      return 0;
    }
    addexithandler(TIMER_stop);
    t.frequency = frequency;
    t.active = frequency;
    // The first tick is armed here without waking the thread.
    t.hold = 1;
    t.due = source.nowMs();
    tickHandler();
    t.hold = 0;
    uint32_t start = t.ticks;
    for (int look = 0; look < 5 * frequency && t.ticks == start; ++look) source.pause(1);
    if (t.ticks == start) TIMER_stop();
    if (int running = t.frequency) return running;
  }
  PRINT_error("TIMER_init - FAILED TO INITIALIZE WINDOWS MULTIMEDIA TIMER, TRY RE-RUNNING.\n");
  return 0;
}

void TIMER_stop() {
  TimerState& t = timer();
  if (t.active) {
    clearRunning(t);
    host::TickSource& source = host::tickSource();
    if (unsigned id = t.timerId.exchange(0)) source.cancel(id);
    source.end();
  }
  endTimerThread(t);
  t.fraction = 0;
  t.hold = 0;
  t.timerId = 0;
}

uint32_t TIMER_getticks() { return timer().ticks; }

int TIMER_getfrequency() { return timer().frequency; }

uint32_t TIMER_gettaskclock() { return timer().taskClock; }

bool TIMER_addtickfunction(TimerTickFunction function) {
  for (auto& slot : timer().tickFunctions) {
    TimerTickFunction expected = nullptr;
    if (slot.compare_exchange_strong(expected, function)) return true;
  }
  PRINT_alert("TIMER_addtickfunction - all %d slots are taken\n", TIMER_TICK_FUNCTIONS);
  return false;
}

void TIMER_removetickfunction(TimerTickFunction function) {
  for (auto& slot : timer().tickFunctions) {
    TimerTickFunction expected = function;
    slot.compare_exchange_strong(expected, nullptr);
  }
}

void TIMER_waitticks(int n) { waitForTicks(TIMER_getticks(), n, "TIMER_waitticks"); }

void TIMER_setdeadline(int n) { timer().deadline = TIMER_getticks() + static_cast<uint32_t>(n); }

bool TIMER_deadlinepassed() { return !untilTicksAdvance(timer().deadline, 0); }

int TIMER_waitdeadline() {
  uint32_t deadline = timer().deadline;
  waitForTicks(deadline, 0, "TIMER_waitdeadline");
  return static_cast<int32_t>(TIMER_getticks() - deadline);
}
