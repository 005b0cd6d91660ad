/*
 * Routes window messages through a sorted table of handlers, which turn them into state the game
 * polls: a ring of typed keys, a table of held keys and a mouse position clamped to a rectangle.
 * WINDOW_callhandler holds the window lock while a handler runs, and the key handlers take the
 * ring lock inside it. The window lock is also taken again by its holder, as when a mouse handler
 * calls updateMouse, so it must allow re-entry. The first setmainwindow installs the default
 * handlers; replacements for them have to be set after that.
 */
#include "platform/window/window.h"

#include <algorithm>
#include <cstring>

#include "platform/input/input.h"
#include "platform/runtime/lock_hold.h"
#include "platform/runtime/print.h"
#include "platform/runtime/thread.h"

namespace {

// One row of the dispatch table. A message has at most one row, and the rows in use stay sorted by
// message for findHandler.
struct HandlerEntry {
  uint32_t message;
  WindowHandler handler;
};

struct KeyEntry {
  uint8_t scanCode;
  // 0 leaves the code to be worked out from scanCode when the entry is read.
  uint16_t keyCode;
};

// Removed entries take the largest number, sort last and are cut off.
constexpr uint32_t kRemovedMessage = 0x7FFFFFFF;
// In a key message's lParam the repeat count fills the low 16 bits and the scan code starts at bit
// 16.
constexpr int kScanShift = 16;
constexpr intptr_t kScanMask = 0x7F;
constexpr int kLeftShift = 0x2A;
constexpr int kRightShift = 0x36;

struct Locks {
  MadeCS window;
  MadeCS ring;
};

// Both locks are made on first use, from whichever thread comes first.
Locks& locks() {
  static Locks made;
  return made;
}

WindowState state = {800, 600, nullptr, nullptr, false, 0, 0, 0, false, 0};
bool defaultsInstalled = false;
HandlerEntry handlers[WINDOW_HANDLERS];
int handlerCount = 0;

KeyEntry keyRing[KEY_RING_ENTRIES];
int ringHead = 0;  // next write
int ringTail = 0;  // next read
int ringCount = 0;
uint8_t keyDown[KEY_DOWN_ENTRIES];

struct MouseState {
  int x;
  int y;
  int buttons;
  int xmin;
  int ymin;
  int xmax;
  int ymax;
};
MouseState mouse = {0, 0, 0, 0, 0, 800, 600};

void sortHandlers() {
  std::sort(handlers, handlers + handlerCount,
            [](const HandlerEntry& a, const HandlerEntry& b) { return a.message < b.message; });
}

// A binary search, so it is right only while the table is sorted; each change to the set of
// messages must be followed by sortHandlers. Null when the message has no handler.
HandlerEntry* findHandler(uint32_t message) {
  HandlerEntry* end = handlers + handlerCount;
  HandlerEntry* found = std::lower_bound(
      handlers, end, message, [](const HandlerEntry& entry, uint32_t key) { return entry.message < key; });
  return (found != end && found->message == message) ? found : nullptr;
}

void pushKey(uint16_t keyCode, uint8_t scanCode) {
  CSHold hold(&locks().ring.cs);
  keyRing[ringHead] = {scanCode, keyCode};
  ringHead = (ringHead + 1) % KEY_RING_ENTRIES;
  // When the ring is full the write has just replaced the oldest entry, so the tail moves on with
  // the head and the count stays.
  if (ringCount == KEY_RING_ENTRIES)
    ringTail = (ringTail + 1) % KEY_RING_ENTRIES;
  else
    ++ringCount;
}

// The first entry of the ring that gives a key code, taken out when take is
// set; entries before it that give none (Caps Lock) are dropped either way.
uint32_t nextKey(bool take) {
  CSHold hold(&locks().ring.cs);
  while (ringCount > 0) {
    KeyEntry entry = keyRing[ringTail];
    uint32_t keyCode = entry.keyCode ? entry.keyCode : KEY_translate(entry.scanCode);
    // The key code sits in the low 16 bits and the scan code above it: code 0x4B00 with scan code
    // 0x4B gives 0x4B4B00. 0 means no key.
    uint32_t key = keyCode ? keyCode | uint32_t{entry.scanCode} << kScanShift : 0;
    // A peek leaves before the tail moves, so the next read finds the same key.
    if (key && !take) return key;
    ringTail = (ringTail + 1) % KEY_RING_ENTRIES;
    --ringCount;
    if (key) return key;
  }
  return 0;
}

void pushRepeated(uint16_t keyCode, intptr_t lParam) {
  // Capped at the ring's size, since further copies would only overwrite the same key. A repeat
  // count of 0 stores nothing.
  int repeat = std::min<int>(static_cast<int>(lParam & 0xFFFF), KEY_RING_ENTRIES);
  uint8_t scanCode = static_cast<uint8_t>((lParam >> kScanShift) & kScanMask);
  for (int i = 0; i < repeat; ++i) pushKey(keyCode, scanCode);
}

void emptyRing() {
  CSHold hold(&locks().ring.cs);
  ringHead = ringTail = ringCount = 0;
}

// The navigation keys and their keypad twins, and the function keys, have
// codes of their own; every other key waits for its character message.
uint16_t keyCodeOfVirtualKey(uintptr_t virtualKey) {
  switch (virtualKey) {
    case VK_PRIOR:
    case VK_NUMPAD0 + 9: return 0x4900;
    case VK_NEXT:
    case VK_NUMPAD0 + 3: return 0x5100;
    case VK_END:
    case VK_NUMPAD0 + 1: return 0x4F00;
    case VK_HOME:
    case VK_NUMPAD0 + 7: return 0x4700;
    case VK_LEFT:
    case VK_NUMPAD0 + 4: return 0x4B00;
    case VK_UP:
    case VK_NUMPAD0 + 8: return 0x4800;
    case VK_RIGHT:
    case VK_NUMPAD0 + 6: return 0x4D00;
    case VK_DOWN:
    case VK_NUMPAD0 + 2: return 0x5000;
    case VK_INSERT:
    case VK_NUMPAD0: return 0x5200;
    case VK_DELETE: return 0x5300;
    case VK_NUMPAD0 + 5: return 0x4C00;
    case VK_F11: return 0x8700;
    case VK_F12: return 0x8800;
    default:
      // F1 to F10 have consecutive codes 0x100 apart: F3 gives 0x3B00 + 2 * 0x100 = 0x3D00.
      if (virtualKey >= VK_F1 && virtualKey <= VK_F10)
        return static_cast<uint16_t>(0x3B00 + (virtualKey - VK_F1) * 0x100);
      return 0;
  }
}

// The clamped position becomes the current one; the system cursor follows
// when the clamp moved it.
void updateMouse(int x, int y, int buttons) {
  CSHold hold(&locks().window.cs);
  int clampedX = std::min(std::max(x, mouse.xmin), mouse.xmax);
  int clampedY = std::min(std::max(y, mouse.ymin), mouse.ymax);
  mouse.buttons = buttons;
  // With xmax 800, an x of 805 is stored as 800 and the system cursor is pulled back to it; a
  // position inside the rectangle leaves the cursor alone.
  if (clampedX != x || clampedY != y) {
    host::setCursorPosition(state.mainWindow, clampedX, clampedY);
    host::showCursor(false);
  }
  mouse.x = clampedX;
  mouse.y = clampedY;
}

int buttonsOf(uintptr_t keyFlags) {
  int buttons = 0;
  if (keyFlags & MK_LBUTTON) buttons |= WINDOW_MOUSE_LEFT;
  if (keyFlags & MK_RBUTTON) buttons |= WINDOW_MOUSE_RIGHT;
  if (keyFlags & MK_MBUTTON) buttons |= WINDOW_MOUSE_MIDDLE;
  return buttons;
}

int32_t onActivateApp(WindowState* window, host::Window*, uint32_t, uintptr_t wParam, intptr_t,
                      intptr_t*) {
  // Returning 0 after noting the state lets the default procedure see the message as well.
  window->active = wParam == 1;
  return 0;
}

int32_t onActivate(WindowState*, host::Window* window, uint32_t message, uintptr_t wParam,
                   intptr_t lParam, intptr_t* result) {
  // The low word says how the window was activated and the high word is non-zero when it is
  // minimised, so a minimised window counts as not activated.
  bool activated = (wParam & 0xFFFF) != WA_INACTIVE && (wParam >> 16) == 0;
  if (!activated) {
    host::showCursor(true);
    // Keys released while another window has the focus send no release here; without the clearing
    // they would read as held after the return.
    std::memset(keyDown, 0, sizeof(keyDown));
  }
  *result = host::defaultWindowProcedure(window, message, wParam, lParam);
  return 1;
}

int32_t onMoveOrSize(WindowState* window, host::Window* handle, uint32_t, uintptr_t, intptr_t,
                     intptr_t*) {
  // The client origin is followed only in a window; full screen keeps the last values.
  if (!window->fullScreen) host::getClientOrigin(handle, &window->clientX, &window->clientY);
  return 0;
}

// The default answer to a close request ends the message loop; a handler set later for WM_CLOSE
// takes its place.
int32_t onClose(WindowState*, host::Window*, uint32_t, uintptr_t, intptr_t, intptr_t* result) {
  host::postQuitMessage(0);
  *result = 0;
  return 1;
}

int32_t onPaint(WindowState* window, host::Window* handle, uint32_t, uintptr_t, intptr_t,
                intptr_t* result) {
  if (window->fullScreen) host::setForegroundWindow(handle);
  // Painting is the render device's; the paint request only needs answering.
  PLATFORM_lock(1);
  PLATFORM_lock(0);
  *result = 1;
  return 1;
}

int32_t onEraseBackground(WindowState* window, host::Window*, uint32_t, uintptr_t, intptr_t,
                          intptr_t* result) {
  // In full screen the background is reported as erased without painting it; a window leaves the
  // work to the default procedure.
  if (!window->fullScreen) return 0;
  *result = 1;
  return 1;
}

int32_t onSettingChange(WindowState* window, host::Window*, uint32_t, uintptr_t, intptr_t,
                        intptr_t*) {
  // A settings change may have switched the screen saver on again, so full screen switches it off
  // anew.
  if (window->fullScreen) host::enableScreenSaver(false);
  return 0;
}

int32_t onSysCommand(WindowState* window, host::Window*, uint32_t, uintptr_t wParam, intptr_t,
                     intptr_t* result) {
  // The mask removes the low four bits, which the system uses itself. Closing and sizing commands
  // pass through; in full screen the others, such as starting the screen saver, are swallowed.
  switch (wParam & SC_MASK) {
    case SC_CLOSE:
    case SC_MINIMIZE:
    case SC_MAXIMIZE:
    case SC_RESTORE: return 0;
    default:
      if (!window->fullScreen) return 0;
      *result = 0;
      return 1;
  }
}

int32_t onChar(WindowState*, host::Window*, uint32_t, uintptr_t wParam, intptr_t lParam,
               intptr_t* result) {
  PRINT_print(PRINT_INPUT, "WM_CHAR - %02x\n", static_cast<unsigned>(wParam & 0xFFFF));
  pushRepeated(static_cast<uint16_t>(wParam), lParam);
  *result = 0;
  return 1;
}

int32_t onKeyDown(WindowState*, host::Window*, uint32_t, uintptr_t wParam, intptr_t lParam,
                  intptr_t* result) {
  // Marked before the key code is looked up, so KEY_isdown also sees keys that have no code of
  // their own.
  keyDown[(lParam >> kScanShift) & kScanMask] = 1;
  uint16_t keyCode = keyCodeOfVirtualKey(wParam);
  // A key without its own code is left to the default procedure and enters the ring through onChar
  // when its character message comes.
  if (!keyCode) return 0;
  PRINT_print(PRINT_INPUT, "WM_KEYDOWN - %04x\n", keyCode);
  pushRepeated(keyCode, lParam);
  *result = 0;
  return 1;
}

int32_t onKeyUp(WindowState*, host::Window*, uint32_t, uintptr_t, intptr_t lParam, intptr_t*) {
  int scanCode = static_cast<int>((lParam >> kScanShift) & kScanMask);
  keyDown[scanCode] = 0;
  // Either shift released releases both: the other's release may never arrive.
  if (scanCode == kLeftShift || scanCode == kRightShift) keyDown[kLeftShift] = keyDown[kRightShift] = 0;
  return 0;
}

int32_t onMouse(WindowState*, host::Window*, uint32_t, uintptr_t wParam, intptr_t lParam,
                intptr_t*) {
  // The coordinates are signed: a position left of or above the client area is negative and is
  // clamped to the rectangle's minimum.
  updateMouse(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), buttonsOf(wParam));
  return 0;
}

