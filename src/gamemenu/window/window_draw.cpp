/*
 * Repaints the page's dirty tiles or the whole page, from the root layer up through the popups.
 * Both ways use drawLayers to clip, clear and walk the item trees, then open the clip to the full
 * surface and clear the dirty grid.
 */
#include "gamemenu/window/window_draw.h"

#include "gamemenu/menu_graphics.h"
#include "gamemenu/menu_toolkit.h"
#include "gamemenu/window/dirty_tiles.h"
#include "gamemenu/window/window_page.h"
#include "platform/image/surface.h"

namespace {

void drawLayers(int left, int top, int right, int bottom, uint32_t background) {
  // The clip comes first because it bounds both the fill and the items drawn after it.
  SURFACE_setclip(left, top, right, bottom);
  SURFACE_fillclip(SURFACE_packcolour(background));
  GMItem* layers = GMWinRootLayer();
  // Depth 0 is the root layer, so two open popups mean three passes.
  for (int depth = 0; depth <= GMWinPopupDepth(); ++depth)
    GMWinDrawItems(layers[depth].x, layers[depth].y, layers[depth].children, layers[depth].childCount);
}

void fullClip() {
  const Surface& s = SURFACE_current();
  SURFACE_setclip(0, 0, s.width, s.height);
}

}  // namespace

void GMWinDrawItems(int x, int y, GMItem* array, int count) {
  if (!array) return;
  for (int i = 0; i < count; ++i) {
    GMItem& item = array[i];
    // Skipping an item skips its children as well, whatever their own flags say.
    if (!(item.flags & GM_VISIBLE) || (item.flags & GM_OUT_OF_VIEW)) continue;
    GMDrawSurfaceGraphics(x + item.x, y + item.y, item.graphics, item.graphicCount, item.state);
    GMWinDrawItems(x + item.x, y + item.y, item.children, item.childCount);
  }
}

int GMWinRedrawDirty(uint32_t background) {
  int runs = 0;
  for (int row = 0; row < GMWinTileRows(); ++row) {
    const int top = GMWinFirstDirtyRow(row);
    if (top == GM_WIN_NO_DIRTY_ROW) continue;
    const int bottom = (row + 1) << GM_WIN_TILE_SHIFT_Y;
    for (int column = 0; column < GMWinTileColumns();) {
      if (!GMWinTileDirty(column, row)) {
        ++column;
        continue;
      }
      const int first = column;
      while (column < GMWinTileColumns() && GMWinTileDirty(column, row)) ++column;
      // With columns 2 to 4 dirty, first is 2 and column has stopped at 5, so one pass covers all
      // three tiles.
      drawLayers(first << GM_WIN_TILE_SHIFT_X, top, column << GM_WIN_TILE_SHIFT_X, bottom, background);
      ++runs;
    }
  }
  fullClip();
  GMWinClearDirty();
  return runs;
}

void GMWinRedrawAll(uint32_t background) {
  const Surface& s = SURFACE_current();
  drawLayers(0, 0, s.width, s.height, background);
  fullClip();
  GMWinClearDirty();
}
