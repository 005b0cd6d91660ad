// The game audio's per-event and per-update costs against absolute goals (no
// peer does this work): AUDIO_Event end to end (the lock, the module call
// through the store, both mix updates) under 20 µs, and the crowd update
// under 5 µs. Both sides check their work: every event reaches the module's
// function, every crowd update passes its gate and sends the cue's levels.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio/audio_event.h"
#include "audio/audio_params.h"
#include "audio/audio_ticks.h"
#include "audio/crowd.h"
#include "audio/sound_objects.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "sndgen/tvi_writer.h"
#include "sound/tovi/tovi.h"

namespace {

uint32_t benchTicks = 1000;
uint32_t BenchTicks() { return benchTicks; }

int64_t whistles = 0;
void HeardWhistle(ToviCall*, const int32_t*, void*) { ++whistles; }

// The game's module in the store, every name of its table, the audio ready.
class AudioModule {
 public:
  AudioModule() {
    NSMEM_ensureinit();
    std::string text = "module 9757\nnames game\n";
    std::string error;
    std::vector<uint8_t> bytes;
    sndgen::CompileTvi(text, &bytes, &error);
    size_ = static_cast<uint32_t>(bytes.size());
    image_ = static_cast<uint8_t*>(MEM_alloc("bench module", static_cast<int32_t>(size_), 0));
    std::copy(bytes.begin(), bytes.end(), image_);
    Tovi::SetModuleHandlePool(0);
    Tovi::Create();
    Tovi::SetAllocator(Tovi::ModuleHandleAllocator());
    Tovi::Lock();
    ok_ = Tovi::RegisterModule(image_, size_) == 0;
    Tovi::Unlock();
    const AudioDescriptor& whistle = AUDIO_Descriptor(static_cast<int>(AudioFn::Sfx_Whistle));
    node_ = static_cast<ToviNode*>(MEM_alloc("bench node", sizeof(ToviNode), 0));
    ok_ = ok_ && Tovi::BindFunction(&listener_, ToviNameRequest{whistle.name, whistle.moduleId, whistle.key}) == 0;
    Tovi::SetNode(node_, HeardWhistle, nullptr);
    ok_ = ok_ && Tovi::AddCallListener(&listener_, node_) == 0;
    AUDIO_SetTickSource(BenchTicks);
    AUDIO_SetModuleReady(0);
  }
  ~AudioModule() {
    AUDIO_ClearModuleReady();
    AUDIO_SetTickSource(nullptr);
    Tovi::Lock();
    Tovi::UnregisterModule(image_);
    Tovi::Unlock();
    Tovi::Destroy();
    MEM_free(node_);
    MEM_free(image_);
  }
  bool ok() const { return ok_; }

 private:
  uint8_t* image_ = nullptr;
  uint32_t size_ = 0;
  ToviHandle listener_;
  ToviNode* node_ = nullptr;
  bool ok_ = false;
};

void BM_AudioEvent_Whistle(benchmark::State& state) {
  AudioModule module;
  if (!module.ok()) {
    state.SkipWithError("the module did not register");
    return;
  }
  whistles = 0;
  for (auto _ : state) AUDIO_Event(74, 3, 400, 700, 30000);
  if (whistles != static_cast<int64_t>(state.iterations())) state.SkipWithError("an event did not reach the module");
  state.counters["goal_us"] = 20;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AudioEvent_Whistle)->Unit(benchmark::kMicrosecond);

void BM_AudioCrowd_Update(benchmark::State& state) {
  AudioModule module;
  if (!module.ok()) {
    state.SkipWithError("the module did not register");
    return;
  }
  TOLV_CrowdInit();
  int64_t full = 0;
  for (auto _ : state) {
    // Every update passes the 25-tick gate, the cue restarted each time.
    benchTicks += 25;
    AUDIO_GetCuePlayer()->SelectCue(31);
    benchTicks += 25;
    AUDIO_UpdateCrowd();
    full += AUDIO_GetCrowdLevelA() == 1000;
  }
  AUDIO_ShutdownCrowd();
  if (full != static_cast<int64_t>(state.iterations())) state.SkipWithError("an update did not send the cue's levels");
  state.counters["goal_us"] = 5;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AudioCrowd_Update)->Unit(benchmark::kMicrosecond);

}  // namespace
