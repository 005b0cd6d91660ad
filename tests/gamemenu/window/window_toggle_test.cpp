// Toggles: activating swaps the parts, the incoming one plays its switch
// animation from frame 0 at 7 ticks a frame, and the user handler hears
// event 17 only when that animation ends.
#include <vector>

#include "gamemenu/menu_graphics.h"
#include "gamemenu/window/window_items.h"
#include "gamemenu/window/window_toggle.h"
#include "platform/image/shape.h"
#include "window_rig.h"

namespace {

// The clock lives behind a function because the lambda given to GMSetTickClock captures nothing
// and can reach no fixture member.
uint32_t& toggleTick() {
  static uint32_t tick = 0;
  return tick;
}

std::vector<int>& toggleEvents() {
  static std::vector<int> events;
  return events;
}

int recordToggleEvent(GMItem*, int event) {
  toggleEvents().push_back(event);
  return 1;
}

class WindowToggle : public WindowRig {
 protected:
  static constexpr int kSwitchFrames = 3;
  void SetUp() override {
    WindowRig::SetUp();
    toggleTick() = 1000;
    toggleEvents().clear();
    GMSetTickClock([] { return toggleTick(); });
    // Ten shapes, five per state: off takes 0 to 2 as its switch frames and 3 to 4 as its other
    // run, on takes 5 to 7 and 8 to 9 the same way.
    for (Shape*& s : shapes) s = SHAPE_create(12, 10, 32, 0, 0, 0, 0, 0);
    off = {&shapes[0], kSwitchFrames, &shapes[3], 2};
    on = {&shapes[5], kSwitchFrames, &shapes[8], 2};
    item = GMAllocItemArray(1, 0);
    ASSERT_TRUE(GMInitToggle(item, &off, &on, 0, 50, 40, recordToggleEvent));
  }
  void TearDown() override {
    // The item goes first, since its pictures were set up from pointers into the shapes array.
    GMFreeItems(item, 1);
    for (Shape* s : shapes) SHAPE_free(s);
    GMSetTickClock(nullptr);
    WindowRig::TearDown();
  }
  // Part 0 belongs to the off state and part 1 to the on state; graphics[0] of a part is its
  // switch animation.
  GMGraphic& switchAnimation(int part) { return item->children[part].graphics[0]; }
  Shape* shapes[10] = {};
  GMTogglePictures off = {}, on = {};
  GMItem* item = nullptr;
};

TEST_F(WindowToggle, ActivatingSwapsThePartsAndTheSwitchEndsWithEventSeventeen) {
  EXPECT_STREQ(item->tag, "STG");
  EXPECT_STREQ(item->children[0].tag, "STS");
  EXPECT_TRUE(item->children[0].flags & GM_VISIBLE);
  EXPECT_FALSE(item->children[1].flags & GM_VISIBLE);
  switchAnimation(1).frame = 2;  // left over from an earlier switch

  GMWinClearDirty();
  GMSendEvent(item, GM_EV_ACTIVATE);
  EXPECT_EQ(GMToggleState(item), 1);
  EXPECT_FALSE(item->children[0].flags & GM_VISIBLE);
  EXPECT_TRUE(item->children[1].flags & GM_VISIBLE);
  EXPECT_EQ(item->children[1].state, GM_STATE_SWITCHING);
  EXPECT_EQ(switchAnimation(1).frame, 0) << "the switch plays from frame 0";
  // Tiles are 32 wide and 16 high, so the item at (50, 40) starts in tile (1, 2).
  EXPECT_TRUE(GMWinTileDirty(50 >> 5, 40 >> 4)) << "the part is redrawn";
  EXPECT_EQ(toggleEvents(), std::vector<int>({GM_EV_ACTIVATE})) << "the user handler sees the press, no switch yet";
  toggleEvents().clear();

  // Frames 1 and 2 at 7 and 14 ticks, the end a step later.
  std::vector<int> frames;
  // Stepping on every tick up to 21 catches an event that comes early. Ticks 7 and 14 show frames
  // 1 and 2; at tick 21 the frame stays at 2 while the state returns to normal and the handler is
  // called.
  for (uint32_t t = 1; t <= 3 * GM_TOGGLE_SWITCH_TICKS; ++t) {
    toggleTick() = 1000 + t;
    GMWinStepAnimations(item, 1, toggleTick());
    if (t % GM_TOGGLE_SWITCH_TICKS == 0) frames.push_back(switchAnimation(1).frame);
    if (t < 3 * GM_TOGGLE_SWITCH_TICKS) {
      ASSERT_TRUE(toggleEvents().empty()) << "tick " << t;
      ASSERT_EQ(item->children[1].state, GM_STATE_SWITCHING);
    }
  }
  EXPECT_EQ(frames, std::vector<int>({1, 2, 2}));
  EXPECT_EQ(toggleEvents(), std::vector<int>({GM_EV_SWITCHED}));
  EXPECT_EQ(item->children[1].state, GM_STATE_NORMAL);
  // A hundred ticks cover many more frame steps, so a handler called again at the end of each
  // would show up here.
  toggleTick() += 100;
  GMWinStepAnimations(item, 1, toggleTick());
  EXPECT_EQ(toggleEvents().size(), 1u) << "once";

  GMSetToggle(item, 1);
  EXPECT_EQ(item->children[1].state, GM_STATE_NORMAL) << "setting the shown state changes nothing";
  GMSetToggle(item, 0);
  EXPECT_TRUE(item->children[0].flags & GM_VISIBLE);
  EXPECT_EQ(item->children[0].state, GM_STATE_SWITCHING);
}

// Either state can cause the refusal, by a record holding no pictures or by a null record; the
// item is still the test's to free.
TEST_F(WindowToggle, AToggleWithoutPicturesIsRefused) {
  GMItem* other = GMAllocItemArray(1, 0);
  GMTogglePictures none = {nullptr, 0, nullptr, 0};
  EXPECT_FALSE(GMInitToggle(other, &none, &on, 0, 0, 0, nullptr));
  EXPECT_FALSE(GMInitToggle(other, &off, nullptr, 0, 0, 0, nullptr));
  GMFreeItems(other, 1);
}

}  // namespace
