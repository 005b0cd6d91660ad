#pragma once
// Input devices shaped as the platform's device layer drives them: a device
// is set up with a data format and a cooperative level, acquired, polled and
// read into a fixed state layout; a lost device answers INPUTLOST until it is
// acquired again. Two systems provide them: SDL2 (keyboard, mouse, joysticks
// and game controllers, rumble for force feedback) and a scripted system
// whose states, losses and failed re-acquisitions a test sets. Headless runs
// use the scripted one.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {

// Results of device calls.
constexpr int32_t DI_OK = 0;
constexpr int32_t DI_NOEFFECT = 1;
constexpr int32_t DIERR_NOTACQUIRED = static_cast<int32_t>(0x8007000C);
constexpr int32_t DIERR_INPUTLOST = static_cast<int32_t>(0x8007001E);
constexpr int32_t DIERR_UNSUPPORTED = static_cast<int32_t>(0x80004001);
constexpr int32_t DIERR_GENERIC = static_cast<int32_t>(0x80004005);
constexpr int32_t DIERR_INVALIDPARAM = static_cast<int32_t>(0x80070057);

// Kinds (the low byte of the device type word).
constexpr int DEVICE_OTHER = 1;
constexpr int DEVICE_MOUSE = 2;
constexpr int DEVICE_KEYBOARD = 3;
constexpr int DEVICE_JOYSTICK = 4;

// State layouts by data format: the mouse's 16 bytes (x, y, wheel, four
// buttons), the keyboard's 256 key bytes, the joystick's 80 bytes (six axes,
// two sliders, four POVs, 32 buttons). Axes are 0-65535 with the centre at
// 32768 for joysticks, movements for the mouse; a pressed button is 0x80;
// a centred POV is 0xFFFFFFFF, otherwise hundredths of a degree.
constexpr uint32_t MOUSE_STATE_BYTES = 16;
constexpr uint32_t KEYBOARD_STATE_BYTES = 256;
constexpr uint32_t JOYSTICK_STATE_BYTES = 80;
constexpr uint32_t JOYSTICK_POV_OFFSET = 32;
constexpr uint32_t JOYSTICK_BUTTON_OFFSET = 48;
constexpr uint32_t MOUSE_BUTTON_OFFSET = 12;

// Axis modes.
constexpr int AXIS_ABSOLUTE = 2;
constexpr int AXIS_RELATIVE = 3;

struct DeviceCapabilities {
  bool attached;
  bool forceFeedback;
  int axes;
  int buttons;
  int povs;
};

class InputDevice {
 public:
  virtual ~InputDevice() = default;

  // The device type word: the kind in the low byte, the sub-type above.
  virtual uint32_t type() = 0;
  virtual std::string instanceName() = 0;
  virtual std::string productName() = 0;
  virtual int32_t capabilities(DeviceCapabilities* capabilities) = 0;
  // True when the device has an object at the state offset of the data format set.
  virtual bool hasObjectAt(uint32_t offset) = 0;

  // The state layout of a kind (DEVICE_MOUSE, DEVICE_KEYBOARD, DEVICE_JOYSTICK).
  virtual int32_t setDataFormat(int kind) = 0;
  virtual int32_t setCooperativeLevel(bool exclusive) = 0;
  virtual int32_t setAxisMode(int mode) = 0;
  virtual int32_t axisMode(int* mode) = 0;

  virtual int32_t acquire() = 0;
  virtual int32_t unacquire() = 0;
  virtual int32_t poll() = 0;
  // Fills size bytes of the state layout; a failed read leaves the buffer as it was.
  virtual int32_t getState(void* buffer, uint32_t size) = 0;

  // Runs the motors at strengths 0-65535 for ms milliseconds (0 stops them);
  // DIERR_UNSUPPORTED for a device without force feedback.
  virtual int32_t rumble(uint16_t low, uint16_t high, uint32_t ms) = 0;
};

class InputSystem {
 public:
  virtual ~InputSystem() = default;

  virtual std::unique_ptr<InputDevice> createSystemMouse() = 0;
  virtual std::unique_ptr<InputDevice> createSystemKeyboard() = 0;
  // Every device, attached or not: the mouse, the keyboard, then the
  // controllers. False when the system cannot list its devices.
  virtual bool enumerateDevices(std::vector<std::unique_ptr<InputDevice>>* devices) = 0;
};

// The installed system: SDL2 with a display, the scripted system without one,
// unless a test installed another.
InputSystem& inputSystem();
// Installs a system; null puts the default back.
void setInputSystem(InputSystem* replacement);

}  // namespace host
