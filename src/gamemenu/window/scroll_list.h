#pragma once
// The scrolling list: an item (tag "SCL") with two children, its scroll bar
// (tag "SLD": a track rectangle and a thumb rectangle; the art-built bar
// with arrow buttons is not made yet) and the row container holding the
// caller's rows. Only `visible` rows show from the first row on; the others
// are hidden and flagged out of view, and rows marked selectable-when-
// visible take the selectable bit while they are in view.

#include "gamemenu/menu_toolkit.h"

constexpr int GM_SCROLL_BAR_THICKNESS = 12;

// rows: an array of count items the list takes (released with it). False for no rows or memory.
bool GMInitScrollItem(GMItem* list, GMItem* rows, int count, bool vertical, int x, int y, int width, int height,
                      int visible);
// Shows rows from firstRow on (clamped to 0..total - visible) and moves the thumb; the first row shown.
int GMSetListSelection(GMItem* list, int firstRow);
int GMListFirstRow(const GMItem* list);

// The pointer on the list's scroll bar, in page coordinates. A press on the
// thumb captures the pointer and a press elsewhere on the track moves a page
// toward it; moves while captured drag the thumb (menu sound 8 with the
// position in percent when the first row changes); the release ends the capture.
enum class GMScrollPointer { Press, Move, Release };
void GMScrollListPointer(GMItem* list, GMScrollPointer what, int x, int y);
