// The mouse: in the window access mode its position and buttons come from
// the window messages and this adds the wheel and the clamping; in the device
// access modes it reads the system mouse's movements.
#include <algorithm>
#include <cstring>
#include <memory>

#include "host/input/input_devices.h"
#include "platform/input/input.h"
#include "platform/input/input_device_io.h"
#include "platform/runtime/exit_handlers.h"
#include "platform/runtime/print.h"
#include "platform/window/window.h"

namespace {

// What a held button reads as in window mode, where a released one reads 0. The device modes copy
// the device's own button bytes instead.
constexpr uint8_t kWindowButtonDown = 0x70;

// The limits are all 0 until MOUSE_setarea is called, so with clamping on the wheel stays at 0
// until then.
struct MouseSettings {
  int accessMode = MOUSE_ACCESS_WINDOW;
  int positionMode = MOUSE_POSITION_ACCUMULATE;
  int clamp = 1;
  int xmin = 0;
  int xmax = 0;
  int ymin = 0;
  int ymax = 0;
  int wheelMin = 0;
  int wheelMax = 0;
  // Wheel movement gathered by wheelHandler since the last window-mode read; updateFromWindow adds
  // it to the state and empties it.
  int wheelAccumulator = 0;
};

MouseSettings settings;
// MOUSE_getstate hands out the address of this record, so a caller's pointer sees the next read or
// setstate change it.
MouseStateRecord mouseState;
InputDescription mouseDescription;
std::unique_ptr<host::InputDevice> mouseDevice;
bool mouseStarted = false;

// If low lies above high, the result is high, because the upper limit is applied last.
int clampTo(int value, int low, int high) { return std::min(std::max(value, low), high); }

// The wheel movement is the signed high word of wParam, so the cast to 16 bits is what keeps the
// sign: 0xFF88 becomes -120, not 65416. Messages for other windows are not counted.
int32_t wheelHandler(WindowState*, host::Window* window, uint32_t, uintptr_t wParam, intptr_t,
                     intptr_t*) {
  if (window == WINDOW_getmainwindow())
    settings.wheelAccumulator += static_cast<int16_t>((wParam >> 16) & 0xFFFF);
  return 0;
}

void mouseExitHandler() {
  if (mouseDevice) mouseDevice->unacquire();
  mouseDevice.reset();
}

// A device that refuses the format or the relative axes is dropped, so a non-null mouseDevice is
// one that is set up. updateFromDevice relies on the relative axes when it adds movements to the
// position.
void setupMouseDevice() {
  mouseDevice = host::inputSystem().createSystemMouse();
  if (!mouseDevice) return;
  if (mouseDevice->setDataFormat(host::DEVICE_MOUSE) < 0 ||
      mouseDevice->setAxisMode(host::AXIS_RELATIVE) < 0)
    mouseDevice.reset();
}

bool switchAccessMode(int mode) {
  if (mode == settings.accessMode) return true;
  if (!mouseDevice) {
    PRINT_error(
        "MOUSE_setstate(INPUT_STATE_ACCESSMODE) - Cannot change the access mode as Direct Input "
        "was not initialized correctly\n");
    settings.accessMode = mode;
    return true;
  }
  if (mode == MOUSE_ACCESS_WINDOW) {
    mouseDevice->unacquire();
    // Hands the window the last position known here; otherwise the next window read would bring
    // back the one the window held before.
    WINDOW_setmouse(mouseState.x, mouseState.y);
    settings.accessMode = mode;
    return true;
  }
  bool exclusive = mode == MOUSE_ACCESS_EXCLUSIVE;
  bool success = mouseDevice->setCooperativeLevel(exclusive) >= 0;
  // DirectInput does not change the cooperative level of an acquired device, so a refusal is
  // answered by releasing it and trying once more. DI_NOEFFECT means it was not acquired in the
  // first place.
  if (!success) {
    int32_t released = mouseDevice->unacquire();
    if (released == host::DI_OK || released == host::DI_NOEFFECT) {
      success = mouseDevice->setCooperativeLevel(exclusive) >= 0;
      mouseDevice->acquire();
    }
  }
  settings.accessMode = mode;
  return success;
}

void updateFromWindow() {
  int buttons = 0;
  WINDOW_getmouse(&buttons, &mouseState.x, &mouseState.y);
  int wheel = mouseState.wheel + settings.wheelAccumulator;
  // The sum is clamped, so movement past a limit is lost: at 90 with limits 0 to 100, a step of
  // 120 gives 100, and a step of -120 after it gives 0.
  mouseState.wheel = settings.clamp ? clampTo(wheel, settings.wheelMin, settings.wheelMax) : wheel;
  settings.wheelAccumulator = 0;
  mouseState.buttons[0] = (buttons & WINDOW_MOUSE_LEFT) ? kWindowButtonDown : 0;
  mouseState.buttons[1] = (buttons & WINDOW_MOUSE_RIGHT) ? kWindowButtonDown : 0;
  mouseState.buttons[2] = (buttons & WINDOW_MOUSE_MIDDLE) ? kWindowButtonDown : 0;
  mouseState.buttons[3] = 0;
}

void updateFromDevice() {
  MouseStateRecord moved = {};
  // With no device or a failed read, the position, wheel and buttons stay as they were.
  if (!mouseDevice || INPUT_readdevice(mouseDevice.get(), &moved, sizeof(moved)) < 0) return;
  if (settings.positionMode == MOUSE_POSITION_RAW) {
    // In raw mode the fields hold just this read's movement; they do not add up to a position.
    mouseState.x = moved.x;
    mouseState.y = moved.y;
    mouseState.wheel = moved.wheel;
  } else if (settings.clamp) {
    // At x 630 with xmax 639, a movement of 20 gives 639.
    mouseState.x = clampTo(mouseState.x + moved.x, settings.xmin, settings.xmax);
    mouseState.y = clampTo(mouseState.y + moved.y, settings.ymin, settings.ymax);
    mouseState.wheel = clampTo(mouseState.wheel + moved.wheel, settings.wheelMin, settings.wheelMax);
  } else {
    mouseState.x += moved.x;
    mouseState.y += moved.y;
    mouseState.wheel += moved.wheel;
  }
  std::memcpy(mouseState.buttons, moved.buttons, sizeof(moved.buttons));
}

}  // namespace

