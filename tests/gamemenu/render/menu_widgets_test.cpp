// The menu widgets on a screen of page 0, driven by commands through the
// command ring and one GMFrameUpdate a frame.
#include "gamemenu/menu_widgets.h"

#include <vector>

#include "gamemenu/ingame_input.h"
#include "platform/input/input.h"
#include "menu_render_rig.h"

namespace {

// Most tests here build widgets, open them as the screen, send input frame by frame and read the
// item fields back; no test draws. The button and level-bar tests never open a screen, so they
// release their items themselves. The value and sound callbacks have no context pointer, so they
// report through these file-wide vectors, which SetUp empties before each test. A derived fixture
// at the end adds mouse state and button requests for dragging.
std::vector<int> widgetValueCalls;
std::vector<int> widgetSounds;
uint32_t widgetClock = 0;

void widgetNoteValue(GMItem*, int direction) { widgetValueCalls.push_back(direction); }
void widgetNoteSound(int id, int, int) { widgetSounds.push_back(id); }
uint32_t widgetTicks() { return widgetClock; }

class GMWidgets : public MenuRenderRig {
 protected:
  void SetUp() override {
    MenuRenderRig::SetUp();
    MakeMenuArt();
    widgetValueCalls.clear();
    widgetSounds.clear();
    GMSetSoundSink(widgetNoteSound);
    GMSelectTable(1);
    GMResetRequestRings();
  }
  // The hooks point at functions of this file, so they are taken out before the toolkit is reset.
  // The tick clock is cleared even though one test alone sets it: a failed ASSERT leaves the test
  // body early, but TearDown still runs.
  void TearDown() override {
    GMSelectTable(-1);
    GMSetSoundSink(nullptr);
    GMSetTickClock(nullptr);
    MenuRenderRig::TearDown();
  }
  // All codes of one call are queued before a single update, so steps that must fall in separate
  // frames need separate calls. With no codes, a frame simply passes.
  void Frame(std::initializer_list<int> codes = {}) {
    for (int code : codes) GMPushCommand(code);
    GMFrameUpdate();
  }
};

const char* const kWidgetOptions[] = {"Low", "Medium", "High"};

// Both runs have the same links, so the option count alone decides whether GM_EV_RIGHT changes the
// index or follows the link to the button.
TEST_F(GMWidgets, ASpinnerStepsThroughItsOptionsAndOneOptionLetsTheFocusMove) {
  for (int count : {3, 1}) {
    GMItem* items = GMAllocItems(2, 0, 0);
    GMInitSpinner(&items[0], 100, 100, 0, "Detail", 200, 0, kWidgetOptions, count, 0, 160, nullptr);
    items[0].data.valueCallback = widgetNoteValue;
    GMInitTextButton(&items[1], 450, 100, 0, 80, 20, "Next", false, nullptr, 0);
    items[0].links[GM_EV_RIGHT] = &items[1];
    items[1].links[GM_EV_LEFT] = &items[0];
    GMOpenScreen(items, 2, 0);
    GMSetPageFocus(&items[0], 0);
    // Drops whatever opening the screen and setting the focus recorded, so the checks below see
    // the step alone.
    widgetValueCalls.clear();
    widgetSounds.clear();
    Frame({GM_EV_RIGHT});
    if (count == 3) {
      EXPECT_EQ(GMPageFocus(0), &items[0]) << "the spinner took the step";
      EXPECT_EQ(GMGetSpinnerIndex(&items[0]), 1);
      EXPECT_STREQ(GMGetGraphicData(&items[0].graphics[2]), "Medium");
      EXPECT_EQ(widgetValueCalls, std::vector<int>{GM_EV_RIGHT});
      EXPECT_EQ(widgetSounds, std::vector<int>{71}) << "menu sound 21";
      // Two frames to the left take the index from 1 to 0 and then round to 2.
      Frame({GM_EV_LEFT});
      Frame({GM_EV_LEFT});
      EXPECT_EQ(GMGetSpinnerIndex(&items[0]), 2) << "left from the first wraps to the last";
      // The arrows are children of the spinner, 0 on the left and 1 on the right. Sending them the
      // event directly moves the index 2 to 1 and back to 2 without using the focus.
      GMSendEvent(&items[0].children[0], GM_EV_ACTIVATE);
      EXPECT_EQ(GMGetSpinnerIndex(&items[0]), 1) << "the left arrow steps back";
      GMSendEvent(&items[0].children[1], GM_EV_ACTIVATE);
      EXPECT_EQ(GMGetSpinnerIndex(&items[0]), 2);
      // The valid indices are 0 to 2, so asking for 9 must leave the index at 2.
      GMSetSpinnerIndex(&items[0], 9);
      EXPECT_EQ(GMGetSpinnerIndex(&items[0]), 2);
      GMDisableSpinner(&items[0]);
      EXPECT_FALSE(items[0].flags & GM_SELECTABLE);
      EXPECT_FALSE(items[0].children[0].flags & GM_VISIBLE);
      EXPECT_EQ(items[0].graphics[0].colour, GM_TEXT_GREY);
      GMEnableSpinner(&items[0]);
      EXPECT_TRUE(items[0].children[1].flags & GM_SELECTABLE);
    } else {
      EXPECT_EQ(GMPageFocus(0), &items[1]) << "one option: the focus moves on";
      EXPECT_EQ(GMGetSpinnerIndex(&items[0]), 0);
      EXPECT_TRUE(widgetValueCalls.empty());
    }
    // The page is closed and released before the next run allocates and opens its own items on it.
    GMCloseScreen(0);
    GMReleaseScreen(0);
  }
}

// Highest is steps - 1. For 11 steps and width 245 the travel is 200, so value 5 gives 22 + (1000
// + 5) / 10 = 122 in integer division. With one step highest is 0 and the formula would divide by
// zero, so the knob has to rest at 22.
TEST_F(GMWidgets, SliderKnobsFollowTheValueAndAOneStepSliderStaysAt22) {
  struct Case {
    int steps, value, width;
    std::vector<int> commands;
    int expectedValue, expectedKnob;
  };
  // Travel = width - 45; knob = 22 + (value x travel + highest / 2) / highest.
  const Case cases[] = {
      {1, 0, 245, {GM_EV_RIGHT}, 0, 22},
      {11, 5, 245, {}, 5, 122},
      {11, 5, 245, {GM_EV_RIGHT}, 6, 142},
      {11, 0, 245, {GM_EV_LEFT}, 0, 22},
      {11, 10, 245, {GM_EV_RIGHT}, 10, 222},
      {4, 1, 145, {}, 1, 22 + (100 + 1) / 3},
  };
  for (const Case& c : cases) {
    GMItem* slider = GMAllocItems(1, 0, 0);
    GMInitSlider(slider, 100, 200, 0, "Volume", 150, 0, c.width, c.steps, c.value, nullptr);
    GMOpenScreen(slider, 1, 0);
    GMSetPageFocus(slider, 0);
    for (int code : c.commands) Frame({code});
    EXPECT_EQ(slider->data.value, c.expectedValue) << c.steps << " steps from " << c.value;
    ASSERT_NE(GMSliderKnob(slider), nullptr);
    EXPECT_EQ(GMSliderKnob(slider)->x, c.expectedKnob) << c.steps << " steps from " << c.value;
    // At either end a further step neither wraps the value nor takes the focus away, unlike the
    // spinner with one option.
    EXPECT_EQ(GMPageFocus(0), slider);
    GMCloseScreen(0);
    GMReleaseScreen(0);
  }
}

// Six rows with three in view let firstRow run from 0 to 6 - 3 = 3. The focus walks through the
// rows, the view scrolls only when the focus would leave it, and each arrow shows only while rows
// remain hidden on its side.
TEST_F(GMWidgets, AListScrollsWithItsFocusAndScrollingPastEitherEndChangesNothing) {
  constexpr int kRows = 6;
  GMItem* rows = GMAllocItems(kRows, 0, 0);
  // The rows are 22 apart, so the list height of 66 holds exactly three of them.
  for (int i = 0; i < kRows; ++i) GMInitTextButton(&rows[i], 0, i * 22, 0, 200, 20, "Row", false, nullptr, 0);
  GMItem* list = GMAllocItems(1, 0, 0);
  GMInitListItem(list, rows, kRows, 3, 100, 100, 0, 66, nullptr);
  GMOpenScreen(list, 1, 0);
  GMSetPageFocus(&rows[0], 0);
  GMItem* up = &list->children[1];
  GMItem* down = &list->children[2];
  EXPECT_FALSE(up->flags & GM_VISIBLE);
  EXPECT_TRUE(down->flags & GM_VISIBLE);
  EXPECT_FALSE(rows[3].flags & GM_VISIBLE);
  Frame({GM_EV_UP});
  EXPECT_EQ(list->data.firstRow, 0) << "past the top: nothing";
  EXPECT_EQ(GMPageFocus(0), &rows[0]);
  EXPECT_FALSE(up->flags & GM_VISIBLE);
  EXPECT_TRUE(down->flags & GM_VISIBLE);
  // Rows 0 to 2 are in view at first. The third step reaches row 3, which scrolls the view by one
  // to rows 1 to 3.
  for (int step = 0; step < 3; ++step) Frame({GM_EV_DOWN});
  EXPECT_EQ(GMPageFocus(0), &rows[3]);
  EXPECT_EQ(list->data.firstRow, 1);
  // Child 0 moves with the scrolling: one row scrolled puts it at -1 x 22.
  EXPECT_EQ(list->children[0].y, -22);
  EXPECT_FALSE(rows[0].flags & GM_VISIBLE);
  EXPECT_TRUE(rows[0].flags & GM_OUT_OF_VIEW);
  EXPECT_TRUE(rows[3].flags & GM_SELECTABLE);
  EXPECT_TRUE(up->flags & GM_VISIBLE);
  // The focus goes to row 5 and firstRow to 3, its highest value, so the down arrow disappears.
  for (int step = 0; step < 2; ++step) Frame({GM_EV_DOWN});
  EXPECT_EQ(list->data.firstRow, 3);
  EXPECT_FALSE(down->flags & GM_VISIBLE);
  Frame({GM_EV_DOWN});
  EXPECT_EQ(GMPageFocus(0), &rows[5]) << "past the bottom: nothing";
  EXPECT_EQ(list->data.firstRow, 3);
  EXPECT_EQ(list->data.focusedRow, 5);
  EXPECT_FALSE(down->flags & GM_VISIBLE);
  EXPECT_TRUE(up->flags & GM_VISIBLE);
  GMSendEvent(up, GM_EV_ACTIVATE);
  EXPECT_EQ(list->data.firstRow, 2) << "the up arrow scrolls one row";
  // The negative argument must end at the first row, not at a negative firstRow, and row 0 becomes
  // selectable again.
  GMSetListSelection2(list, -4);
  EXPECT_EQ(list->data.firstRow, 0);
  EXPECT_TRUE(rows[0].flags & GM_SELECTABLE);
}

TEST_F(GMWidgets, ATimedMessageClosesTheFirstFrameAfterItsDuration) {
  GMItem* screen = GMAllocItems(1, 0, 0);
  GMInitTextButton(screen, 100, 100, 0, 80, 20, "Back", false, nullptr, 0);
  GMOpenScreen(screen, 1, 0);
  GMSetTickClock(widgetTicks);
  // The clock is set before the message is shown, so its 30 ticks count from 1000.
  widgetClock = 1000;
  ASSERT_NE(GMShowTimedMessage(100, 100, 400, 100, "Saved", 0, 30), nullptr);
  EXPECT_EQ(GMPopupDepth(0), 1);
  // These are 0, 15 and 30 ticks after the start. The message closes only when more than its
  // duration has passed, so 1030 still shows it.
  for (uint32_t tick : {1000u, 1015u, 1030u}) {
    widgetClock = tick;
    Frame();
    EXPECT_EQ(GMPopupDepth(0), 1) << "tick " << tick;
  }
  // At 31 ticks the time is over, but the close is only requested in this frame and carried out in
  // the next, hence the two Frame calls.
  widgetClock = 1031;
  Frame();
  EXPECT_EQ(GMPopupDepth(0), 1) << "the watch saw the time and asked for the close";
  Frame();
  EXPECT_EQ(GMPopupDepth(0), 0);
  EXPECT_EQ(GMPageCallbackCount(0), 0) << "watch and close are gone";
}

// Reads the graphics and flags straight after each call, with no frame update in between, so every
// change checked here has to take effect at once.
TEST_F(GMWidgets, ButtonsAndSwitches) {
  GMItem* items = GMAllocItems(3, 0, 0);
  GMInitTextButton(&items[0], 100, 100, 0, 120, 20, "Resume", false, nullptr, 0);
  EXPECT_STREQ(items[0].tag, "BTN");
  EXPECT_EQ(items[0].soundRow, 27);
  EXPECT_EQ(items[0].graphics[3].x, -25) << "left-aligned hit rectangle";
  EXPECT_EQ(items[0].graphics[3].y, -2);
  GMDisableButton(&items[0]);
  EXPECT_FALSE(items[0].flags & GM_SELECTABLE);
  EXPECT_EQ(items[0].graphics[0].colour, GM_TEXT_GREY);
  GMEnableButton(&items[0]);
  EXPECT_EQ(items[0].graphics[0].colour, GM_TEXT_WHITE);
  GMSetButtonText(&items[0], "Quit");
  EXPECT_STREQ(GMGetGraphicData(&items[0].graphics[2]), "Quit");
  GMInitPictureButton(&items[1], 300, 100, 2, GMMenuArt("AR00"), GMMenuArt("AR01"), GMMenuArt("AR01"), nullptr);
  EXPECT_EQ(items[1].graphics[3].width, 22);
  EXPECT_EQ(items[1].graphics[3].height, 16);
  EXPECT_EQ(items[1].graphics[3].x, 5);
  EXPECT_EQ(items[1].graphics[2].x, 1) << "the pressed picture sits one pixel right";
  // A switch has one child for each state, and only the current one can be used. Activating child
  // 0 moves the state to 1, hides child 0 and makes child 1 selectable.
  GMInitSwitch(&items[2], 400, 100, 0, GMMenuArt("AR00"), GMMenuArt("AR01"), GMMenuArt("VK00"), GMMenuArt("VK01"), 0,
               nullptr);
  EXPECT_EQ(GMGetSwitchState(&items[2]), 0);
  GMSendEvent(&items[2].children[0], GM_EV_ACTIVATE);
  EXPECT_EQ(GMGetSwitchState(&items[2]), 1);
  EXPECT_TRUE(items[2].children[1].flags & GM_SELECTABLE);
  EXPECT_FALSE(items[2].children[0].flags & (GM_VISIBLE | GM_SELECTABLE));
  GMReleaseItems(items, 3);
}

TEST_F(GMWidgets, LevelBarColoursByPercent) {
  struct Case {
    int percent;
    uint32_t colour;
  };
  // The cases stand on both sides of each colour change: 25, 50 and 75 still belong to the lower
  // band, and the next percent starts the new one.
  const Case cases[] = {{0, 0xFFCA0C07u},  {25, 0xFFCA0C07u}, {26, 0xFFFF4F02u}, {50, 0xFFFF4F02u},
                        {51, 0xFFFFE502u}, {75, 0xFFFFE502u}, {76, 0xFF02A906u}, {100, 0xFF02A906u}};
  for (const Case& c : cases) {
    GMItem* bar = GMAllocItems(1, 0, 0);
    GMInitLevelBar(bar, 100, 100, 0, 114, c.percent, nullptr);
    // Inner width 114 - (6 + 6 + 2) = 100.
    EXPECT_EQ(bar->graphics[3].corners[0], c.colour) << c.percent;
    // With 100 pixels inside, one percent is one pixel, so the width can be compared with the
    // percent itself.
    EXPECT_EQ(bar->graphics[3].width, c.percent) << c.percent;
    EXPECT_EQ(bar->graphics[5].x, 6 + 1 + 50) << "the half tick";
    GMReleaseItems(bar, 1);
  }
}

}  // namespace

