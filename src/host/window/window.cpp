/*
 * Keeps the program's windows on top of SDL and turns SDL events into window messages with the
 * familiar wParam and lParam packing. peekMessage runs the pump hooks, translates pending SDL
 * events when its queue is empty, and hands out one message; dispatchMessage passes it to the
 * window's procedure or to the default one. Posted messages wait in the queue, while sent ones run
 * the procedure at once. The window list, queue, chosen display mode and input state are shared
 * without locks, so calls belong on one thread. Without a display, the code itself supplies the
 * activation and minimise messages a window system would cause.
 */
#include "host/window/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <deque>

#include "host/window/keymap.h"
#include "host/window/video.h"
#include "host/window/window_messages.h"
#include "host/window/window_record.h"
#include "host/window/x11.h"

namespace host {
namespace {

// The off-screen display offers the game's resolutions in both depths.
const DisplayMode kHeadlessModes[] = {
    {640, 480, 16},   {800, 600, 16},  {1024, 768, 16}, {1280, 1024, 16},
    {1600, 1200, 16}, {640, 480, 32},  {800, 600, 32},  {1024, 768, 32},
    {1280, 1024, 32}, {1600, 1200, 32}};

// Owns the live windows: createWindow adds to it and destroyWindow removes and deletes. Being in
// this list is what makes a pointer a valid window for the functions below.
std::vector<Window*> windows;
std::deque<WindowMessage> queue;
// A width of 0 means that no mode has been chosen yet; the first window then takes the desktop's
// mode.
DisplayMode chosenMode = {0, 0, 0};
// The MK_ flags of the buttons now held, kept from the button events so that other mouse messages
// can report them.
uintptr_t mouseButtons = 0;
// Text events carry no key, so WM_CHAR borrows the scan code of the last key pressed.
uint8_t lastKeyScanCode = 0;
// Shows minus hides asked through displayCursor; the cursor is visible while this is 0 or more.
int cursorCount = 0;

struct PumpHookEntry {
  PumpHook hook;
  void* context;
};
// A fixed table: the hooks outlive the heap of the program.
constexpr int kPumpHooks = 8;
// An entry with a null hook is a free slot. The table never moves, so a hook may change it while
// runPumpHooks walks it; one added to a later slot already runs in the same pass.
PumpHookEntry pumpHooks[kPumpHooks] = {};
bool inPumpHooks = false;

// A hook may add or remove hooks, and may poll messages itself: it is not re-entered.
void runPumpHooks() {
  if (inPumpHooks) return;
  inPumpHooks = true;
  for (const PumpHookEntry& entry : pumpHooks)
    if (entry.hook) entry.hook(entry.context);
  inPumpHooks = false;
}

// Counts the bytes a pixel takes and not its colour bits: a format with 24 colour bits stored in 4
// bytes gives 32.
int bitsOf(Uint32 format) { return static_cast<int>(SDL_BYTESPERPIXEL(format)) * 8; }

Window* findWindow(SDL_Window* sdl) {
  for (Window* window : windows)
    if (window->sdl == sdl) return window;
  return nullptr;
}

// Id 0 marks an event without a window. An event for a window that is already gone finds null too,
// and the translators drop it.
Window* findWindowById(Uint32 id) { return id ? findWindow(SDL_GetWindowFromID(id)) : nullptr; }

void post(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  queue.push_back({window, message, wParam, lParam});
}

uintptr_t mouseKeyFlags() {
  SDL_Keymod modifiers = SDL_GetModState();
  uintptr_t flags = mouseButtons;
  if (modifiers & KMOD_SHIFT) flags |= MK_SHIFT;
  if (modifiers & KMOD_CTRL) flags |= MK_CONTROL;
  return flags;
}

// Full screen takes the display only where a real display exists; the
// off-screen display keeps a frameless window of the mode's size.
bool takesDisplay(const Window* window) { return window->fullScreen && !videoIsHeadless(); }

void applyDisplayMode(Window* window) {
  // A window that does not take the display keeps its size and place whatever mode is chosen.
  if (!takesDisplay(window) || chosenMode.width <= 0) return;
  // No pixel format or refresh rate is asked for, so only the size guides SDL's choice; the chosen
  // mode's colour depth is not passed on.
  SDL_DisplayMode wanted = {SDL_PIXELFORMAT_UNKNOWN, chosenMode.width, chosenMode.height, 0,
                            nullptr};
  SDL_DisplayMode closest;
  // When SDL finds no fitting mode, the window still goes full screen with the display mode it had
  // before.
  if (SDL_GetClosestDisplayMode(0, &wanted, &closest)) SDL_SetWindowDisplayMode(window->sdl, &closest);
  SDL_SetWindowFullscreen(window->sdl, SDL_WINDOW_FULLSCREEN);
}

void translateWindowEvent(const SDL_WindowEvent& event) {
  Window* window = findWindowById(event.windowID);
  if (!window) return;
  // Activation messages carry the minimised state in the high word of wParam, beside the WA_ code
  // in the low word.
  uintptr_t minimized = window->minimized ? 1 : 0;
  switch (event.event) {
    case SDL_WINDOWEVENT_SHOWN: post(window, WM_SHOWWINDOW, 1, 0); break;
    case SDL_WINDOWEVENT_EXPOSED: post(window, WM_PAINT, 0, 0); break;
    case SDL_WINDOWEVENT_MOVED: post(window, WM_MOVE, 0, MAKELPARAM(event.data1, event.data2)); break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      post(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(event.data1, event.data2));
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      window->minimized = true;
      post(window, WM_SIZE, SIZE_MINIMIZED, 0);
      break;
    case SDL_WINDOWEVENT_RESTORED:
      window->minimized = false;
      post(window, WM_SIZE, SIZE_RESTORED, 0);
      post(window, WM_PAINT, 0, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      // The application is activated before its window; on losing the focus the order is reversed.
      post(window, WM_ACTIVATEAPP, 1, 0);
      post(window, WM_ACTIVATE, WA_ACTIVE | minimized << 16, 0);
      post(window, WM_PAINT, 0, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      post(window, WM_ACTIVATE, WA_INACTIVE | minimized << 16, 0);
      post(window, WM_ACTIVATEAPP, 0, 0);
      break;
    case SDL_WINDOWEVENT_CLOSE: post(window, WM_CLOSE, 0, 0); break;
    default: break;
  }
}

void translateKeyEvent(const SDL_KeyboardEvent& event) {
  Window* window = findWindowById(event.windowID);
  if (!window) return;
  KeyInfo key = keyFromScancode(event.keysym.scancode, (event.keysym.mod & KMOD_NUM) != 0);
  // Keys without a virtual key make no key message and leave the last scan code as it was.
  if (!key.virtualKey) return;
  bool down = event.type == SDL_KEYDOWN;
  bool alt = (event.keysym.mod & KMOD_ALT) != 0;
  // A key pressed with Alt, and F10 even without it, goes out as a system key message, which
  // defaultWindowProcedure examines for Alt+F4.
  bool system = alt || key.virtualKey == VK_F10;
  // The low word is a repeat count of 1 and the scan code sits from bit 16 up: scan code 0x1E
  // gives 0x1E0001 before the flags are added.
  intptr_t lParam = 1 | intptr_t{key.scanCode} << 16;
  if (key.extended) lParam |= KF_EXTENDED;
  if (alt) lParam |= KF_ALTDOWN;
  // A release always reports that the key was down before; a press does so only when it is an
  // automatic repeat.
  if (!down) lParam |= KF_REPEAT | KF_UP;
  else if (event.repeat) lParam |= KF_REPEAT;
  uint32_t message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  if (down) lastKeyScanCode = key.scanCode;
  post(window, message, key.virtualKey, lParam);
}

// Characters of the Latin-1 range become WM_CHAR; others have no code here.
void translateTextEvent(const SDL_TextInputEvent& event) {
  Window* window = findWindowById(event.windowID);
  if (!window) return;
  const unsigned char* text = reinterpret_cast<const unsigned char*>(event.text);
  for (size_t i = 0; text[i];) {
    uint32_t code = text[i];
    size_t length = 1;
    // Two-byte UTF-8 is decoded here: C3 A9 gives 3 << 6 | 0x29 = 0xE9. Looking one byte ahead
    // stays inside the string, since the terminating zero is not a continuation byte.
    if (code >= 0xC0 && code < 0xE0 && (text[i + 1] & 0xC0) == 0x80) {
      code = (code & 0x1F) << 6 | (text[i + 1] & 0x3F);
      length = 2;
    } else if (code >= 0x80) {
      while (text[i + length] && (text[i + length] & 0xC0) == 0x80) ++length;
      // Any longer or broken sequence is stepped over whole and given a code just past Latin-1, so
      // that the test below drops it.
      code = 0x100;
    }
    if (code < 0x100) post(window, WM_CHAR, code, 1 | intptr_t{lastKeyScanCode} << 16);
    i += length;
  }
}

uintptr_t buttonFlag(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return MK_LBUTTON;
    case SDL_BUTTON_RIGHT: return MK_RBUTTON;
    case SDL_BUTTON_MIDDLE: return MK_MBUTTON;
    default: return 0;
  }
}

void translateButtonEvent(const SDL_MouseButtonEvent& event) {
  Window* window = findWindowById(event.windowID);
  uintptr_t flag = buttonFlag(event.button);
  // Buttons other than left, right and middle have no flag here and are ignored.
  if (!window || !flag) return;
  bool down = event.type == SDL_MOUSEBUTTONDOWN;
  // Only the second click of a series counts as a double click; a third one is a plain press
  // again.
  bool twice = down && event.clicks == 2;
  if (down)
    mouseButtons |= flag;
  else
    mouseButtons &= ~flag;
  uint32_t message;
  if (flag == MK_LBUTTON)
    message = down ? (twice ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP;
  else if (flag == MK_RBUTTON)
    message = down ? (twice ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN) : WM_RBUTTONUP;
  else
    message = down ? (twice ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN) : WM_MBUTTONUP;
  // The flags are read after mouseButtons has changed, so a press includes its own button and a
  // release no longer does.
  post(window, message, mouseKeyFlags(), MAKELPARAM(event.x, event.y));
}

void translateWheelEvent(const SDL_MouseWheelEvent& event) {
  Window* window = findWindowById(event.windowID);
  if (!window || event.y == 0) return;
  // One wheel step is WHEEL_DELTA. A flipped device reports the opposite sign, which is turned
  // back so that the message's direction does not depend on that setting.
  int delta = event.y * WHEEL_DELTA;
  if (event.direction == SDL_MOUSEWHEEL_FLIPPED) delta = -delta;
  int x = 0;
  int y = 0;
  // The wheel message carries desktop coordinates, unlike the move and button messages, whose
  // coordinates are relative to the window.
  SDL_GetGlobalMouseState(&x, &y);
  // The narrowing to 16 bits keeps a negative delta as two's complement in the high word and stops
  // its sign from spreading over the bits above.
  uintptr_t wParam = static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16 | mouseKeyFlags();
  post(window, WM_MOUSEWHEEL, wParam, MAKELPARAM(x, y));
}

// The window surface the render device draws into: OpenGL 3.3 core, 8-bit
// colour channels, double-buffered; depth and stencil live in the device's
// own targets.
void setWindowGlAttributes() {
  // SDL holds these attributes for the whole process and reads them when a window is created, so
  // values left by earlier code are cleared first.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

void pumpEvents() {
  // With no window there is nobody to address a message to, so events stay in SDL's own queue.
  if (windows.empty()) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_WINDOWEVENT: translateWindowEvent(event.window); break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: translateKeyEvent(event.key); break;
      case SDL_TEXTINPUT: translateTextEvent(event.text); break;
      case SDL_MOUSEMOTION: {
        Window* window = findWindowById(event.motion.windowID);
        if (window) post(window, WM_MOUSEMOVE, mouseKeyFlags(), MAKELPARAM(event.motion.x, event.motion.y));
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: translateButtonEvent(event.button); break;
      case SDL_MOUSEWHEEL: translateWheelEvent(event.wheel); break;
      default: break;
    }
  }
}

}  // namespace

Window* createWindow(const char* title, int x, int y, int width, int height, bool fullScreen,
                     WindowProcedure procedure) {
  if (!startVideo()) return nullptr;
  // The shell minimises a full-screen window itself when it loses the foreground.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (fullScreen) flags |= SDL_WINDOW_BORDERLESS;
  // With a display the render device draws into the window's own surface;
  // a window that cannot have one is still made, without it.
  SDL_Window* sdl = nullptr;
  if (!videoIsHeadless()) {
    setWindowGlAttributes();
    sdl = SDL_CreateWindow(title, x, y, width, height, flags | SDL_WINDOW_OPENGL);
    if (!sdl) SDL_Log("createWindow - no OpenGL surface: %s", SDL_GetError());
  }
  if (!sdl) sdl = SDL_CreateWindow(title, x, y, width, height, flags);
  if (!sdl) {
    SDL_Log("createWindow - %s", SDL_GetError());
    return nullptr;
  }
  Window* window = new Window{sdl, procedure, fullScreen, false, false, nullptr, {}, 0, 0};
  // The window must be listed before WM_CREATE is sent, because sendMessage ignores windows that
  // are not in the list.
  windows.push_back(window);
  if (chosenMode.width <= 0) chosenMode = desktopDisplayMode();
  applyDisplayMode(window);
  sendMessage(window, WM_CREATE, 0, 0);
  return window;
}

void destroyWindow(Window* window) {
  if (!isWindow(window)) return;
  // Sent while the window is still listed and whole, so its procedure can still use it.
  sendMessage(window, WM_DESTROY, 0, 0);
  windows.erase(std::find(windows.begin(), windows.end(), window));
  // Also removes what the WM_DESTROY handler posted to this window. A quit message has a null
  // window and stays in the queue.
  std::erase_if(queue, [window](const WindowMessage& message) { return message.window == window; });
  detachWindowGl(window);
  SDL_DestroyWindow(window->sdl);
  delete window;
}

bool isWindow(Window* window) {
  // Only compares the pointer with the list and never reads through it, so callers may ask about a
  // window that has been destroyed.
  return window && std::find(windows.begin(), windows.end(), window) != windows.end();
}

bool isFullScreen(Window* window) { return isWindow(window) && window->fullScreen; }

bool isMinimized(Window* window) { return isWindow(window) && window->minimized; }

void showWindow(Window* window, int command) {
  if (!isWindow(window)) return;
  switch (command) {
    case SW_HIDE: SDL_HideWindow(window->sdl); return;
    case SW_MINIMIZE:
      SDL_MinimizeWindow(window->sdl);
      // The off-screen display has no minimised state of its own to report.
      if (videoIsHeadless() && !window->minimized) {
        window->minimized = true;
        post(window, WM_SIZE, SIZE_MINIMIZED, 0);
      }
      return;
    case SW_RESTORE:
      SDL_RestoreWindow(window->sdl);
      SDL_ShowWindow(window->sdl);
      if (videoIsHeadless() && window->minimized) {
        window->minimized = false;
        post(window, WM_SIZE, SIZE_RESTORED, 0);
        post(window, WM_PAINT, 0, 0);
      }
      return;
    default:
      SDL_ShowWindow(window->sdl);
      SDL_RaiseWindow(window->sdl);
      // Without a window system nothing else activates the application: the
      // first show does, at once, as a window system activates a new window.
      if (!window->shown && videoIsHeadless()) {
        // Set before the messages are sent, so that a handler which shows the window again does
        // not activate it twice.
        window->shown = true;
        sendMessage(window, WM_ACTIVATEAPP, 1, 0);
        sendMessage(window, WM_ACTIVATE, WA_ACTIVE, 0);
        post(window, WM_PAINT, 0, 0);
      }
      window->shown = true;
      return;
  }
}

void setForegroundWindow(Window* window) {
  if (isWindow(window)) SDL_RaiseWindow(window->sdl);
}

void setWindowPosition(Window* window, int x, int y) {
  // A window that holds the display is not moved; the same goes for centreWindow.
  if (isWindow(window) && !takesDisplay(window)) SDL_SetWindowPosition(window->sdl, x, y);
}

void setClientSize(Window* window, int width, int height) {
  if (isWindow(window)) SDL_SetWindowSize(window->sdl, width, height);
}

void centreWindow(Window* window) {
  if (isWindow(window) && !takesDisplay(window))
    SDL_SetWindowPosition(window->sdl, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

bool getClientSize(Window* window, int* width, int* height) {
  if (!isWindow(window)) return false;
  SDL_GetWindowSize(window->sdl, width, height);
  return true;
}

bool getClientOrigin(Window* window, int* x, int* y) {
  if (!isWindow(window)) return false;
  SDL_GetWindowPosition(window->sdl, x, y);
  return true;
}

void invalidateWindow(Window* window) {
  // Each call queues its own WM_PAINT; requests are not merged.
  if (isWindow(window)) post(window, WM_PAINT, 0, 0);
}

// The frame goes through the window's own surface, copied by the video
// driver without OpenGL (the video start turns framebuffer acceleration
// off): a window that has no OpenGL surface of the render device's shows its
// frames this way. Pacing to the display is left to the caller. The
// off-screen display shows nothing (its window surfaces would start Mesa's
// rasteriser for no one).
namespace {

// A copy of a presented frame as 0x00RRGGBB words, kept for the window's capture.
void keepFrame(Window* window, const void* pixels, int width, int height, int pitch, bool wide) {
  window->lastFrame.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    // Rows are found by the pitch, which may be larger than the pixels need; the copy is packed
    // without gaps.
    const auto* row = static_cast<const uint8_t*>(pixels) + static_cast<size_t>(y) * pitch;
    uint32_t* out = window->lastFrame.data() + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      if (wide) {
        uint32_t word = 0;
        // memcpy reads the pixel without asking for an aligned address.
        std::memcpy(&word, row + 4 * x, 4);
        // Clears the unused top byte, so equal colours give equal words.
        out[x] = word & 0xFFFFFFu;
      } else {
        uint16_t word = 0;
        std::memcpy(&word, row + 2 * x, 2);
        const uint32_t r = word >> 11 & 31, g = word >> 5 & 63, b = word & 31;
        // Widens 5 and 6 bits to 8 with full range: 31 becomes 255, and 0x8410 (16, 32, 16)
        // becomes 0x838183.
        out[x] = (r * 255 / 31) << 16 | (g * 255 / 63) << 8 | b * 255 / 31;
      }
    }
  }
  window->lastFrameWidth = width;
  window->lastFrameHeight = height;
}

}  // namespace

bool presentPixels(Window* window, const void* pixels, int width, int height, int pitch,
                   FrameFormat format) {
  if (!isWindow(window)) {
    SDL_Log("presentPixels - no such window");
    return false;
  }
  const bool wide = format == FrameFormat::kXrgb8888;
  // Checked before any pixel is read: a row must fit in the pitch, so a 640-pixel frame needs at
  // least 2560 bytes at 32 bits or 1280 at 16.
  if (!pixels || width <= 0 || height <= 0 || pitch < width * (wide ? 4 : 2)) {
    SDL_Log("presentPixels - bad frame %dx%d, pitch %d", width, height, pitch);
    return false;
  }
  // Kept before the display test, so lastPresentedFrame has the frame even in a headless run,
  // where this function returns false.
  keepFrame(window, pixels, width, height, pitch, wide);
  if (videoIsHeadless()) {
    SDL_Log("presentPixels - no display to show frames on");
    return false;
  }
  SDL_Surface* target = SDL_GetWindowSurface(window->sdl);
  // This surface only wraps the caller's pixels, which must stay valid until the blit is done;
  // freeing it leaves them alone. The target surface belongs to the window and is not freed here.
  SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<void*>(pixels), width, height, wide ? 32 : 16, pitch,
      wide ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGB565);
  // The steps stop at the first failure. Blending is turned off so that the pixels replace what
  // the target held.
  bool shown = target && frame && SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE) == 0 &&
               SDL_BlitScaled(frame, nullptr, target, nullptr) == 0 &&
               SDL_UpdateWindowSurface(window->sdl) == 0;
  if (!shown) SDL_Log("presentPixels - %s", SDL_GetError());
  SDL_FreeSurface(frame);
  return shown;
}

bool lastPresentedFrame(Window* window, std::vector<uint32_t>* pixels, int* width, int* height) {
  // False until the window has been given its first well-formed frame.
  if (!isWindow(window) || window->lastFrame.empty()) return false;
  *pixels = window->lastFrame;
  *width = window->lastFrameWidth;
  *height = window->lastFrameHeight;
  return true;
}

bool captureWindow(Window* window, std::vector<uint32_t>* pixels, int* width, int* height) {
  // Reads the window back from X, whereas lastPresentedFrame returns the copy kept by
  // presentPixels.
  return isWindow(window) && !videoIsHeadless() && readXWindow(window->sdl, pixels, width, height);
}

bool getCursorPosition(Window* window, int* x, int* y) {
  if (!isWindow(window)) return false;
  // With the pointer over the window SDL already gives coordinates relative to it. Otherwise the
  // desktop position less the window's origin is used, which may be negative: 50 with an origin of
  // 100 gives -50.
  if (SDL_GetMouseFocus() == window->sdl) {
    SDL_GetMouseState(x, y);
    return true;
  }
  int originX = 0;
  int originY = 0;
  SDL_GetGlobalMouseState(x, y);
  SDL_GetWindowPosition(window->sdl, &originX, &originY);
  *x -= originX;
  *y -= originY;
  return true;
}

void setCursorPosition(Window* window, int x, int y) {
  if (isWindow(window)) SDL_WarpMouseInWindow(window->sdl, x, y);
}

void showCursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

int displayCursor(bool show) {
  // Calls are counted: after two hides (-2) one show gives -1 and the cursor stays hidden, and a
  // second gives 0 and shows it. showCursor sets visibility without touching the count.
  cursorCount += show ? 1 : -1;
  SDL_ShowCursor(cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return cursorCount;
}

Window* focusWindow() {
  SDL_Window* focused = SDL_GetKeyboardFocus();
  // Null when no window has the keyboard or when the one that has it was not made here.
  return focused ? findWindow(focused) : nullptr;
}

void setFocusWindow(Window* window) {
  if (isWindow(window)) SDL_SetWindowInputFocus(window->sdl);
}

Window* childWindow(Window*) { return nullptr; }

bool addPumpHook(PumpHook hook, void* context) {
  for (PumpHookEntry& entry : pumpHooks) {
    if (!entry.hook) {
      // A null hook leaves the slot free and reports false, as a full table does. The same pair
      // added twice takes two slots, and removePumpHook clears both.
      entry = {hook, context};
      return hook != nullptr;
    }
  }
  return false;
}

void removePumpHook(PumpHook hook, void* context) {
  for (PumpHookEntry& entry : pumpHooks)
    if (entry.hook == hook && entry.context == context) entry = {};
}

bool peekMessage(WindowMessage* message) {
  // Hooks run on every call, even when messages are already waiting.
  runPumpHooks();
  // SDL is asked only once the queue has been emptied, so messages posted earlier come out before
  // new input.
  if (queue.empty()) pumpEvents();
  if (queue.empty()) return false;
  *message = queue.front();
  queue.pop_front();
  return true;
}

void translateMessage(const WindowMessage& message) {
  // Printable characters arrive through translateTextEvent; only control characters are made from
  // key messages here.
  if (message.message != WM_KEYDOWN) return;
  uintptr_t character = 0;
  switch (message.wParam) {
    case VK_BACK:
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE: character = message.wParam; break;
    default:
      // Ctrl with a letter makes its control character.
      if ((SDL_GetModState() & KMOD_CTRL) && message.wParam >= 'A' && message.wParam <= 'Z')
        character = message.wParam - 'A' + 1;
      break;
  }
  // Put at the front so that the character directly follows its key message. The mask keeps the
  // repeat count and scan code and drops the flags above them.
  if (character) queue.push_front({message.window, WM_CHAR, character, message.lParam & 0xFFFFFF});
}

intptr_t dispatchMessage(const WindowMessage& message) {
  return sendMessage(message.window, message.message, message.wParam, message.lParam);
}

intptr_t sendMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // Messages without a window, such as WM_QUIT, and those for a destroyed window end here with 0.
  if (!isWindow(window)) return 0;
  if (!window->procedure) return defaultWindowProcedure(window, message, wParam, lParam);
  return window->procedure(window, message, wParam, lParam);
}

void postMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  post(window, message, wParam, lParam);
}

