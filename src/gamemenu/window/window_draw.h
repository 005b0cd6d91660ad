#pragma once
// Redrawing the window page into the current software surface: only the
// dirty tiles (from each tile row's first dirty row), each run of them
// cleared to the background and the visible items of the root and popup
// layers drawn over it in order; the grid is clean afterwards.

#include <cstdint>

struct GMItem;

// Draws every visible item of an array and its children, each at its parent's offset.
void GMWinDrawItems(int x, int y, GMItem* array, int count);
// The dirty tiles of the page; the number of tile runs drawn.
int GMWinRedrawDirty(uint32_t background);
// The whole page, whatever the grid says.
void GMWinRedrawAll(uint32_t background);
