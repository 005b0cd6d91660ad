#pragma once
// The shell's main window and display modes: 800 x 600 x 32 for the front
// end, the chosen resolution for the match, the desktop's mode while the game
// is in the background in full screen. Its messages are pumped by a periodic
// task on the main thread.

#include <cstdint>

#include "host/window/window.h"
#include "platform/window/window.h"

constexpr int APP_FRONTEND_WIDTH = 800;
constexpr int APP_FRONTEND_HEIGHT = 600;
constexpr int APP_DISPLAY_BITS = 32;
// Messages dispatched by one call of APP_pumpmessages.
constexpr int APP_PUMP_MESSAGES = 30;

// Saves the desktop's settings, creates and registers the main window and its
// message pump, starts the mouse; returns 1 (0 when no window can be made).
int APP_startdisplay();
// Creates the window, full screen unless the settings ask for a window.
host::Window* APP_createwindow();
void APP_changemode(int width, int height, int bits);
// Switches to the match display; returns 1.
int APP_setdisplaymode(int width, int height);
// Back to the front end's 800 x 600; returns 1.
int APP_restoredisplay();
// Deactivation and activation of the application in full screen.
void APP_suspenddisplay();
void APP_resumedisplay();
// Installs the shell's activation and close handlers.
void APP_setwindowhandlers();
// The periodic task that pumps window messages; returns 0.
int APP_pumpmessages(int argument, int ticksLate);
// The exit handler that closes the window and gives the desktop its settings back.
void APP_closewindow();
// The shell's active flag: drawing is skipped while it is false.
bool APP_isactive();

struct DisplayState {
  int width;
  int height;
  bool matchDisplay;
};
DisplayState APP_displaystate();

// The main window's class: its procedure routes messages through the
// window-message layer and leaves the rest to the default procedure.
class CMainWindow {
 public:
  static intptr_t WindowProc(host::Window* window, uint32_t message, uintptr_t wParam,
                             intptr_t lParam);
};
