#pragma once
// The grid of dirty tiles over the window page's surface: tiles 32 pixels
// wide and 16 high, a byte per tile, and per tile row the first pixel row
// that needs redrawing. Marking clamps to the grid; the screen that redraws
// the page reads the grid and clears it. Main thread only.

#include <cstdint>

constexpr int GM_WIN_TILE_SHIFT_X = 5;
constexpr int GM_WIN_TILE_SHIFT_Y = 4;
constexpr int GM_WIN_TILE_WIDTH = 1 << GM_WIN_TILE_SHIFT_X;
constexpr int GM_WIN_TILE_HEIGHT = 1 << GM_WIN_TILE_SHIFT_Y;
constexpr int GM_WIN_MOST_TILE_COLUMNS = 64;
constexpr int GM_WIN_MOST_TILE_ROWS = 128;
// First dirty row of a tile row with nothing marked.
constexpr int16_t GM_WIN_NO_DIRTY_ROW = 0x7FFF;

// Sizes the grid for a surface (at most 2048 × 2048) and marks it all clean;
// false, with the grid emptied, for a size outside that.
bool GMWinSetTileGrid(int width, int height);
int GMWinTileColumns();
int GMWinTileRows();
// Marks every tile the rectangle touches; nothing for an empty one.
void GMWinMarkDirty(int x, int y, int width, int height);
void GMWinMarkAllDirty();
void GMWinClearDirty();
bool GMWinTileDirty(int column, int row);
// The first dirty pixel row inside tile row `row` (surface coordinates), GM_WIN_NO_DIRTY_ROW when clean.
int GMWinFirstDirtyRow(int row);
bool GMWinAnyDirty();