namespace {

// Movement is written into the mouse state, while a button goes in as a request that carries its
// own position. Each helper then runs one frame so that the toolkit acts on it.
class GMWidgetsPointer : public GMWidgets {
 protected:
  void PointTo(int x, int y) {
    MOUSE_setstate(INPUT_STATE_X, x);
    MOUSE_setstate(INPUT_STATE_Y, y);
    GMFrameUpdate();
  }
  void Button(int code, int x, int y) {
    GMPushRequest(code, 1, x, y);
    GMFrameUpdate();
  }
};

TEST_F(GMWidgetsPointer, TheSliderKnobFollowsADragAndSetsTheValueWhereItIsReleased) {
  GMItem* slider = GMAllocItems(1, 0, 0);
  // Track at x 160 on the screen, 200 pixels of travel, values 0 to 10.
  GMInitSlider(slider, 100, 200, 0, "Volume", 60, 12, 245, 11, 5, nullptr);
  GMSetParents(slider, 1, nullptr);
  GMOpenScreen(slider, 1, 0);
  GMCentreCursor();
  GMItem* knob = GMSliderKnob(slider);
  ASSERT_EQ(knob->x, 122);
  // The knob's screen x is the track's 160 plus its own 122. It must be under the pointer before
  // the button goes down, or the press would not capture it.
  PointTo(282, 220);
  ASSERT_EQ(GMPageHover(0), knob);
  Button(GM_REQUEST_BUTTON_DOWN, 282, 220);
  EXPECT_TRUE(knob->flags & GM_CAPTURED);
  struct Step {
    int x, knobX, value;
  };
  // d = x - 160: up to 21 the knob rests at 22; past 222 at 222; else the value follows.
  const Step steps[] = {{242, 82, 3}, {300, 140, 6}, {170, 22, 6}, {500, 222, 6}, {250, 90, 3}};
  for (const Step& s : steps) {
    // The pointer is now 80 pixels below the press, and the captured knob still follows its x.
    PointTo(s.x, 300);
    EXPECT_EQ(knob->x, s.knobX) << "pointer at " << s.x;
    EXPECT_EQ(slider->data.value, s.value) << "pointer at " << s.x;
  }
  // The release comes with the knob at 90 and the value 3, so the knob moves back to 82, the exact
  // place of 3.
  Button(GM_REQUEST_BUTTON_UP, 250, 300);
  EXPECT_FALSE(knob->flags & GM_CAPTURED);
  EXPECT_EQ(slider->data.value, 3);
  EXPECT_EQ(knob->x, 22 + (3 * 200 + 5) / 10) << "the knob snaps to its value";
  GMHideCursor();
}

}  // namespace
