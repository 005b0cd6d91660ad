// Picture buttons from the window art table: the art range checked, the
// animation forwards on highlight at 5 ticks a frame and backwards after.
#include <vector>

#include "gamemenu/menu_graphics.h"
#include "gamemenu/window/window_button.h"
#include "gamemenu/window/window_items.h"
#include "gamemenu/window/window_toggle.h"
#include "platform/image/shape.h"
#include "window_rig.h"

namespace {

// Plays picture buttons against a tick counter that the tests advance by hand, so animation frames
// come out the same on every run. The fixture installs the counter as the tick clock and a table
// of eight blank shapes as the window art. A test sends a highlight or unhighlight event, then
// framesOver steps the animation and collects the frame shown after each group of ticks.
uint32_t& buttonTick() {
  static uint32_t tick = 0;
  return tick;
}

class WindowButton : public WindowRig {
 protected:
  static constexpr int kArt = 8;
  void SetUp() override {
    WindowRig::SetUp();
    buttonTick() = 500;
    GMSetTickClock([] { return buttonTick(); });
    for (Shape*& s : art) s = SHAPE_create(16, 12, 32, 0, 0, 0, 0, 0);
    GMSetWinArt(art, kArt);
    item = GMAllocItemArray(1, 0);
  }
  void TearDown() override {
    // The item goes first because its graphics point at the art shapes, and the table is emptied
    // before the shapes in it are freed.
    GMFreeItems(item, 1);
    GMSetWinArt(nullptr, 0);
    for (Shape* s : art) SHAPE_free(s);
    GMSetTickClock(nullptr);
    WindowRig::TearDown();
  }
  // The frame after each of count steps of 5 ticks.
  std::vector<int> framesOver(int count) {
    std::vector<int> frames;
    for (int i = 0; i < count; ++i) {
      // The counter is raised before the call, so the clock and the tick passed in agree.
      for (int t = 0; t < GM_WIN_BUTTON_TICKS; ++t) GMWinStepAnimations(item, 1, ++buttonTick());
      frames.push_back(item->graphics[0].frame);
    }
    return frames;
  }
  Shape* art[kArt] = {};
  GMItem* item = nullptr;
};

TEST_F(WindowButton, TheArtRangeMustLieInTheTable) {
  struct Case {
    int index, frames;
    bool ok;
  };
  // 5 + 3 = 8 just reaches the end of the table, while 6 + 3 = 9 runs past it.
  for (const Case& c : {Case{0, 8, true}, Case{5, 3, true}, Case{6, 3, false}, Case{-1, 2, false}, Case{2, 0, false}}) {
    GMItem* other = GMAllocItemArray(1, 0);
    EXPECT_EQ(GMInitWinButton(other, c.index, c.frames, 0, 0, 0, 0, 10, 10), c.ok) << c.index << " " << c.frames;
    GMFreeItems(other, 1);
  }
  EXPECT_EQ(GMWinArt(kArt), nullptr);
  EXPECT_EQ(GMWinArt(3), art[3]);
}

TEST_F(WindowButton, HighlightPlaysForwardsAndItsEndPlaysBackwards) {
  ASSERT_TRUE(GMInitWinButton(item, 2, 4, 30, 40, -2, -2, 20, 16));
  EXPECT_STREQ(item->tag, "BTN");
  EXPECT_EQ(item->soundRow, GM_WIN_BUTTON_SOUND_ROW);
  EXPECT_TRUE(item->flags & GM_AUTO_REPEAT);
  EXPECT_EQ(item->graphics[0].frames[0], art[2]);
  // The rectangle starts at (30 - 2, 40 - 2) and is 20 x 16, so it covers x 28 to 47 and y 38 to
  // 53; x 48 is the first column outside.
  EXPECT_TRUE(GMHitTestGraphics(item->x, item->y, item->graphics, item->graphicCount, 29, 39)) << "the hit rectangle";
  EXPECT_FALSE(GMHitTestGraphics(item->x, item->y, item->graphics, item->graphicCount, 48, 40));
  GMSendEvent(item, GM_EV_HIGHLIGHT);
  // Four frames number 0 to 3, and the last one holds until the highlight ends.
  EXPECT_EQ(framesOver(5), std::vector<int>({1, 2, 3, 3, 3}));
  GMSendEvent(item, GM_EV_UNHIGHLIGHT);
  EXPECT_EQ(framesOver(4), std::vector<int>({2, 1, 0, 0}));
}

}  // namespace