// Can be called again to reset the mouse: the two handlers are registered on the first call alone,
// while a missing device is tried again each time. The area and wheel limits survive a reset.
void MOUSE_init() {
  if (!mouseStarted) WINDOW_sethandler(WM_MOUSEWHEEL, wheelHandler);
  if (!mouseDevice) setupMouseDevice();
  mouseState = {};
  settings.positionMode = MOUSE_POSITION_ACCUMULATE;
  settings.clamp = 1;
  if (mouseDevice) {
    if (settings.accessMode != MOUSE_ACCESS_WINDOW) {
      mouseDevice->unacquire();
      WINDOW_setmouse(mouseState.x, mouseState.y);
    }
    settings.accessMode = MOUSE_ACCESS_WINDOW;
  }
  if (!mouseStarted) addexithandler(mouseExitHandler);
  mouseStarted = true;
  int x = 0;
  int y = 0;
  // Comes after the access mode is settled, since MOUSE_setstate passes a position on to the
  // window in window mode alone.
  if (host::getCursorPosition(WINDOW_getmainwindow(), &x, &y)) {
    MOUSE_setstate(INPUT_STATE_X, x);
    MOUSE_setstate(INPUT_STATE_Y, y);
  }
}

// Takes all the minimums first, then the maximums. The window gets the x and y limits, while the
// wheel limits are applied here. The current position is not clamped until a later read.
void MOUSE_setarea(int xmin, int ymin, int wheelMin, int xmax, int ymax, int wheelMax) {
  settings.xmin = xmin;
  settings.ymin = ymin;
  settings.wheelMin = wheelMin;
  settings.xmax = xmax;
  settings.ymax = ymax;
  settings.wheelMax = wheelMax;
  WINDOW_setinputparams(xmin, ymin, xmax, ymax);
}

bool MOUSE_setstate(int code, int value) {
  switch (code) {
    case INPUT_STATE_X:
      mouseState.x = value;
      // In window mode each read overwrites x and y with the window's values, so a position set
      // here alone would be lost.
      if (settings.accessMode == MOUSE_ACCESS_WINDOW) WINDOW_setmouse(value, mouseState.y);
      return true;
    case INPUT_STATE_Y:
      mouseState.y = value;
      if (settings.accessMode == MOUSE_ACCESS_WINDOW) WINDOW_setmouse(mouseState.x, value);
      return true;
    case INPUT_STATE_WHEEL: mouseState.wheel = value; return true;
    case INPUT_STATE_ACCESSMODE: return switchAccessMode(value);
    case INPUT_STATE_POSITIONMODE: settings.positionMode = value; return true;
    case INPUT_STATE_CLAMP: settings.clamp = value; return true;
    default: PRINT_error("[MOUSE] - Invalid setstate\n"); return false;
  }
}

// INPUT_STATE_ABOUT and INPUT_STATE_READ return the address of a static record as an integer, the
// other codes a plain value. State is refreshed by INPUT_STATE_READ, which picks its source by the
// access mode.
intptr_t MOUSE_getstate(int code) {
  switch (code) {
    case INPUT_STATE_ABOUT:
      if (!mouseDevice) {
        PRINT_error("MOUSE_getstate(INPUT_STATE_ABOUT) - Error initializing Direct Input\n");
        return 0;
      }
      if (INPUT_describe(mouseDevice.get(), &mouseDescription) < 0) return 0;
      return reinterpret_cast<intptr_t>(&mouseDescription);
    case INPUT_STATE_READ:
      if (settings.accessMode == MOUSE_ACCESS_WINDOW)
        updateFromWindow();
      else
        updateFromDevice();
      return reinterpret_cast<intptr_t>(&mouseState);
    case INPUT_STATE_ACCESSMODE: return settings.accessMode;
    case INPUT_STATE_POSITIONMODE: return settings.positionMode;
    case INPUT_STATE_CLAMP: return settings.clamp;
    default: PRINT_error("[MOUSE] - Invalid getstate\n"); return 0;
  }
}
