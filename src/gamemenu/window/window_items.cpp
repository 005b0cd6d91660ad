/*
 * Builds, refreshes and releases the items of the window page. An item stores the rectangle it
 * last covered, so a refresh can mark both the area it leaves and the area it now takes for
 * redrawing. Positions are summed up the parent chain, so parents must be set before an item is
 * refreshed.
 */
#include "gamemenu/window/window_items.h"

#include <cstring>

#include "gamemenu/menu_graphics.h"
#include "gamemenu/window/dirty_tiles.h"
#include "gamemenu/window/window_page.h"
#include "platform/runtime/print.h"

namespace {

// Bounds start inverted at this distance and shrink to the graphics.
constexpr int16_t kBoundsStart = 1000;

// Children are searched too, since the page may point at an item of any depth. Clearing the
// capture writes to the captured item's flags, so this has to run while the items still exist.
void forgetPageReferences(GMItem* array, int count) {
  for (int i = 0; i < count; ++i) {
    GMItem* item = &array[i];
    if (item == GMWinHoverItem()) GMWinSetHoverItem(nullptr);
    if (item == GMWinCapturedItem()) GMWinSetCapturedItem(nullptr);
    if (item->children) forgetPageReferences(item->children, item->childCount);
  }
}

}  // namespace

GMItem* GMAllocItemArray(int count, uint32_t memoryFlags) { return GMAllocItems(count, memoryFlags, 0); }

void GMFreeItems(GMItem* array, int count) {
  if (!array) return;
  forgetPageReferences(array, count);
  GMReleaseItems(array, count);
}

bool GMInitButtonItem(GMItem* item, int x, int y, int graphicCount, GMHandler handler) {
  if (!item) return false;
  std::memcpy(item->tag, "SYS", 4);
  item->soundRow = 0;
  item->state = GM_STATE_NORMAL;
  item->x = static_cast<int16_t>(x);
  item->y = static_cast<int16_t>(y);
  item->userHandler = handler;
  // A count of 0 or less allocates nothing and still succeeds. If the allocation fails, tag,
  // position and handler are already written, but the visible and selectable flags have not been
  // added.
  if (graphicCount > 0) {
    item->graphics = GMAllocGraphics(graphicCount, 0);
    if (!item->graphics) {
      PRINT_print(PRINT_GENERAL, "GMInitButtonItem - no room for %d graphics\n", graphicCount);
      return false;
    }
    item->graphicCount = static_cast<int16_t>(graphicCount);
  }
  item->flags |= GM_VISIBLE;
  GMRefreshItem(item);
  item->flags |= GM_SELECTABLE | GM_SELECTABLE_IN_VIEW;
  GMRefreshItem(item);
  return true;
}

void GMRefreshItem(GMItem* item) {
  if (!item) return;
  int origin[2] = {0, 0};
  GMWinItemAbsolutePosition(item, origin);
  GMRect16 bounds = {kBoundsStart, kBoundsStart, -kBoundsStart, -kBoundsStart};
  GMGraphicsBounds(origin[0], origin[1], item->graphics, item->graphicCount, &bounds);
  // The old rectangle is marked before it is overwritten, whatever the visible flag says: clearing
  // GM_VISIBLE and refreshing therefore redraws the area the item leaves.
  GMWinMarkDirty(item->dirtyX, item->dirtyY, item->dirtyWidth, item->dirtyHeight);
  // Bounds that no graphic has changed are still inverted (left 1000, right -1000) and give an
  // empty rectangle; left 40 and right 60 give width 20.
  if (bounds.right <= bounds.left || bounds.bottom <= bounds.top) {
    item->dirtyX = item->dirtyY = item->dirtyWidth = item->dirtyHeight = 0;
    return;
  }
  item->dirtyX = bounds.left;
  item->dirtyY = bounds.top;
  item->dirtyWidth = static_cast<int16_t>(bounds.right - bounds.left);
  item->dirtyHeight = static_cast<int16_t>(bounds.bottom - bounds.top);
  if (item->flags & GM_VISIBLE) GMWinMarkDirty(item->dirtyX, item->dirtyY, item->dirtyWidth, item->dirtyHeight);
}

void GMRefreshItemsRecursive(GMItem* array, int count) {
  if (!array) return;
  for (int i = 0; i < count; ++i) {
    GMRefreshItem(&array[i]);
    GMRefreshItemsRecursive(array[i].children, array[i].childCount);
  }
}

void GMWinSetParents(GMItem* array, int count, GMItem* parent) { GMSetParents(array, count, parent); }

// Adds to point instead of setting it, so the caller must start it at zero.
void GMWinItemAbsolutePosition(const GMItem* item, int* point) {
  if (!item || !point) return;
  point[0] += item->x;
  point[1] += item->y;
  GMItemAbsolutePosition(item, point);
}
