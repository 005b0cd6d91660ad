// One presented frame of gameplay coverage: CM_Update (clock to camera units,
// the row's focus, position mode 9 with its broadcast rise, damping, the
// box grown by a running zoom-in, the motion filter) then CM_GetCameraMatrix,
// as the director and the render frame call them, with the puck running
// through the rink. Microseconds a frame and the game-heap allocations made
// while timing (counted by the heap's allocation hook; there must be none).
// There is no other engine that computes this camera: no peer.
#include <benchmark/benchmark.h>

#include <cmath>

#include "anim/trajectory/trajectory.h"
#include "camera/camera_manager.h"
#include "camera/camera_rows.h"
#include "cmn/render_qxgl/render_scene.h"
#include "platform/events/event_dispatcher.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/game_timer.h"
#include "replay/data_provider.h"

namespace {

int64_t heapAllocations = 0;
void CountAllocation(MemCallRecord*) { ++heapAllocations; }

void CameraCoverageFrame(benchmark::State& state) {
  CNSMem::Init();
  CNSMem::Get(0);
  for (MemoryCategory category : {MEMCAT_SCRIPTS, MEMCAT_COVERAGE, MEMCAT_RENDERING})
    if (!CNSMem::IsCategoryActive(category)) CNSMem::CreateCategory(category, 0, "camera bench", 0, 0);
  EVInit();
  DataProviderManager::Init();
  int32_t words[11] = {};
  RENDER_PreInit(RenderSetup{words, nullptr, nullptr});
  CTrajectory* puck = new CTrajectory;
  RENDER_SetPuckTraj(puck);
  CValueClock clock;
  clock.SetRate(9900, 330);
  clock.SetTime(0);
  int32_t view = 5;
  const int32_t hilights = 1, forceWide = 0, reverse = 0;
  CM_InitRows();
  CM_Init(&clock);
  CM_SetCamSettings(&view, &hilights, &forceWide, &reverse);
  CM_GameplayCoverage(0);
  // Zoomed in and held there, so that every frame grows the box.
  CM_ZoomTo(CM_GetRow(0), CM_GetRow(0)->fovWide / 1.3f, 20.0f);
  int frame = 0;
  float checksum = 0.0f;
  const auto step = [&] {
    const float t = static_cast<float>(frame++) / 30.0f;
    puck->keys[0] = {1700.0f * std::sin(0.9f * t), 0.0f, 4000.0f * std::sin(0.31f * t + 0.3f), 1.0f};
    clock.Advance(330);
    CM_Update();
    CameraRecord record;
    CM_GetCameraMatrix(0, &record);
    checksum += record.view(3, 1);
  };
  for (int i = 0; i < 60; ++i) step();
  if (CM_GetRow(0)->fov >= CM_GetRow(0)->fovWide) state.SkipWithError("the zoom-in does not grow the box");
  heapAllocations = 0;
  MEM_setcallbacks(0, CountAllocation, nullptr, nullptr, nullptr);
  for (auto _ : state) {
    step();
    benchmark::DoNotOptimize(checksum);
  }
  MEM_setcallbacks(0, nullptr, nullptr, nullptr, nullptr);
  state.counters["heap_allocations"] = static_cast<double>(heapAllocations);
  CM_Shutdown();
  RENDER_SetPuckTraj(nullptr);
  delete puck;
  RENDER_Shutdown();
  EVShutdown();
}
BENCHMARK(CameraCoverageFrame)->Name("Camera/CoverageFrame");

}  // namespace