// Queued behind the messages already posted, so those are handled first.
void postQuitMessage(int code) { post(nullptr, WM_QUIT, static_cast<uintptr_t>(code), 0); }

intptr_t defaultWindowProcedure(Window* window, uint32_t message, uintptr_t wParam,
                                intptr_t lParam) {
  switch (message) {
    case WM_SYSKEYDOWN:
      // Alt+F4 passes through WM_SYSCOMMAND and WM_CLOSE to destroyWindow. Each step is sent to
      // the window's own procedure, which can stop the chain by not passing it on.
      if (wParam == VK_F4 && (lParam & KF_ALTDOWN)) sendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SYSCOMMAND:
      switch (wParam & SC_MASK) {
        case SC_CLOSE: sendMessage(window, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: showWindow(window, SW_MINIMIZE); break;
        case SC_RESTORE: showWindow(window, SW_RESTORE); break;
        default: break;
      }
      return 0;
    // The window is deleted by this call, so the pointer must not be used after it.
    case WM_CLOSE: destroyWindow(window); return 0;
    case WM_ERASEBKGND: return 1;
    default: return 0;
  }
}

std::vector<DisplayMode> listDisplayModes() {
  if (!startVideo()) return {};
  if (videoIsHeadless()) return {std::begin(kHeadlessModes), std::end(kHeadlessModes)};
  std::vector<DisplayMode> modes;
  int count = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode sdl;
    if (SDL_GetDisplayMode(0, i, &sdl) != 0) continue;
    DisplayMode mode = {sdl.w, sdl.h, bitsOf(sdl.format)};
    // SDL lists a size once for each refresh rate; 1024x768 at 60 and at 75 Hz becomes one entry.
    bool listed = std::any_of(modes.begin(), modes.end(), [&](const DisplayMode& other) {
      return other.width == mode.width && other.height == mode.height &&
             other.bitsPerPixel == mode.bitsPerPixel;
    });
    if (!listed) modes.push_back(mode);
  }
  return modes;
}

