// The HUD over a frame: the clock with its message line, a goal banner and
// a home side panel (argument 0), or a team statistics card with both fight
// prompts (argument 1), worked through the overlay manager's update and the
// render frame's overlay steps (package code, engine tick and render walk)
// on the headless device at 1280 x 960, 1,000 frames counted after the
// second argument's frames of warm-up (the card's appear lasts six). Reported: time a
// frame, the driver's draw calls and the renderer's texture changes a
// frame (the goal: draws within the changes + 2), the heap allocations a frame
// after the first (the goal is none). No peer draws these packages: the
// figures stand against the goals (under 0.5 ms a frame in release).
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>

#include "cmn/feng_support/fe_host.h"
#include "cmn/feng_support/feng_renderer.h"
#include "cmn/feng_support/overlay_banner.h"
#include "cmn/feng_support/overlay_cards.h"
#include "cmn/feng_support/overlay_clock.h"
#include "cmn/feng_support/overlay_manager.h"
#include "cmn/feng_support/overlay_play_panels.h"
#include "cmn/feng_support/overlay_services.h"
#include "cmn/feng_support/overlay_system.h"
#include "cmn/feng_support/ugiman.h"
#include "host/d3d8/adapter_profile.h"
#include "host/d3d8/direct3d.h"
#include "host/files/file_path.h"
#include "lib/cmn/feng/fengine.h"
#include "lib/cmn/render_qxgl/render.h"
#include "overlay_data.h"
#include "platform/files/file.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "qxgl/device/device.h"
#include "temp_home.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 960;
constexpr float kFrame = 1.0f / 60.0f;

long g_hudAllocations = 0;
void countHudAllocation(MemCallRecord*) { ++g_hudAllocations; }
void countHudHeap(bool on) {
  for (int slot = 0; slot < MEM_HEAP_SLOTS; ++slot)
    if (MEM_heapexists(slot)) MEM_setcallbacks(slot, nullptr, on ? countHudAllocation : nullptr, nullptr, nullptr);
}

// A match in live play with a power play running.
class BenchMatch : public OverlayServices {
 public:
  uint32_t ticks = 0;
  uint32_t Ticks() override { return ticks; }
  bool ClockDisplay() override { return true; }
  bool OutsidePlay() override { return false; }
  bool Stoppage() override { return false; }
  bool LivePlay() override { return true; }
  bool InShootout() override { return false; }
  bool FightActive() override { return false; }
  bool AutoReplayPlaying() override { return false; }
  int SecondsLeft() override { return 754; }
  int SkatersOnIce(int team) override { return team ? 4 : 5; }
  int PowerPlaySeconds() override { return 95; }
  int PendingCalls(int) override { return 0; }
  const char* FirstName(int, int) override { return "Ann"; }
  const char* LastName(int, int) override { return "Lund"; }
  int MatchStat(int, int, int) override { return 1; }
  int SeasonStat(int, int, int, int) override { return 0; }
  int SeasonTeamStat(int, int kind) override { return 10 - kind; }
};

// A file of the data set the bench leaves out is printed, not fatal.
void printHudError(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
}

