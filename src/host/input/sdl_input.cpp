// The SDL2 input system: the system keyboard and mouse, and every joystick
// and game controller SDL lists, in the device layer's state layouts.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "host/input/input_devices.h"
#include "host/input/page_keys.h"
#include "host/window/keymap.h"
#include "host/input/scripted_input.h"
#include "host/window/video.h"

namespace host {
namespace {

constexpr uint32_t kHidFlag = 0x10000;
// These limits size the arrays in SdlJoystick::getState, and open clamps a plain joystick's counts
// to them, so the read loops stay inside the arrays: a joystick with 12 axes is read as 8.
constexpr int kMaxAxes = 8;
constexpr int kMaxButtons = 32;
constexpr int kMaxPovs = 4;

// A device that is set up and acquired the way the device layer expects;
// the kinds below supply only their state.
class SdlDevice : public InputDevice {
 public:
  int32_t setDataFormat(int kind) override {
    formatKind = kind;
    return DI_OK;
  }
  // The wish is only stored; SdlMouse::acquire acts on it, so a change made while the mouse is
  // acquired has no effect until the next acquire.
  int32_t setCooperativeLevel(bool wantExclusive) override {
    exclusive = wantExclusive;
    return DI_OK;
  }
  int32_t setAxisMode(int mode) override {
    axes = mode;
    return DI_OK;
  }
  int32_t axisMode(int* mode) override {
    *mode = axes;
    return DI_OK;
  }
  int32_t acquire() override {
    acquired = true;
    return DI_OK;
  }
  // A second call in a row changes nothing and answers DI_NOEFFECT, so a caller can tell it from a
  // real release.
  int32_t unacquire() override {
    if (!acquired) return DI_NOEFFECT;
    acquired = false;
    return DI_OK;
  }
  int32_t poll() override { return acquired ? DI_OK : DIERR_NOTACQUIRED; }
  int32_t rumble(uint16_t, uint16_t, uint32_t) override { return DIERR_UNSUPPORTED; }

