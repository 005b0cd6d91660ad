// The replay recorder over 100,000 live steps of eleven providers (about 300
// bytes a frame): recording a step (ReplayManager::RecordFrame: every record
// callback, the frame stored in the 2 MB ring) and playing a frame back
// (DataProviderManager::Play: every state record handed to its provider with
// its partner in the next frame), in ns a frame, with the game-heap
// allocations made while recording (there must be none). Beside them a floor,
// not a peer: a std::deque of std::vector frames holding the same byte
// budget, evicting the oldest by bytes, looked up by std::lower_bound over
// the frames' times; it records and plays the same records the same way.
// Every frame both sides hold is read back and checked against the records
// its step makes, and both sides' playback checksums must agree. Find's worst
// case (a time halfway along a full ring of 2,044 slots) is measured beside
// the floor's lower_bound, both answering the same step.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include "platform/memory/heap.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/print.h"
#include "replay/replay_manager.h"

namespace {

constexpr int kProviders = 11;
constexpr int32_t kSteps = 100000;
constexpr int32_t kBudget = 2097152;
// Payload bytes of each provider: 248 bytes and 44 of headers a frame.
constexpr int32_t kPayloadBytes[kProviders] = {8, 12, 16, 20, 24, 28, 32, 24, 20, 28, 36};

int32_t benchStep = 0;
DataProvider* benchProviders[kProviders] = {};
uint64_t playChecksum = 0;
int64_t heapAllocations = 0;

void CountAllocation(MemCallRecord*) { ++heapAllocations; }

// Provider p's payload at a step.
void MakePayload(int p, int32_t step, uint8_t* out) {
  uint32_t x = static_cast<uint32_t>(step) * 2654435761u + static_cast<uint32_t>(p) * 40503u;
  for (int32_t k = 0; k < kPayloadBytes[p]; ++k) {
    x = x * 1664525u + 1013904223u;
    out[k] = static_cast<uint8_t>(x >> 24);
  }
}

// The frame bytes a step makes: each provider's record in registration order.
std::vector<uint8_t> ExpectedFrame(int32_t step) {
  std::vector<uint8_t> frame;
  for (int p = 0; p < kProviders; ++p) {
    const ReplayRecordHeader header = ReplayRecordHeader::Make(kPayloadBytes[p], p, p % 4, true);
    uint8_t payload[64];
    MakePayload(p, step, payload);
    const auto* h = reinterpret_cast<const uint8_t*>(&header.word);
    frame.insert(frame.end(), h, h + 4);
    frame.insert(frame.end(), payload, payload + kPayloadBytes[p]);
  }
  return frame;
}

template <int P>
void RecordProvider() {
  uint8_t payload[64];
  MakePayload(P, benchStep, payload);
  benchProviders[P]->Submit(payload, kPayloadBytes[P], P % 4);
}

// What a playback callback reads: its payload and its partner's.
void Consume(const uint8_t* payload, int32_t size, const uint8_t* next, int32_t nextSize, int32_t fraction) {
  uint64_t sum = static_cast<uint64_t>(fraction);
  for (int32_t k = 0; k < size; ++k) sum = sum * 31u + payload[k];
  for (int32_t k = 0; k < nextSize; ++k) sum = sum * 37u + next[k];
  playChecksum += sum;
}

void PlayProvider(const ReplayPlaybackInfo* info) {
  Consume(static_cast<const uint8_t*>(info->payload), info->size, static_cast<const uint8_t*>(info->nextPayload),
          info->nextSize, info->fraction);
}

template <int... P>
void RegisterAll(std::integer_sequence<int, P...>) {
  ((benchProviders[P] = DataProviderManager::Register(RecordProvider<P>, PlayProvider, nullptr, "Bench")), ...);
}

// The replay manager recording the workload (the match's recorder, gReplay).
class Recorder {
 public:
  Recorder() {
    PRINT_setchannel(PRINT_GENERAL, false);
    g_ZYVTimer.Init();
    _InitLoop_Replay(kBudget, 0, 0.75f);
    RegisterAll(std::make_integer_sequence<int, kProviders>());
    ok = ReplayManager::Ready() && benchProviders[kProviders - 1] != nullptr;
  }
  ~Recorder() { ReplayManager::Shutdown(); }
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  static void Step() {
    ReplayManager::RecordFrame(benchStep * REPLAY_STEP_UNITS);
    ++benchStep;
  }
  // Every frame the chain holds is the one its step makes; their steps in order.
  static bool Check(std::vector<int32_t>* steps) {
    const DataManager& ring = *ReplayManager::Ring();
    for (int i = ring.oldestFrame, n = 0; i != ring.currentFrame && n < ring.frameCount; ++n, i = ring.Next(i)) {
      const ReplayFrame* entry = ring.Entry(i);
      const std::vector<uint8_t> want = ExpectedFrame(entry->step());
      const uint8_t* data = ring.FrameData(i);
      if (!data || entry->size() != static_cast<int32_t>(want.size()) || std::memcmp(data, want.data(), want.size()) != 0)
        return false;
      steps->push_back(entry->step());
    }
    return !steps->empty();
  }