void BM_HudFrame(benchmark::State& state) {
  PRINT_seterroroutput(printHudError);
  TempHome home;
  host::setPathRoots("", "", "");
  if (!NSMEM_ensureinit() || !FILESYS_init(0, 0, 0)) {
    state.SkipWithError("no file system");
    return;
  }
  CNSMem::Init();
  CNSMem::Get(0);
  const auto packages = OverlayData_Packages();
  if (packages.empty() || !OverlayData_LoadWords()) {
    state.SkipWithError("no overlay data");
    return;
  }
  writeFile(home.root / "game" / "ugi" / "overlay.viv", OverlayData_Archive(packages));
  BenchMatch match;
  OVERLAY_SetServices(&match);
  D3D8::AdapterProfile profile = D3D8::HostAdapterProfile();
  profile.currentMode.Format = D3D8::D3DFMT_X8R8G8B8;
  D3D8::InstallAdapterProfile(profile);
  if (!CRender::CreateDevice(false) || !CRender::Init(kWidth, kHeight, nullptr, false, 0)) {
    state.SkipWithError("no render device");
    OVERLAY_SetServices(nullptr);
    return;
  }
  OverlaySystem::Create();
  COverlayManager::Create();
  UGIMAN_Init();
  COverlayManager* manager = COverlayManager::Instance();
  const bool cardScene = state.range(0) == 1;
  const int warmUp = static_cast<int>(state.range(1));
  CMasterOverlayPackage* banner = cardScene ? nullptr : CMasterOverlayPackage::Instance();
  CTeamStatPackage* card = nullptr;
  CFightPackage* fight = cardScene ? CFightPackage::Instance() : nullptr;
  if (cardScene) {
    if (OVERLAY_Slot(OVERLAY_SLOT_TEAM_STAT).Load()) card = CTeamStatPackage::Instance();
    if (card) card->Show(0);
    if (fight) {
      fight->SetFighter(0, 3);
      fight->SetFighter(1, 5);
      fight->ShowSide(0);
      fight->ConfirmSide(1);
    }
  } else {
    manager->AddEvent(0);
    manager->AddEvent(18);
    BANNER_Goal(0, 7, 9, 4, 0, 754);
    manager->AddEvent(31);
  }
  // The platform ticks stand still, so that no channel times out during the run.
  auto frame = [&] {
    manager->Update();
    if (CClockPackage* clock = CClockPackage::Instance(); !cardScene && clock && !CLOCK_OverlayState().messageShown)
      clock->ShowMessage(5);
    if (banner) banner->bannerTime = 0.0f;  // the banner stays up for the whole run
    if (card) card->displayTime = 0.0f;     // and so does the card
    CRender::BeginFrame(1);
    CFEngHost* host = CFEngHost::Existing();
    if (host) host->Begin2D();
    OverlaySystem::Instance()->UpdateObjects(kFrame);
    OverlaySystem::Instance()->Step(kFrame);
    if (host) host->End2D();
    CRender::EndFrame(1);
  };
  for (int i = 0; i < warmUp; ++i) frame();
  const uint64_t drawsBefore = QXGL::GetD3DDevice() ? QXGL::GetD3DDevice()->DriverDrawCalls() : 0;
  CFEngRenderer* renderer = CFEngRenderer::Instance();
  const uint32_t changesBefore = renderer ? renderer->batch.textureChanges : 0;
  g_hudAllocations = 0;
  countHudHeap(true);
  int64_t frames = 0;
  for (auto _ : state) {
    frame();
    ++frames;
  }
  countHudHeap(false);
  const uint64_t draws = (QXGL::GetD3DDevice() ? QXGL::GetD3DDevice()->DriverDrawCalls() : 0) - drawsBefore;
  const uint32_t changes = (renderer ? renderer->batch.textureChanges : 0) - changesBefore;
  const bool bannerUp = cardScene ? CTeamStatPackage::IsShown() && CFightPackage::Shown(0) && CFightPackage::Shown(1)
                                  : banner && banner->bannerShown && CLOCK_OverlayState().shown;
  COverlayManager::Destroy();
  OverlaySystem::Destroy();
  FEngine::Get().ReleasePackages();
  OVERLAY_SetServices(nullptr);
  CRender::Shutdown();
  FILE_shutdown();
  PRINT_seterroroutput(nullptr);
  if (!bannerUp) state.SkipWithError(cardScene ? "the card or a prompt went down" : "the clock or the banner went down");
  state.counters["draw_calls_per_frame"] = static_cast<double>(draws) / static_cast<double>(frames);
  state.counters["texture_changes_per_frame"] = static_cast<double>(changes) / static_cast<double>(frames);
  state.counters["allocations_per_frame"] = static_cast<double>(g_hudAllocations) / static_cast<double>(frames);
}
BENCHMARK(BM_HudFrame)->Args({0, 1})->Args({1, 1})->Args({1, 10})->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
