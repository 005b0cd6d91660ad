// Least timer: ticks are read from the monotonic clock; there is no timer thread
// and no tick functions yet, and threads are recorded but not started here.
#include "platform/timer.h"

#include <chrono>
#include <thread>

#include "platform/exit_handlers.h"
#include "platform/print.h"

namespace {

using Clock = std::chrono::steady_clock;

const Clock::time_point processStart = Clock::now();
Clock::time_point tickBase;
int runningFrequency = 0;
std::thread::id mainThread;
bool mainThreadSet = false;

// Multiplies before dividing, so the rounding loses less than one tick: 25,000 microseconds at 100
// a second give 2,500,000 / 1,000,000 = 2.
uint64_t ticksSince(Clock::time_point base, int frequency) {
  auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - base).count();
  return static_cast<uint64_t>(elapsed) * static_cast<uint64_t>(frequency) / 1000000u;
}

}  // namespace

int TIMER_init(int frequency) {
  if (frequency == 0) frequency = 100;
  if (frequency < 1 || frequency > 10000) {
    PRINT_error("TIMER_init - invalid frequency %d\n", frequency);
    frequency = 100;
  }
  tickBase = Clock::now();
  runningFrequency = frequency;
  addexithandler(TIMER_stop);
  return frequency;
}

// Frequency 0 is the stopped mark: TIMER_getticks then reads 0 and the task clock goes over to 120
// a second.
void TIMER_stop() { runningFrequency = 0; }

uint32_t TIMER_getticks() {
  if (runningFrequency == 0) return 0;
  // The 32-bit count wraps to 0, at 100 ticks a second after about 497 days.
  return static_cast<uint32_t>(ticksSince(tickBase, runningFrequency));
}

int TIMER_getfrequency() { return runningFrequency; }

// Counts from processStart instead of tickBase, so a new TIMER_init does not restart it.
uint32_t TIMER_gettaskclock() {
  return static_cast<uint32_t>(ticksSince(processStart, runningFrequency ? runningFrequency : 120));
}

void THREAD_setmain() {
  // Later calls are ignored, so a second caller does not take over the role.
  if (mainThreadSet) return;
  mainThread = std::this_thread::get_id();
  mainThreadSet = true;
}

bool THREAD_ismain() { return mainThreadSet && std::this_thread::get_id() == mainThread; }

void SLEEP_ms(int ms) {
  if (ms <= 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