// Answers power broadcasts with a refusal and keeps them from the default procedure.
int32_t onPowerBroadcast(WindowState*, host::Window*, uint32_t, uintptr_t, intptr_t,
                         intptr_t* result) {
  *result = BROADCAST_QUERY_DENY;
  return 1;
}

void installDefaultHandlers() {
  emptyRing();
  const HandlerEntry defaults[] = {
      {WM_ACTIVATEAPP, onActivateApp},   {WM_ACTIVATE, onActivate},
      {WM_MOVE, onMoveOrSize},           {WM_SIZE, onMoveOrSize},
      {WM_CLOSE, onClose},               {WM_PAINT, onPaint},
      {WM_ERASEBKGND, onEraseBackground}, {WM_SETTINGCHANGE, onSettingChange},
      {WM_SYSCOMMAND, onSysCommand},     {WM_CHAR, onChar},
      {WM_KEYDOWN, onKeyDown},           {WM_SYSKEYDOWN, onKeyDown},
      {WM_KEYUP, onKeyUp},               {WM_SYSKEYUP, onKeyUp},
      {WM_LBUTTONDOWN, onMouse},         {WM_MBUTTONDOWN, onMouse},
      {WM_RBUTTONDOWN, onMouse},         {WM_LBUTTONDBLCLK, onMouse},
      {WM_MBUTTONDBLCLK, onMouse},       {WM_RBUTTONDBLCLK, onMouse},
      {WM_LBUTTONUP, onMouse},           {WM_MBUTTONUP, onMouse},
      {WM_RBUTTONUP, onMouse},           {WM_MOUSEMOVE, onMouse},
      {WM_POWERBROADCAST, onPowerBroadcast}};
  // Going through WINDOW_sethandler keeps the table sorted whatever the order of the list, and
  // replaces a handler already set for the same message.
  for (const HandlerEntry& entry : defaults) WINDOW_sethandler(entry.message, entry.handler);
}

}  // namespace

