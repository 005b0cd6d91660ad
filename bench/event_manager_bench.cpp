// The global event manager's per-frame cost: queued posts and one drain.
#include <benchmark/benchmark.h>

#include "platform/events/event_manager.h"

namespace {

// Raised by the handler on each call and not reset between runs, so it adds up across the three
// argument sizes.
int delivered = 0;

void countEvent(EventNode*) { ++delivered; }

void BM_PostAndDrain(benchmark::State& state) {
  EventManager manager(32, 0);
  manager.AddHandler(countEvent, 5);
  const int events = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // At the largest size, ids 0 to 31 are queued before the one ProcessEvents call.
    for (int i = 0; i < events; ++i) manager.PostEvent(static_cast<uint16_t>(i), false);
    manager.ProcessEvents();
  }
  benchmark::DoNotOptimize(delivered);
  state.SetItemsProcessed(state.iterations() * events);
}
BENCHMARK(BM_PostAndDrain)->Arg(1)->Arg(8)->Arg(32);

}  // namespace
