// The front end's 3D player of the create-player screen over the default
// data set that mkdata writes into the build's game folder: a dressed skater
// (team, face, name, number, equipment of the viewer's demo script) turning
// on his floor with his shadows, his reflection and the front end's spray.
// - FEPlayer/GelvaroLlvmpipe/640x480 and /1280x960: whole frames (Update, then
//   Render into the back buffer, presented) on Mesa's llvmpipe, the
//   rasteriser's thread count fixed and printed; frames a second (goal: 60 or
//   more at 1280 x 960). Each run checks that the uniform and face arrived,
//   the shown figure, its shadow and its reflection were listed every frame
//   and the shadow was drawn.
// - FEPlayer/FloorEmptyFrame/640x480 and /1280x960: the same frame with
//   nothing in it (the viewport cleared, the back buffer presented) on the
//   same device: a floor under the player's frames, not a peer; the
//   player's share of a frame is the difference.
// - FEPlayer/GelvaroUpdateIdle: Update with nothing pending (every load
//   arrived); microseconds a call and game-heap allocations a call (goals:
//   under 100 us and none).
// No other engine reads these models, uniforms, faces and animation banks,
// so no peer draws this scene (hence the floor); the front end's draw is already the render
// facade's plain path (its render objects drawn in one group), so there is
// no plainer path of this project to set beside it either.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cmn/fesystem/fe_player_manager.h"
#include "cmn/fesystem/fe_player_script.h"
#include "cmn/fesystem/fe_player_view.h"
#include "cmn/render_qxgl/shadow_object.h"
#include "platform/memory/heap.h"
#include "platform/runtime/game_timer.h"

namespace {

long g_allocations = 0;
void CountAllocation(MemCallRecord*) { ++g_allocations; }

void CountAllocations(bool on) {
  for (int slot = 0; slot < MEM_HEAP_SLOTS; ++slot)
    if (MEM_heapexists(slot)) MEM_setcallbacks(slot, nullptr, on ? CountAllocation : nullptr, nullptr, nullptr);
}

// The viewer's demo script: the player the create-player screen edits.
std::vector<FEPlayerCall> DemoCalls() {
  std::ifstream file(std::string(GELVARO_DATA_DIR) + "/fe/feplayer-demo.txt");
  std::stringstream text;
  text << file.rdbuf();
  std::vector<FEPlayerCall> calls;
  std::string error;
  return FEPLAYER_ParseScript(text.str(), &calls, &error) ? calls : std::vector<FEPlayerCall>{};
}

// The front end's player on the headless device, dressed by the demo script
// and with every load arrived; stopped again at the end of its run.
class FEPlayerSession {
 public:
  FEPlayerSession(int width, int height) : width(width), height(height) {
    setenv("LP_NUM_THREADS", "2", 0);
    if (!FEPLAYER_StartHeadless(GELVARO_GAMEDATA_DIR, width, height)) return;
    clock.rateA = clock.rateB = FEPlayerManager::kTicksPerSecond;
    manager = FEPlayerManager::Create(0, nullptr, &clock);
    const std::vector<FEPlayerCall> calls = DemoCalls();
    if (!manager || calls.empty()) return;
    FEPLAYER_Apply(*manager, calls);
    for (int wait = 0; wait < 1000 && (manager->UniformPending() || manager->FacePending()); ++wait) {
      manager->Update();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ready = !manager->UniformPending() && !manager->FacePending();
  }
  ~FEPlayerSession() { FEPLAYER_StopHeadless(); }

  void Update() {
    clock.Advance(FEPlayerManager::kTicksPerSecond / 60);
    manager->Update();
  }
  void Frame() {
    Update();
    FEPLAYER_DrawFrame(*manager, width, height, true);
  }
  // The shown figure, its shadow and its reflection are in the preview.
  bool FigureListed() {
    const FEPlayerManager::Model& shown = manager->Shown();
    const CRenderObj* wanted[3] = {&shown.object.renderGroup, shown.object.parts[FEPlayerManager::kShadowPart],
                                   shown.object.parts[FEPlayerManager::kReflectionPart]};
    int found = 0;
    for (const CRenderObj* c = manager->PreviewGroup().FirstChild(); c; c = c->next)
      for (const CRenderObj* w : wanted) found += c == w;
    return found == 3;
  }

  int width, height;
  CValueClock clock;
  FEPlayerManager* manager = nullptr;
  bool ready = false;
};

void RunFrames(benchmark::State& state, int width, int height) {
  FEPlayerSession session(width, height);
  if (!session.ready) {
    state.SkipWithError("the front end's player could not be dressed on the device");
    return;
  }
  session.Frame();  // the first frame makes the device's buffers
  bool listed = true, shadowed = true;
  for (auto _ : state) {
    session.Frame();
    listed = listed && session.FigureListed();
    shadowed = shadowed && SHADOW_DrawCount() > 0;
  }
  if (!listed) state.SkipWithError("a frame lost the figure, its shadow or its reflection");
  if (!shadowed) state.SkipWithError("a frame drew no shadow");
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel(std::string("LP_NUM_THREADS=") + std::getenv("LP_NUM_THREADS"));
}

void BM_FEPlayer_GelvaroLlvmpipe640(benchmark::State& state) { RunFrames(state, 640, 480); }
BENCHMARK(BM_FEPlayer_GelvaroLlvmpipe640)
    ->Name("FEPlayer/GelvaroLlvmpipe/640x480")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_FEPlayer_GelvaroLlvmpipe1280(benchmark::State& state) { RunFrames(state, 1280, 960); }
BENCHMARK(BM_FEPlayer_GelvaroLlvmpipe1280)
    ->Name("FEPlayer/GelvaroLlvmpipe/1280x960")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void EmptyFrames(benchmark::State& state, int width, int height) {
  FEPlayerSession session(width, height);
  if (!session.ready) {
    state.SkipWithError("the front end's player could not be dressed on the device");
    return;
  }
  FEPLAYER_DrawEmptyFrame(width, height, true);
  for (auto _ : state) FEPLAYER_DrawEmptyFrame(width, height, true);
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FEPlayer_FloorEmptyFrame640(benchmark::State& state) { EmptyFrames(state, 640, 480); }
BENCHMARK(BM_FEPlayer_FloorEmptyFrame640)
    ->Name("FEPlayer/FloorEmptyFrame/640x480")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_FEPlayer_FloorEmptyFrame1280(benchmark::State& state) { EmptyFrames(state, 1280, 960); }
BENCHMARK(BM_FEPlayer_FloorEmptyFrame1280)
    ->Name("FEPlayer/FloorEmptyFrame/1280x960")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_FEPlayer_GelvaroUpdateIdle(benchmark::State& state) {
  FEPlayerSession session(640, 480);
  if (!session.ready) {
    state.SkipWithError("the front end's player could not be dressed on the device");
    return;
  }
  session.Frame();
  CountAllocations(true);
  const long before = g_allocations;
  for (auto _ : state) session.Update();
  CountAllocations(false);
  if (!session.FigureListed()) state.SkipWithError("the figure, its shadow or its reflection was lost");
  state.counters["allocs_per_update"] =
      static_cast<double>(g_allocations - before) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_FEPlayer_GelvaroUpdateIdle)->Name("FEPlayer/GelvaroUpdateIdle")->Unit(benchmark::kMicrosecond);

}  // namespace