void setmainwindow(host::Window* window, host::Window* inputWindow, bool fullScreen) {
  PRINT_print(PRINT_SYSTEM, "setmainwindow\n");
  // Done once only, so registering a window again keeps the handlers that were set in the
  // meantime.
  if (!defaultsInstalled) {
    defaultsInstalled = true;
    installDefaultHandlers();
  }
  CSHold hold(&locks().window.cs);
  state.mainWindow = window;
  state.inputWindow = inputWindow;
  state.fullScreen = fullScreen;
  // A null window counts as not registered, so hasmainwindow stays false although active is set.
  state.registered = window != nullptr;
  state.active = 1;
  host::getClientSize(window, &state.width, &state.height);
  if (!fullScreen) host::getClientOrigin(window, &state.clientX, &state.clientY);
}

// Clears the window but not the handler table, which the next setmainwindow goes on using.
void WINDOW_forgetmain() {
  CSHold hold(&locks().window.cs);
  state.mainWindow = nullptr;
  state.inputWindow = nullptr;
  state.registered = false;
  state.active = 0;
}

// Also false while the application is deactivated, not just when there is no window.
bool hasmainwindow() { return state.active && state.registered; }

host::Window* WINDOW_getmainwindow() { return state.mainWindow; }

host::Window* WINDOW_getinputwindow() { return state.inputWindow; }

