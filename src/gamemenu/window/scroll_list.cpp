/*
 * Builds a scrolling list around the caller's rows and keeps rows and thumb in step with one
 * number, the first row shown. GMInitScrollItem creates the bar and the row container, sizes the
 * thumb and then has GMSetListSelection show row 0. Paging and dragging in GMScrollListPointer end
 * in the same GMSetListSelection, which places both rows and thumb. A drag lives in the page's
 * captured item and the grab point kept in the bar's value, so Move does nothing until a Press has
 * captured the bar.
 */
#include "gamemenu/window/scroll_list.h"

#include <cstring>

#include "gamemenu/menu_graphics.h"
#include "gamemenu/window/scroll_bar.h"
#include "gamemenu/window/window_items.h"
#include "gamemenu/window/window_page.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kBar = 0;
constexpr int kRows = 1;
constexpr int kTrackGraphic = 0;
constexpr int kThumbGraphic = 1;
constexpr uint32_t kTrackColour = 0xFF303848u;
constexpr uint32_t kThumbColour = 0xFFB0B8C8u;

// The list's own travel is its full length along the scroll axis, unlike the bar's travel, which
// is only the room the thumb can move in. The division rounds down: 100 pixels for 3 rows give a
// step of 33.
int rowStep(const GMItem* list) {
  const int length = list->data.travel;
  return list->data.visibleRows > 0 ? length / list->data.visibleRows : 0;
}

}  // namespace

bool GMInitScrollItem(GMItem* list, GMItem* rows, int count, bool vertical, int x, int y, int width, int height,
                      int visible) {
  if (!list || !rows || count < 1 || visible < 1 || width < 1 || height < 1) {
    PRINT_print(PRINT_GENERAL, "GMInitScrollItem - a list needs rows and a size\n");
    return false;
  }
  std::memcpy(list->tag, "SCL", 4);
  list->state = GM_STATE_NORMAL;
  list->x = static_cast<int16_t>(x);
  list->y = static_cast<int16_t>(y);
  list->flags |= GM_VISIBLE | (vertical ? GM_VERTICAL : 0);
  list->children = GMAllocItemArray(2, 0);
  if (!list->children) return false;
  list->childCount = 2;
  GMItem& bar = list->children[kBar];
  GMItem& container = list->children[kRows];
  const int length = vertical ? height : width;
  list->data.visibleRows = static_cast<int16_t>(visible);
  list->data.totalRows = static_cast<int16_t>(count);
  list->data.highestFirst = static_cast<int16_t>(GMScrollHighest(count, visible));
  list->data.travel = static_cast<int16_t>(length);
  std::memcpy(container.tag, "ROW", 4);
  container.flags |= GM_VISIBLE;
  // From here on the list holds the rows, even if the button setup below fails and the call
  // returns false.
  container.children = rows;
  container.childCount = static_cast<int16_t>(count);
  // The bar starts where the rows' area ends, so a vertical list takes up its width plus the bar's
  // thickness.
  if (!GMInitButtonItem(&bar, vertical ? width : 0, vertical ? 0 : height, 2, nullptr)) return false;
  std::memcpy(bar.tag, "SLD", 4);
  // The thumb covers the visible share of the track: length 200 with 5 of 20 rows gives 50 and
  // leaves a travel of 150. When every row fits, the divisor is visible, so the thumb fills the
  // track and travel is 0.
  const int thumbLength = length * visible / (count > visible ? count : visible);
  bar.data.travel = static_cast<int16_t>(length - thumbLength);
  bar.data.highest = list->data.highestFirst;
  const int barW = vertical ? GM_SCROLL_BAR_THICKNESS : length;
  const int barH = vertical ? length : GM_SCROLL_BAR_THICKNESS;
  GMInitRectItem2(&bar.graphics[kTrackGraphic], GMG_MASK_ALWAYS, 1, 0, 0, 0, barW, barH, kTrackColour, 0);
  GMInitRectItem2(&bar.graphics[kThumbGraphic], GMG_MASK_ALWAYS, 1, 0, 0, 0, vertical ? barW : thumbLength,
                  vertical ? thumbLength : barH, kThumbColour, 0);
  if (list->data.highestFirst == 0) bar.flags &= ~GM_VISIBLE;
  GMWinSetParents(list->children, 2, list);
  // Has to follow the setup above, because it reads the row counts, the bar's travel and the thumb
  // graphic.
  GMSetListSelection(list, 0);
  return true;
}

