/*
 * Drives the main window with posted messages and checks the display mode, the foreground state,
 * the keys and the mouse that result. A message is only queued by post and takes effect when
 * APP_pumpmessages dispatches it, so each test posts, pumps and then reads. The fixture starts the
 * display with scripted input devices, and its tests do their work inside RunInChild, which keeps
 * changes to process-wide state apart. The last part covers a display in a window and the closing
 * at exit.
 */
#include "platform/window/display.h"

#include <gtest/gtest.h>

#include "host/input/scripted_input.h"
#include "host/window/window.h"
#include "in_child.h"
#include "platform/runtime/exit_handlers.h"
#include "platform/input/input.h"
#include "platform/settings/settings.h"

namespace {

// One pump dispatches at most 30 messages, so 20 rounds clear up to 600, including those that
// handlers post meanwhile.
void pumpEverything() {
  for (int i = 0; i < 20; ++i) APP_pumpmessages(0, 0);
}

// The shell's main window on the off-screen display, full screen unless a
// test asks for a window. The display mode, the key ring and the foreground
// are the process's own: each test runs in a fresh process.
class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    host::setInputSystem(&devices);
    ASSERT_EQ(APP_startdisplay(), 1);
    pumpEverything();
    window = WINDOW_getmainwindow();
    ASSERT_TRUE(host::isWindow(window));
  }
  void TearDown() override {
    // The exit handlers run while the scripted devices are still installed. The pointer is then
    // taken back before the fixture destroys them.
    runexithandlers();
    host::setInputSystem(nullptr);
  }

  void post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    host::postMessage(window, message, wParam, lParam);
  }

  host::ScriptedInputSystem devices;
  host::Window* window = nullptr;
};

TEST_F(MainWindow, StartsRegisteredActiveAndInTheFrontEndMode) {
  RunInChild([&] {
    EXPECT_TRUE(hasmainwindow());
    EXPECT_TRUE(APP_isactive());
    DisplayState display = APP_displaystate();
    EXPECT_EQ(display.width, 800);
    EXPECT_EQ(display.height, 600);
    EXPECT_FALSE(display.matchDisplay);
    int width = 0;
    int height = 0;
    ASSERT_TRUE(host::getClientSize(window, &width, &height));
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
  });
}

TEST_F(MainWindow, OnePumpDispatchesAtMostThirtyMessages) {
  RunInChild([&] {
    // The shift binds before the bar: repeat count 1 in the low word, scan code 0x1E above it. Of
    // the 40 keys the first pump takes 30 and the second the other 10.
    for (int i = 0; i < 40; ++i) post(WM_CHAR, 'a', 1 | 0x1E << 16);
    APP_pumpmessages(0, 0);
    int keys = 0;
    while (KEY_read()) ++keys;
    EXPECT_EQ(keys, APP_PUMP_MESSAGES);
    APP_pumpmessages(0, 0);
    keys = 0;
    while (KEY_read()) ++keys;
    EXPECT_EQ(keys, 10);
  });
}

TEST_F(MainWindow, AltF4AndCloseLeaveTheWindowOpenOnceTheShellHandlersAreInstalled) {
  RunInChild([&] {
    // Three ways of closing follow: the key, the system command and the close message itself. None
    // may destroy the window.
    APP_setwindowhandlers();
    post(WM_SYSKEYDOWN, VK_F4, 1 | 0x3E << 16 | KF_ALTDOWN);
    post(WM_SYSCOMMAND, SC_CLOSE, 0);
    post(WM_CLOSE, 0, 0);
    pumpEverything();
    EXPECT_TRUE(host::isWindow(window));
    EXPECT_TRUE(hasmainwindow());
  });
}

TEST_F(MainWindow, WithoutACloseHandlerTheDefaultProcedureClosesTheWindow) {
  RunInChild([&] {
    // The control for the test above: the same close does destroy a window.
    WINDOW_sethandler(WM_CLOSE, nullptr);
    post(WM_CLOSE, 0, 0);
    pumpEverything();
    EXPECT_FALSE(host::isWindow(window));
  });
}

TEST_F(MainWindow, AMouseMoveOutsideTheRectangleIsClampedAndTheCursorMovedThere) {
  RunInChild([&] {
    // The position travels as two 16-bit halves that are read back with their sign. Taken as
    // unsigned, -5 would be 65531 and clamp to the bottom edge instead of 0.
    post(WM_MOUSEMOVE, 0, MAKELPARAM(900, -5));
    pumpEverything();
    int x = 0;
    int y = 0;
    WINDOW_getmouse(nullptr, &x, &y);
    EXPECT_EQ(x, 800);
    EXPECT_EQ(y, 0);
    int cursorX = -1;
    int cursorY = -1;
    ASSERT_TRUE(host::getCursorPosition(window, &cursorX, &cursorY));
    // The rectangle's bounds are inclusive; the display keeps the cursor on the window.
    EXPECT_EQ(cursorX, 799);
    EXPECT_EQ(cursorY, 0);
    post(WM_MOUSEMOVE, 0, MAKELPARAM(-30, 300));
    pumpEverything();
    WINDOW_getmouse(nullptr, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 300);
    ASSERT_TRUE(host::getCursorPosition(window, &cursorX, &cursorY));
    EXPECT_EQ(cursorX, 0);
    EXPECT_EQ(cursorY, 300);
  });
}

