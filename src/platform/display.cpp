// Least main window: the window is a record that is always in the foreground;
// no real window, messages or mode changes exist yet.
#include "platform/display.h"

#include "platform/exit_handlers.h"
#include "platform/print.h"
#include "platform/synctask.h"

namespace {

constexpr int kFrontEndWidth = 800;
constexpr int kFrontEndHeight = 600;

// The one record behind all the functions here. It starts unregistered and at the front end's 800
// x 600, so APP_displaystate gives a usable size even before APP_startdisplay.
struct WindowState {
  bool registered = false;
  bool active = false;
  bool handlersInstalled = false;
  DisplayState display = {kFrontEndWidth, kFrontEndHeight, false};
};

WindowState window;

void APP_closewindow() {
  // Runs as the exit handler that APP_startdisplay adds. The pump task goes first, then both flags
  // are cleared, so hasmainwindow turns false; the display mode stays as it was.
  SYNCTASK_remove(APP_pumpmessages);
  window.registered = false;
  window.active = false;
}

}  // namespace

int APP_startdisplay() {
  window.registered = true;
  window.active = true;
  SYNCTASK_add(APP_pumpmessages, 1, 0);
  addexithandler(APP_closewindow);
  PRINT_print(PRINT_SYSTEM, "setmainwindow\n");
  return 1;
}

int APP_setdisplaymode(int width, int height) {
  // The size is stored unchecked; the true marks the match display until APP_restoredisplay clears
  // it.
  window.display = {width, height, true};
  PRINT_print(PRINT_GENERAL, "APP_setdisplaymode - %d x %d\n", width, height);
  return 1;
}

int APP_restoredisplay() {
  window.display = {kFrontEndWidth, kFrontEndHeight, false};
  return 1;
}

void APP_setwindowhandlers() { window.handlersInstalled = true; }

bool hasmainwindow() { return window.registered && window.active; }

int APP_pumpmessages(int, int) { return 0; }

DisplayState APP_displaystate() { return window.display; }
