// The sound-event engine's service against absolute goals (no peer does this
// work): the worst case, a full queue whose best row carries a chain of 8
// entries each searching 200 slot rounds before a phrase fits, under 1 ms;
// a typical goal call (one event, four slots) under 50 µs. Each iteration
// posts the rows again and services them; both check what played.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "audio/sndevt/sndevt.h"
#include "sndevtgen/sndevt_writer.h"

namespace {

int64_t benchPieces = 0;
void CountPiece(const SndEvtPiece&) { ++benchPieces; }

using namespace sndevtgen;

GroupSpec BenchGroup(uint16_t id, int count, uint16_t unitsEach) {
  GroupSpec group;
  group.id = id;
  group.payloadBytes = 1;
  group.historyDepth = 3;
  for (int i = 0; i < count; ++i)
    group.items.push_back({static_cast<uint16_t>(i * unitsEach), false, {static_cast<uint8_t>(i)}});
  group.total = static_cast<uint16_t>(count * unitsEach);
  return group;
}

struct BenchEngine {
  std::vector<std::vector<uint8_t>> images;
  uint8_t* table[8] = {};
  explicit BenchEngine(const BankSpec& bank, int32_t mode) {
    SNDEVT_Init(CountPiece, 3, 256);
    SNDEVT_SetGroupTable(8, table);
    images.push_back(WriteBank(bank));
    SNDEVT_RegisterBank(images.back().data(), static_cast<uint32_t>(images.back().size()));
    for (uint16_t id = 1; id <= 4; ++id) {
      images.push_back(WriteGroup(BenchGroup(id, 15, 4)));
      SNDEVT_RegisterGroup(images.back().data(), static_cast<uint32_t>(images.back().size()));
    }
    SNDEVT_SetChannelMode(mode, 0);
  }
  ~BenchEngine() { SNDEVT_Shutdown(); }
};

SlotSpec Slot(uint16_t group) {
  SlotSpec slot;
  slot.kind = 254;
  slot.group = group;
  return slot;
}

// Two slots of four start units each never fit a phrase of 600 % of the time
// base (six start units): 200 rounds, then the one-slot alternative plays.
DefinitionSpec WorstEvent(uint16_t number, uint8_t flags) {
  DefinitionSpec def;
  def.number = number;
  def.priority = 9;
  def.flags = flags;
  AlternativeSpec tooLong;
  tooLong.shuffle = true;
  tooLong.slots = {Slot(1), Slot(2)};
  AlternativeSpec fits;
  fits.slots = {Slot(3)};
  def.alternatives = {tooLong, fits};
  return def;
}

void BM_SndEvtServiceWorstCase(benchmark::State& state) {
  BankSpec bank;
  bank.eventClass = 2;
  bank.sub = 3;
  bank.phraseLimit = 600;
  bank.definitions = {WorstEvent(1, 0x01), WorstEvent(2, 0x21)};
  DefinitionSpec filler;
  filler.number = 3;
  filler.priority = 1;
  filler.flags = 0x04;
  filler.alternatives = {AlternativeSpec{}};
  bank.definitions.push_back(filler);
  BenchEngine engine(bank, 1);
  benchPieces = 0;
  int64_t services = 0;
  for (auto _ : state) {
    SNDEVT_Reset();
    for (int i = 0; i < 8; ++i) SNDEVT_PostArgs(SNDEVT_MakeId(2, 3, 3), 0);
    SNDEVT_PostArgs(SNDEVT_MakeId(2, 3, 1), 0);
    for (int i = 0; i < 7; ++i) SNDEVT_PostArgs(SNDEVT_MakeId(2, 3, 2), 0);
    benchmark::DoNotOptimize(SNDEVT_Service(0));
    ++services;
  }
  if (benchPieces != services * 8) state.SkipWithError("the chain did not play its 8 entries");
}
BENCHMARK(BM_SndEvtServiceWorstCase)->Unit(benchmark::kMicrosecond);

void BM_SndEvtServiceGoalCall(benchmark::State& state) {
  BankSpec bank;
  bank.eventClass = 2;
  bank.sub = 3;
  DefinitionSpec goal;
  goal.number = 1;
  goal.priority = 9;
  goal.conditions = {{1, 1, 0}};
  for (int a = 0; a < 4; ++a) {
    AlternativeSpec alt;
    alt.weight = static_cast<uint8_t>(1 + a);
    alt.slots = {Slot(1), Slot(2), Slot(3), Slot(4)};
    goal.alternatives.push_back(alt);
  }
  bank.definitions = {goal};
  BenchEngine engine(bank, 0);
  benchPieces = 0;
  int64_t services = 0;
  for (auto _ : state) {
    SNDEVT_PostArgs(SNDEVT_MakeId(2, 3, 1), 3, 23, 7, 2);
    benchmark::DoNotOptimize(SNDEVT_Service(0));
    ++services;
  }
  if (benchPieces != services * 4) state.SkipWithError("a goal call did not play its four pieces");
}
BENCHMARK(BM_SndEvtServiceGoalCall)->Unit(benchmark::kMicrosecond);

}  // namespace
