// The edit field opened over an item: keys from the page's event ring edit
// its text, Enter reaches the item's user handler, the cursor blinks through
// the page's periodic slot, and closing the popup lets go of its handler.
#include <vector>

#include "gamemenu/menu_graphics.h"
#include "gamemenu/window/window_edit.h"
#include "gamemenu/window/window_items.h"
#include "window_rig.h"

namespace {

// Opens an edit field as a popup over a button and drives it through queued keys and a tick
// counter set by hand. Each frame serviced feeds the keys to the field and runs its blinking
// cursor. Enter goes to the button's user handler, which records the event and closes the popup.
// The counter and the event list are shared by the tests, so the fixture resets both before each
// one.
uint32_t& editTick() {
  static uint32_t tick = 0;
  return tick;
}

std::vector<int>& editEvents() {
  static std::vector<int> events;
  return events;
}

// Pops the popup from inside the handler that the popup's own key event called, so the page must
// cope with the field closing in the middle of a frame.
int closeOnEnter(GMItem*, int event) {
  editEvents().push_back(event);
  if (event == GM_EV_ACTIVATE) GMWinPopPopup(nullptr);
  return 1;
}

class WindowEdit : public WindowRig {
 protected:
  void SetUp() override {
    WindowRig::SetUp();
    editTick() = 10;
    editEvents().clear();
    GMSetTickClock([] { return editTick(); });
    item = GMAllocItemArray(1, 0);
    ASSERT_TRUE(GMInitButtonItem(item, 60, 70, 0, closeOnEnter));
    GMEditInit(&settings, nullptr, 8, GM_EDIT_LETTERS, 200);
  }
  // Tests may end with popups open: the blink test leaves one and the depth test five. They are
  // popped before the item and the clock go away.
  void TearDown() override {
    while (GMWinPopupDepth() > 0) GMWinPopPopup(nullptr);
    GMFreeItems(item, 1);
    GMSetTickClock(nullptr);
    WindowRig::TearDown();
  }
  // All keys are queued first and handled in one frame, so a list must not be longer than the
  // event ring.
  static void type(const std::vector<int>& keys) {
    for (int k : keys) ASSERT_TRUE(GMQueueWinEvent(GM_WIN_EVENT_KEY, k, 0, 0, 0));
    GMWinServiceFrame();
  }
  GMItem* item = nullptr;
  GMEditField settings = {};
};

TEST_F(WindowEdit, KeysFromTheRingEditTheTextAndEnterClosesThroughTheUserHandler) {
  ASSERT_TRUE(GMOpenEditField(item, &settings, "Ann", 0, 0xFFFFFFFFu));
  EXPECT_EQ(GMWinPopupDepth(), 1);
  GMEditField* field = GMWinOpenEditField();
  ASSERT_NE(field, nullptr);
  GMItem* popup = GMWinHoverItem();
  EXPECT_EQ(popup->x, 60);
  EXPECT_EQ(popup->y, 70);
  // "Ann" becomes "Anne", Home moves the cursor to 0, '9' is refused because the field takes
  // letters, Delete drops the 'A', and 'J' goes in at the front, leaving the cursor at 1.
  type({'e', GM_KEY_HOME, '9', GM_KEY_DELETE, 'J'});
  EXPECT_STREQ(field->text, "Jnne");
  EXPECT_EQ(GMEditCursor(field->state), 1);
  EXPECT_TRUE(editEvents().empty());
  // The 'x' is still in the ring when Enter closes the field, and it must reach neither the field
  // nor the handler.
  type({GM_KEY_ENTER, 'x'});
  EXPECT_EQ(editEvents(), std::vector<int>({GM_EV_ACTIVATE}));
  EXPECT_EQ(GMWinPopupDepth(), 0);
  EXPECT_EQ(GMWinOpenEditField(), nullptr);
  EXPECT_EQ(GMWinHoverItem(), nullptr) << "the hover item before the popup";
}

TEST_F(WindowEdit, TheCursorBlinksThroughThePeriodicSlot) {
  ASSERT_TRUE(GMOpenEditField(item, &settings, "", 0, 0xFFFFFFFFu));
  GMItem* popup = GMWinHoverItem();
  std::vector<int> masks;
  for (uint32_t t = 10; t <= 150; t += 10) {
    // The clock is set before the frame, so the mask read afterwards belongs to tick t.
    editTick() = t;
    GMWinServiceFrame();
    masks.push_back(popup->graphics[1].mask);
  }
  // Shown at 10 for 30 ticks, hidden at 40 for 40, shown at 80, hidden at 110, shown at 150.
  const int on = GMG_MASK_ALWAYS;
  EXPECT_EQ(masks, std::vector<int>({on, on, on, 0, 0, 0, 0, on, on, on, 0, 0, 0, 0, on}));
}

TEST_F(WindowEdit, OpeningFailsAtTheDeepestPopup) {
  for (int i = 0; i < 5; ++i) {
    GMItem* layer = GMAllocItemArray(1, 0);
    ASSERT_TRUE(GMWinPushPopup(layer, 1, layer, 0, nullptr));
  }
  // The refused field must leave the five open layers as they were.
  EXPECT_FALSE(GMOpenEditField(item, &settings, "x", 0, 0));
  EXPECT_EQ(GMWinPopupDepth(), 5);
}

}  // namespace
