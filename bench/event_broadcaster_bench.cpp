// The event broadcaster's cost per broadcast to 3 to 5 listeners, beside a
// plain array of function pointers making the same calls. Both sides count
// their calls, and the counts are checked against the work asked for.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "cmn/ai/events/event_broadcaster.h"

namespace {

int64_t calls = 0;

void CountA(const GameEvent& event) { calls += 1 + (event.time & 0); }
void CountB(const GameEvent& event) { calls += 1 + (event.time & 0); }
void CountC(const GameEvent& event) { calls += 1 + (event.time & 0); }
void CountD(const GameEvent& event) { calls += 1 + (event.time & 0); }
void CountE(const GameEvent& event) { calls += 1 + (event.time & 0); }

constexpr GameEventListener kListeners[5] = {CountA, CountB, CountC, CountD, CountE};
constexpr int kKind = 57;

void Check(benchmark::State& state, int listeners) {
  if (calls != static_cast<int64_t>(state.iterations()) * listeners)
    state.SkipWithError("the listeners were not all called once per event");
  state.SetItemsProcessed(state.iterations());
}

void BM_EventBroadcaster_Broadcast(benchmark::State& state) {
  const int listeners = static_cast<int>(state.range(0));
  EventBroadcaster broadcaster;
  broadcaster.Init(111, 235);
  // The match's other kinds hold listeners too, as at match start.
  for (int kind = 0; kind < 111; ++kind)
    if (kind != kKind) broadcaster.AddListener(kind, CountA, -1);
  for (int n = 0; n < listeners; ++n) broadcaster.AddListener(kKind, kListeners[n], -1);
  GameEvent event{kKind, 0, 0, nullptr};
  calls = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(event);
    broadcaster.Broadcast(event);
  }
  Check(state, listeners);
}
BENCHMARK(BM_EventBroadcaster_Broadcast)->DenseRange(3, 5);

void BM_FunctionPointerArray_Call(benchmark::State& state) {
  const int listeners = static_cast<int>(state.range(0));
  GameEventListener array[5] = {};
  for (int n = 0; n < listeners; ++n) array[n] = kListeners[n];
  GameEvent event{kKind, 0, 0, nullptr};
  calls = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(event);
    benchmark::DoNotOptimize(array);
    for (int n = 0; n < listeners; ++n) array[n](event);
  }
  Check(state, listeners);
}
BENCHMARK(BM_FunctionPointerArray_Call)->DenseRange(3, 5);

}  // namespace
