// The pause screen's menu page drawn through the 2D layer: 65 items (a
// column of 20 text buttons, 8 spinners, 2 sliders and the comparison panel
// with its seven rows, with their pictures and texts) on the headless device
// at 640 x 480, 1,000 frames of the item pass. Reported: CPU time a frame,
// the time spent inside GMDrawPage a frame, the driver's draw calls a frame
// and the heap allocations a frame after the first (the goal is none). No
// peer draws these items: the figures stand against the goal (under 0.3 ms
// CPU a frame in release).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "cmn/render_qxgl/screen_2d.h"
#include "gamemenu/menu_graphics.h"
#include "gamemenu/menu_panels.h"
#include "gamemenu/menu_toolkit.h"
#include "gamemenu/menu_widgets.h"
#include "host/d3d8/adapter_profile.h"
#include "host/d3d8/direct3d.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "qxgl/device/device.h"
// The tests' menu art and comparison layout.
#include "../tests/gamemenu/render/menu_demo_screen.h"

namespace {

long g_menuAllocations = 0;
void countMenuAllocation(MemCallRecord*) { ++g_menuAllocations; }
void countMenuHeap(bool on) {
  for (int slot = 0; slot < MEM_HEAP_SLOTS; ++slot)
    if (MEM_heapexists(slot)) MEM_setcallbacks(slot, nullptr, on ? countMenuAllocation : nullptr, nullptr, nullptr);
}

int32_t menuBenchStat(int team, int index) { return team * 7 + index; }
const char* menuBenchWord(int) { return "Statistic"; }

const char* const kMenuBenchOptions[] = {"Off", "Low", "Normal", "High"};

double g_pageSeconds = 0.0;
void timedPage(Screen2DItem*, void*) {
  const auto start = std::chrono::steady_clock::now();
  GMDrawPage(0);
  g_pageSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_MenuPage(benchmark::State& state) {
  NSMEM_ensureinit();
  CNSMem::Init();
  CNSMem::Get(0);
  D3D8::AdapterProfile profile = D3D8::HostAdapterProfile();
  profile.currentMode.Format = D3D8::D3DFMT_X8R8G8B8;
  D3D8::InstallAdapterProfile(profile);
  if (!CRender::CreateDevice(false) || !CRender::Init(640, 480, nullptr, false, 0)) {
    state.SkipWithError("no render device");
    return;
  }
  RENDER_Init2D(nullptr);
  RENDER_Set2DMode(0);
  std::vector<CTexture*> textures;
  CTextureLibrary* art = MenuDemoArt(&textures);
  GMSetMenuArt(art);
  GMUTILSetTeamStats(menuBenchStat);
  GMUTILSetWordSource(menuBenchWord);
  MenuDemoLayout();
  GMStartToolkit();
  constexpr int kButtons = 20, kSpinners = 8, kSliders = 2;
  constexpr int kItems = kButtons + kSpinners + kSliders + 1;
  GMItem* items = GMAllocItems(kItems, 0, 0);
  for (int i = 0; i < kButtons; ++i)
    GMInitTextButton(&items[i], 40, 20 + 20 * i, 0, 200, 18, "Menu entry", false, nullptr, 0);
  for (int i = 0; i < kSpinners; ++i)
    GMInitSpinner(&items[kButtons + i], 330, 280 + 22 * i, 0, "Setting", 100, 0, kMenuBenchOptions, 4, i % 4, 160,
                  nullptr);
  for (int i = 0; i < kSliders; ++i)
    GMInitSlider(&items[kButtons + kSpinners + i], 40, 430 + 24 * i, 0, "Level", 60, 0, 200, 11, 5, nullptr);
  GMUTILComparisonGroup(&items[kItems - 1]);
  GMLinkVertical(items, kButtons, true);
  GMSetParents(items, kItems, nullptr);
  GMOpenScreen(items, kItems, 0);
  GMSetPageFocus(&items[3], 0);
  const int pageSlot = RENDER_Add2DItem(0, 0, 640, 480, timedPage, nullptr, -1, nullptr, SCREEN2D_CLASS_GENERAL, 0);
  auto frame = [] {
    CRender::BeginFrame(1);
    CRenderViewPort* viewport = RENDER_Get2DViewport();
    viewport->Begin();
    viewport->Clear();
    viewport->End();
    RENDER_Draw2DItems();
    CRender::EndFrame(1);
  };
  frame();
  const uint64_t drawsBefore = QXGL::GetD3DDevice() ? QXGL::GetD3DDevice()->DriverDrawCalls() : 0;
  g_menuAllocations = 0;
  g_pageSeconds = 0.0;
  countMenuHeap(true);
  int64_t frames = 0;
  for (auto _ : state) {
    frame();
    ++frames;
  }
  countMenuHeap(false);
  const uint64_t draws = (QXGL::GetD3DDevice() ? QXGL::GetD3DDevice()->DriverDrawCalls() : 0) - drawsBefore;
  const bool drawn = GMPageItemCount(0) == kItems && items[3].state == GM_STATE_HIGHLIGHTED;
  RENDER_Remove2DItem(pageSlot);
  GMCloseScreen(0);
  GMReleaseScreen(0);
  GMResetToolkit();
  GMSetMenuArt(nullptr);
  GMUTILSetTeamStats(nullptr);
  GMUTILSetWordSource(nullptr);
  delete art;
  for (CTexture* texture : textures) delete texture;
  RENDER_Shutdown2D();
  CRender::Shutdown();
  if (!drawn) state.SkipWithError("the page lost its items");
  if (draws == 0) state.SkipWithError("nothing was drawn");
  state.counters["draw_page_us_per_frame"] = g_pageSeconds * 1e6 / static_cast<double>(frames);
  state.counters["draw_calls_per_frame"] = static_cast<double>(draws) / static_cast<double>(frames);
  state.counters["allocations_per_frame"] = static_cast<double>(g_menuAllocations) / static_cast<double>(frames);
}
BENCHMARK(BM_MenuPage)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