 protected:
  int formatKind = DEVICE_JOYSTICK;
  bool exclusive = false;
  // Gates the state reads: getState answers DIERR_NOTACQUIRED until acquire has succeeded.
  bool acquired = false;
  int axes = AXIS_ABSOLUTE;
};

class SdlKeyboard final : public SdlDevice {
 public:
  uint32_t type() override { return DEVICE_KEYBOARD | 0x0400; }
  std::string instanceName() override { return "Keyboard"; }
  std::string productName() override { return "Keyboard"; }
  int32_t capabilities(DeviceCapabilities* caps) override {
    *caps = {true, false, 0, 0, 0};
    return DI_OK;
  }
  bool hasObjectAt(uint32_t) override { return false; }
  int32_t getState(void* buffer, uint32_t size) override {
    if (!acquired) return DIERR_NOTACQUIRED;
    if (size != KEYBOARD_STATE_BYTES) return DIERR_INVALIDPARAM;
    // The state is built in a local array and copied out at the end, so a refused read leaves the
    // caller's buffer untouched.
    uint8_t keys[KEYBOARD_STATE_BYTES] = {};
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    for (int scancode = 0; scancode < count; ++scancode) {
      // Index 0 stands for a scancode with no key in this layout and is skipped. A held key is
      // marked with 0x80, the high bit of its byte.
      uint8_t index = keyIndexFromScancode(scancode);
      if (state[scancode] && index) keys[index] = 0x80;
    }
    // Runs once the physical keys are in and before the copy, so what it adds reaches the caller
    // in the same read.
    addPageKeys(keys);
    std::memcpy(buffer, keys, sizeof(keys));
    return DI_OK;
  }
};

// Each mouse device counts the wheel for itself: the system mouse and the
// device table's mouse are open at once, and neither takes the other's turns.
class SdlMouse final : public SdlDevice {
 public:
  // SDL may call the watch on whichever thread adds the event, which is why the wheel count is
  // atomic. The watch keeps a raw pointer to this object, so the object has to stay at its
  // address.
  SdlMouse() { SDL_AddEventWatch(countWheel, this); }
  // The watch goes first, or SDL could call it with a pointer to a destroyed mouse. Relative mode
  // is global to SDL, so a mouse destroyed while it holds the pointer must give it back here.
  ~SdlMouse() override {
    SDL_DelEventWatch(countWheel, this);
    if (relative) SDL_SetRelativeMouseMode(SDL_FALSE);
  }
  uint32_t type() override { return DEVICE_MOUSE | 0x0200; }
  std::string instanceName() override { return "Mouse"; }
  std::string productName() override { return "Mouse"; }
  int32_t capabilities(DeviceCapabilities* caps) override {
    *caps = {true, false, 3, 3, 0};
    return DI_OK;
  }
  bool hasObjectAt(uint32_t offset) override {
    return offset == 0 || offset == 4 || offset == 8 ||
           (offset >= MOUSE_BUTTON_OFFSET && offset < MOUSE_BUTTON_OFFSET + 3);
  }
  int32_t acquire() override {
    // An exclusive mouse owns the pointer: it moves nothing on the screen.
    if (exclusive && !relative) relative = SDL_SetRelativeMouseMode(SDL_TRUE) == 0;
    // Reading into null pointers empties SDL's movement count, so the first getState reports no
    // movement from before the acquire.
    SDL_GetRelativeMouseState(nullptr, nullptr);
    return SdlDevice::acquire();
  }
  int32_t unacquire() override {
    if (relative) SDL_SetRelativeMouseMode(SDL_FALSE);
    relative = false;
    return SdlDevice::unacquire();
  }
  int32_t getState(void* buffer, uint32_t size) override {
    if (!acquired) return DIERR_NOTACQUIRED;
    if (size != MOUSE_STATE_BYTES) return DIERR_INVALIDPARAM;
    int dx = 0;
    int dy = 0;
    Uint32 buttons = SDL_GetRelativeMouseState(&dx, &dy);
    // exchange reads and clears the wheel in one step; with a separate read and store, a turn
    // counted in between by the watch would be lost.
    int32_t values[3] = {dx, dy, wheelMoved.exchange(0)};
    uint8_t state[MOUSE_STATE_BYTES] = {};
    std::memcpy(state, values, sizeof(values));
    // The three 4-byte values fill bytes 0 to 11, so the buttons start at 12. The order here is
    // left, right, middle, while SDL numbers the middle button before the right one; the masks
    // must not be replaced by a running index.
    state[12] = (buttons & SDL_BUTTON_LMASK) ? 0x80 : 0;
    state[13] = (buttons & SDL_BUTTON_RMASK) ? 0x80 : 0;
    state[14] = (buttons & SDL_BUTTON_MMASK) ? 0x80 : 0;
    state[15] = (buttons & SDL_BUTTON_X1MASK) ? 0x80 : 0;
    std::memcpy(buffer, state, sizeof(state));
    return DI_OK;
  }

 private:
  static int countWheel(void* self, SDL_Event* event) {
    if (event->type == SDL_MOUSEWHEEL) {
      // SDL negates the values of a flipped wheel, so they are negated back. Each notch counts
      // 120: y = -2 on a normal wheel and y = 2 on a flipped one both add -240.
      int32_t notches = event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event->wheel.y : event->wheel.y;
      static_cast<SdlMouse*>(self)->wheelMoved += notches * 120;
    }
    // SDL ignores what an event watch returns; the event goes on to the queue either way.
    return 1;
  }

