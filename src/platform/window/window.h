#pragma once
// The window-message layer: every message of the registered main window goes
// through a table of handlers sorted by message number; key and character
// messages fill a ring of key codes and a key-down array by scan code; mouse
// messages keep a position clamped into the cursor rectangle.

#include <cstdint>

#include "host/window/window.h"
#include "host/window/window_messages.h"

constexpr int WINDOW_HANDLERS = 128;
constexpr int KEY_RING_ENTRIES = 32;
constexpr int KEY_DOWN_ENTRIES = 128;

// Mouse button bits of WINDOW_getmouse.
constexpr int WINDOW_MOUSE_LEFT = 1;
constexpr int WINDOW_MOUSE_RIGHT = 2;
constexpr int WINDOW_MOUSE_MIDDLE = 4;

struct WindowState {
  int width;
  int height;
  host::Window* mainWindow;
  host::Window* inputWindow;
  bool fullScreen;
  int clientX;  // client origin in screen coordinates, kept in windowed mode
  int clientY;
  uint8_t active;  // the application is in the foreground
  bool registered;
  uint8_t dispatchEnabled;
};

// A handler answers 1 when it handled the message, with *result the window
// procedure's result; anything else lets the message go to the default procedure.
using WindowHandler = int32_t (*)(WindowState* state, host::Window* window, uint32_t message,
                                  uintptr_t wParam, intptr_t lParam, intptr_t* result);

// Registers the main window; on first use creates the window lock and installs
// the default handlers with an empty keyboard ring. Marks the application active.
void setmainwindow(host::Window* window, host::Window* inputWindow, bool fullScreen);
// Forgets the main window once it is destroyed.
void WINDOW_forgetmain();
// True when the application is active and a main window is registered.
bool hasmainwindow();
host::Window* WINDOW_getmainwindow();
host::Window* WINDOW_getinputwindow();
const WindowState& WINDOW_getstate();
// Messages reach the handlers only while dispatch is on.
void WINDOW_enabledispatch(bool enable);

WindowHandler WINDOW_gethandler(uint32_t message);
// Replaces or adds (while fewer than 128 entries) the message's handler;
// null removes it. Returns 1.
int WINDOW_sethandler(uint32_t message, WindowHandler handler);
// False when dispatch is off or no handler is registered; otherwise calls the
// handler under the window lock and returns whether it answered 1.
bool WINDOW_callhandler(host::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                        intptr_t* result);

// The next key of the ring: key code | scan code << 16, or 0 when it is empty.
uint32_t KEY_read();
// The same without taking it; entries that translate to no key are dropped.
uint32_t KEY_peek();
// 1 while the key of the scan code (0-127) is down.
uint8_t KEY_isdown(int scanCode);

// Sets the cursor rectangle (inclusive bounds) and clamps the position into it.
void WINDOW_setinputparams(int xmin, int ymin, int xmax, int ymax);
// Clamps (x, y) into the rectangle, makes it the position and moves the system cursor there.
void WINDOW_setmouse(int x, int y);
// Any out pointer may be null.
void WINDOW_getmouse(int* buttons, int* x, int* y);

// The cursor's display count brought to exactly -1 (hidden) or exactly 0
// (shown), however often it was hidden or shown before; the count reached.
int WINDOW_hidecursor();
int WINDOW_showcursor();