const WindowState& WINDOW_getstate() { return state; }

void WINDOW_enabledispatch(bool enable) { state.dispatchEnabled = enable ? 1 : 0; }

WindowHandler WINDOW_gethandler(uint32_t message) {
  CSHold hold(&locks().window.cs);
  HandlerEntry* entry = findHandler(message);
  return entry ? entry->handler : nullptr;
}

// Sets, replaces or, with a null handler, removes the handler of a message. Removing one that is
// not there changes nothing.
int WINDOW_sethandler(uint32_t message, WindowHandler handler) {
  CSHold hold(&locks().window.cs);
  HandlerEntry* entry = findHandler(message);
  if (handler) {
    if (entry) {
      entry->handler = handler;
    } else if (handlerCount < WINDOW_HANDLERS) {
      handlers[handlerCount++] = {message, handler};
      sortHandlers();
    }
  } else if (entry) {
    // The sort has to come before the count drops, or the last live row would be cut instead:
    // removing 5 from 2, 5, 16 gives 2, 16, removed, and the count of 2 hides the last.
    entry->message = kRemovedMessage;
    sortHandlers();
    --handlerCount;
  }
  return 1;
}

bool WINDOW_callhandler(host::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                        intptr_t* result) {
  if (!state.dispatchEnabled) return false;
  // Held until the handler returns, so other threads cannot change the table or the mouse
  // meanwhile; a slow handler keeps them waiting.
  CSHold hold(&locks().window.cs);
  HandlerEntry* entry = findHandler(message);
  if (!entry) return false;
  // Only a return of exactly 1 counts as handled; for other values the caller goes on to the
  // default procedure.
  return entry->handler(&state, window, message, wParam, lParam, result) == 1;
}

