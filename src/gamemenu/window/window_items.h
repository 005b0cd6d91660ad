#pragma once
// Items of the window page: allocation, the plain button item and the
// dirty rectangle each item keeps of where it was last drawn.

#include <cstdint>

#include "gamemenu/menu_toolkit.h"

// Zero-filled; the first item owns the array.
GMItem* GMAllocItemArray(int count, uint32_t memoryFlags);
// Releases like GMReleaseItems, letting go of the page's hover and capture first.
void GMFreeItems(GMItem* array, int count);
// Tag "SYS", sound row 0, state 1, visible, selectable and selectable when
// scrolled into view, with graphicCount zeroed graphics (false without memory).
bool GMInitButtonItem(GMItem* item, int x, int y, int graphicCount, GMHandler handler);
// Bounds of the graphics at the item's absolute position: the old dirty
// rectangle is marked, the new one stored and, when visible, marked too.
void GMRefreshItem(GMItem* item);
void GMRefreshItemsRecursive(GMItem* array, int count);
void GMWinSetParents(GMItem* array, int count, GMItem* parent);
// point gains the item's own position and its ancestors'.
void GMWinItemAbsolutePosition(const GMItem* item, int* point);