  // True only while this object has switched relative mode on, so a mouse that did not take the
  // pointer does not release it for one that did.
  bool relative = false;
  std::atomic<int32_t> wheelMoved{0};
};

// Turns a hat position into hundredths of a degree clockwise from up: right and down together give
// 13500, or 135 degrees. A centred hat, or an impossible pair such as up with down, gives
// 0xFFFFFFFF.
uint32_t povFromHat(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return 0xFFFFFFFF;
  }
}

// Shifts SDL's signed range to 0-65535: -32768 becomes 0, the centre 0 becomes 32768 and 32767
// becomes 65535. Widening before the addition avoids overflow in 16 bits.
int32_t absoluteAxis(Sint16 value) { return int32_t{value} + 32768; }

// A joystick or game controller, found again by its identifier after it was
// unplugged. Game controllers report their standard layout: the sticks as
// X, Y, Z and Rz, the triggers as the sliders, the pad as the first POV.
class SdlJoystick final : public SdlDevice {
 public:
  // guid and controller are initialised before the body runs, as open reads controller. If opening
  // fails the device still exists but is absent, and a later acquire looks for it again by guid.
  explicit SdlJoystick(int deviceIndex)
      : guid(SDL_JoystickGetDeviceGUID(deviceIndex)),
        controller(SDL_IsGameController(deviceIndex) == SDL_TRUE) {
    // SDL may have no name for a device, and building a std::string from null is undefined.
    const char* text = SDL_JoystickNameForIndex(deviceIndex);
    name = text ? text : "Joystick";
    open(deviceIndex);
  }
  ~SdlJoystick() override { close(); }

  uint32_t type() override { return (controller ? (DEVICE_JOYSTICK | 0x0500) : (DEVICE_JOYSTICK | 0x0200)) | kHidFlag; }
  std::string instanceName() override { return name; }
  std::string productName() override { return name; }

  int32_t capabilities(DeviceCapabilities* caps) override {
    SDL_LockJoysticks();
    *caps = {joystick && SDL_JoystickGetAttached(joystick) == SDL_TRUE,
             joystick && SDL_JoystickHasRumble(joystick) == SDL_TRUE, axisCount, buttonCount,
             povCount};
    SDL_UnlockJoysticks();
    return DI_OK;
  }

  // Offsets are bytes into the joystick state: offset 8 is the third axis and exists if axisCount
  // is at least 3. Buttons are tested before POVs because a button's offset would pass the POV
  // test as well.
  bool hasObjectAt(uint32_t offset) override {
    if (offset < 4 * kMaxAxes) return offset % 4 == 0 && static_cast<int>(offset / 4) < axisCount;
    if (offset >= JOYSTICK_BUTTON_OFFSET)
      return static_cast<int>(offset - JOYSTICK_BUTTON_OFFSET) < buttonCount;
    if (offset >= JOYSTICK_POV_OFFSET)
      return offset % 4 == 0 && static_cast<int>((offset - JOYSTICK_POV_OFFSET) / 4) < povCount;
    return false;
  }

  int32_t acquire() override {
    // The lock keeps SDL's device list still, so an index whose identifier matched means the same
    // device when open uses it.
    SDL_LockJoysticks();
    bool present = joystick && SDL_JoystickGetAttached(joystick);
    if (!present) {
      // The old handle is closed before the search; the loop runs only while joystick is null, and
      // going on without closing would leak the handle.
      close();
      for (int index = 0; index < SDL_NumJoysticks() && !joystick; ++index) {
        SDL_JoystickGUID other = SDL_JoystickGetDeviceGUID(index);
        if (std::memcmp(&other, &guid, sizeof(guid)) == 0) open(index);
      }
      present = joystick != nullptr;
    }
    SDL_UnlockJoysticks();
    if (!present) return DIERR_INPUTLOST;
    return SdlDevice::acquire();
  }

  // The first call after an unplug answers DIERR_INPUTLOST and drops the acquisition; later calls
  // answer DIERR_NOTACQUIRED until acquire finds the device again.
  int32_t poll() override {
    if (!acquired) return DIERR_NOTACQUIRED;
    SDL_LockJoysticks();
    bool present = joystick && SDL_JoystickGetAttached(joystick);
    SDL_UnlockJoysticks();
    if (present) return DI_OK;
    acquired = false;
    return DIERR_INPUTLOST;
  }

