// The front-end engine: a frame (update and render) of 1,000 animated
// objects, in objects a second, with the heap allocations a frame counted
// (the goal is none); its radix sort of a 1,024-entry draw list beside
// std::stable_sort of the same pairs (outputs compared); and the package
// reader on a 200 KB package in MB/s beside a memcpy of the image (a floor),
// with the allocations a package takes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "fnggen/fng_package.h"
#include "lib/cmn/feng/fe_null_host.h"
#include "lib/cmn/feng/fengine.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"

namespace {

using namespace fnggen;

// Copies the float's bit pattern into a word, as the package's entries are integers: 1.0f becomes
// 0x3F800000. The memcpy avoids reading a float through an integer pointer, which the language
// does not allow.
uint32_t bits(float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

// Heap allocations while counting is on (every heap slot's after-allocation callback).
long g_allocations = 0;
void countAllocation(MemCallRecord*) { ++g_allocations; }
// Sets or clears the callback on the heaps that exist at the time of the call; a heap made later
// is not counted until the next call.
void countHeap(bool on) {
  for (int slot = 0; slot < MEM_HEAP_SLOTS; ++slot)
    if (MEM_heapexists(slot)) MEM_setcallbacks(slot, nullptr, on ? countAllocation : nullptr, nullptr, nullptr);
}

// Each benchmark here that builds an FEngine calls this first.
void startMemory() {
  CNSMem::Init();
  CNSMem::CreateCategory(MEMCAT_MENUS, 0, "MP_MENUS", 0, 0);
}

// Objects with a looping script: a linear position track and a slerped
// rotation track; ten of them carry an event to the game.
FngPackage animated(int objects, int keys) {
  FngPackage p;
  p.name = "bench.fng";
  for (int i = 0; i < objects; ++i) {
    FngObject o;
    o.kind = 1;
    o.id = static_cast<uint32_t>(i + 1);
    // Four integers are followed by 17 floats. Entries 7 to 9 hold 0, 0 and 1 + i % 97, and
    // entries 10 to 13 hold 0, 0, 0, 1; the track offsets 7 and 10 below point at these two
    // groups, so adding or removing an entry before them means changing the offsets.
    o.props = {255, 255, 255, 255};
    for (float v : {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f + static_cast<float>(i % 97), 0.0f, 0.0f, 0.0f, 1.0f, 1.0f,
                    1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f})
      o.props.push_back(bits(v));
    FngScript init;
    init.name = "Init";
    init.id = FngHash("Init");
    init.length = 1200;
    init.flags = 1;
    FngTrack position;
    position.type = 4;
    position.offset = 7;
    position.timeMode = 1;
    position.length = 1200;
    FngTrack rotation;
    rotation.type = 5;
    rotation.offset = 10;
    rotation.timeMode = 1;
    rotation.length = 1200;
    // Each track gets this key ahead of the loop's keys, so keys = 8 gives nine entries, the first
    // two both at time 0.
    position.keys.push_back({0, {0, 0, 0, 0}});
    rotation.keys.push_back({0, {0, 0, 0, bits(1.0f)}});
    for (int k = 0; k < keys; ++k) {
      // Spreads the keys evenly over the script's length: with 8 keys the times are 0, 150, 300
      // and so on to 1050, all below 1200.
      const int32_t time = k * 1200 / keys;
      // The share from i shifts each object's phase, so the objects do not all carry the same
      // values.
      const float angle = 0.3f * static_cast<float>(k) + 0.01f * static_cast<float>(i);
      position.keys.push_back({time, {bits(std::sin(angle) * 100.0f), bits(std::cos(angle) * 50.0f), bits(1.0f + static_cast<float>(k)), 0}});
      // A unit quaternion for a turn about z takes the sine and cosine of half the angle.
      rotation.keys.push_back({time, {0, 0, bits(std::sin(angle / 2)), bits(std::cos(angle / 2))}});
    }
    init.tracks = {position, rotation};
    if (i < 10) init.events.push_back({0x1000u + static_cast<uint32_t>(i), -1, 600});
    o.scripts.push_back(init);
    p.objects.push_back(o);
  }
  return p;
}

class CountingHost : public FEngNullHost {
 public:
  // Adds the number of entries handed over, not the number of calls, so the total can be checked
  // against frames times objects.
  void DrawObjects(const FEDrawEntry*, uint32_t count) override { drawn += count; }
  void OnGameMessage(uint32_t, FEObject*, uint32_t, FEPackage*) override { ++events; }
  uint64_t drawn = 0;
  uint64_t events = 0;
};

void FEngine_UpdateAndRender_1000Objects(benchmark::State& state) {
  startMemory();
  CountingHost host;
  FEngine engine;
  engine.host = &host;
  const std::vector<uint8_t> image = FngWrite(animated(1000, 8));
  FEPackage* package = engine.LoadPackage(image.data(), image.size(), false);
  if (!package) {
    state.SkipWithError("the package was refused");
    return;
  }
  engine.AddToDormant(package);
  // The name must be the one animated() gives the package.
  engine.OpenPackage("bench.fng", 0, 0);
  // 30 updates of 40 cover 1200, one full length of the looping script, so allocations made on the
  // first pass fall before counting starts.
  for (int warm = 0; warm < 30; ++warm) {
    engine.Update(40);
    engine.Render();
  }
  countHeap(true);
  g_allocations = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    engine.Update(40);
    engine.Render();
    ++frames;
  }
  countHeap(false);
  // The warm-up frames were drawn through the same host, hence the 30: after 100 timed frames the
  // total must be 130,000.
  if (host.drawn != static_cast<uint64_t>(frames + 30) * 1000) state.SkipWithError("not every object was drawn");
  state.SetItemsProcessed(frames * 1000);
  state.counters["allocations_per_frame"] = static_cast<double>(g_allocations) / static_cast<double>(frames);
  state.counters["events"] = static_cast<double>(host.events);
}
BENCHMARK(FEngine_UpdateAndRender_1000Objects);

// The fixed seed gives both sort benchmarks the same depths. With 300 possible values for 1,024
// entries ties are certain, and multiples of 0.25 are exact as floats.
std::vector<FEDrawEntry> drawPairs() {
  // The object pointers are only distinct tags made from the addresses of these slots and must not
  // be followed as FEObjects. The vector is static so that the addresses stay the same from call
  // to call.
  static std::vector<FEObject*> objects(FENGINE_DRAW_LIST);
  std::vector<FEDrawEntry> pairs(FENGINE_DRAW_LIST);
  std::mt19937 random(1024);
  std::uniform_int_distribution<int> depth(1, 300);  // many ties
  for (size_t i = 0; i < pairs.size(); ++i)
    pairs[i] = {reinterpret_cast<FEObject*>(&objects[i]), static_cast<float>(depth(random)) * 0.25f};
  return pairs;
}

// Comparing the object as well as the depth shows when two entries of equal depth have changed
// places, so a sort that is not stable fails. The first list must hold at least as many entries as
// the second.
bool sameOrder(const FEDrawEntry* a, const std::vector<FEDrawEntry>& b) {
  for (size_t i = 0; i < b.size(); ++i)
    if (a[i].object != b[i].object || a[i].depth != b[i].depth) return false;
  return true;
}

// Takes the pairs by value, so the caller's unsorted list is left as it was.
std::vector<FEDrawEntry> stableSorted(std::vector<FEDrawEntry> pairs) {
  std::stable_sort(pairs.begin(), pairs.end(), [](const FEDrawEntry& x, const FEDrawEntry& y) { return x.depth < y.depth; });
  return pairs;
}

void FEngine_RadixSortDrawList_1024(benchmark::State& state) {
  startMemory();
  const std::vector<FEDrawEntry> pairs = drawPairs();
  auto engine = std::make_unique<FEngine>();
  for (auto _ : state) {
    // The sort works in place, so the unsorted pairs must be put back each time or later
    // iterations would sort a sorted list. StdStableSort_DrawList_1024 pays for the same copy
    // inside its timing.
    std::copy(pairs.begin(), pairs.end(), engine->drawList);
    engine->drawCount = FENGINE_DRAW_LIST;
    engine->SortDrawList();
    benchmark::DoNotOptimize(engine->drawList[0]);
  }
  if (!sameOrder(engine->drawList, stableSorted(pairs))) state.SkipWithError("order differs from std::stable_sort");
  state.SetItemsProcessed(state.iterations() * FENGINE_DRAW_LIST);
}
BENCHMARK(FEngine_RadixSortDrawList_1024);

void StdStableSort_DrawList_1024(benchmark::State& state) {
  const std::vector<FEDrawEntry> pairs = drawPairs();
  std::vector<FEDrawEntry> work(pairs.size());
  for (auto _ : state) {
    std::copy(pairs.begin(), pairs.end(), work.begin());
    std::stable_sort(work.begin(), work.end(), [](const FEDrawEntry& x, const FEDrawEntry& y) { return x.depth < y.depth; });
    benchmark::DoNotOptimize(work[0]);
  }
  if (!sameOrder(work.data(), stableSorted(pairs))) state.SkipWithError("std::stable_sort disagrees with itself");
  state.SetItemsProcessed(state.iterations() * FENGINE_DRAW_LIST);
}
BENCHMARK(StdStableSort_DrawList_1024);

// About 200 KB of objects with 8 keys a track: the count is measured from
// the writer's own sizes so the image stays near 200 KB as the format grows.
constexpr size_t kPackageBytes = 200 * 1024;

int packageObjects() {
  static const int count = [] {
    // Past the first ten objects (those carry the events) every object is as big.
    const size_t eleven = FngWrite(animated(11, 8)).size();
    // The twelfth object's share of the image, found by difference so that the header and the ten
    // event carriers drop out.
    const size_t each = FngWrite(animated(12, 8)).size() - eleven;
    // Adding half an object before dividing rounds to the nearest count. If eleven objects took
    // 20,000 bytes and each further one 1,800, this would give 11 + 185,700 / 1,800 = 114. The
    // sizes are unsigned, so eleven objects must stay under kPackageBytes.
    return 11 + static_cast<int>((kPackageBytes - eleven + each / 2) / each);
  }();
  return count;
}

const std::vector<uint8_t>& packageImage() {
  // Built once and shared, so the reader and the memcpy floor work on the same bytes.
  static const std::vector<uint8_t> image = FngWrite(animated(packageObjects(), 8));
  return image;
}

void FEPackageReader_Load_200KB(benchmark::State& state) {
  startMemory();
  FEngNullHost host;
  FEngine engine;
  engine.host = &host;
  const std::vector<uint8_t>& image = packageImage();
  long allocations = 0;
  for (auto _ : state) {
    // Counting covers LoadPackage alone and restarts at 0 each time, so the counter reported is
    // that of the last package, not a sum.
    countHeap(true);
    g_allocations = 0;
    FEPackage* package = engine.LoadPackage(image.data(), image.size(), false);
    countHeap(false);
    allocations = g_allocations;
    if (!package || package->objects.count != static_cast<uint32_t>(packageObjects())) {
      state.SkipWithError("the package was not read whole");
      break;
    }
    // The package is not added to the engine here, so the loop frees it itself; this falls inside
    // the timing but outside the allocation count.
    delete package;
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(image.size()));
  state.counters["image_bytes"] = static_cast<double>(image.size());
  state.counters["allocations_per_package"] = static_cast<double>(allocations);
}
BENCHMARK(FEPackageReader_Load_200KB);

void Memcpy_PackageImage_200KB_Floor(benchmark::State& state) {
  const std::vector<uint8_t>& image = packageImage();
  std::vector<uint8_t> copy(image.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), image.data(), image.size());
    benchmark::DoNotOptimize(copy.data());
    // Makes the compiler treat the copied bytes as read, so the memcpy cannot be dropped as having
    // no effect.
    benchmark::ClobberMemory();
  }
  if (copy != image) state.SkipWithError("copy differs");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(image.size()));
}
BENCHMARK(Memcpy_PackageImage_200KB_Floor);

}  // namespace
