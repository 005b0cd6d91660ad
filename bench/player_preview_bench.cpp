// The create-player page's 3D preview as the browser front end shows it: the
// preview task drawing the default data's player at 320 x 400 on Mesa's
// llvmpipe (rasteriser threads fixed and printed), each frame read back from
// the back buffer and encoded as the PNG the page fetches.
// - PlayerPreview/FramesServed/320x400: one preview frame (the task's render
//   state: update, draw, read back) and its PNG a pass; frames a second (goal:
//   24 or more, one frame each 5 ticks). Each run checks that the task kept
//   rendering, that every pass read a new frame back and that the PNG holds
//   the frame's size.
// Reported without a peer: no other engine draws these models, and the
// frame's read-back and encoding are the served picture's whole path.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "../automation/page_object.h"
#include "anim/skeleton/anim_buffer.h"
#include "automation/player_preview.h"
#include "cmn/fesystem/fe_player_manager.h"
#include "cmn/fesystem/fe_player_view.h"
#include "host/components/http_front_end.h"
#include "lib/cmn/render_qxgl/render.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/synctask.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 400;

// The render device with a main window to wait for (no shell runs here).
class ShellDevice final : public PreviewDevice {
 public:
  bool HasMainWindow() override { return true; }
  bool CreateDevice() override { return real.CreateDevice(); }
  bool QueryCaps(int code) override { return real.QueryCaps(code); }
  bool FindDisplayMode(int w, int h) override { return real.FindDisplayMode(w, h); }
  bool SetUp(int w, int h, void (*lost)()) override { return real.SetUp(w, h, lost); }
  void BeginFrame() override { real.BeginFrame(); }
  void EndFrame() override { real.EndFrame(); }
  void LoadBackground(const char* path) override { real.LoadBackground(path); }
  void PushState(int s, int v) override { real.PushState(s, v); }
  void PopState(int s) override { real.PopState(s); }
  void BeginViewport() override { real.BeginViewport(); }
  void DrawBackground(int w, int h) override { real.DrawBackground(w, h); }
  void EndViewport() override { real.EndViewport(); }
  void TearDown() override { real.TearDown(); }
  void Shutdown() override { real.Shutdown(); }

  PreviewDevice& real = PLAYERPREVIEW_RenderDevice();
};

void BM_PlayerPreview_FramesServed(benchmark::State& state) {
  setenv("LP_NUM_THREADS", "2", 0);
  // The game folder, loader and heaps as the front end has them; the preview
  // opens the device itself, so the viewer's device goes first.
  if (!FEPLAYER_StartHeadless(GELVARO_GAMEDATA_DIR, kWidth, kHeight)) {
    state.SkipWithError("no headless front end");
    return;
  }
  QXGLAnimationBuffer_Release();
  ANIM_HeapShutdown();
  CRender::Shutdown();
  ShellDevice device;
  PLAYERPREVIEW_SetDevice(&device);
  automation_test::PageObject* area = automation_test::PageObject::Make();
  area->readable["width"] = kWidth;
  area->readable["height"] = kHeight;
  if (PLAYERPREVIEW_Start(area) != host::com::S_OK) state.SkipWithError("the preview did not start");
  PLAYERPREVIEW_Task(0, 0);
  bool rendering = PLAYERPREVIEW_Record().state == PREVIEW_RENDER;
  if (!rendering) state.SkipWithError("the preview could not set up the device");
  // The uniform and face arrive in the background first.
  for (int wait = 0; rendering && wait < 500; ++wait) PLAYERPREVIEW_Task(0, 5);
  uint64_t frames = PLAYERPREVIEW_LastFrame().number;
  bool everyFrame = true, pngSized = true;
  std::string png;
  for (auto _ : state) {
    PLAYERPREVIEW_Task(0, 5);
    everyFrame = everyFrame && PLAYERPREVIEW_LastFrame().number == frames + 1;
    frames = PLAYERPREVIEW_LastFrame().number;
    pngSized = pngSized && host::HTTPFRONTEND_PreviewPng(&png) && png.size() > 24 &&
               std::memcmp(png.data() + 16, "\0\0\x01\x40\0\0\x01\x90", 8) == 0;
  }
  rendering = rendering && PLAYERPREVIEW_Record().state == PREVIEW_RENDER;
  PLAYERPREVIEW_RequestShutdown();
  PLAYERPREVIEW_Task(0, 0);
  PLAYERPREVIEW_Reset();
  PLAYERPREVIEW_SetDevice(nullptr);
  area->Release();
  FEPLAYER_StopHeadless();
  if (!rendering) state.SkipWithError("the preview stopped rendering");
  if (!everyFrame) state.SkipWithError("a pass read no new frame back");
  if (!pngSized) state.SkipWithError("a served PNG is not 320 x 400");
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel(std::string("LP_NUM_THREADS=") + std::getenv("LP_NUM_THREADS"));
}
BENCHMARK(BM_PlayerPreview_FramesServed)
    ->Name("PlayerPreview/FramesServed/320x400")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
