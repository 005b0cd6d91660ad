/*
 * Keeps the main window, the display mode and the mouse area in step, with the current size and
 * mode held in one shell record. APP_startdisplay builds the window; after that both switches, to
 * the match and back to the front end, go through setDisplay. Activation messages arrive in
 * APP_onactivateapp, which suspends or resumes the display from what the record says.
 * APP_setwindowhandlers has to follow the first setmainwindow, which installs default handlers for
 * the same messages and would replace the shell's.
 */
#include "platform/window/display.h"

#include "host/window/video.h"
#include "lib/cmn/render_qxgl/render.h"
#include "platform/runtime/exit_handlers.h"
#include "platform/input/input.h"
#include "platform/runtime/print.h"
#include "platform/settings/settings.h"
#include "platform/runtime/synctask.h"
#include "platform/runtime/thread.h"

namespace {

constexpr const char* kWindowTitle = "Gelvaro DEMO";

struct ShellDisplay {
  host::DisplayMode desktopMode;
  bool screenSaverWasActive;
  int width;
  int height;
  bool matchDisplay;
  uint8_t active;
  // The handler that APP_onactivateapp displaced, called after the shell's own work; null when
  // there was none.
  WindowHandler previousActivateApp;
};

ShellDisplay shell = {{0, 0, 0}, false, APP_FRONTEND_WIDTH, APP_FRONTEND_HEIGHT, false, 1, nullptr};

bool fullScreen() { return g_DisplayInAWindow == 0; }

// Sizes the window's client area and, in full screen, the display to
// width x height; the cursor rectangle follows.
void setDisplay(int width, int height) {
  host::Window* window = WINDOW_getmainwindow();
  if (fullScreen()) {
    APP_changemode(width, height, APP_DISPLAY_BITS);
    host::setWindowPosition(window, 0, 0);
  }
  host::setClientSize(window, width, height);
  if (fullScreen()) host::setWindowPosition(window, 0, 0);
  host::invalidateWindow(window);
  host::showWindow(window, SW_RESTORE);
  // Recorded so that APP_resumedisplay can set the same size again after the player has switched
  // away.
  shell.width = width;
  shell.height = height;
  MOUSE_setarea(0, 0, 0, width, height, 1);
}

int32_t APP_onactivateapp(WindowState* state, host::Window* window, uint32_t message,
                          uintptr_t wParam, intptr_t lParam, intptr_t* result) {
  if (window == WINDOW_getmainwindow()) {
    if (wParam == 0) {
      // A windowed game keeps its display and its active flag when it loses activation; only full
      // screen is suspended.
      if (fullScreen()) APP_suspenddisplay();
    } else {
      APP_resumedisplay();
    }
  }
  if (!shell.previousActivateApp) return 0;
  return shell.previousActivateApp(state, window, message, wParam, lParam, result);
}

// Closing from the system menu, the caption or Alt+F4 leaves the game running.
int32_t APP_onclose(WindowState*, host::Window* window, uint32_t, uintptr_t, intptr_t,
                    intptr_t* result) {
  if (window != WINDOW_getmainwindow()) return 0;
  *result = 0;
  // 1 marks the message as handled, so WindowProc does not pass it to the default procedure.
  return 1;
}

}  // namespace

intptr_t CMainWindow::WindowProc(host::Window* window, uint32_t message, uintptr_t wParam,
                                 intptr_t lParam) {
  intptr_t result = 0;
  // A handler takes a message by returning 1 and leaving its answer in result; otherwise the
  // default procedure answers.
  if (message <= 0xFFFF &&
      WINDOW_callhandler(WINDOW_getmainwindow(), message, wParam, lParam, &result))
    return result;
  return host::defaultWindowProcedure(window, message, wParam, lParam);
}

int APP_startdisplay() {
  shell.desktopMode = host::desktopDisplayMode();
  shell.screenSaverWasActive = host::screenSaverEnabled();
  // Switched off only if it was on, and the flag lets APP_closewindow switch on again just what
  // was changed here.
  if (shell.screenSaverWasActive) host::enableScreenSaver(false);
  PLATFORM_initlock();
  // Messages that arrive while the window is being made go to the default procedure; dispatch
  // starts once setmainwindow has registered the window and its handlers.
  WINDOW_enabledispatch(false);
  host::Window* window = APP_createwindow();
  if (!window) {
    PRINT_error("APP_startdisplay - unable to create the main window\n");
    return 0;
  }
  shell.matchDisplay = false;
  addexithandler(APP_closewindow);
  setmainwindow(window, window, fullScreen());
  shell.width = APP_FRONTEND_WIDTH;
  shell.height = APP_FRONTEND_HEIGHT;
  WINDOW_enabledispatch(true);
  MOUSE_init();
  MOUSE_setarea(0, 0, 0, APP_FRONTEND_WIDTH, APP_FRONTEND_HEIGHT, 1);
  return 1;
}