  int32_t getState(void* buffer, uint32_t size) override {
    // Polling first means a lost device is reported as lost even when the size is wrong too.
    int32_t result = poll();
    if (result != DI_OK) return result;
    if (size != JOYSTICK_STATE_BYTES) return DIERR_INVALIDPARAM;
    uint8_t state[JOYSTICK_STATE_BYTES] = {};
    int32_t axesRead[kMaxAxes];
    uint32_t povs[kMaxPovs] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    // Axes the device lacks read as centred, not as 0, which would be hard over to one side. The
    // POVs start as centred for the same reason.
    std::fill(std::begin(axesRead), std::end(axesRead), 32768);
    SDL_LockJoysticks();
    if (gameController) readController(axesRead, povs, state);
    else readJoystick(axesRead, povs, state);
    SDL_UnlockJoysticks();
    // The axes and POVs are gathered as whole integers and copied in as bytes, while the readers
    // write the buttons straight into state.
    std::memcpy(state, axesRead, sizeof(axesRead));
    std::memcpy(state + JOYSTICK_POV_OFFSET, povs, sizeof(povs));
    std::memcpy(buffer, state, sizeof(state));
    return DI_OK;
  }

  int32_t rumble(uint16_t low, uint16_t high, uint32_t ms) override {
    SDL_LockJoysticks();
    int32_t result = DIERR_UNSUPPORTED;
    if (joystick && SDL_JoystickHasRumble(joystick))
      result = SDL_JoystickRumble(joystick, low, high, ms) == 0 ? DI_OK : DIERR_GENERIC;
    SDL_UnlockJoysticks();
    return result;
  }

 private:
  // Sets the handles and counts together; when SDL refuses the device, joystick stays null and the
  // old counts remain. A game controller owns its joystick handle, so joystick is only borrowed
  // from it.
  void open(int deviceIndex) {
    if (controller) {
      gameController = SDL_GameControllerOpen(deviceIndex);
      joystick = gameController ? SDL_GameControllerGetJoystick(gameController) : nullptr;
    } else {
      joystick = SDL_JoystickOpen(deviceIndex);
    }
    if (!joystick) return;
    if (gameController) {
      axisCount = 6;
      buttonCount = 11;
      povCount = 1;
    } else {
      axisCount = std::min(SDL_JoystickNumAxes(joystick), kMaxAxes);
      buttonCount = std::min(SDL_JoystickNumButtons(joystick), kMaxButtons);
      povCount = std::min(SDL_JoystickNumHats(joystick), kMaxPovs);
    }
  }

  void close() {
    // Closing the controller closes its joystick too, so just one of the two is closed here. Both
    // pointers are cleared so that a second close does nothing. The counts are kept, and
    // hasObjectAt still describes an unplugged device.
    if (gameController) SDL_GameControllerClose(gameController);
    else if (joystick) SDL_JoystickClose(joystick);
    gameController = nullptr;
    joystick = nullptr;
  }

  void readJoystick(int32_t* axesRead, uint32_t* povs, uint8_t* state) {
    for (int axis = 0; axis < axisCount; ++axis)
      axesRead[axis] = absoluteAxis(SDL_JoystickGetAxis(joystick, axis));
    for (int pov = 0; pov < povCount; ++pov) povs[pov] = povFromHat(SDL_JoystickGetHat(joystick, pov));
    for (int button = 0; button < buttonCount; ++button)
      state[JOYSTICK_BUTTON_OFFSET + button] = SDL_JoystickGetButton(joystick, button) ? 0x80 : 0;
  }

