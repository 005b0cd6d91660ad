// The scrolling list: only the visible rows show from the first row on,
// rows out of view are hidden and not selectable, the thumb follows.
#include <vector>

#include "gamemenu/menu_graphics.h"
#include "gamemenu/window/scroll_bar.h"
#include "gamemenu/window/scroll_list.h"
#include "gamemenu/window/window_items.h"
#include "window_rig.h"

namespace {

// Builds real list items and checks how the first row drives the row flags, the row places, the
// thumb and the pointer handling. Child 0 of a list is its bar and child 1 holds the rows, and the
// tests read both directly after each call. Selection and pointer calls both end in a first row,
// which GMListFirstRow reports. A thumb press also captures the bar until the release, so the
// order press, move, release matters.
class WinScrollList : public WindowRig {
 protected:
  GMItem* makeList(int rows, int visible) {
    GMItem* list = GMAllocItemArray(1, 0);
    GMItem* items = GMAllocItemArray(rows, 0);
    for (int i = 0; i < rows; ++i) {
      GMInitButtonItem(&items[i], 0, 0, 1, nullptr);
      GMInitRectItem2(&items[i].graphics[0], GMG_MASK_ALWAYS, 1, 0, 0, 0, 100, 16, 0xFF8090A0u, 0);
    }
    // The list is 80 high, so with 4 visible rows each row gets 20 pixels. Tests free only the
    // returned list, not the row array handed over here.
    EXPECT_TRUE(GMInitScrollItem(list, items, rows, true, 50, 60, 100, 80, visible));
    return list;
  }
};

TEST_F(WinScrollList, OnlyTheVisibleRowsShowFromTheFirstRow) {
  GMItem* list = makeList(20, 4);
  EXPECT_STREQ(list->tag, "SCL");
  GMItem& rows = list->children[1];
  GMItem& bar = list->children[0];
  for (int first : {10, 0, 16, 99, -3}) {
    // 20 rows less 4 visible leave 16 as the highest first row, so 99 becomes 16 and -3 becomes 0.
    const int want = first < 0 ? 0 : first > 16 ? 16 : first;
    EXPECT_EQ(GMSetListSelection(list, first), want);
    EXPECT_EQ(GMListFirstRow(list), want);
    for (int i = 0; i < 20; ++i) {
      const GMItem& row = rows.children[i];
      const bool inView = i >= want && i < want + 4;
      EXPECT_EQ((row.flags & GM_VISIBLE) != 0, inView) << first << " row " << i;
      EXPECT_EQ((row.flags & GM_SELECTABLE) != 0, inView) << first << " row " << i;
      EXPECT_EQ((row.flags & GM_OUT_OF_VIEW) != 0, !inView) << first << " row " << i;
      if (inView) {
        // A row's y counts from the first visible row, while dirtyY is on the surface and includes
        // the list's own 60.
        EXPECT_EQ(row.y, (i - want) * 20);
        EXPECT_EQ(row.dirtyY, 60 + (i - want) * 20) << "drawn at the list's place";
      }
    }
    // The thumb is 80 * 4 / 20 = 16 long, so it travels 64 pixels over 16 first rows.
    EXPECT_EQ(bar.graphics[1].y, 64 * want / 16);
  }
  GMFreeItems(list, 1);
}

TEST_F(WinScrollList, AListThatFitsHasNoScrollBarToShow) {
  GMItem* list = makeList(3, 4);
  EXPECT_FALSE(list->children[0].flags & GM_VISIBLE);
  // Three rows fit in four places, so the only possible first row is 0.
  EXPECT_EQ(GMSetListSelection(list, 2), 0);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(list->children[1].children[i].flags & GM_VISIBLE);
  GMItem* empty = GMAllocItemArray(1, 0);
  EXPECT_FALSE(GMInitScrollItem(empty, nullptr, 0, true, 0, 0, 10, 10, 4));
  GMFreeItems(empty, 1);
  GMFreeItems(list, 1);
}

TEST_F(WinScrollList, DraggingTheThumbVisitsEveryFirstRowOnceAndATrackPressMovesAPage) {
  GMItem* list = makeList(20, 4);
  GMItem& bar = list->children[0];
  // The bar stands at (150, 60), 12 wide and 80 long; the thumb 16 long.
  const int barX = 155, trackTop = 60;
  // The thumb covers offsets 0 to 15 here, so offset 50 is on the track below it. A page press
  // must not capture the bar.
  GMScrollListPointer(list, GMScrollPointer::Press, barX, trackTop + 50);
  EXPECT_EQ(GMListFirstRow(list), 4) << "a page toward the pointer";
  EXPECT_EQ(GMWinCapturedItem(), nullptr);
  // At first row 4 the thumb starts at 64 * 4 / 16 = 16, so offset 2 is now above it.
  GMScrollListPointer(list, GMScrollPointer::Press, barX, trackTop + 2);
  EXPECT_EQ(GMListFirstRow(list), 0) << "a page back";
  GMScrollListPointer(list, GMScrollPointer::Press, 140, trackTop + 50);
  EXPECT_EQ(GMListFirstRow(list), 0) << "beside the bar";

  GMScrollListPointer(list, GMScrollPointer::Press, barX, trackTop + 3);
  ASSERT_EQ(GMWinCapturedItem(), &bar);
  // Drops the sounds of the page presses, so that the count below covers the drag alone.
  WindowRigSounds().clear();
  std::vector<int> visited = {0};
  for (int y = trackTop + 3; y <= trackTop + 100; ++y) {
    // x is 195, well right of the bar's 150 to 161: once captured, the drag follows y only.
    GMScrollListPointer(list, GMScrollPointer::Move, barX + 40, y);
    const int row = GMListFirstRow(list);
    ASSERT_LE(row, 16);
    if (row != visited.back()) visited.push_back(row);
  }
  std::vector<int> every;
  for (int row = 0; row <= 16; ++row) every.push_back(row);
  EXPECT_EQ(visited, every);
  EXPECT_EQ(WindowRigSounds().size(), 16u) << "a sound each time the row changes";
  GMScrollListPointer(list, GMScrollPointer::Release, barX, 0);
  EXPECT_EQ(GMWinCapturedItem(), nullptr);
  // If the release had not ended the drag, this move to the top of the track would change the
  // first row.
  GMScrollListPointer(list, GMScrollPointer::Move, barX, trackTop);
  EXPECT_EQ(GMListFirstRow(list), 16) << "no drag after the release";
  GMFreeItems(list, 1);
}

}  // namespace
