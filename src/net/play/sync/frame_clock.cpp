/*
 * Paces a lock-step match by weighing ticks counted against frames run. TickPass counts the ticks
 * that are due, Advance passes new ones to the callback, Enqueue and NextFrame move merged frames
 * through the input queue, and FramesToRun says how many to take. UpdateLagAverage turns the gap
 * between the two counts into a target time. Values that change while the tick thread runs cross
 * between threads as atomics.
 */
#include "net/play/sync/frame_clock.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "net/play/comm.h"
#include "platform/runtime/print.h"

namespace {

NetFrameClock* g_clock = nullptr;

int64_t monotonicMicroseconds(void*) {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

NetClockTime NetClockTime_Monotonic() { return NetClockTime{monotonicMicroseconds, nullptr, 1000000}; }

// Members initialise in declaration order, so time must stay declared before period, which divides
// the time base finally chosen: 1000000 / 30 gives 33333 microseconds.
NetFrameClock::NetFrameClock(int inputSize, int spareSize, FrameCallback callback, void* context,
                             const NetClockTime& time)
    : callback(callback),
      context(context),
      time(time.now && time.frequency > 0 ? time : NetClockTime_Monotonic()),
      period(std::max<int64_t>(this->time.frequency / kTicksPerSecond, 1)),
      input(inputSize, 1),
      spare(spareSize, 1) {
  const int64_t now = Now();
  nextTickTime.store(now + period);
  lastTickTime.store(now);
}

bool NetFrameClock::Create(int inputSize, int spareSize, FrameCallback callback, void* context,
                           const NetClockTime* time, bool threaded) {
  if (g_clock) {
    PRINT_print(PRINT_NET, "NetFrameClock::Create - a frame clock exists already\n");
    return false;
  }
  auto* clock = new NetFrameClock(inputSize, spareSize, callback, context, time ? *time : NetClockTime{});
  if (threaded) {
    if (!THREAD_startdevice(&clock->thread, threadMain, clock, 0, 0, THREAD_HIGHEST)) {
      PRINT_print(PRINT_NET, "NetFrameClock::Create - the tick thread did not start\n");
      delete clock;
      return false;
    }
    clock->threadRunning = true;
  }
  g_clock = clock;
  return true;
}

void NetFrameClock::Destroy() {
  NetFrameClock* clock = g_clock;
  if (!clock) return;
  g_clock = nullptr;
  if (clock->threadRunning) {
    clock->stop.store(true);
    // The thread uses the clock's members until it returns, so this wait has to come before the
    // delete.
    THREAD_wait(&clock->thread, 0);
    THREAD_close(&clock->thread);
  }
  delete clock;
}

NetFrameClock* NetFrameClock::Instance() { return g_clock; }

void NetFrameClock::threadMain(void* self) {
  auto* clock = static_cast<NetFrameClock*>(self);
  while (!clock->stop.load()) SLEEP_ms(std::max(clock->TickPass(), 1));
}

int NetFrameClock::TickPass() {
  const int64_t now = Now();
  int64_t next = nextTickTime.load();
  // A late pass still counts each period missed: 100000 microseconds past next, with a period of
  // 33333, adds 4 ticks and leaves 33 ms to wait.
  while (next <= now) {
    next += period;
    tickCount.fetch_add(1);
  }
  nextTickTime.store(next);
  lastTickTime.store(next - period);
  return static_cast<int>((next - now) * 1000 / time.frequency);
}

void NetFrameClock::Advance() {
  const int32_t ticks = tickCount.load();
  const int32_t fresh = ticks - handedOut;
  // Set before the callback runs, so ticks counted meanwhile are left for the next Advance.
  handedOut = ticks;
  if (fresh > 0 && callback) callback(context, fresh, fresh);
}

int NetFrameClock::FramesToRun() {
  const int queued = input.Count();
  if (!started && queued >= threshold) started = true;
  if (!started || queued == 0) return 0;
  if (queued <= threshold + 1) return 1;
  // With threshold 2, 5 queued frames give 2 and 12 give 5, cut to 4.
  return std::min((queued - threshold + 1) / 2, kMostFrames);
}

int64_t NetFrameClock::UpdateLagAverage() {
  const int32_t run = framesRun.load();
  const int32_t sample = (handedOut - run) % kLagModulus;
  const int slot = lagSamples % kLagSamples;
  // Once the ring is full, the slot's oldest sample leaves the sum before it is overwritten.
  if (lagSamples >= kLagSamples) lagSum -= lagRing[slot];
  lagRing[slot] = sample;
  lagSum += sample;
  ++lagSamples;
  // Keeps the count from wrapping while the ring stays full.
  if (lagSamples >= 2 * kLagSamples) lagSamples -= kLagSamples;
  const int32_t kept = std::min(lagSamples, kLagSamples);
  lagAverage = kept >= kLagFirstAverage ? std::max(lagSum / kept, 0) : 0;
  // With 100 ticks, threshold 2, average 3 and 90 frames run, behind is 5 and the answer lies five
  // periods before the last tick.
  const int64_t behind = static_cast<int64_t>(tickCount.load()) - threshold - lagAverage - run;
  return lastTickTime.load() - behind * period;
}

bool NetFrameClock::Enqueue(const uint8_t* frame, int length) { return input.Push(frame, length, 0); }

int NetFrameClock::NextFrame(uint8_t* out) {
  int length = 0;
  const uint8_t* frame = input.Peek(0, &length);
  if (!frame) return 0;
  std::memset(out, 0, NETFRAME_BYTES);
  std::memcpy(out, frame, static_cast<size_t>(length));
  input.Pop(0);
  framesRun.fetch_add(1);
  return 1;
}

void NetFrameClock::CountBacklog() {
  // The counts must be taken before the resets empty the queues.
  framesRun.fetch_add(input.Count() + spare.Count());
  input.Reset();
  spare.Reset();
}
