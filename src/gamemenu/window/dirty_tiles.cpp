/*
 * Tracks which parts of a surface need redrawing. A marked rectangle is recorded twice, as bytes
 * in the tile map and as the topmost pixel row of each tile row, and clearing resets both, so the
 * queries can read either one. The grid has to be sized first: until then marking does nothing and
 * the queries report everything clean.
 */
#include "gamemenu/window/dirty_tiles.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/runtime/print.h"

namespace {

struct TileGrid {
  int width = 0;
  int height = 0;
  int columns = 0;
  int rows = 0;
  uint8_t tiles[GM_WIN_MOST_TILE_ROWS][GM_WIN_MOST_TILE_COLUMNS] = {};
  // These start as zeros, not as the clean value, but nothing reads them while rows is 0, and
  // sizing the grid fills them properly.
  int16_t firstRow[GM_WIN_MOST_TILE_ROWS] = {};
};

TileGrid grid;

}  // namespace

bool GMWinSetTileGrid(int width, int height) {
  // Emptied before the checks, so a refused size leaves no part of the old grid in use.
  grid.width = grid.height = grid.columns = grid.rows = 0;
  GMWinClearDirty();
  // Rounds up so that a partly covered tile counts: a width of 640 gives 20 columns, 641 gives 21.
  const int columns = (width + GM_WIN_TILE_WIDTH - 1) >> GM_WIN_TILE_SHIFT_X;
  const int rows = (height + GM_WIN_TILE_HEIGHT - 1) >> GM_WIN_TILE_SHIFT_Y;
  if (width < 1 || height < 1 || columns > GM_WIN_MOST_TILE_COLUMNS || rows > GM_WIN_MOST_TILE_ROWS) {
    PRINT_print(PRINT_GRAPHICS, "GMWinSetTileGrid - no grid for a %d x %d surface\n", width, height);
    return false;
  }
  grid.width = width;
  grid.height = height;
  grid.columns = columns;
  grid.rows = rows;
  return true;
}

int GMWinTileColumns() { return grid.columns; }
int GMWinTileRows() { return grid.rows; }

void GMWinMarkDirty(int x, int y, int width, int height) {
  if (width <= 0 || height <= 0 || grid.columns == 0) return;
  // Pixel edges first, so that a rectangle far outside the surface cannot overflow.
  const int64_t left = std::max<int64_t>(x, 0);
  const int64_t top = std::max<int64_t>(y, 0);
  const int64_t right = std::min<int64_t>(int64_t{x} + width, grid.width);
  const int64_t bottom = std::min<int64_t>(int64_t{y} + height, grid.height);
  if (left >= right || top >= bottom) return;
  const int firstColumn = static_cast<int>(left >> GM_WIN_TILE_SHIFT_X);
  // The right and bottom edges are exclusive, hence the - 1: x 30 with width 4 covers pixels 30 to
  // 33 and marks columns 0 and 1.
  const int lastColumn = static_cast<int>((right - 1) >> GM_WIN_TILE_SHIFT_X);
  const int firstRow = static_cast<int>(top >> GM_WIN_TILE_SHIFT_Y);
  const int lastRow = static_cast<int>((bottom - 1) >> GM_WIN_TILE_SHIFT_Y);
  for (int row = firstRow; row <= lastRow; ++row) {
    std::memset(&grid.tiles[row][firstColumn], 1, static_cast<size_t>(lastColumn - firstColumn + 1));
    // With top 20 and bottom 40, tile row 1 records pixel row 20 and tile row 2 its own first row,
    // 32. The minimum keeps the topmost row over several marks, and a surface of at most 2048 rows
    // fits in 16 bits.
    const int16_t rowTop = static_cast<int16_t>(std::max<int64_t>(top, int64_t{row} << GM_WIN_TILE_SHIFT_Y));
    grid.firstRow[row] = std::min(grid.firstRow[row], rowTop);
  }
}

void GMWinMarkAllDirty() { GMWinMarkDirty(0, 0, grid.width, grid.height); }

void GMWinClearDirty() {
  std::memset(grid.tiles, 0, sizeof grid.tiles);
  std::fill(std::begin(grid.firstRow), std::end(grid.firstRow), GM_WIN_NO_DIRTY_ROW);
}

bool GMWinTileDirty(int column, int row) {
  if (column < 0 || row < 0 || column >= grid.columns || row >= grid.rows) return false;
  return grid.tiles[row][column] != 0;
}

int GMWinFirstDirtyRow(int row) {
  if (row < 0 || row >= grid.rows) return GM_WIN_NO_DIRTY_ROW;
  return grid.firstRow[row];
}

bool GMWinAnyDirty() {
  // Checking one value per tile row is enough, because marking a tile also sets its row's first
  // dirty row.
  for (int row = 0; row < grid.rows; ++row)
    if (grid.firstRow[row] != GM_WIN_NO_DIRTY_ROW) return true;
  return false;
}
