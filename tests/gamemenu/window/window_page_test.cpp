// The window page: dirty tiles, moving items, popups, keyed callbacks with
// changes made during their walk, input handlers and the event ring.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gamemenu/menu_graphics.h"
#include "gamemenu/window/window_items.h"
#include "window_rig.h"

namespace {

// Exercises the state the window page keeps between calls: the dirty grid, the popup stack, the
// hover and captured items, the callback table, the input handlers and the event ring. Grid tests
// compare it with an independent pixel-by-pixel model. The others register small recording
// functions, service a frame or run the callbacks, and compare what was written down. Those
// records live at file level because plain functions fill them, so a test clears its record before
// use.
class WindowToolkit : public WindowRig {};

// The grid a list of rectangles should leave, worked out pixel by pixel.
struct ExpectedGrid {
  bool tiles[GM_WIN_MOST_TILE_ROWS][GM_WIN_MOST_TILE_COLUMNS] = {};
  int firstRow[GM_WIN_MOST_TILE_ROWS];
  ExpectedGrid() {
    // Rows that get no pixel must keep this value, since expectGrid compares untouched rows as
    // well.
    for (int& r : firstRow) r = GM_WIN_NO_DIRTY_ROW;
  }
  void add(int x, int y, int w, int h, int surfaceW, int surfaceH) {
    // Only the pixels on the surface are visited, so far-off rectangles cost nothing.
    const int64_t top = std::max<int64_t>(y, 0), bottom = std::min<int64_t>(int64_t{y} + h, surfaceH);
    // The sum is taken in 64 bits so that no rectangle can overflow it. The far-left case ends at
    // -2147483600 + 2147483000 = -600, so right lies below left and nothing is visited.
    const int64_t left = std::max<int64_t>(x, 0), right = std::min<int64_t>(int64_t{x} + w, surfaceW);
    for (int py = static_cast<int>(top); py < bottom; ++py)
      for (int px = static_cast<int>(left); px < right; ++px) {
        // Tiles are 32 wide and 16 high, so pixel (340, 203) falls in column 10, row 12.
        tiles[py / 16][px / 32] = true;
        // The first dirty row is a row of the surface, not one counted within the tile.
        if (py < firstRow[py / 16]) firstRow[py / 16] = py;
      }
  }
};

// Every tile is compared, so a mark too many fails just like a missing one.
void expectGrid(const ExpectedGrid& want) {
  for (int row = 0; row < GMWinTileRows(); ++row) {
    EXPECT_EQ(GMWinFirstDirtyRow(row), want.firstRow[row]) << "tile row " << row;
    for (int column = 0; column < GMWinTileColumns(); ++column)
      EXPECT_EQ(GMWinTileDirty(column, row), want.tiles[row][column]) << column << "," << row;
  }
}

TEST_F(WindowToolkit, MarkingClampsToTheGridAndKeepsTheFirstDirtyRow) {
  struct Case {
    int x, y, w, h;
  };
  // The 2 x 2 rectangle at (31, 15) touches four tiles. The second one ends at y -10, above the
  // surface, and must mark nothing; the same goes for the empty one and the one at x 700.
  const Case cases[] = {{5, 7, 1, 1}, {-40, -40, 50, 30}, {620, 470, 100, 100}, {31, 15, 2, 2},
                        {100, 200, 0, 5}, {700, 10, 5, 5}, {-2147483600, 0, 2147483000, 20}, {0, 100, 640, 3}};
  ExpectedGrid want;
  for (const Case& c : cases) {
    GMWinMarkDirty(c.x, c.y, c.w, c.h);
    want.add(c.x, c.y, c.w, c.h, kWidth, kHeight);
  }
  expectGrid(want);
  GMWinClearDirty();
  EXPECT_FALSE(GMWinAnyDirty());
}

TEST_F(WindowToolkit, GridRefusesSurfacesItCannotCover) {
  EXPECT_FALSE(GMWinSetTileGrid(0, 10));
  EXPECT_FALSE(GMWinSetTileGrid(2049, 16));
  // After a refused size there is no grid to mark, and the call must do no harm.
  GMWinMarkDirty(0, 0, 10, 10);
  EXPECT_FALSE(GMWinAnyDirty());
  // One pixel beyond 32 x 16 each way needs a second column and a second row.
  ASSERT_TRUE(GMWinSetTileGrid(33, 17));
  EXPECT_EQ(GMWinTileColumns(), 2);
  EXPECT_EQ(GMWinTileRows(), 2);
}

TEST_F(WindowToolkit, MovingAButtonMarksItsOldAndNewRectanglesOnly) {
  GMItem* root = GMAllocItemArray(1, 0);
  GMItem* button = GMAllocItemArray(1, 0);
  ASSERT_NE(root, nullptr);
  ASSERT_NE(button, nullptr);
  root->x = 40;
  root->y = 20;
  root->childCount = 1;
  root->children = button;
  // The parent link is what adds the root's place: 40 + 100 = 140 and 20 + 50 = 70 in the checks
  // below.
  GMWinSetParents(button, 1, root);
  ASSERT_TRUE(GMInitButtonItem(button, 100, 50, 1, nullptr));
  GMInitRectItem2(button->graphics, GMG_MASK_ALWAYS, 1, 0, 0, 0, 70, 22, 0xFFFFFFFFu, 0);
  GMRefreshItem(button);
  EXPECT_STREQ(button->tag, "SYS");
  EXPECT_EQ(button->flags & (GM_VISIBLE | GM_SELECTABLE | GM_SELECTABLE_IN_VIEW),
            GM_VISIBLE | GM_SELECTABLE | GM_SELECTABLE_IN_VIEW);
  EXPECT_EQ(button->dirtyX, 140);
  EXPECT_EQ(button->dirtyY, 70);
  EXPECT_EQ(button->dirtyWidth, 70);
  EXPECT_EQ(button->dirtyHeight, 22);

  // Clears the marks of the first refresh, so that only the move is measured.
  GMWinClearDirty();
  button->x = 300;
  button->y = 183;
  GMRefreshItem(button);
  ExpectedGrid want;
  // The old rectangle must be marked to wipe the button from there, the new one to draw it; 300 +
  // 40 = 340 and 183 + 20 = 203.
  want.add(140, 70, 70, 22, kWidth, kHeight);
  want.add(340, 203, 70, 22, kWidth, kHeight);
  expectGrid(want);

  // Hidden, it marks only where it was.
  GMWinClearDirty();
  button->flags &= ~GM_VISIBLE;
  // x changes too, so a mark wrongly made at the hidden button's new place would show in the grid.
  button->x = 0;
  GMRefreshItem(button);
  ExpectedGrid hidden;
  hidden.add(340, 203, 70, 22, kWidth, kHeight);
  expectGrid(hidden);
  // Cuts the link first, so that freeing the root cannot reach the button, which is freed on its
  // own.
  root->childCount = 0;
  root->children = nullptr;
  GMFreeItems(button, 1);
  GMFreeItems(root, 1);
}

TEST_F(WindowToolkit, PopupsSaveAndRestoreTheHoverItemUpToFiveDeep) {
  GMItem* base = GMAllocItemArray(1, 0);
  GMWinSetHoverItem(base);
  std::vector<GMItem*> arrays;
  for (int depth = 1; depth <= GM_MOST_POPUPS; ++depth) {
    GMItem* items = GMAllocItemArray(2, 0);
    GMItem* before = GMWinHoverItem();
    GMWinClearDirty();
    ASSERT_TRUE(GMWinPushPopup(items, 2, &items[1], depth, nullptr));
    EXPECT_EQ(GMWinPopupDepth(), depth);
    EXPECT_EQ(GMWinPopupFocus(), before);
    EXPECT_EQ(GMWinHoverItem(), &items[1]);
    // The items get a parent flagged as a popup when they are pushed; nothing here set one.
    ASSERT_NE(items[1].parent, nullptr);
    EXPECT_TRUE(items[1].parent->flags & GM_POPUP);
    // Columns 0 to 19 and rows 0 to 29 make up the grid, so these are its opposite corners.
    EXPECT_TRUE(GMWinTileDirty(0, 0) && GMWinTileDirty(19, 29)) << "the whole surface is redrawn";
    arrays.push_back(items);
  }
  GMItem* sixth = GMAllocItemArray(1, 0);
  EXPECT_FALSE(GMWinPushPopup(sixth, 1, sixth, 6, nullptr));
  EXPECT_EQ(GMWinPopupDepth(), GM_MOST_POPUPS);
  // A refused push does not take the array, so the caller still has to free it.
  GMFreeItems(sixth, 1);
  for (int depth = GM_MOST_POPUPS; depth >= 1; --depth) {
    // Popping layer 3 brings back the hover item of layer 2, arrays[1][1]; popping the first layer
    // brings back base. That array still belongs to an open layer when it is compared.
    GMItem* expected = depth == 1 ? base : &arrays[static_cast<size_t>(depth - 2)][1];
    GMWinPopPopup(nullptr);
    EXPECT_EQ(GMWinPopupDepth(), depth - 1);
    EXPECT_EQ(GMWinHoverItem(), expected);
  }
  GMWinPopPopup(nullptr);
  EXPECT_EQ(GMWinPopupDepth(), 0) << "popping the root changes nothing";
  EXPECT_EQ(GMWinPopupFocus(), nullptr);
  GMFreeItems(base, 1);
}

int releasedPopupItems = 0;

TEST_F(WindowToolkit, ResettingThePageReleasesPushedPopups) {
  releasedPopupItems = 0;
  for (int i = 0; i < 3; ++i) {
    GMItem* items = GMAllocItemArray(2, 0);
    ASSERT_TRUE(GMInitButtonItem(&items[0], 10, 10, 1, nullptr));
    // Only the first of the two items gets a handler, so three popups give three calls. The
    // counter is global because a lambda without captures can reach it.
    items[0].releaseHandler = [](GMItem*) { ++releasedPopupItems; };
    ASSERT_TRUE(GMWinPushPopup(items, 2, items, 0, nullptr));
  }
  GMWinResetPage();
  EXPECT_EQ(releasedPopupItems, 3);
  EXPECT_EQ(GMWinPopupDepth(), 0);
  EXPECT_EQ(GMWinHoverItem(), nullptr);
}

std::vector<int> popCalls;

// Packs both arguments into one number: user value 7 gives 70 when block[3] is 0, before the pop,
// and 71 when it is 1, after it.
void recordPop(intptr_t userValue, int32_t* block) { popCalls.push_back(static_cast<int>(userValue) * 10 + block[3]); }

TEST_F(WindowToolkit, PoppingTellsTheCallbackBeforeAndAfterAndPlaysThePendingSoundOnPush) {
  popCalls.clear();
  GMItem* items = GMAllocItemArray(1, 0);
  GMWinSetPendingSound(9);
  ASSERT_TRUE(GMWinPushPopup(items, 1, items, 7, recordPop));
  EXPECT_EQ(WindowRigSounds(), std::vector<int>({4}));
  GMItem* again = GMAllocItemArray(1, 0);
  ASSERT_TRUE(GMWinPushPopup(again, 1, again, 8, nullptr));
  EXPECT_EQ(WindowRigSounds().size(), 1u) << "the pending sound plays once";
  // The captured item lies in the popup about to close. The pop must let go of it, or the page
  // would keep a pointer into a closed layer.
  GMWinSetCapturedItem(again);
  GMWinPopPopup(nullptr);
  EXPECT_EQ(GMWinCapturedItem(), nullptr);
  GMWinPopPopup(nullptr);
  // The second popup had no callback, so only the first one's pop is recorded.
  EXPECT_EQ(popCalls, std::vector<int>({70, 71}));
}

std::vector<int> callbackKeys;

void keyedA(int32_t* block) { callbackKeys.push_back(block[0]); }
// The added 1000, and 2000 in keyedSwap, tell which function ran; block[0] carries the key.
void keyedB(int32_t* block) { callbackKeys.push_back(1000 + block[0]); }

// Removes itself and adds keyedB with key 5 while the table is walked.
void keyedSwap(int32_t* block) {
  callbackKeys.push_back(2000 + block[0]);
  GMRemoveGlobalCallback(keyedSwap);
  EXPECT_TRUE(GMAddGlobalCallback(keyedB, 5, 0, 0, 0));
}

TEST_F(WindowToolkit, KeyedCallbacksRefuseDuplicatesAndTheThirtyThird) {
  callbackKeys.clear();
  for (int key = 0; key < GM_WIN_CALLBACKS; ++key) ASSERT_TRUE(GMAddGlobalCallback(keyedA, key, 0, 0, 0)) << key;
  EXPECT_FALSE(GMAddGlobalCallback(keyedB, 99, 0, 0, 0));
  EXPECT_EQ(GMWinCallbackCount(), GM_WIN_CALLBACKS);
  GMRemoveGlobalCallbackKey(keyedA, 3);
  EXPECT_EQ(GMWinCallbackCount(), GM_WIN_CALLBACKS - 1);
  // The slot after the last used one is taken, not the hole at 3.
  EXPECT_FALSE(GMAddGlobalCallback(keyedA, 3, 0, 0, 0));
  // Key 31 is in the last slot, so removing it moves the end of the used slots back and the next
  // add fits.
  GMRemoveGlobalCallbackKey(keyedA, 31);
  EXPECT_TRUE(GMAddGlobalCallback(keyedB, 31, 0, 0, 0));
  EXPECT_FALSE(GMAddGlobalCallback(keyedB, 31, 1, 2, 3)) << "same function and key";
  GMRemoveGlobalCallback(keyedA);
  EXPECT_EQ(GMWinCallbackCount(), 1);
  // All keyedA entries are gone by now, so only 1000 + 31 is recorded.
  GMWinRunCallbacks();
  EXPECT_EQ(callbackKeys, std::vector<int>({1031}));
  EXPECT_FALSE(GMAddGlobalCallback(nullptr, 1, 0, 0, 0));
}

TEST_F(WindowToolkit, RemovingByKeyTakesOneSlotAndByFunctionEvery) {
  ASSERT_TRUE(GMAddGlobalCallback(keyedA, 1, 0, 0, 0));
  ASSERT_TRUE(GMAddGlobalCallback(keyedA, 2, 0, 0, 0));
  ASSERT_TRUE(GMAddGlobalCallback(keyedB, 1, 0, 0, 0));
  // keyedB has the same key 1 and must stay: a removal matches function and key together.
  GMRemoveGlobalCallbackKey(keyedA, 1);
  EXPECT_EQ(GMWinCallbackCount(), 2);
  // Removing a key that was not added changes nothing.
  GMRemoveGlobalCallbackKey(keyedA, 9);
  EXPECT_EQ(GMWinCallbackCount(), 2);
  ASSERT_TRUE(GMAddGlobalCallback(keyedA, 3, 0, 0, 0));
  GMRemoveGlobalCallback(keyedA);
  EXPECT_EQ(GMWinCallbackCount(), 1);
}

TEST_F(WindowToolkit, ACallbackThatRemovesItselfAndAddsAnotherTakesEffectAfterTheWalk) {
  callbackKeys.clear();
  ASSERT_TRUE(GMAddGlobalCallback(keyedSwap, 4, 0, 0, 0));
  ASSERT_TRUE(GMAddGlobalCallback(keyedA, 6, 0, 0, 0));
  GMWinRunCallbacks();
  EXPECT_EQ(callbackKeys, std::vector<int>({2004, 6})) << "the walk sees the table as it was";
  callbackKeys.clear();
  GMWinRunCallbacks();
  // keyedSwap is gone and keyedB stands after keyedA, because a new entry goes behind the last
  // used slot.
  EXPECT_EQ(callbackKeys, std::vector<int>({6, 1005}));
  EXPECT_EQ(GMWinCallbackCount(), 2);
}

std::vector<int> handled;

// Returning 1 takes the event and keeps it from later handlers; returning 0 passes it on.
int takeOdd(const GMWinEvent* e) {
  if (!(e->kind & 1)) return 0;
  handled.push_back(e->kind);
  return 1;
}
int takeAll(const GMWinEvent* e) {
  handled.push_back(100 + e->kind);
  return 1;
}

TEST_F(WindowToolkit, EventRingRefusesTheSeventeenthAndHandlersTakeEventsInOrder) {
  handled.clear();
  for (int i = 0; i < GM_WIN_EVENT_RING; ++i) ASSERT_TRUE(GMQueueWinEvent(i, 0, 0, 0, 0));
  // A full ring refuses the new event and keeps the sixteen already waiting.
  EXPECT_FALSE(GMQueueWinEvent(16, 0, 0, 0, 0));
  EXPECT_EQ(GMWinQueuedEvents(), GM_WIN_EVENT_RING);
  ASSERT_TRUE(GMAddInputHandler(takeOdd));
  EXPECT_FALSE(GMAddInputHandler(takeOdd));
  ASSERT_TRUE(GMAddInputHandler(takeAll));
  GMWinServiceFrame();
  EXPECT_EQ(GMWinQueuedEvents(), 0);
  std::vector<int> want;
  // takeOdd was added first and sees each event first, so the odd kinds stop there and the even
  // ones reach takeAll: 100, 1, 102, 3 and so on.
  for (int i = 0; i < GM_WIN_EVENT_RING; ++i) want.push_back(i & 1 ? i : 100 + i);
  EXPECT_EQ(handled, want);
  // The ring wraps after being drained.
  handled.clear();
  GMRemoveInputHandler(takeOdd);
  // With takeOdd removed, the odd kinds 1 and 3 now go to takeAll as well.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(GMQueueWinEvent(i + 1, 0, 0, 0, 0));
  GMWinServiceFrame();
  EXPECT_EQ(handled, std::vector<int>({101, 102, 103}));
}

// The handler table refuses the same function twice, so filling it takes separate functions that
// do nothing.
int dummyHandler(const GMWinEvent*) { return 0; }
int dummyHandler2(const GMWinEvent*) { return 0; }
int dummyHandler3(const GMWinEvent*) { return 0; }
int dummyHandler4(const GMWinEvent*) { return 0; }
int dummyHandler5(const GMWinEvent*) { return 0; }

TEST_F(WindowToolkit, FourInputHandlersAndEightPeriodicSlots) {
  for (GMWinInputHandler h : {dummyHandler, dummyHandler2, dummyHandler3, dummyHandler4})
    ASSERT_TRUE(GMAddInputHandler(h));
  EXPECT_FALSE(GMAddInputHandler(dummyHandler5));
  // A slot freed in the middle can be used again, unlike in the keyed callback table.
  GMRemoveInputHandler(dummyHandler2);
  EXPECT_TRUE(GMAddInputHandler(dummyHandler5));

  // Static, so that the lambda can use it without a capture. The extra last element would count
  // calls for the refused ninth slot.
  static int ticks[GM_WIN_PERIODIC_SLOTS + 1];
  // The array keeps its values if the test runs again in the same process.
  std::memset(ticks, 0, sizeof ticks);
  auto bump = [](intptr_t slot) { ++ticks[slot]; };
  for (int i = 0; i < GM_WIN_PERIODIC_SLOTS; ++i) ASSERT_TRUE(GMWinAddPeriodic(bump, i));
  EXPECT_FALSE(GMWinAddPeriodic(bump, GM_WIN_PERIODIC_SLOTS));
  GMWinServiceFrame();
  GMWinServiceFrame();
  for (int i = 0; i < GM_WIN_PERIODIC_SLOTS; ++i) EXPECT_EQ(ticks[i], 2) << i;
  EXPECT_EQ(ticks[GM_WIN_PERIODIC_SLOTS], 0);
  GMWinRemovePeriodic(bump);
  GMWinServiceFrame();
  // Removal by function stops the slots, so a third frame leaves the count at 2.
  EXPECT_EQ(ticks[0], 2);
}

}  // namespace