uint32_t KEY_read() { return nextKey(true); }

uint32_t KEY_peek() { return nextKey(false); }

uint8_t KEY_isdown(int scanCode) {
  // Scan codes outside the table read as not held.
  return (scanCode >= 0 && scanCode < KEY_DOWN_ENTRIES) ? keyDown[scanCode] : 0;
}

void WINDOW_setinputparams(int xmin, int ymin, int xmax, int ymax) {
  CSHold hold(&locks().window.cs);
  mouse.xmin = xmin;
  mouse.ymin = ymin;
  mouse.xmax = xmax;
  mouse.ymax = ymax;
  // Applies the new rectangle to the current position at once: a mouse at x 700 moves to 640 when
  // xmax becomes 640, and the cursor with it.
  updateMouse(mouse.x, mouse.y, mouse.buttons);
}

void WINDOW_setmouse(int x, int y) {
  PLATFORM_lock(1);
  {
    CSHold hold(&locks().window.cs);
    mouse.x = std::min(std::max(x, mouse.xmin), mouse.xmax);
    mouse.y = std::min(std::max(y, mouse.ymin), mouse.ymax);
    // Unlike updateMouse, this moves the system cursor even when nothing was clamped, since the
    // new position did not come from the cursor.
    host::setCursorPosition(state.mainWindow, mouse.x, mouse.y);
    host::showCursor(false);
  }
  PLATFORM_lock(0);
}

void WINDOW_getmouse(int* buttons, int* x, int* y) {
  // One hold covers the three reads, so buttons and position belong together. Null pointers are
  // skipped.
  CSHold hold(&locks().window.cs);
  if (buttons) *buttons = mouse.buttons;
  if (x) *x = mouse.x;
  if (y) *y = mouse.y;
}

int WINDOW_hidecursor() {
  int count;
  // The cursor is shown while the system's counter is 0 or more. This counts down below 0 and then
  // back up to exactly -1, so that one later show is enough: from 2 it goes 1, 0, -1; from -3 it
  // goes -4, -3, -2, -1.
  do count = host::displayCursor(false);
  while (count >= 0);
  while (count < -1) count = host::displayCursor(true);
  return count;
}

int WINDOW_showcursor() {
  int count;
  // The mirror of WINDOW_hidecursor, ending at exactly 0 so that one later hide is enough: from -2
  // it goes -1, 0; from 1 it goes 2, 1, 0.
  do count = host::displayCursor(true);
  while (count < 0);
  while (count > 0) count = host::displayCursor(false);
  return count;
}
