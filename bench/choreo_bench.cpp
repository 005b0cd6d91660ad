// The replay choreography's frame record on a full match world (44 figures on
// the ice, both nets, the puck): recording a frame and playing one back, in
// microseconds per frame and bytes per step, beside copying the same state
// as plain memory and beside LZ4 packing that copy. The played-back poses are
// checked against the recorded ones, and the copies' round trip byte for byte.
#include <benchmark/benchmark.h>
#include <lz4.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "cmn/ai/ai_objects.h"
#include "cmn/ai/bench/seats.h"
#include "cmn/ai/choreo/choreo_manager.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/puck/puck_trajectory.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "match_world.h"
#include "replay/data_provider.h"

namespace {

// Times three ways of saving and restoring the same match state: the choreography's record, a
// plain copy, and a copy packed by LZ4. Every benchmark builds its own ChoreoWorld, which fills
// the global object tables with a fixed spread of poses and tears them down again on leaving
// scope. The copy and LZ4 variants move state between those tables and a RawState through Gather
// and Scatter, while the Gelvaro ones call the CHOREO functions directly. Setup and result checks
// stay outside the timed loops, and a failed check marks the run as skipped with an error.
constexpr int kFigures = 44;

// The state a frame record carries, as the match holds it: each object's AI
// trajectory fields and animation node, and the puck's own fields.
struct RawState {
  AITrajectoryFields trajectory[AI_OBJECTS];
  LocoAnimNode node[AI_OBJECTS];
  PuckTrajectoryFields puck;
};

class ChoreoWorld {
 public:
  ChoreoWorld() {
    MatchWorld_Create();
    LOCO_CreatePool();
    SEATS_Reset();
    DataProviderManager::Init();
    CHOREO_Create();
    // Poses depend only on the handle, so every benchmark starts from the same state. Handle 1,
    // for example, stands at x = -2000 + 91.3 = -1908.7 and faces 0.37.
    for (int handle = 0; handle < AI_OBJECTS; ++handle) {
      CAITrajectory* t = AITRAJ_Get(handle);
      const float h = static_cast<float>(handle);
      t->SetPosition({-2000.0f + 91.3f * h, 0.0f, 1500.0f * std::sin(h)});
      t->SetFacing(CAngle(0.37f * h));
      if (handle < kFigures) AI_GetObject(handle)->fields.active = 1;
    }
  }
  ~ChoreoWorld() {
    CHOREO_Destroy();
    DataProviderManager::Init();
    LOCO_FreePool();
    AI_ShutdownObjects();
    GAME_ResetState();
  }
  // The object holds no state of its own, but its destructor tears down the globals, so a copy
  // would tear them down twice.
  ChoreoWorld(const ChoreoWorld&) = delete;
  ChoreoWorld& operator=(const ChoreoWorld&) = delete;

