// The window toolkit's page at 640 x 480 in a 32-bit software surface: 80
// framed rectangles in a grid and one 60 x 20 button that moves 8 pixels
// each frame. Dirty: the button's refresh marks its old and new tiles and
// only those are redrawn; whole: the same change, then the whole page drawn.
// After the run the dirty-drawn surface is compared pixel for pixel with a
// whole-page draw of the same page. Goal: the dirty redraw at least 10x faster.
#include <benchmark/benchmark.h>

#include <cstring>

#include "gamemenu/menu_graphics.h"
#include "gamemenu/window/dirty_tiles.h"
#include "gamemenu/window/window_draw.h"
#include "gamemenu/window/window_items.h"
#include "gamemenu/window/window_page.h"
#include "platform/image/surface.h"
#include "platform/memory/memory.h"

namespace {

constexpr int kWindowBenchWidth = 640;
constexpr int kWindowBenchHeight = 480;
constexpr int kWindowBenchCells = 80;
constexpr uint32_t kWindowBenchBackground = 0xFF101820u;

struct WindowBenchPage {
  GMItem* items = nullptr;
  int count = kWindowBenchCells + 1;
  WindowBenchPage() {
    NSMEM_ensureinit();
    GMWinResetPage();
    GMWinSetTileGrid(kWindowBenchWidth, kWindowBenchHeight);
    items = GMAllocItemArray(count, 0);
    for (int i = 0; i < kWindowBenchCells; ++i) {
      GMInitButtonItem(&items[i], 8 + (i % 10) * 63, 10 + (i / 10) * 58, 2, nullptr);
      const uint32_t colour = 0xFF000000u | static_cast<uint32_t>(i * 0x030507);
      GMInitRectItem2(&items[i].graphics[0], GMG_MASK_ALWAYS, 1, 0, 0, 0, 56, 48, colour, 0);
      GMInitRectItem2(&items[i].graphics[1], GMG_MASK_ALWAYS, 1, 0, 4, 4, 48, 40, 0xFFE0E0E0u, 2);
    }
    GMItem& button = items[kWindowBenchCells];
    GMInitButtonItem(&button, 100, 200, 1, nullptr);
    GMInitRectItem2(&button.graphics[0], GMG_MASK_ALWAYS, 1, 0, 0, 0, 60, 20, 0xFFFF8000u, 0);
    GMWinSetRootItems(items, count);
    GMRefreshItemsRecursive(items, count);
  }
  ~WindowBenchPage() {
    GMWinSetRootItems(nullptr, 0);
    GMFreeItems(items, count);
    GMWinResetPage();
  }
  void moveButton(int frame) {
    GMItem& button = items[kWindowBenchCells];
    button.x = static_cast<int16_t>(100 + (frame % 40) * 8);
    GMRefreshItem(&button);
  }
};

bool sameSurfaces(const Surface* a, const Surface* b) {
  for (int y = 0; y < kWindowBenchHeight; ++y)
    if (std::memcmp(a->pixels + static_cast<ptrdiff_t>(y) * a->pitch, b->pixels + static_cast<ptrdiff_t>(y) * b->pitch,
                    kWindowBenchWidth * 4) != 0)
      return false;
  return true;
}

void windowBenchRun(benchmark::State& state, bool dirtyOnly) {
  WindowBenchPage page;
  Surface* drawn = SURFACE_openmode(kWindowBenchWidth, kWindowBenchHeight, 32, 0);
  Surface* check = SURFACE_openmode(kWindowBenchWidth, kWindowBenchHeight, 32, 0);
  SURFACE_select(drawn);
  GMWinRedrawAll(kWindowBenchBackground);
  int frame = 0;
  for (auto _ : state) {
    page.moveButton(++frame);
    if (dirtyOnly)
      GMWinRedrawDirty(kWindowBenchBackground);
    else
      GMWinRedrawAll(kWindowBenchBackground);
    benchmark::DoNotOptimize(drawn->pixels);
  }
  SURFACE_select(check);
  GMWinRedrawAll(kWindowBenchBackground);
  SURFACE_deselect();
  if (!sameSurfaces(drawn, check)) state.SkipWithError("the drawn page differs from a whole-page draw");
  SURFACE_destroy(drawn);
  SURFACE_destroy(check);
}

void BM_WindowPageDirtyTiles(benchmark::State& state) { windowBenchRun(state, true); }
void BM_WindowPageWhole(benchmark::State& state) { windowBenchRun(state, false); }

}  // namespace

BENCHMARK(BM_WindowPageDirtyTiles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowPageWhole)->Unit(benchmark::kMicrosecond);
