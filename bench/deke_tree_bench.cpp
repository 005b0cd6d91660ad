// Deke-tree lookups: the tree's own lookup through its 128-slot node cache
// beside a std::unordered_map keyed by (animation, move) that lists each
// key's nodes in file order. Both answer the same node for every request
// (checked as they run): the tree's nodes each answer one (animation, move)
// pair, as the default tree's do.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "cmn/ai/dekes/deke_tree.h"

namespace {

constexpr int kAnimations = 60;
constexpr int kRequests = 4096;

uint64_t pairKey(int32_t animation, int32_t move) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(animation)) << 32) | static_cast<uint32_t>(move);
}

struct Workload {
  DekeTreeTables tables;
  std::vector<DekeNode> nodes;
  std::vector<DekeRequest> requests;
};

const Workload& workload() {
  static const Workload w = [] {
    Workload out;
    std::mt19937 rng(106);
    for (int animation = 0; animation < kAnimations; ++animation)
      for (int move : {12, 30 + animation % 40, 90 + animation % 8}) {
        const DekeNode n{69 + animation, 0, 24, 0, move, 50, 200 + animation, 0, 2};
        out.nodes.push_back(n);
        out.tables.nodes.insert(out.tables.nodes.end(), {n.key, n.windowStart, n.windowEnd, n.openEnded, n.move,
                                                         n.minRating, n.next, n.handedOn, n.commitFrame});
      }
    // A deke plays a handful of animations at a time: requests come from a
    // small working set, as the cache expects.
    for (int i = 0; i < kRequests; ++i) {
      const int animation = static_cast<int>((i / 64) % 12 + rng() % 4);
      const int pick = static_cast<int>(rng() % 3);
      DekeRequest r;
      r.key = 69 + animation;
      r.move = pick == 0 ? 12 : pick == 1 ? 30 + animation % 40 : 90 + animation % 8;
      r.frame = static_cast<int32_t>(rng() % 20);
      r.rating = 80;
      out.requests.push_back(r);
    }
    return out;
  }();
  return w;
}

void BM_DekeTreeLookup_NodeCache(benchmark::State& state) {
  const Workload& w = workload();
  DEKETREE_Use(w.tables);
  int64_t found = 0;
  for (auto _ : state) {
    for (DekeRequest r : w.requests) {
      found += DEKETREE_FindNode(&r);
      benchmark::DoNotOptimize(r.next);
    }
  }
  if (found != static_cast<int64_t>(state.iterations()) * kRequests) state.SkipWithError("a request found no node");
  state.SetItemsProcessed(state.iterations() * kRequests);
  DEKETREE_Free();
}
BENCHMARK(BM_DekeTreeLookup_NodeCache);

void BM_DekeTreeLookup_StdUnorderedMap(benchmark::State& state) {
  const Workload& w = workload();
  std::unordered_map<uint64_t, std::vector<int>> byPair;
  for (size_t i = 0; i < w.nodes.size(); ++i) byPair[pairKey(w.nodes[i].key, w.nodes[i].move)].push_back(static_cast<int>(i));
  // Both sides answer alike, request by request.
  DEKETREE_Use(w.tables);
  for (DekeRequest r : w.requests) {
    DekeRequest mine = r;
    const bool ok = DEKETREE_FindNode(&mine);
    int next = -1;
    for (int i : byPair[pairKey(r.key, r.move)])
      if (DEKETREE_Match(w.nodes[static_cast<size_t>(i)], &r)) {
        next = r.next;
        break;
      }
    if (!ok || next != mine.next) {
      state.SkipWithError("the map and the tree disagree");
      DEKETREE_Free();
      return;
    }
  }
  DEKETREE_Free();
  int64_t found = 0;
  for (auto _ : state) {
    for (DekeRequest r : w.requests) {
      const auto it = byPair.find(pairKey(r.key, r.move));
      if (it == byPair.end()) continue;
      for (int i : it->second)
        if (DEKETREE_Match(w.nodes[static_cast<size_t>(i)], &r)) {
          ++found;
          break;
        }
      benchmark::DoNotOptimize(r.next);
    }
  }
  if (found != static_cast<int64_t>(state.iterations()) * kRequests) state.SkipWithError("a request found no node");
  state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(BM_DekeTreeLookup_StdUnorderedMap);

}  // namespace