  static void Gather(RawState& raw) {
    for (int handle = 0; handle < AI_OBJECTS; ++handle) {
      raw.trajectory[handle] = AITRAJ_Get(handle)->state;
      // An object without an animation node leaves its slot untouched. Callers pass a zeroed
      // RawState, so such slots stay zero on both sides of the later memcmp.
      if (const LocoAnimNode* node = LOCO_GetAnimNode(handle)) raw.node[handle] = *node;
    }
    raw.puck = PUCKTRJ_Get()->puck;
  }
  static void Scatter(const RawState& raw) {
    for (int handle = 0; handle < AI_OBJECTS; ++handle) {
      AITRAJ_Get(handle)->state = raw.trajectory[handle];
      if (LocoAnimNode* node = LOCO_GetAnimNode(handle)) *node = raw.node[handle];
    }
    PUCKTRJ_Get()->puck = raw.puck;
  }
};

void BM_ChoreoRecord_Gelvaro(benchmark::State& state) {
  ChoreoWorld world;
  std::vector<uint8_t> record(CHOREO_RECORD_BYTES);
  int size = 0;
  for (auto _ : state) {
    size = CHOREO_BuildRecord(record.data(), CHOREO_RECORD_BYTES);
    benchmark::DoNotOptimize(record.data());
  }
  ChoreoRecordIndex index;
  // The size test comes first, so a build that returned 0 is reported without being indexed. Only
  // the record from the last iteration is checked.
  if (size == 0 || !CHOREO_IndexRecord(record.data(), size, index)) state.SkipWithError("the record was refused");
  state.counters["bytes_per_step"] = size;
}

void BM_ChoreoRecord_CopyState(benchmark::State& state) {
  ChoreoWorld world;
  RawState raw{};
  for (auto _ : state) {
    ChoreoWorld::Gather(raw);
    benchmark::DoNotOptimize(&raw);
  }
  state.counters["bytes_per_step"] = sizeof(RawState);
}

void BM_ChoreoRecord_LZ4(benchmark::State& state) {
  ChoreoWorld world;
  RawState raw{};
  // Sized to LZ4's worst case, so compression cannot fail for want of room, and allocated here to
  // keep the allocation out of the timing.
  std::vector<char> packed(static_cast<size_t>(LZ4_compressBound(sizeof(RawState))));
  int size = 0;
  for (auto _ : state) {
    ChoreoWorld::Gather(raw);
    size = LZ4_compress_default(reinterpret_cast<const char*>(&raw), packed.data(), sizeof(RawState),
                                static_cast<int>(packed.size()));
    benchmark::DoNotOptimize(packed.data());
  }
  RawState back{};
  // LZ4 returns the number of bytes it wrote, or a negative value on bad input, so a short or
  // failed unpack is caught before the bytes are compared.
  if (LZ4_decompress_safe(packed.data(), reinterpret_cast<char*>(&back), size, sizeof back) != sizeof back ||
      std::memcmp(&back, &raw, sizeof back) != 0)
    state.SkipWithError("LZ4 did not give the state back");
  state.counters["bytes_per_step"] = size;
}

void BM_ChoreoPlay_Gelvaro(benchmark::State& state) {
  ChoreoWorld world;
  std::vector<uint8_t> a(CHOREO_RECORD_BYTES), b(CHOREO_RECORD_BYTES);
  const int sizeA = CHOREO_BuildRecord(a.data(), CHOREO_RECORD_BYTES);
  for (int handle = 0; handle < AI_OBJECTS; ++handle) {
    CAITrajectory* t = AITRAJ_Get(handle);
    // Moves every object by +20 in x and -10 in z between the two records, so that playback has
    // something to blend.
    t->SetPosition({t->Position().x + 20.0f, 0.0f, t->Position().z - 10.0f});
  }
  const int sizeB = CHOREO_BuildRecord(b.data(), CHOREO_RECORD_BYTES);
  CHOREO_OnReplayMode(4);
  ReplayPlaybackInfo info;
  // The info only points into a and b, so both vectors must stay alive and unresized while it is
  // played.
  info.payload = a.data();
  info.size = sizeA;
  info.nextPayload = b.data();
  info.nextSize = sizeB;
  info.fraction = 50;
  for (auto _ : state) CHOREO_Play(&info);
  // The played-back pose is halfway between the records: 10 units on from A.
  for (int handle = 0; handle < kFigures; ++handle) {
    if (handle == AI_CROWD_GUY) continue;
    // The AI trajectory still holds record B's position, so halfway is 10 back from it. For handle
    // 1, A is -1908.7, B is -1888.7 and the figure should be near -1898.7, within 1 unit.
    const float want = AITRAJ_Get(handle)->Position().x - 10.0f;
    if (std::fabs(AI_GetObject(handle)->Trajectory().keys[0].x - want) > 1.0f) {
      state.SkipWithError("a played-back figure is not where its records put it");
      break;
    }
  }
  CHOREO_OnReplayMode(1);
}

void BM_ChoreoPlay_CopyState(benchmark::State& state) {
  ChoreoWorld world;
  RawState raw{};
  ChoreoWorld::Gather(raw);
  for (auto _ : state) {
    ChoreoWorld::Scatter(raw);
    // Makes the compiler treat the scattered state as read, so the stores cannot be dropped from
    // the loop.
    benchmark::ClobberMemory();
  }
  RawState back{};
  ChoreoWorld::Gather(back);
  if (std::memcmp(&back, &raw, sizeof back) != 0) state.SkipWithError("the copy did not give the state back");
}

void BM_ChoreoPlay_LZ4(benchmark::State& state) {
  ChoreoWorld world;
  RawState raw{};
  ChoreoWorld::Gather(raw);
  std::vector<char> packed(static_cast<size_t>(LZ4_compressBound(sizeof(RawState))));
  // Packed once before timing, so the loop measures only unpacking and scattering.
  const int size = LZ4_compress_default(reinterpret_cast<const char*>(&raw), packed.data(), sizeof(RawState),
                                        static_cast<int>(packed.size()));
  RawState unpacked{};
  for (auto _ : state) {
    LZ4_decompress_safe(packed.data(), reinterpret_cast<char*>(&unpacked), size, sizeof unpacked);
    ChoreoWorld::Scatter(unpacked);
    benchmark::ClobberMemory();
  }
  if (std::memcmp(&unpacked, &raw, sizeof raw) != 0) state.SkipWithError("LZ4 did not give the state back");
}

}  // namespace

BENCHMARK(BM_ChoreoRecord_Gelvaro)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChoreoRecord_CopyState)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChoreoRecord_LZ4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChoreoPlay_Gelvaro)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChoreoPlay_CopyState)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChoreoPlay_LZ4)->Unit(benchmark::kMicrosecond);
