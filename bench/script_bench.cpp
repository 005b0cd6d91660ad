// The director-script player's frame: one director update with both
// animation-script players running a script of 47 entities, 7 value
// channels an entity (a cubic on each), in microseconds a frame. There is no
// fair peer; the allocations through the script library's hooks after the
// first step started are counted (there must be none), and the channel values
// are checked against their cubics.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "scripts/dir_script_player.h"
#include "scripts/script_bank_writer.h"
#include "scripts/script_memory.h"

namespace {

constexpr int kEntities = 47;
constexpr int kChannels = 7;
constexpr int kLastFrame = 400;

int64_t g_ScriptAllocations = 0;

void* CountingAlloc(const char*, size_t size, uint32_t) {
  ++g_ScriptAllocations;
  return ::operator new[](size);
}

void CountingFree(void* block) { ::operator delete[](block); }

class BenchSegmentPlayer : public CControlSegmentPlayer {
 public:
  BenchSegmentPlayer() : CControlSegmentPlayer(nullptr) {}
  int GetChannelCount() override { return kChannels; }
  CControlSegmentChannel* GetChannel(int i) override { return i >= 0 && i < kChannels ? &tracks[i] : nullptr; }
  CControlSegmentValueTrack tracks[kChannels];
};

class BenchEntityPlayer : public CAnimScriptEntityPlayer {
 public:
  int GetSegmentPlayerCount() override { return 1; }
  CControlSegmentPlayer* GetSegmentPlayer(int i) override { return i == 0 ? &segment : nullptr; }
  BenchSegmentPlayer segment;
};

class BenchAnimPlayer : public CAnimScriptPlayer {
 public:
  CAnimScriptEntityPlayer* FindEntityPlayer(ANIMSCRIPT_ENTITY_REQUEST*) override {
    return next < kEntities ? &pool[next++] : nullptr;
  }
  void OnStopped() override { next = 0; }
  BenchEntityPlayer pool[kEntities];
  int next = 0;
};

// Channel c of every entity runs the cubic (0, 0, c + 1, c) over the script.
AnimScriptSpec BenchScript() {
  AnimSegmentSpec segment;
  segment.lastFrame = kLastFrame;
  segment.channelCount = kChannels;
  for (int c = 0; c < kChannels; ++c)
    segment.channels.push_back({c, {{0, 2, 0, {0, 0, float(c + 1), float(c)}, kLastFrame + 1}}});
  AnimScriptSpec script;
  script.name = "BENCH";
  script.lastFrame = kLastFrame;
  AnimEntitySpec entity;
  entity.tracks.push_back({0, kLastFrame, {segment}});
  script.entities.assign(kEntities, entity);
  return script;
}

void BM_DirectorScriptFrame(benchmark::State& state) {
  SCRIPT_SetMemoryHooks(CountingAlloc, CountingFree);
  {
    ScriptBankSpec spec;
    spec.separate = false;
    spec.animCategories = {{BenchScript()}, {BenchScript()}};
    DirStepSpec step;
    step.index0 = 0;
    step.second = true;
    step.category1 = 1;
    step.index1 = 0;
    ScriptBankCategorySpec category{"BENCH", 0, {{0, "RUN", {"ONLY"}}}, {}, {}};
    category.bodies.push_back({"BENCH", {{{0, {step}}}}});
    spec.dirCategories = {category};
    std::vector<uint8_t> bytes = SCRIPTBANK_WriteBank(spec);
    CBankFileScriptDataManager bank(bytes.data(), bytes.size());
    BenchAnimPlayer anim0, anim1;
    CAnimScriptPlayer* players[] = {&anim0, &anim1};
    CDirScriptPlayer director(&bank, players, 2);
    director.SetRotateScripts(false);
    director.Bind(bank.GetDirScript(0, 0), nullptr, nullptr);
    director.DirUpdate();  // the first step starts
    const int64_t allocationsAtStart = g_ScriptAllocations;
    int64_t frames = 0;
    bool checked = true;
    for (auto _ : state) {
      if (director.DirUpdate() != 0) director.Bind(bank.GetDirScript(0, 0), nullptr, nullptr);
      ++frames;
      const BenchSegmentPlayer& segment = anim1.pool[kEntities - 1].segment;
      const int counter = segment.Counter();
      if (counter >= 0) {
        const float x = float(counter + 1);
        checked = checked && segment.tracks[kChannels - 1].Value() == float(kChannels) * x + float(kChannels - 1);
      }
      benchmark::DoNotOptimize(segment.tracks[0].Value());
    }
    state.counters["script_allocations"] = static_cast<double>(g_ScriptAllocations - allocationsAtStart);
    state.counters["frames"] = static_cast<double>(frames);
    if (!checked) state.SkipWithError("a channel left its cubic");
    director.DirStop();
  }
  SCRIPT_SetMemoryHooks(nullptr, nullptr);
}
BENCHMARK(BM_DirectorScriptFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
