// Redrawing the dirty tiles: after random moves of items, the page redrawn
// tile by tile equals the page drawn whole, and clean tiles are left alone.
#include <cstring>
#include <random>

#include "gamemenu/menu_graphics.h"
#include "gamemenu/window/window_draw.h"
#include "gamemenu/window/window_items.h"
#include "platform/image/surface.h"
#include "window_rig.h"

namespace {

// Compares two ways of drawing the same page on two surfaces: one is repaired tile by tile after
// each change, the other is drawn whole. The fixture fills the page with overlapping two-rectangle
// buttons from a fixed random seed, so a failing round can be repeated. Drawing goes to the
// selected surface, so each step selects its surface first. The second test paints a mark behind
// the page's back to see which tiles are touched.
constexpr uint32_t kDrawBackground = 0xFF202830u;

class WindowDraw : public WindowRig {
 protected:
  static constexpr int kItems = 12;
  void SetUp() override {
    WindowRig::SetUp();
    tiled = SURFACE_openmode(kWidth, kHeight, 32, 0);
    whole = SURFACE_openmode(kWidth, kHeight, 32, 0);
    ASSERT_NE(tiled, nullptr);
    ASSERT_NE(whole, nullptr);
    items = GMAllocItemArray(kItems, 0);
    std::mt19937 random(1650);
    for (int i = 0; i < kItems; ++i) {
      ASSERT_TRUE(GMInitButtonItem(&items[i], static_cast<int>(random() % 600), static_cast<int>(random() % 450), 2,
                                   nullptr));
      const uint32_t colour = 0xFF000000u | (random() & 0xFFFFFFu);
      GMInitRectItem2(&items[i].graphics[0], GMG_MASK_ALWAYS, 1, 0, 0, 0, 20 + static_cast<int>(random() % 90),
                      10 + static_cast<int>(random() % 50), colour, 0);
      // The inner rectangle takes the complement of the outer colour with alpha forced to full, so
      // it stands out from the outer one.
      GMInitRectItem2(&items[i].graphics[1], GMG_MASK_ALWAYS, 1, 0, 3, 3, 30, 12, ~colour | 0xFF000000u, 2);
    }
    GMWinSetRootItems(items, kItems);
    GMRefreshItemsRecursive(items, kItems);
  }
  void TearDown() override {
    // The surface is deselected before it is destroyed, and the page forgets the items before they
    // are freed.
    SURFACE_deselect();
    GMWinSetRootItems(nullptr, 0);
    GMFreeItems(items, kItems);
    SURFACE_destroy(tiled);
    SURFACE_destroy(whole);
    WindowRig::TearDown();
  }
  static uint32_t pixel(const Surface* s, int x, int y) {
    uint32_t value = 0;
    // The pitch counts bytes and a pixel takes 4. Copying the bytes avoids reading them through a
    // wrongly typed pointer.
    std::memcpy(&value, s->pixels + static_cast<ptrdiff_t>(y) * s->pitch + x * 4, sizeof value);
    return value;
  }
  Surface* tiled = nullptr;
  Surface* whole = nullptr;
  GMItem* items = nullptr;
};

TEST_F(WindowDraw, DirtyTilesRedrawnEqualTheWholePageAfterRandomMoves) {
  ASSERT_TRUE(SURFACE_select(tiled));
  GMWinRedrawAll(kDrawBackground);
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    GMItem& moved = items[random() % kItems];
    // x runs from -40 to 659 and y from -30 to 509, so items also hang over the surface edges.
    moved.x = static_cast<int16_t>(static_cast<int>(random() % 700) - 40);
    moved.y = static_cast<int16_t>(static_cast<int>(random() % 540) - 30);
    // About one round in five flips visibility, which covers an item that must vanish from its old
    // place.
    if (random() % 5 == 0) moved.flags ^= GM_VISIBLE;
    GMRefreshItem(&moved);
    ASSERT_TRUE(SURFACE_select(tiled));
    // The dirty redraw has to come before the full one, because a full redraw leaves no tile
    // dirty, as the next test relies on.
    GMWinRedrawDirty(kDrawBackground);
    EXPECT_FALSE(GMWinAnyDirty());
    ASSERT_TRUE(SURFACE_select(whole));
    GMWinRedrawAll(kDrawBackground);
    int differing = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) differing += pixel(tiled, x, y) != pixel(whole, x, y);
    ASSERT_EQ(differing, 0) << "round " << round;
  }
}

TEST_F(WindowDraw, CleanTilesAreLeftAlone) {
  ASSERT_TRUE(SURFACE_select(tiled));
  GMWinRedrawAll(kDrawBackground);
  const uint32_t mark = SURFACE_packcolour(0xFFFF00FFu);
  // Painted straight onto the surface, so no tile becomes dirty. The mark lies wholly in tile
  // column 600 / 32 = 18, row 460 / 16 = 28.
  SURFACE_fillrect(600, 460, 4, 4, mark);
  EXPECT_EQ(GMWinRedrawDirty(kDrawBackground), 0) << "nothing dirty, nothing drawn";
  GMWinMarkDirty(0, 0, 10, 10);
  EXPECT_EQ(GMWinRedrawDirty(kDrawBackground), 1);
  EXPECT_EQ(pixel(tiled, 601, 461), mark);
  // x 590 to 609 and y 455 to 474 take in the marked tile, so its redraw paints over the mark.
  GMWinMarkDirty(590, 455, 20, 20);
  GMWinRedrawDirty(kDrawBackground);
  EXPECT_NE(pixel(tiled, 601, 461), mark);
}

}  // namespace
