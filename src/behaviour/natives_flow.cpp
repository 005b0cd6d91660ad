// Control-flow natives (sequence, join, branch, switch, counted loop, while,
// the selections) and the time behaviours (stopwatch, ticker, timeout). A
// behaviour keeps its state only in its activation's private block, so one
// handler serves every node.
#include <algorithm>
#include <cmath>

#include "behaviour/native_set.h"
#include "behaviour/natives.h"

namespace {

using Args = const void* const*;

// The number of event pins belongs to the node, not to the handler, so Join, Sequence and Switch
// ask the context for it at each activation.
int32_t EventInputs(CBehaviourActivation* a) { return a->context->ExtraEventInputs(a); }
int32_t EventOutputs(CBehaviourActivation* a) { return a->context->ExtraEventOutputs(a); }

class Sequence : public IBehaviour {
 public:
  void Activate(CBehaviourActivation* activation, int32_t) override {
    activation->active = false;
    const int32_t n = EventOutputs(activation);
    // Outputs fire in ascending order; a node without outputs fires nothing.
    for (int32_t k = 0; k < n; ++k) NativeFire(activation, k);
  }
};

// Waits until every input has arrived, with one flag byte per input in the private block. With
// three inputs, arrivals 0, 2, 0 leave the flags 1, 0, 1 and the node active; input 1 then
// completes the set. A repeated input counts once.
class Join : public IBehaviour {
 public:
  void Activate(CBehaviourActivation* activation, int32_t input) override {
    const int32_t n = EventInputs(activation);
    auto* flags = n > 0 ? static_cast<uint8_t*>(activation->privateData) : nullptr;
    // The flags are zeroed only when the block is first taken; clearing them at each activation
    // would forget the earlier arrivals. With n = 0 no block is needed and the node fires at once.
    if (n > 0 && !flags) {
      flags = static_cast<uint8_t*>(activation->AllocPrivate(n));
      if (!flags) return;
      std::memset(flags, 0, static_cast<size_t>(n));
    }
    if (input >= 0 && input < n) flags[input] = 1;
    for (int32_t k = 0; k < n; ++k) {
      if (!flags[k]) {
        activation->active = true;
        return;
      }
    }
    NativeFire(activation, 0);
    // The block stays allocated, so the flags must be cleared here for the next round to wait for
    // every input again.
    if (n > 0) std::memset(flags, 0, static_cast<size_t>(n));
    activation->active = false;
  }
};

class Branch : public IBehaviour {
 public:
  void Activate(CBehaviourActivation* activation, int32_t) override {
    activation->active = false;
    // Any nonzero condition counts as true and takes output 0, zero takes output 1. Output 2
    // follows in both cases, after the chosen one.
    NativeFire(activation, NativeInput<int32_t>(activation, 0) != 0 ? 0 : 1);
    NativeFire(activation, 2);
  }
};

class Switch : public IBehaviour {
 public:
  void Activate(CBehaviourActivation* activation, int32_t) override {
    activation->active = false;
    const int32_t k = NativeInput<int32_t>(activation, 0);
    // There is no default output: a negative value, or one at or past the output count, fires
    // nothing.
    if (k >= 0 && k < EventOutputs(activation)) NativeFire(activation, k);
  }
};

// A count of -1 marks a loop not started, or ended.
struct LoopState {
  // Index of the current pass, also written to value output 0.
  int32_t count;
  // Read once at the start, so a later change of the input does not alter a running loop.
  int32_t limit;
};

// Input 0 starts the loop and any other input asks for the next pass, so the loop body has to lead
// back here. With a limit of 2 the start gives index 0, the first step gives 1, and the second
// gives 2, which ends the loop through output 1. A limit of 0 or less ends it at the start.
class CountedLoop : public IBehaviour {
 public:
  void Activate(CBehaviourActivation* activation, int32_t input) override {
    // Must be read before AllocPrivate, since afterwards a new block can't be told from a kept
    // one. The loop relies on later calls returning the same block with its contents.
    const bool first = !activation->privateData;
    auto* state = static_cast<LoopState*>(activation->AllocPrivate(sizeof(LoopState)));
    if (!state) return;
    if (first) *state = LoopState{-1, 0};
    if (input == 0) {
      *state = LoopState{0, NativeInput<int32_t>(activation, 0)};
      activation->active = true;
    } else {
      // A step before the start or after the end is dropped without touching any output.
      if (state->count == -1) return;
      ++state->count;
    }
    // Written before either event fires, so that the body finds its own index; at the end it holds
    // the count that failed the test.
    NativeOutput(activation, 0, state->count);
    if (state->count < state->limit) {
      NativeFire(activation, 0);
      return;
    }
    // The state is settled before output 1 fires, so nothing written afterwards can overwrite a
    // restart made by the receivers.
    state->count = -1;
    activation->active = false;
    NativeFire(activation, 1);
  }
};

// Keeps no state: the condition is read anew at each activation and tested before the body, so a
// condition that is false at the start goes straight to output 1.
class While : public IBehaviour {
 public:
  void Activate(CBehaviourActivation* activation, int32_t input) override {
    if (input == 0) activation->active = true;
    if (NativeInput<int32_t>(activation, 0) != 0) {
      NativeFire(activation, 0);
      return;
    }
    activation->active = false;
    NativeFire(activation, 1);
  }
};

// Selections: argument k + 1 for k = a within the extra arguments, else 0.
template <size_t N>
void Select(Args a, void* r, int32_t extra, uint32_t) {
  // Argument 0 is the selector and the candidates follow it. With three extras, selector 2 copies
  // a[3], while 3 or -1 gives zero bytes.
  const int32_t k = NativeArgument<int32_t>(a, 0);
  uint8_t value[N] = {};
  if (k >= 0 && k < extra) std::memcpy(value, a[k + 1], N);
  std::memcpy(r, value, N);
}
// Packs four 4-byte arguments at offsets 0, 4, 8 and 12.
void Record16(Args a, void* r, int32_t, uint32_t) {
  for (int32_t i = 0; i < 4; ++i) std::memcpy(static_cast<uint8_t*>(r) + 4 * i, a[i], 4);
}

constexpr NativeBehaviourEntry kControlBehaviours[] = {
    {129, MakeNativeBehaviour<Sequence>},    {130, MakeNativeBehaviour<Join>},   {131, MakeNativeBehaviour<Branch>},
    {132, MakeNativeBehaviour<Switch>},      {133, MakeNativeBehaviour<CountedLoop>},
    {134, MakeNativeBehaviour<While>},
};
// Each row holds the element number, the fixed argument count, the result size in bytes and the
// function. A selection counts only its selector as fixed, and its template size must equal the
// result size, because it writes that many bytes.
constexpr NativeFunctionEntry kControlFunctions[] = {
    {138, 1, 4, Select<4>},   {139, 1, 1, Select<1>},   {140, 1, 4, Select<4>}, {141, 1, 4, Select<4>},
    {142, 1, 4, Select<4>},   {143, 1, 12, Select<12>}, {144, 1, 12, Select<12>}, {145, 4, 16, Record16},
};

// --- time ---
// The time behaviours take their private block at their first start, so an
// input before it finds none and is ignored.
struct StopwatchState {
  float time;
  int32_t paused;
};

// Inputs 1 to 3 of the stopwatch and the ticker: pause, resume, end; each
// handled input fires the output of its number.
template <typename State>
void PauseResumeEnd(CBehaviourActivation* activation, State* state, int32_t input) {
  // Pausing leaves the activation active; only the flag makes Update skip its work.
  if (input == 1) state->paused = 1;
  if (input == 2) state->paused = 0;
  if (input == 3) activation->active = false;
  NativeFire(activation, input);
}

class Stopwatch : public IBehaviour {
 public:
  void Activate(CBehaviourActivation* activation, int32_t input) override {
    // This test has to precede AllocPrivate, which would otherwise create the block and make the
    // stopwatch look started.
    if (input != 0 && !activation->privateData) return;
    auto* state = static_cast<StopwatchState*>(activation->AllocPrivate(sizeof(StopwatchState)));
    if (!state) return;
    if (input == 0) {
      *state = StopwatchState{0.0f, 0};
      activation->active = true;
      NativeFire(activation, 0);
      return;
    }
    PauseResumeEnd(activation, state, input);
  }
  void Update(CBehaviourActivation* activation, float dt) override {
    auto* state = static_cast<StopwatchState*>(activation->privateData);
    if (!state || state->paused) return;
    // Paused time is never added: 0.5 running, 1.0 paused and 0.25 running give 0.75.
    state->time += dt;
    NativeOutput(activation, 0, state->time);
  }
};

struct TickerState {
  float time;
  // Time since the last tick; unlike the total time it is reduced by one period per tick.
  float phase;
  float period;
  int32_t paused;
};

class Ticker : public IBehaviour {
 public:
  void Activate(CBehaviourActivation* activation, int32_t input) override {
    const bool first = !activation->privateData;
    if (input != 0 && first) return;
    auto* state = static_cast<TickerState*>(activation->AllocPrivate(sizeof(TickerState)));
    if (!state) return;
    // A start with a rejected frequency leaves period and paused as they were, so both need
    // defined values from the beginning.
    if (first) *state = TickerState{0.0f, 0.0f, 0.0f, 0};
    if (input == 0) {
      state->time = state->phase = 0.0f;
      const float f = NativeInput<float>(activation, 0);
      // A negative or NaN frequency fails this test: the times are still reset and output 0 still
      // fires, but the ticker is not activated. A frequency of 0 gives an infinite period, so time
      // counts on without a tick.
      if (f >= 0.0f) {
        state->period = 1.0f / f;
        state->paused = 0;
        activation->active = true;
      }
      NativeFire(activation, 0);
      return;
    }
    PauseResumeEnd(activation, state, input);
  }
  void Update(CBehaviourActivation* activation, float dt) override {
    auto* state = static_cast<TickerState*>(activation->privateData);
    if (!state || state->paused) return;
    state->time += dt;
    NativeOutput(activation, 0, state->time);
    state->phase += dt;
    // A period of 0 (an infinite frequency) would never leave the loop.
    if (!(state->period > 0.0f)) return;
    // One long update can owe several ticks. At a frequency of 4 the period is 0.25, and a dt of
    // 0.6 fires twice and carries a phase of 0.1 over, so the remainder is not lost.
    while (state->period <= state->phase) {
      state->phase -= state->period;
      NativeFire(activation, 4);
    }
  }
};

struct TimeoutState {
  float time;
  // Clamped to at least 0 at the start; a duration of 0 expires at the first update.
  float duration;
};

// Value output 0 is 1 while the timeout runs and 0 once it has ended. Expiry fires event output 0,
// a cancel through input 1 fires event output 1.
class Timeout : public IBehaviour {
 public:
  void Activate(CBehaviourActivation* activation, int32_t input) override {
    if (input == 0) {
      auto* state = static_cast<TimeoutState*>(activation->AllocPrivate(sizeof(TimeoutState)));
      if (!state) return;
      *state = TimeoutState{0.0f, std::max(0.0f, NativeInput<float>(activation, 0))};
      NativeOutput(activation, 0, int32_t{1});
      activation->active = true;
    } else if (input == 1) {
      NativeFire(activation, 1);
      NativeOutput(activation, 0, int32_t{0});
      activation->active = false;
    }
  }
  void Update(CBehaviourActivation* activation, float dt) override {
    auto* state = static_cast<TimeoutState*>(activation->privateData);
    if (!state) return;
    state->time += dt;
    // Expiry is noticed only at an update: with a duration of 1 and steps of 0.4 it fires at 1.2.
    if (state->time < state->duration) return;
    NativeFire(activation, 0);
    NativeOutput(activation, 0, int32_t{0});
    activation->active = false;
  }
};

constexpr NativeBehaviourEntry kTimeBehaviours[] = {
    {768, MakeNativeBehaviour<Stopwatch>}, {769, MakeNativeBehaviour<Ticker>}, {770, MakeNativeBehaviour<Timeout>}};

NativeSet theControlNatives, theTimeNatives;

}  // namespace

void RegisterControlLibrary() { theControlNatives.Register(128, kControlBehaviours, kControlFunctions); }
void ReleaseControlLibrary() { theControlNatives.Release(); }
void RegisterTimeLibrary() { theTimeNatives.Register(768, kTimeBehaviours, {}); }
void ReleaseTimeLibrary() { theTimeNatives.Release(); }
