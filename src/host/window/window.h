#pragma once
// Top-level windows over SDL2 that deliver messages of the Win32 shape
// (message number, wParam, lParam) to a window procedure: created, shown,
// activated and deactivated, closed, keys down and up with scan codes,
// characters, mouse moves, buttons and the wheel, paint after reactivation.
// Messages are queued on the calling (main) thread and taken with
// peekMessage; translateMessage adds the characters the keys make;
// dispatchMessage calls the window's procedure. The display mode is that of
// the full-screen windows: changing it switches them, restoring the desktop
// mode takes them out of full screen.

#include <cstdint>
#include <vector>

#include "host/system/system.h"

namespace host {

struct Window;

using WindowProcedure = intptr_t (*)(Window* window, uint32_t message, uintptr_t wParam,
                                     intptr_t lParam);

struct WindowMessage {
  Window* window;  // null for a thread message (WM_QUIT)
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
};

// Creates a window with a client area of width x height at (x, y); full
// screen windows have no frame and take the current display mode. Starts
// the video first; null when no window can be made.
Window* createWindow(const char* title, int x, int y, int width, int height, bool fullScreen,
                     WindowProcedure procedure);
// Destroys the window after delivering WM_DESTROY to its procedure.
void destroyWindow(Window* window);
// True while the window exists.
bool isWindow(Window* window);
bool isFullScreen(Window* window);
bool isMinimized(Window* window);

// SW_SHOWNORMAL, SW_SHOW, SW_RESTORE, SW_MINIMIZE, SW_HIDE. The first show
// of a window activates the application when no window system does it.
void showWindow(Window* window, int command);
// Brings the window to the front and gives it the input focus.
void setForegroundWindow(Window* window);
// Places the window's client area; full-screen windows ignore the position.
void setWindowPosition(Window* window, int x, int y);
void setClientSize(Window* window, int width, int height);
// Centres the window over the desktop.
void centreWindow(Window* window);
// The client area's size; false without a window.
bool getClientSize(Window* window, int* width, int* height);
// The client area's origin in screen coordinates; false without a window.
bool getClientOrigin(Window* window, int* x, int* y);
// Queues a WM_PAINT for the window.
void invalidateWindow(Window* window);

// The pixel layouts a frame may come in, as 32-bit or 16-bit words in the
// machine's order; an alpha channel is ignored.
enum class FrameFormat { kXrgb8888, kRgb565 };
// Copies a frame of width x height pixels, rows top first and pitch bytes
// apart, into the window's client area, scaled to its size, and shows it.
// False (with a debug line) when the window is gone, the video is headless
// or the copy fails.
bool presentPixels(Window* window, const void* pixels, int width, int height, int pitch,
                   FrameFormat format);

// What the display shows in the window's client area, as 0x00RRGGBB words,
// rows top first; false headless, or where the video driver cannot read a
// window back (only X11 can).
bool captureWindow(Window* window, std::vector<uint32_t>* pixels, int* width, int* height);

// The last frame presented into the window (presentPixels), as 0x00RRGGBB
// words, rows top first, at the size it was presented; false when none was.
bool lastPresentedFrame(Window* window, std::vector<uint32_t>* pixels, int* width, int* height);

// The cursor in client coordinates of the window; false when unknown.
bool getCursorPosition(Window* window, int* x, int* y);
// Moves the system cursor to client coordinates of the window.
void setCursorPosition(Window* window, int x, int y);
// Shows or hides the cursor shape over the game's windows.
void showCursor(bool show);
// The cursor's display count, as the system keeps it: show adds one, hide
// takes one away, and the cursor shows while the count is 0 or more.
// Returns the new count.
int displayCursor(bool show);

// The window holding the keyboard focus (null when none of ours does), and
// moving the focus to a window.
Window* focusWindow();
void setFocusWindow(Window* window);
// The first child of a window; the windows made here have none (null).
Window* childWindow(Window* window);

// Work served from the message loop, as an in-process component is served
// on its thread: every hook runs whenever the message queue is polled.
// Eight hooks at most; false when the table is full.
using PumpHook = void (*)(void* context);
bool addPumpHook(PumpHook hook, void* context);
void removePumpHook(PumpHook hook, void* context);

// Takes the next message (the window system's events first become messages);
// false when none waits.
bool peekMessage(WindowMessage* message);
// Queues the character messages that a key message makes.
void translateMessage(const WindowMessage& message);
// Calls the window's procedure with the message; 0 for a message without a window.
intptr_t dispatchMessage(const WindowMessage& message);
// Calls the window's procedure at once.
intptr_t sendMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Queues a message for the window (null: a thread message).
void postMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Queues WM_QUIT with the code.
void postQuitMessage(int code);
// What a window does with a message its procedure did not take: Alt+F4
// becomes a close command, the close command WM_CLOSE, and WM_CLOSE destroys
// the window.
intptr_t defaultWindowProcedure(Window* window, uint32_t message, uintptr_t wParam,
                                intptr_t lParam);

// The display modes of the first display (the off-screen display's fixed
// list when headless).
std::vector<DisplayMode> listDisplayModes();
// The display mode at start (the desktop's).
DisplayMode desktopDisplayMode();
// The mode the game's full-screen windows use now.
DisplayMode currentDisplayMode();
// Switches the full-screen windows to the mode closest to the one given.
bool changeDisplayMode(const DisplayMode& mode);
// Takes the full-screen windows out of full screen, back to the desktop's mode.
void restoreDesktopDisplayMode();

// Whether the screen saver may run; switched off while the game runs.
bool screenSaverEnabled();
void enableScreenSaver(bool enable);

}  // namespace host