TEST_F(MainWindow, LosingTheForegroundMinimisesAndRegainingItRestoresTheModeInUse) {
  RunInChild([&] {
    APP_setwindowhandlers();
    host::DisplayMode desktop = host::desktopDisplayMode();
    struct Row {
      bool match;
      int width;
      int height;
    };
    // The first row keeps the mode of the front end, the second switches to a match display.
    // Coming back must restore whichever was in use.
    for (Row row : {Row{false, 800, 600}, Row{true, 1024, 768}}) {
      if (row.match) APP_setdisplaymode(row.width, row.height);
      post(WM_ACTIVATEAPP, 0, 0);
      pumpEverything();
      EXPECT_FALSE(APP_isactive());
      // The window still exists at this point: hasmainwindow also demands that the application is
      // in the foreground.
      EXPECT_FALSE(hasmainwindow());
      EXPECT_TRUE(host::isMinimized(window));
      // While the window is minimised the desktop has its own mode back.
      EXPECT_EQ(host::currentDisplayMode().width, desktop.width);
      post(WM_ACTIVATEAPP, 1, 0);
      pumpEverything();
      EXPECT_TRUE(APP_isactive());
      EXPECT_TRUE(hasmainwindow());
      EXPECT_FALSE(host::isMinimized(window));
      EXPECT_EQ(host::currentDisplayMode().width, row.width);
      EXPECT_EQ(host::currentDisplayMode().height, row.height);
      EXPECT_EQ(APP_displaystate().matchDisplay, row.match);
      int width = 0;
      int height = 0;
      host::getClientSize(window, &width, &height);
      EXPECT_EQ(width, row.width);
      EXPECT_EQ(height, row.height);
    }
  });
}

TEST_F(MainWindow, TheMatchDisplaySetsTheCursorRectangleAndRestoringGoesBack) {
  RunInChild([&] {
    APP_setdisplaymode(1280, 1024);
    // The position is clamped to the new mode, 1280 by 1024, with the bounds themselves allowed.
    WINDOW_setmouse(5000, 5000);
    int x = 0;
    int y = 0;
    WINDOW_getmouse(nullptr, &x, &y);
    EXPECT_EQ(x, 1280);
    EXPECT_EQ(y, 1024);
    APP_restoredisplay();
    // No mouse call comes between, so restoring the display has itself pulled the old position
    // into the smaller rectangle.
    WINDOW_getmouse(nullptr, &x, &y);
    EXPECT_EQ(x, 800);
    EXPECT_EQ(y, 600);
    EXPECT_FALSE(APP_displaystate().matchDisplay);
  });
}

TEST_F(MainWindow, TheWheelReadsZeroOrOneWithTheFrontEndBounds) {
  RunInChild([&] {
    // Fetches the state anew on each call, so that it shows what the last pump changed.
    auto wheel = [] { return reinterpret_cast<const MouseStateRecord*>(MOUSE_getstate(INPUT_STATE_READ))->wheel; };
    EXPECT_EQ(wheel(), 0);
    post(WM_MOUSEWHEEL, static_cast<uintptr_t>(WHEEL_DELTA) << 16, 0);
    pumpEverything();
    EXPECT_EQ(wheel(), 1);
    // The movement sits in the high word. The cast to 16 bits keeps the sign of the negative step
    // from spreading into the bits above it.
    post(WM_MOUSEWHEEL, static_cast<uintptr_t>(static_cast<uint16_t>(-WHEEL_DELTA)) << 16, 0);
    pumpEverything();
    EXPECT_EQ(wheel(), 0);
  });
}

TEST(WindowedMainWindow, StaysUpWhenTheApplicationLosesTheForeground) {
  host::ScriptedInputSystem devices;
  host::setInputSystem(&devices);
  // Set before the display starts, so that the window does not come up full screen.
  g_DisplayInAWindow = 1;
  ASSERT_EQ(APP_startdisplay(), 1);
  APP_setwindowhandlers();
  host::Window* window = WINDOW_getmainwindow();
  EXPECT_FALSE(host::isFullScreen(window));
  host::postMessage(window, WM_ACTIVATEAPP, 0, 0);
  pumpEverything();
  EXPECT_TRUE(APP_isactive()) << "only a full-screen game suspends its display";
  EXPECT_FALSE(host::isMinimized(window));
  EXPECT_FALSE(hasmainwindow()) << "the application is still in the background";
  runexithandlers();
  host::setInputSystem(nullptr);
}

TEST_F(MainWindow, ClosingAtExitForgetsTheWindow) {
  RunInChild([&] {
    // The exit handlers alone destroy the window; no close message is posted or pumped.
    runexithandlers();
    EXPECT_FALSE(hasmainwindow());
    EXPECT_FALSE(host::isWindow(window));
  });
}

}  // namespace