  void readController(int32_t* axesRead, uint32_t* povs, uint8_t* state) {
    auto axis = [this](SDL_GameControllerAxis which) {
      return absoluteAxis(SDL_GameControllerGetAxis(gameController, which));
    };
    // Slots 3 and 4 are not written and keep the centre value from getState. A trigger runs from 0
    // upward in SDL, so it reads 32768 when released and 65535 when fully pulled.
    axesRead[0] = axis(SDL_CONTROLLER_AXIS_LEFTX);
    axesRead[1] = axis(SDL_CONTROLLER_AXIS_LEFTY);
    axesRead[2] = axis(SDL_CONTROLLER_AXIS_RIGHTX);
    axesRead[5] = axis(SDL_CONTROLLER_AXIS_RIGHTY);
    axesRead[6] = axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    axesRead[7] = axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    // The position in this table is the button number callers see; reordering it would change
    // their button mapping. Its length has to agree with the buttonCount set in open.
    static constexpr SDL_GameControllerButton kButtons[] = {
        SDL_CONTROLLER_BUTTON_A,         SDL_CONTROLLER_BUTTON_B,
        SDL_CONTROLLER_BUTTON_X,         SDL_CONTROLLER_BUTTON_Y,
        SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
        SDL_CONTROLLER_BUTTON_BACK,      SDL_CONTROLLER_BUTTON_START,
        SDL_CONTROLLER_BUTTON_LEFTSTICK, SDL_CONTROLLER_BUTTON_RIGHTSTICK,
        SDL_CONTROLLER_BUTTON_GUIDE};
    for (size_t i = 0; i < std::size(kButtons); ++i)
      state[JOYSTICK_BUTTON_OFFSET + i] = SDL_GameControllerGetButton(gameController, kButtons[i]) ? 0x80 : 0;
    // The four pad buttons are joined into a hat value so that povFromHat serves both kinds of
    // device: up with left becomes 31500.
    Uint8 hat = SDL_HAT_CENTERED;
    if (SDL_GameControllerGetButton(gameController, SDL_CONTROLLER_BUTTON_DPAD_UP)) hat |= SDL_HAT_UP;
    if (SDL_GameControllerGetButton(gameController, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) hat |= SDL_HAT_DOWN;
    if (SDL_GameControllerGetButton(gameController, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) hat |= SDL_HAT_LEFT;
    if (SDL_GameControllerGetButton(gameController, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) hat |= SDL_HAT_RIGHT;
    povs[0] = povFromHat(hat);
  }

  SDL_JoystickGUID guid;
  bool controller;
  std::string name;
  SDL_Joystick* joystick = nullptr;
  SDL_GameController* gameController = nullptr;
  int axisCount = 0;
  int buttonCount = 0;
  int povCount = 0;
};

class SdlInputSystem final : public InputSystem {
 public:
  std::unique_ptr<InputDevice> createSystemMouse() override {
    if (!startVideo()) return nullptr;
    return std::make_unique<SdlMouse>();
  }
  std::unique_ptr<InputDevice> createSystemKeyboard() override {
    if (!startVideo()) return nullptr;
    return std::make_unique<SdlKeyboard>();
  }
  // The order is mouse, keyboard, then joysticks by SDL index. On failure the list is left as it
  // was.
  bool enumerateDevices(std::vector<std::unique_ptr<InputDevice>>* devices) override {
    if (!startVideo() || !startInputDevices()) return false;
    devices->push_back(std::make_unique<SdlMouse>());
    devices->push_back(std::make_unique<SdlKeyboard>());
    // Held over the whole loop so that no index shifts between the count and the constructor that
    // opens it.
    SDL_LockJoysticks();
    for (int index = 0; index < SDL_NumJoysticks(); ++index)
      devices->push_back(std::make_unique<SdlJoystick>(index));
    SDL_UnlockJoysticks();
    return true;
  }
};

// Without a display there are no devices to read: a headless run gets the
// scripted keyboard, mouse and one scripted pad.
ScriptedInputSystem& headlessSystem() {
  // Built once, on the first call; later calls return the same system, so changes to its scripts
  // persist.
  static ScriptedInputSystem system = [] {
    ScriptedInputSystem scripted;
    scripted.addJoystick("Scripted Pad", DeviceCapabilities{true, false, 2, 8, 1});
    return scripted;
  }();
  return system;
}

SdlInputSystem sdlSystem;
InputSystem* installed = nullptr;

}  // namespace

// A system set by setInputSystem wins and keeps video from being started here. If video cannot
// start, the SDL system is returned, and its own calls then answer null or false.
InputSystem& inputSystem() {
  if (installed) return *installed;
  if (startVideo() && videoIsHeadless()) return headlessSystem();
  return sdlSystem;
}

// Only the pointer is kept, so the replacement must outlive its use; null brings back the default
// choice.
void setInputSystem(InputSystem* replacement) { installed = replacement; }

}  // namespace host
