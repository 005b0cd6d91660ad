// Starting a screen transition: milliseconds from TRANS_Start to the end of
// its first drawn frame on the headless device at 256 x 256, over the default
// data's transition archive (built as mkdata builds it) read from a scratch
// game folder by the platform's asynchronous loader, as in a match: the
// scene is captured (kind 1) one frame before, then a wipe (kinds 2 and 3 in
// turn, so that every start needs a model the last one did not hold) starts.
// - TransitionStart/Preloaded: the kind was named for preloading and its
//   background load has finished before the start (the automatic replay's
//   road). Goal: the start draws in the same frame, a model build and a draw.
// - TransitionStart/Cold: nothing preloaded; the start waits for the member's
//   load (the file itself may sit in the system's cache after the first run).
// Both check each start: the kind is current and the first frame after it
// shows the captured picture at the centre of the screen ("drawn_same_frame"
// is the share of starts that did). No peer does this work.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../tests/qxgl/back_buffer.h"
#include "camera/camera_manager.h"
#include "camera/camera_rows.h"
#include "camera/screen_transitions.h"
#include "cmn/fesystem/fe_player_view.h"
#include "lib/cmn/render_qxgl/render.h"
#include "modgen/module_text.h"
#include "modgen/module_writer.h"
#include "platform/events/event_dispatcher.h"
#include "platform/memory/memory.h"
#include "platform/runtime/game_timer.h"
#include "qxgl/caps/caps.h"
#include "qxgl/core/library_hooks.h"
#include "temp_home.h"
#include "trans_source.h"
#include "transition_frame.h"

namespace {

constexpr int kTransSize = 256;
constexpr int32_t kTransTicksPerSecond = 9900;
constexpr uint32_t kTransMainBlue = 0xFF0000FFu;

// The platform's loads, watched so that the bench can wait for a preload
// outside the measured time.
class WatchedLoads final : public TransitionLoadSource {
 public:
  void* Start(const char* name, uint32_t heapFlags, int priority) override {
    last = platform->Start(name, heapFlags, priority);
    return last;
  }
  bool Finished(const void* request) const override { return platform->Finished(request); }
  void Wait(void* request) override { platform->Wait(request); }
  uint8_t* Take(void* request, int32_t* size) override { return platform->Take(request, size); }
  void Cancel(void* request) override {
    if (request == last) last = nullptr;
    platform->Cancel(request);
  }
  bool Idle() const { return !last || platform->Finished(last); }

 private:
  TransitionLoadSource* platform = TRANS_PlatformLoadSource();
  void* last = nullptr;
};

bool WriteTransitionGame(const std::filesystem::path& game) {
  std::filesystem::create_directories(game / "gamedata");
  std::filesystem::create_directories(game / "ugi");
  std::ifstream methods(std::string(GELVARO_DATA_DIR) + "/gamedata/qxglrm.module.txt");
  const std::string methodsText((std::istreambuf_iterator<char>(methods)), std::istreambuf_iterator<char>());
  modgen::Module module;
  modgen::Written written;
  std::vector<uint8_t> archive;
  std::string error;
  if (!modgen::parseModuleText(methodsText, "qxglrm", &module, &error) || !modgen::writeModule(module, &written, &error) ||
      !tools::buildTransitionArchive(std::string(GELVARO_DATA_DIR) + "/ugi/trans.trans.txt", &archive, &error)) {
    std::fprintf(stderr, "transition_bench: %s\n", error.c_str());
    return false;
  }
  std::ofstream(game / "gamedata" / "qxglrm.o", std::ios::binary)
      .write(reinterpret_cast<const char*>(written.bytes.data()), static_cast<std::streamsize>(written.bytes.size()));
  std::ofstream(game / "ugi" / "trans.viv", std::ios::binary)
      .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
  return true;
}

// The render facade, the files and the cameras (whose start starts the
// transitions) over the scratch game folder; given back in reverse.
class TransitionSession {
 public:
  TransitionSession() {
    setenv("LP_NUM_THREADS", "2", 0);
    if (!WriteTransitionGame(home.root / "game")) return;
    // The headless start the front end's player viewer makes: files, loader, device, animation heap.
    started = FEPLAYER_StartHeadless((home.root / "game").c_str(), kTransSize, kTransSize);
    if (!started) return;
    // The cameras' categories, which the match opens.
    if (!CNSMem::IsCategoryActive(MEMCAT_SCRIPTS)) CNSMem::CreateCategory(MEMCAT_SCRIPTS, 0, "MP_SCRIPTS", 0, 0);
    if (!CNSMem::IsCategoryActive(MEMCAT_COVERAGE)) CNSMem::CreateCategory(MEMCAT_COVERAGE, 0, "MP_COVERAGE", 0, 0);
    EVInit();
    TRANS_SetLoadSource(&loads);
    clock.SetRate(kTransTicksPerSecond, 330);
    clock.SetTime(100000);
    CM_InitRows();
    CM_Init(&clock);
    if (TRANS_GetViewport()) TRANS_GetViewport()->clearRed = 1.0f;
    ready = TRANS_GetViewport() != nullptr && TRANS_GetCurrentKind() == 25;
  }
  ~TransitionSession() {
    if (started) {
      CM_Shutdown();
      EVShutdown();
    }
    TRANS_SetLoadSource(nullptr);
    FEPLAYER_StopHeadless();
    QXGL::SetAllocFunction(nullptr);
    QXGL::SetFreeFunction(nullptr);
    QXGL::ForgetCaps();
  }
  TransitionSession(const TransitionSession&) = delete;
  TransitionSession& operator=(const TransitionSession&) = delete;

  void Frame() {
    clock.Advance(330);
    TRANSFRAME_Draw(kTransSize);
  }
  // The centre of the screen shows something other than the main viewport's blue.
  static bool Drawn() {
    const std::vector<uint32_t> pixels = ReadLibraryBackBuffer(kTransSize);
    return !pixels.empty() && !ColourNear(pixels[static_cast<size_t>(kTransSize / 2) * kTransSize + kTransSize / 2],
                                          kTransMainBlue, 8);
  }

  TempHome home;
  WatchedLoads loads;
  CValueClock clock;
  bool ready = false;

 private:
  bool started = false;
};

void TransitionStart(benchmark::State& state, bool preload) {
  TransitionSession session;
  if (!session.ready) {
    state.SkipWithError("no transition session (device, archive or texture viewport)");
    return;
  }
  int kind = 2;
  int64_t starts = 0, drawn = 0;
  for (auto _ : state) {
    kind = kind == 2 ? 3 : 2;
    TRANS_Stop();
    TRANS_SetPreload(preload ? kind : 0);
    session.Frame();
    while (!session.loads.Idle()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    TRANS_Start(1);
    session.Frame();
    const auto begin = std::chrono::steady_clock::now();
    TRANS_Start(kind);
    session.Frame();
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    ++starts;
    drawn += TRANS_GetCurrentKind() == kind && TransitionSession::Drawn();
  }
  TRANS_Stop();
  state.counters["drawn_same_frame"] = starts ? static_cast<double>(drawn) / static_cast<double>(starts) : 0.0;
  if (drawn != starts) state.SkipWithError("a start did not draw its transition in its first frame");
}

void BM_TransitionStartPreloaded(benchmark::State& state) { TransitionStart(state, true); }
void BM_TransitionStartCold(benchmark::State& state) { TransitionStart(state, false); }

}  // namespace

BENCHMARK(BM_TransitionStartPreloaded)->Name("TransitionStart/Preloaded")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransitionStartCold)->Name("TransitionStart/Cold")->UseManualTime()->Unit(benchmark::kMillisecond);
