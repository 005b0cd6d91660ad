#pragma once
// The in-game frame clock of a lock-step match: a tick thread counts 30 ticks
// a second on the platform's monotonic clock, the main thread hands the ticks
// counted to the frame callback (one frame step per tick), and the merged
// frames wait in the clock's input queue until the match runs them. The lag
// average (ticks handed out less frames run) tells the match where its
// simulation should stand.
//
// One clock per program. The tick thread writes only the tick count and the
// next and last tick times; they are atomics, so that the main thread may
// read them without a lock.

#include <atomic>
#include <cstdint>

#include "net/play/sync/update_queue.h"
#include "platform/runtime/thread.h"

// A time base: its current time and its ticks a second.
struct NetClockTime {
  int64_t (*now)(void* context) = nullptr;
  void* context = nullptr;
  int64_t frequency = 0;
};
// The platform's monotonic clock in microseconds.
NetClockTime NetClockTime_Monotonic();

class NetFrameClock {
 public:
  static constexpr int kTicksPerSecond = 30;
  static constexpr int kLagSamples = 30;
  static constexpr int kLagFirstAverage = 15;
  static constexpr int kLagModulus = 15;
  static constexpr int kMostFrames = 4;

  // Called with the ticks counted since the last Advance (both arguments).
  using FrameCallback = void (*)(void* context, int ticks, int sameTicks);

  // Makes the clock with an input queue and a spare queue of the sizes given
  // and starts its tick thread (threaded false: tests call TickPass
  // themselves). The time base defaults to the monotonic clock. False when a
  // clock exists or the thread cannot start.
  static bool Create(int inputSize, int spareSize, FrameCallback callback, void* context,
                     const NetClockTime* time = nullptr, bool threaded = true);
  // Stops the tick thread, waits for it and deletes the clock.
  static void Destroy();
  static NetFrameClock* Instance();

  // A clock of its own, without a tick thread and not the program's clock
  // (tests, and machines simulated side by side).
  NetFrameClock(int inputSize, int spareSize, FrameCallback callback, void* context, const NetClockTime& time);
  NetFrameClock(const NetFrameClock&) = delete;
  NetFrameClock& operator=(const NetFrameClock&) = delete;
  void SetCallback(FrameCallback frameCallback, void* frameContext) {
    callback = frameCallback;
    context = frameContext;
  }

  // Hands the ticks counted since the last call to the frame callback.
  void Advance();
  // How many frames the match runs now: 0 until the input queue has once
  // reached the threshold; then 1 for up to threshold + 1 frames (0 for
  // none), more gives (n - threshold + 1) / 2, at most 4.
  int FramesToRun();
  // Stores (ticks handed out - frames run) rem 15 in a ring of 30 samples and
  // answers the time at which the simulation should stand.
  int64_t UpdateLagAverage();
  // Queues a merged frame for the match (value 0).
  bool Enqueue(const uint8_t* frame, int length);
  bool HasRoom(int n) const { return input.Free() >= n; }
  void CountFrame() { framesRun.fetch_add(1); }
  void AddTicks(int n) { tickCount.fetch_add(n); }
  // The input queue's head copied to out (208 bytes) and counted as run; 0
  // when none waits.
  int NextFrame(uint8_t* out);
  // Counts the frames still queued as run and empties both queues (a link
  // starts running).
  void CountBacklog();

  // One pass of the tick thread: counts the ticks whose time has come. The
  // milliseconds to the next tick.
  int TickPass();

  int32_t Ticks() const { return tickCount.load(); }
  int32_t FramesRun() const { return framesRun.load(); }
  int32_t LagAverage() const { return lagAverage; }
  int Queued() const { return input.Count(); }
  int64_t Period() const { return period; }
  int64_t LastTickTime() const { return lastTickTime.load(); }
  int64_t Now() const { return time.now(time.context); }
  void SetThreshold(int value) { threshold = value; }

 private:
  static void threadMain(void* self);

  FrameCallback callback;
  void* context;
  NetClockTime time;
  int64_t period;
  std::atomic<int32_t> tickCount{0};
  int32_t handedOut = 0;
  std::atomic<int32_t> framesRun{0};
  int32_t threshold = 0;
  int32_t lagRing[kLagSamples] = {};
  int32_t lagSamples = 0;
  int32_t lagSum = 0;
  int32_t lagAverage = 0;
  bool started = false;
  std::atomic<int64_t> nextTickTime{0};
  std::atomic<int64_t> lastTickTime{0};
  CUpdateQueue input;
  CUpdateQueue spare;
  std::atomic<bool> stop{false};
  PlatformThread thread{};
  bool threadRunning = false;
};