  bool ok = false;
};

// The floor: frames as vectors in a deque, the oldest evicted while the bytes
// pass the budget, times beside them for lower_bound.
struct DequeRing {
  std::deque<std::vector<uint8_t>> frames;
  std::deque<int32_t> times;
  int64_t bytes = 0;

  void Append(int32_t step) {
    std::vector<uint8_t> frame;
    frame.reserve(320);
    for (int p = 0; p < kProviders; ++p) {
      const ReplayRecordHeader header = ReplayRecordHeader::Make(kPayloadBytes[p], p, p % 4, true);
      const size_t at = frame.size();
      frame.resize(at + 4 + static_cast<size_t>(kPayloadBytes[p]));
      std::memcpy(frame.data() + at, &header.word, 4);
      MakePayload(p, step, frame.data() + at + 4);
    }
    bytes += static_cast<int64_t>(frame.size());
    frames.push_back(std::move(frame));
    times.push_back(step * REPLAY_STEP_UNITS);
    while (bytes > kBudget) {
      bytes -= static_cast<int64_t>(frames.front().size());
      frames.pop_front();
      times.pop_front();
    }
  }
  // The first frame at or after time (the newest for a later one).
  size_t Find(int32_t time) const {
    const auto at = std::lower_bound(times.begin(), times.end(), time);
    return std::min(static_cast<size_t>(at - times.begin()), times.size() - 1);
  }
  // Frame k towards frame k + 1: each record with its provider's record there.
  void Play(size_t k, int32_t fraction) const {
    const std::vector<uint8_t>& a = frames[k];
    const std::vector<uint8_t>& b = frames[std::min(k + 1, frames.size() - 1)];
    for (size_t o = 0; o + 4 <= a.size();) {
      ReplayRecordHeader h;
      std::memcpy(&h.word, a.data() + o, 4);
      const uint8_t* next = nullptr;
      int32_t nextSize = 0;
      for (size_t q = 0; q + 4 <= b.size();) {
        ReplayRecordHeader g;
        std::memcpy(&g.word, b.data() + q, 4);
        if (g.provider() == h.provider()) {
          next = b.data() + q + 4;
          nextSize = g.size();
          break;
        }
        q += 4 + static_cast<size_t>(g.size());
      }
      Consume(a.data() + o + 4, h.size(), next, nextSize, fraction);
      o += 4 + static_cast<size_t>(h.size());
    }
  }
};

void RecordWhole(DequeRing* floor) {
  for (benchStep = 0; benchStep < kSteps;) floor->Append(benchStep++);
}

void ReplayRecord_Gelvaro(benchmark::State& state) {
  Recorder recorder;
  if (!recorder.ok) return state.SkipWithError("the recorder did not start");
  benchStep = 0;
  heapAllocations = 0;
  MEM_setcallbacks(0, CountAllocation, nullptr, nullptr, nullptr);
  for (auto _ : state) Recorder::Step();
  MEM_setcallbacks(0, nullptr, nullptr, nullptr, nullptr);
  std::vector<int32_t> steps;
  if (!Recorder::Check(&steps)) state.SkipWithError("a frame read back differs from its records");
  if (steps.back() != benchStep - 1) state.SkipWithError("the newest frame is not the last step");
  state.counters["heap_allocations"] = static_cast<double>(heapAllocations);
  state.counters["frames_held"] = static_cast<double>(steps.size());
  state.counters["bytes_per_frame"] = static_cast<double>(ReplayManager::Ring()->averageFrameSize);
}
BENCHMARK(ReplayRecord_Gelvaro)->Name("Replay/Record/Gelvaro")->Iterations(kSteps);

void ReplayRecord_DequeFloor(benchmark::State& state) {
  DequeRing floor;
  benchStep = 0;
  for (auto _ : state) floor.Append(benchStep++);
  for (size_t k = 0; k < floor.frames.size(); ++k)
    if (floor.frames[k] != ExpectedFrame(floor.times[k] / REPLAY_STEP_UNITS))
      return state.SkipWithError("a frame read back differs from its records");
  if (floor.times.back() != (benchStep - 1) * REPLAY_STEP_UNITS) state.SkipWithError("the newest frame is not the last step");
  state.counters["frames_held"] = static_cast<double>(floor.frames.size());
}
BENCHMARK(ReplayRecord_DequeFloor)->Name("Replay/Record/DequeFloor")->Iterations(kSteps);

// The checksum of playing the ring's frames oldest to newest, once round, on
// both sides: the state to compare them by.
uint64_t ringLap = 0, floorLap = 0;
int32_t ringOldestTime = -1;

void ReplayPlay_Gelvaro(benchmark::State& state) {
  Recorder recorder;
  if (!recorder.ok) return state.SkipWithError("the recorder did not start");
  for (benchStep = 0; benchStep < kSteps;) Recorder::Step();
  const DataManager& ring = *ReplayManager::Ring();
  DataProviderManager& providers = *ReplayManager::Providers();
  const int last = ring.lastClosed;
  int i = ring.oldestFrame;
  int32_t fraction = 0;
  playChecksum = 0;
  heapAllocations = 0;
  MEM_setcallbacks(0, CountAllocation, nullptr, nullptr, nullptr);
  for (auto _ : state) {
    const int next = i == last ? i : ring.Next(i);
    providers.Play(i, next, 1, 0, fraction, 0);
    fraction = (fraction + 37) % 100;
    i = i == last ? ring.oldestFrame : next;
  }
  MEM_setcallbacks(0, nullptr, nullptr, nullptr, nullptr);
  benchmark::DoNotOptimize(playChecksum);
  playChecksum = 0;
  fraction = 0;
  for (i = ring.oldestFrame;; i = ring.Next(i)) {
    providers.Play(i, i == last ? i : ring.Next(i), 1, 0, fraction, 0);
    fraction = (fraction + 37) % 100;
    if (i == last) break;
  }
  ringLap = playChecksum;
  ringOldestTime = ring.TimeOf(ring.oldestFrame);
  state.counters["heap_allocations"] = static_cast<double>(heapAllocations);
  state.counters["frames_held"] = static_cast<double>(ring.CountFrames());
}
BENCHMARK(ReplayPlay_Gelvaro)->Name("Replay/Play/Gelvaro")->Iterations(kSteps);

void ReplayPlay_DequeFloor(benchmark::State& state) {
  DequeRing floor;
  RecordWhole(&floor);
  // The frames the ring holds (its newest 2,043 when it has not run).
  const size_t first = ringOldestTime >= 0 ? floor.Find(ringOldestTime) : floor.frames.size() - 2043;
  size_t k = first;
  int32_t fraction = 0;
  playChecksum = 0;
  for (auto _ : state) {
    floor.Play(k, fraction);
    fraction = (fraction + 37) % 100;
    k = k + 1 == floor.frames.size() ? first : k + 1;
  }
  benchmark::DoNotOptimize(playChecksum);
  playChecksum = 0;
  fraction = 0;
  for (k = first; k < floor.frames.size(); ++k) {
    floor.Play(k, fraction);
    fraction = (fraction + 37) % 100;
  }
  floorLap = playChecksum;
  if (ringLap != 0 && floorLap != ringLap) state.SkipWithError("the floor played other records than the ring");
}
BENCHMARK(ReplayPlay_DequeFloor)->Name("Replay/Play/DequeFloor")->Iterations(kSteps);

// Find's worst case: halfway along the chain, from either end.
void ReplayFind_Gelvaro(benchmark::State& state) {
  Recorder recorder;
  if (!recorder.ok) return state.SkipWithError("the recorder did not start");
  for (benchStep = 0; benchStep < kSteps;) Recorder::Step();
  const DataManager& ring = *ReplayManager::Ring();
  const int32_t first = ring.TimeOf(ring.oldestFrame), last = ring.TimeOf(ring.lastClosed);
  const int32_t middle = first + ((last - first) / 2 / REPLAY_STEP_UNITS) * REPLAY_STEP_UNITS;
  int found = 0;
  for (auto _ : state) {
    found = ring.Find(middle, false);
    benchmark::DoNotOptimize(found);
  }
  if (ring.TimeOf(found) != middle) state.SkipWithError("Find did not answer the middle frame");
  state.counters["slots"] = static_cast<double>(ring.frameCount);
  state.counters["links_walked"] = static_cast<double>(ring.CountFrames() / 2);
}
BENCHMARK(ReplayFind_Gelvaro)->Name("Replay/FindWorst/Gelvaro");

void ReplayFind_DequeFloor(benchmark::State& state) {
  DequeRing floor;
  RecordWhole(&floor);
  const int32_t first = floor.times.front(), last = floor.times.back();
  const int32_t middle = first + ((last - first) / 2 / REPLAY_STEP_UNITS) * REPLAY_STEP_UNITS;
  size_t found = 0;
  for (auto _ : state) {
    found = floor.Find(middle);
    benchmark::DoNotOptimize(found);
  }
  if (floor.times[found] != middle) state.SkipWithError("lower_bound did not answer the middle frame");
  state.counters["frames"] = static_cast<double>(floor.frames.size());
}
BENCHMARK(ReplayFind_DequeFloor)->Name("Replay/FindWorst/DequeFloor");

}  // namespace
