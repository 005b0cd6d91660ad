// The people's level-of-detail pass over a full off-play manager (45
// entries): measure, rule and the depth sort, and the depth sort alone beside
// std::stable_sort ordering the same measured entries by (depth, instance).
// Depths are spread so that no two lie within the tie width, where both
// orders must agree; each run checks that they do.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "cmn/render_qxgl/lod_manager.h"

namespace {

constexpr int kEntries = 45;

class BenchEntry : public LodEntry {
 public:
  float BoundingRadius() const override { return 288.0f; }
  int Kind() const override { return 2; }
  bool IsActive() const override { return true; }
  int GetInstance() const override { return instance; }
  bool IsSuppressed() const override { return false; }
  bool NeedsFullDetail() const override { return false; }
  Vector3 WorldPosition() const override { return position; }
  Vector3 position = {0, 0, 0};
  int instance = 0;
};

// A parallel view down +z: depth grows linearly, so the players' depths lie
// further apart than the tie width.
LodFrame BenchFrame() {
  LodFrame frame;
  Matrix4& m = frame.view.worldToClip;
  m = g_ZeroMatrix4;
  m(0, 0) = 1.0f / 1500.0f;
  m(1, 1) = 1.0f / 1500.0f;
  m(2, 2) = 1.0f / 20000.0f;
  m(3, 3) = 1.0f;
  frame.view.nearPlane = 10.0f;
  frame.gameMode = 1;
  return frame;
}

// Players spread over the rink in front of the camera, in a shuffled order.
std::vector<BenchEntry> Entries() {
  std::vector<BenchEntry> entries(kEntries);
  std::mt19937 random(114);
  std::vector<int> order(kEntries);
  for (int i = 0; i < kEntries; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), random);
  std::uniform_real_distribution<float> x(-1200.0f, 1200.0f);
  for (int i = 0; i < kEntries; ++i) {
    entries[i].position = {x(random), 0.0f, 400.0f + 350.0f * static_cast<float>(order[i])};
    entries[i].instance = i;
  }
  return entries;
}

bool DepthThenInstance(const LodEntry* a, const LodEntry* b) {
  if (a->depth != b->depth) return a->depth < b->depth;
  return a->GetInstance() > b->GetInstance();
}

void CheckSameOrder(benchmark::State& state, const LodManager& manager, std::vector<LodEntry*> peer) {
  std::stable_sort(peer.begin(), peer.end(), DepthThenInstance);
  for (int i = 0; i < kEntries; ++i)
    if (manager.Get(i) != peer[i]) state.SkipWithError("the orders differ");
}

void BM_LodPass_Gelvaro(benchmark::State& state) {
  std::vector<BenchEntry> entries = Entries();
  LodManager manager("OffPlayerPlayerLODManager", kEntries, LodRule::OffPlayPlayers);
  for (BenchEntry& e : entries) manager.Add(&e);
  const LodFrame frame = BenchFrame();
  const LodThresholds thresholds;
  for (auto _ : state) {
    manager.Update(frame, thresholds);
    benchmark::DoNotOptimize(manager.Get(0));
  }
  std::vector<LodEntry*> peer;
  for (BenchEntry& e : entries) peer.push_back(&e);
  CheckSameOrder(state, manager, peer);
}
BENCHMARK(BM_LodPass_Gelvaro);

// The entries in their shuffled order, measured once through manager.
void Measured(std::vector<BenchEntry>& entries, std::vector<LodEntry*>* shuffled, LodManager* manager) {
  for (BenchEntry& e : entries) {
    shuffled->push_back(&e);
    manager->Add(&e);
  }
  manager->Measure(BenchFrame());
}

// Both sorts start every round from the same shuffled, measured entries.
void BM_LodDepthSort_Gelvaro(benchmark::State& state) {
  std::vector<BenchEntry> entries = Entries();
  std::vector<LodEntry*> shuffled;
  LodManager measure("OffPlayerPlayerLODManager", kEntries, LodRule::OffPlayPlayers);
  Measured(entries, &shuffled, &measure);
  for (auto _ : state) {
    state.PauseTiming();
    LodManager manager("OffPlayerPlayerLODManager", kEntries, LodRule::OffPlayPlayers);
    for (LodEntry* e : shuffled) manager.Add(e);
    state.ResumeTiming();
    manager.Sort(0);
    benchmark::DoNotOptimize(manager.Get(0));
    if (state.iterations() == 1) CheckSameOrder(state, manager, shuffled);
  }
}
BENCHMARK(BM_LodDepthSort_Gelvaro);

void BM_LodDepthSort_StdStableSort(benchmark::State& state) {
  std::vector<BenchEntry> entries = Entries();
  std::vector<LodEntry*> shuffled;
  LodManager measure("OffPlayerPlayerLODManager", kEntries, LodRule::OffPlayPlayers);
  Measured(entries, &shuffled, &measure);
  std::vector<LodEntry*> work;
  for (auto _ : state) {
    state.PauseTiming();
    work = shuffled;
    state.ResumeTiming();
    std::stable_sort(work.begin(), work.end(), DepthThenInstance);
    benchmark::DoNotOptimize(work.data());
  }
  measure.Sort(0);
  for (int i = 0; i < kEntries; ++i)
    if (measure.Get(i) != work[i]) state.SkipWithError("the orders differ");
}
BENCHMARK(BM_LodDepthSort_StdStableSort);

}  // namespace