DisplayMode desktopDisplayMode() {
  SDL_DisplayMode sdl;
  // The fallback has a positive width, so storing it in chosenMode counts as a choice.
  if (!startVideo() || SDL_GetDesktopDisplayMode(0, &sdl) != 0) return {800, 600, 32};
  return {sdl.w, sdl.h, bitsOf(sdl.format)};
}

DisplayMode currentDisplayMode() {
  return chosenMode.width > 0 ? chosenMode : desktopDisplayMode();
}

bool changeDisplayMode(const DisplayMode& mode) {
  // Remembered even when no window is full screen, so that one created later starts in this mode.
  chosenMode = mode;
  for (Window* window : windows) applyDisplayMode(window);
  return true;
}

void restoreDesktopDisplayMode() {
  chosenMode = desktopDisplayMode();
  // The windows keep their fullScreen flag, so a later changeDisplayMode takes the display again.
  for (Window* window : windows)
    if (takesDisplay(window)) SDL_SetWindowFullscreen(window->sdl, 0);
}

bool screenSaverEnabled() { return startVideo() && SDL_IsScreenSaverEnabled(); }

void enableScreenSaver(bool enable) {
  if (!startVideo()) return;
  if (enable)
    SDL_EnableScreenSaver();
  else
    SDL_DisableScreenSaver();
}

}  // namespace host