host::Window* APP_createwindow() {
  if (fullScreen()) APP_changemode(APP_FRONTEND_WIDTH, APP_FRONTEND_HEIGHT, APP_DISPLAY_BITS);
  host::Window* window = host::createWindow(kWindowTitle, 0, 0, APP_FRONTEND_WIDTH,
                                            APP_FRONTEND_HEIGHT, fullScreen(),
                                            CMainWindow::WindowProc);
  if (!window) return nullptr;
  if (fullScreen())
    host::setWindowPosition(window, 0, 0);
  else
    host::centreWindow(window);
  host::showWindow(window, SW_SHOWNORMAL);
  // The pump is added only once the window exists; APP_closewindow removes it.
  SYNCTASK_add(APP_pumpmessages, 1, 0);
  return window;
}

void APP_changemode(int width, int height, int bits) {
  host::changeDisplayMode({width, height, bits});
}

int APP_setdisplaymode(int width, int height) {
  setDisplay(width, height);
  shell.matchDisplay = true;
  PRINT_print(PRINT_GENERAL, "APP_setdisplaymode - %d x %d\n", width, height);
  return 1;
}

int APP_restoredisplay() {
  setDisplay(APP_FRONTEND_WIDTH, APP_FRONTEND_HEIGHT);
  host::Window* window = WINDOW_getmainwindow();
  int width = 0;
  int height = 0;
  // The size is read back because the window may not have taken it: if it still reports 1024 x
  // 768, size and position are set once more.
  if (fullScreen() && host::getClientSize(window, &width, &height) &&
      (width != APP_FRONTEND_WIDTH || height != APP_FRONTEND_HEIGHT)) {
    host::setClientSize(window, APP_FRONTEND_WIDTH, APP_FRONTEND_HEIGHT);
    host::setWindowPosition(window, 0, 0);
  }
  shell.matchDisplay = false;
  return 1;
}

void APP_suspenddisplay() {
  // Cleared first, so drawing is already off when the window is minimised and the mode changes.
  // The size and matchDisplay stay as they were for the resume.
  shell.active = 0;
  host::showWindow(WINDOW_getmainwindow(), SW_MINIMIZE);
  host::restoreDesktopDisplayMode();
}

void APP_resumedisplay() {
  if (fullScreen()) {
    if (shell.matchDisplay)
      APP_setdisplaymode(shell.width, shell.height);
    else
      APP_restoredisplay();
    // Runs one empty frame through the device after the mode change, but not inside a frame that
    // is already open.
    if (CRender::HasDevice() && !CRender::IsFrameOpen()) {
      CRender::BeginFrame(1);
      CRender::EndFrame(1);
    }
  }
  // Set last, so drawing starts again only after the display is back. In a window this is the only
  // step.
  shell.active = 1;
}

void APP_setwindowhandlers() {
  WindowHandler current = WINDOW_gethandler(WM_ACTIVATEAPP);
  // Without this test a second call would store APP_onactivateapp as its own predecessor, and it
  // would call itself without end.
  if (current != APP_onactivateapp) shell.previousActivateApp = current;
  WINDOW_sethandler(WM_ACTIVATEAPP, APP_onactivateapp);
  WINDOW_sethandler(WM_CLOSE, APP_onclose);
}

int APP_pumpmessages(int, int) {
  host::WindowMessage message;
  // The limit keeps a flood of messages from holding up the other tasks: 45 waiting messages take
  // two calls, 30 and then 15.
  for (int i = 0; i < APP_PUMP_MESSAGES && host::peekMessage(&message); ++i) {
    host::translateMessage(message);
    host::dispatchMessage(message);
  }
  return 0;
}

void APP_closewindow() {
  // The order matters: the pump stops before its window goes, and the handle is fetched before
  // WINDOW_forgetmain clears it. By the time the window is destroyed, the window layer no longer
  // gives it out.
  SYNCTASK_remove(APP_pumpmessages);
  if (fullScreen()) host::restoreDesktopDisplayMode();
  host::Window* window = WINDOW_getmainwindow();
  WINDOW_forgetmain();
  host::destroyWindow(window);
  if (shell.screenSaverWasActive) host::enableScreenSaver(true);
  host::stopVideo();
}

bool APP_isactive() { return shell.active != 0; }

DisplayState APP_displaystate() { return {shell.width, shell.height, shell.matchDisplay}; }
