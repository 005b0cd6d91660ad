// Accuracy of the real 120 Hz platform tick: every tick's time is taken on the
// timer thread and compared with the ideal 8.333 ms cadence. "spread_ms" is the
// standard deviation of the intervals, "worst_ms" the largest distance of one
// interval from 8.333 ms, "drift_ms" how far the last tick stands from where
// the ideal cadence puts it after the run.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "platform/runtime/timer.h"

namespace {

constexpr int kFrequency = 120;
constexpr double kIdealMs = 1000.0 / kFrequency;

std::vector<std::chrono::steady_clock::time_point> tickTimes;
std::atomic<size_t> ticksTaken{0};

void takeTickTime() {
  size_t index = ticksTaken.load(std::memory_order_relaxed);
  if (index < tickTimes.size()) tickTimes[index] = std::chrono::steady_clock::now();
  ticksTaken.store(index + 1, std::memory_order_release);
}

void BM_TimerCadence(benchmark::State& state) {
  const int seconds = static_cast<int>(state.range(0));
  for (auto _ : state) {
    tickTimes.assign(static_cast<size_t>(seconds) * kFrequency * 2, {});
    ticksTaken = 0;
    if (TIMER_init(kFrequency) != kFrequency) {
      state.SkipWithError("the timer did not start");
      return;
    }
    TIMER_addtickfunction(takeTickTime);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    TIMER_removetickfunction(takeTickTime);
    TIMER_stop();
    state.SetIterationTime(seconds);
  }
  size_t count = std::min(ticksTaken.load(std::memory_order_acquire), tickTimes.size());
  if (count < 3) return;
  double sum = 0;
  double squares = 0;
  double worst = 0;
  for (size_t i = 1; i < count; ++i) {
    double interval = std::chrono::duration<double, std::milli>(tickTimes[i] - tickTimes[i - 1]).count();
    sum += interval;
    squares += interval * interval;
    worst = std::max(worst, std::fabs(interval - kIdealMs));
  }
  double intervals = static_cast<double>(count - 1);
  double mean = sum / intervals;
  state.counters["ticks"] = static_cast<double>(count);
  state.counters["mean_ms"] = mean;
  state.counters["spread_ms"] = std::sqrt(std::max(0.0, squares / intervals - mean * mean));
  state.counters["worst_ms"] = worst;
  state.counters["drift_ms"] = sum - intervals * kIdealMs;
}

BENCHMARK(BM_TimerCadence)->Arg(10)->Arg(60)->ArgName("seconds")->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