int GMListFirstRow(const GMItem* list) { return list ? list->data.firstRow : 0; }

int GMSetListSelection(GMItem* list, int firstRow) {
  if (!list || list->childCount != 2) return 0;
  GMItem& container = list->children[kRows];
  GMItem& bar = list->children[kBar];
  const bool vertical = list->flags & GM_VERTICAL;
  const int highest = list->data.highestFirst;
  firstRow = firstRow < 0 ? 0 : firstRow > highest ? highest : firstRow;
  list->data.firstRow = static_cast<int16_t>(firstRow);
  const int step = rowStep(list);
  for (int i = 0; i < container.childCount; ++i) {
    GMItem& row = container.children[i];
    // The place within the view: with firstRow 5, row 7 is slot 2 and sits at twice the step,
    // while row 4 gets -1 and is hidden.
    const int slot = i - firstRow;
    const bool inView = slot >= 0 && slot < list->data.visibleRows;
    if (inView) {
      row.flags = (row.flags & ~GM_OUT_OF_VIEW) | GM_VISIBLE;
      if (row.flags & GM_SELECTABLE_IN_VIEW) row.flags |= GM_SELECTABLE;
      (vertical ? row.y : row.x) = static_cast<int16_t>(slot * step);
    } else {
      // The selectable bit is lost here, and only a row with GM_SELECTABLE_IN_VIEW gets it back
      // when it returns to view.
      row.flags = (row.flags & ~(GM_VISIBLE | GM_SELECTABLE)) | GM_OUT_OF_VIEW;
    }
    GMRefreshItem(&row);
    GMRefreshItemsRecursive(row.children, row.childCount);
  }
  GMGraphic& thumb = bar.graphics[kThumbGraphic];
  const int position = GMScrollThumbPosition(0, bar.data.travel, firstRow, highest);
  (vertical ? thumb.y : thumb.x) = static_cast<int16_t>(position);
  GMRefreshItem(&bar);
  return firstRow;
}

void GMScrollListPointer(GMItem* list, GMScrollPointer what, int x, int y) {
  if (!list || list->childCount != 2) return;
  GMItem& bar = list->children[kBar];
  const bool vertical = list->flags & GM_VERTICAL;
  int origin[2] = {0, 0};
  GMWinItemAbsolutePosition(&bar, origin);
  // Coordinates become relative to the bar and are split into along and across the track, so the
  // code below serves both orientations.
  const int along = vertical ? y - origin[1] : x - origin[0];
  const int across = vertical ? x - origin[0] : y - origin[1];
  const GMGraphic& thumb = bar.graphics[kThumbGraphic];
  const int thumbStart = vertical ? thumb.y : thumb.x;
  const int thumbLength = vertical ? thumb.height : thumb.width;
  const int highest = list->data.highestFirst;
  switch (what) {
    case GMScrollPointer::Press:
      // The list's travel is the whole track length here. A highest of 0 means the bar is hidden,
      // so its presses are ignored.
      if (highest == 0 || along < 0 || along >= list->data.travel || across < 0 || across >= GM_SCROLL_BAR_THICKNESS)
        return;
      if (along >= thumbStart && along < thumbStart + thumbLength) {
        // The grab point within the thumb.
        bar.data.value = static_cast<int16_t>(along - thumbStart);
        GMWinSetCapturedItem(&bar);
      } else {
        GMSetListSelection(list, GMScrollTrackPage(list->data.firstRow, list->data.visibleRows, highest,
                                                   along >= thumbStart + thumbLength));
      }
      return;
    case GMScrollPointer::Move: {
      if (GMWinCapturedItem() != &bar) return;
      // Taking off the grab point keeps the thumb from jumping to the pointer: grabbed at 10 and
      // now at 60, the offset is 50, which with travel 150 and highest 15 gives row 5.
      const int row = GMScrollDragRow(along - bar.data.value, highest, bar.data.travel);
      if (row == list->data.firstRow) return;
      GMSetListSelection(list, row);
      // The division cannot meet a highest of 0: the row would then be 0, equal to firstRow, and
      // the call would have returned above.
      GMPlayMenuSoundParam(8, row * 100 / highest);
      return;
    }
    case GMScrollPointer::Release:
      // A capture held by another item is left alone.
      if (GMWinCapturedItem() == &bar) GMWinSetCapturedItem(nullptr);
      return;
  }
}
