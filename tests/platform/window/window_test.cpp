/*
 * Sends hand-made messages to the window layer through WINDOW_callhandler and checks what comes
 * out: the answer, the key ring, the key-down array, the active flag and the mouse state. All of
 * that state belongs to the process, so the two handler-table tests each run in a child process.
 * The others run in the shared process and set the main window and switch dispatch on before
 * sending anything. Reading the ring empties it, so a test that pushes keys also takes them out
 * again.
 */
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <vector>

#include "in_child.h"

namespace {

// Packs a key message's lParam: the repeat count goes in the low 16 bits and the scan code above
// it. keyParam(100, 0x3B) gives 0x3B0064. A repeat above 0xFFFF would spill into the scan code.
constexpr intptr_t keyParam(int repeat, int scanCode) {
  return static_cast<intptr_t>(repeat) | static_cast<intptr_t>(scanCode) << 16;
}

// The result starts at -1, so a message that nobody answers cannot be mistaken for one answered
// with 0. The return value is the handler's result; whether the message was handled at all comes
// back through the optional flag.
intptr_t send(uint32_t message, uintptr_t wParam, intptr_t lParam, bool* handled = nullptr) {
  intptr_t result = -1;
  bool answered = WINDOW_callhandler(nullptr, message, wParam, lParam, &result);
  if (handled) *handled = answered;
  return result;
}

// Takes the entries oldest first and stops at the first 0, which KEY_read gives for an empty ring.
std::vector<uint32_t> drainRing() {
  std::vector<uint32_t> keys;
  while (uint32_t key = KEY_read()) keys.push_back(key);
  return keys;
}

// The layer with its default handlers and no real window behind it.
class WindowLayer : public ::testing::Test {
 protected:
  // Without dispatch switched on, WINDOW_callhandler answers false for every message. The last
  // argument of setmainwindow selects full screen, so these tests run windowed.
  void SetUp() override {
    setmainwindow(nullptr, nullptr, false);
    WINDOW_enabledispatch(true);
  }
};

// The two handlers differ only in the letter they write, which tells from the result which of them
// ran.
int32_t handlerA(WindowState*, host::Window*, uint32_t, uintptr_t, intptr_t, intptr_t* result) {
  *result = 'A';
  return 1;
}
int32_t handlerB(WindowState*, host::Window*, uint32_t, uintptr_t, intptr_t, intptr_t* result) {
  *result = 'B';
  return 1;
}
// Answers 2 rather than 0, so a dispatcher that took any non-zero answer for "handled" would be
// caught.
int32_t declines(WindowState*, host::Window*, uint32_t, uintptr_t, intptr_t, intptr_t*) { return 2; }

// The handler table and the dispatch switch are the process's own, and the
// window layer's tests fill them: these two start from a fresh process.
TEST(WindowHandlers, InsertedOutOfOrderAreFoundByBisectionUntilTheTableIsFull) {
  RunInChild([] {
    // Messages in a scrambled order: each must be found after every re-sort.
    for (uint32_t i = 0; i < WINDOW_HANDLERS; ++i) {
      // As long as 37 shares no factor with WINDOW_HANDLERS, the remainders visit each message of
      // the range once, out of order: 1000, 1037, 1074 and so on.
      uint32_t message = 1000 + (i * 37) % WINDOW_HANDLERS;
      EXPECT_EQ(WINDOW_sethandler(message, (i % 2) ? handlerA : handlerB), 1);
    }
    for (uint32_t i = 0; i < WINDOW_HANDLERS; ++i) {
      // Repeats the sequence of the first loop, so the parity of i again tells which handler the
      // message was given.
      uint32_t message = 1000 + (i * 37) % WINDOW_HANDLERS;
      EXPECT_EQ(WINDOW_gethandler(message), (i % 2) ? handlerA : handlerB) << message;
    }
    // A full table refuses a new message but still replaces an entry's handler.
    WINDOW_sethandler(5000, handlerA);
    EXPECT_EQ(WINDOW_gethandler(5000), nullptr);
    // Message 1000 came from i = 0 and so held handlerB; finding handlerA now proves the
    // replacement.
    WINDOW_sethandler(1000, handlerA);
    EXPECT_EQ(WINDOW_gethandler(1000), handlerA);
    // Removing frees a slot and leaves the neighbours findable.
    WINDOW_sethandler(1064, nullptr);
    EXPECT_EQ(WINDOW_gethandler(1064), nullptr);
    EXPECT_NE(WINDOW_gethandler(1063), nullptr);
    EXPECT_NE(WINDOW_gethandler(1065), nullptr);
    EXPECT_NE(WINDOW_gethandler(1127), nullptr);
    // The freed slot now takes the message that was refused before. It gets handlerB this time, so
    // a handlerA left behind by the refused call would show.
    WINDOW_sethandler(5000, handlerB);
    EXPECT_EQ(WINDOW_gethandler(5000), handlerB);
  });
}

TEST(WindowHandlers, OnlyAnAnswerOfOneHandlesAndDispatchMustBeOn) {
  RunInChild([] {
    WINDOW_sethandler(2000, handlerA);
    WINDOW_sethandler(2001, declines);
    intptr_t result = 0;
    EXPECT_FALSE(WINDOW_callhandler(nullptr, 2000, 0, 0, &result)) << "dispatch is off until enabled";
    WINDOW_enabledispatch(true);
    EXPECT_TRUE(WINDOW_callhandler(nullptr, 2000, 0, 0, &result));
    EXPECT_EQ(result, 'A');
    // Two ways to stay unhandled: 2001 has a handler that answers 2, and 2002 has no handler.
    EXPECT_FALSE(WINDOW_callhandler(nullptr, 2001, 0, 0, &result));
    EXPECT_FALSE(WINDOW_callhandler(nullptr, 2002, 0, 0, &result));
  });
}

TEST_F(WindowLayer, KeyRepeatOfAHundredPushesThirtyTwoEntries) {
  bool handled = false;
  // A repeat count of 100 asks for far more entries than the 32 that may come out.
  send(WM_KEYDOWN, VK_F1, keyParam(100, 0x3B), &handled);
  EXPECT_TRUE(handled);
  std::vector<uint32_t> keys = drainRing();
  ASSERT_EQ(keys.size(), 32u);
  // The scan code 0x3B sits above the low 16 bits, which hold the key code 0x3B00 of F1.
  EXPECT_EQ(keys[0], 0x3B3B00u);
}

TEST_F(WindowLayer, FortyCharactersKeepTheNewestThirtyTwo) {
  for (int i = 0; i < 40; ++i) send(WM_CHAR, 0x20 + i, keyParam(1, 0x10));
  std::vector<uint32_t> keys = drainRing();
  ASSERT_EQ(keys.size(), 32u);
  // Characters 0x20 to 0x47 go in. The first eight are pushed out, so the oldest left is 0x28 and
  // the newest 0x47, each with the scan code 0x10 above bit 16.
  EXPECT_EQ(keys.front(), 0x100000u | (0x20 + 8));
  EXPECT_EQ(keys.back(), 0x100000u | (0x20 + 39));
}

// A key code of 0 marks a key that WM_KEYDOWN must leave unhandled and keep out of the ring.
struct KeyCodeRow {
  int virtualKey;
  uint32_t keyCode;
};

TEST_F(WindowLayer, NavigationAndFunctionKeysHaveTheirCodesAndOtherKeysWaitForCharacters) {
  // Each numeric pad digit shares the code of the navigation key printed on it, such as 9 with
  // Page Up. Function keys step by 0x100 from F1, so F5 is 0x3B00 + 4 * 0x100 = 0x3F00, but F11
  // and F12 break the series.
  const KeyCodeRow rows[] = {
      {VK_PRIOR, 0x4900},       {VK_NUMPAD0 + 9, 0x4900}, {VK_NEXT, 0x5100},
      {VK_NUMPAD0 + 3, 0x5100}, {VK_END, 0x4F00},         {VK_NUMPAD0 + 1, 0x4F00},
      {VK_HOME, 0x4700},        {VK_NUMPAD0 + 7, 0x4700}, {VK_LEFT, 0x4B00},
      {VK_NUMPAD0 + 4, 0x4B00}, {VK_UP, 0x4800},          {VK_NUMPAD0 + 8, 0x4800},
      {VK_RIGHT, 0x4D00},       {VK_NUMPAD0 + 6, 0x4D00}, {VK_DOWN, 0x5000},
      {VK_NUMPAD0 + 2, 0x5000}, {VK_INSERT, 0x5200},      {VK_NUMPAD0, 0x5200},
      {VK_DELETE, 0x5300},      {VK_NUMPAD0 + 5, 0x4C00}, {VK_F1, 0x3B00},
      {VK_F1 + 4, 0x3F00},      {VK_F10, 0x4400},         {VK_F11, 0x8700},
      {VK_F12, 0x8800},         {'A', 0},                 {VK_RETURN, 0}};
  for (const KeyCodeRow& row : rows) {
    bool handled = false;
    send(WM_KEYDOWN, row.virtualKey, keyParam(1, 0x01), &handled);
    EXPECT_EQ(handled, row.keyCode != 0) << row.virtualKey;
    // The scan code sent is 1 for every row, which adds 0x10000. The key code therefore has to
    // come from the virtual key and not from the scan code.
    EXPECT_EQ(KEY_read(), row.keyCode ? (row.keyCode | 0x10000u) : 0u) << row.virtualKey;
  }
}

TEST_F(WindowLayer, ReleasingEitherShiftReleasesBoth) {
  // Both shifts arrive as VK_SHIFT and differ only in their scan codes, 0x2A and 0x36. Each pass
  // presses both again and releases the other one.
  for (int released : {0x2A, 0x36}) {
    send(WM_KEYDOWN, VK_SHIFT, keyParam(1, 0x2A));
    send(WM_KEYDOWN, VK_SHIFT, keyParam(1, 0x36));
    send(WM_KEYDOWN, 'A', keyParam(1, 0x1E));
    EXPECT_EQ(KEY_isdown(0x2A), 1);
    EXPECT_EQ(KEY_isdown(0x36), 1);
    send(WM_KEYUP, VK_SHIFT, keyParam(1, released));
    EXPECT_EQ(KEY_isdown(0x2A), 0) << released;
    EXPECT_EQ(KEY_isdown(0x36), 0) << released;
    EXPECT_EQ(KEY_isdown(0x1E), 1) << "other keys stay down";
  }
}

TEST_F(WindowLayer, ASuspendRequestIsRefused) {
  bool handled = false;
  EXPECT_EQ(send(WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0, &handled), BROADCAST_QUERY_DENY);
  EXPECT_TRUE(handled);
}

TEST_F(WindowLayer, DeactivationClearsTheKeyDownArrayAndTheActiveFlagFollowsTheApplication) {
  send(WM_KEYDOWN, 'A', keyParam(1, 0x1E));
  // Activation must leave the array alone; only the WA_INACTIVE message that follows clears it.
  send(WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(KEY_isdown(0x1E), 1);
  send(WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_EQ(KEY_isdown(0x1E), 0);
  send(WM_ACTIVATEAPP, 0, 0);
  EXPECT_EQ(WINDOW_getstate().active, 0);
  send(WM_ACTIVATEAPP, 1, 0);
  EXPECT_EQ(WINDOW_getstate().active, 1);
}

struct SystemCommandRow {
  uint32_t message;
  uintptr_t command;
  bool fullScreen;
  bool handled;
};

// Here handled means swallowed. The row with SC_RESTORE | 2 is there because Windows uses the low
// four bits of the command itself, so they must be masked off before comparing.
TEST(WindowDefaults, FullScreenSwallowsSystemCommandsButTheWindowCommandsAndWindowedPassesAll) {
  const SystemCommandRow rows[] = {
      {WM_SYSCOMMAND, SC_CLOSE, true, false},       {WM_SYSCOMMAND, SC_MINIMIZE, true, false},
      {WM_SYSCOMMAND, SC_MAXIMIZE, true, false},    {WM_SYSCOMMAND, SC_RESTORE | 2, true, false},
      {WM_SYSCOMMAND, SC_SCREENSAVE, true, true},   {WM_SYSCOMMAND, SC_KEYMENU, true, true},
      {WM_SYSCOMMAND, SC_MONITORPOWER, true, true}, {WM_SYSCOMMAND, SC_SCREENSAVE, false, false},
      {WM_ERASEBKGND, 0, true, true},               {WM_ERASEBKGND, 0, false, false},
  };
  WINDOW_enabledispatch(true);
  for (const SystemCommandRow& row : rows) {
    // The mode changes from row to row, which is why this test does not use the fixture. The last
    // row leaves the layer windowed.
    setmainwindow(nullptr, nullptr, row.fullScreen);
    bool handled = false;
    send(row.message, row.command, 0, &handled);
    EXPECT_EQ(handled, row.handled) << std::hex << row.message << " " << row.command << " "
                                    << (row.fullScreen ? "full screen" : "windowed");
  }
}

struct MouseRow {
  int x;
  int y;
  int clampedX;
  int clampedY;
};

TEST_F(WindowLayer, MousePositionsAreClampedIntoTheInclusiveRectangle) {
  WINDOW_setinputparams(0, 0, 800, 600);
  // The right and bottom edges belong to the rectangle, so 800 and 600 pass unchanged while 601
  // becomes 600.
  const MouseRow rows[] = {{900, -5, 800, 0}, {-1, 601, 0, 600}, {800, 600, 800, 600}, {12, 34, 12, 34}};
  for (const MouseRow& row : rows) {
    // MAKELPARAM keeps 16 bits of each coordinate, so -5 travels as 0xFFFB. Read as unsigned it
    // would be 65531 and clamp to 600 instead of 0.
    send(WM_MOUSEMOVE, MK_LBUTTON | MK_MBUTTON, MAKELPARAM(row.x, row.y));
    int buttons = 0;
    int x = 0;
    int y = 0;
    WINDOW_getmouse(&buttons, &x, &y);
    EXPECT_EQ(x, row.clampedX) << row.x;
    EXPECT_EQ(y, row.clampedY) << row.y;
    EXPECT_EQ(buttons, WINDOW_MOUSE_LEFT | WINDOW_MOUSE_MIDDLE);
  }
  // No mouse message is sent from here on. The position left by the last row, x = 12, fits the
  // 100-wide rectangle and is pulled to 10 by the next one, so setting the rectangle must clamp
  // the stored position itself.
  WINDOW_setinputparams(0, 0, 100, 100);
  int x = 0;
  WINDOW_getmouse(nullptr, &x, nullptr);
  EXPECT_EQ(x, 12) << "a smaller rectangle keeps a position inside it";
  WINDOW_setinputparams(0, 0, 10, 10);
  WINDOW_getmouse(nullptr, &x, nullptr);
  EXPECT_EQ(x, 10);
}

}  // namespace
