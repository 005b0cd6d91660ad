#pragma once
// The scripted input system: devices whose state a test (or a headless run)
// sets, and whose loss, failed re-acquisition, refused data format or
// cooperative level can be injected. Each device reads its script, which the
// system keeps, so the script outlives the devices handed out. Scripts may be
// changed from one thread while another reads the devices.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/input/input_devices.h"

namespace host {

class DeviceScript {
 public:
  DeviceScript(uint32_t type, std::string name, DeviceCapabilities capabilities);

  uint32_t type() const { return deviceType; }
  const std::string& name() const { return deviceName; }
  const DeviceCapabilities& capabilities() const { return caps; }

  // The whole state layout (bytes past the layout's size are ignored).
  void setState(const void* bytes, uint32_t size);
  // Keyboard: key index down or up.
  void setKey(int index, bool down);
  // Joystick: axis 0-7 (six axes then two sliders), button 0-31, POV 0-3.
  void setAxis(int axis, int32_t value);
  void setButton(int button, bool down);
  void setPov(int pov, uint32_t value);
  // Mouse: movement and wheel since the last read, buttons 0-3.
  void moveMouse(int32_t dx, int32_t dy, int32_t wheel);
  void setMouseButton(int button, bool down);

  // The device is lost: its next poll or read answers INPUTLOST and it needs acquiring again.
  void lose();
  // While set, acquiring fails.
  void failAcquire(bool fail);
  // While set, setting the data format or the cooperative level fails.
  void refuseDataFormat(bool refuse);
  void refuseCooperativeLevel(bool refuse);
  // How often the device was acquired.
  int acquisitions() const;
  // The last rumble asked for (low, high, ms).
  void lastRumble(uint16_t* low, uint16_t* high, uint32_t* ms) const;

 private:
  friend class ScriptedDevice;

  uint32_t deviceType;
  std::string deviceName;
  DeviceCapabilities caps;
  mutable std::mutex lock;
  uint8_t state[KEYBOARD_STATE_BYTES] = {};
  bool acquired = false;
  bool lost = false;
  bool acquireFails = false;
  bool dataFormatRefused = false;
  bool cooperativeLevelRefused = false;
  int acquireCount = 0;
  uint16_t rumbleLow = 0;
  uint16_t rumbleHigh = 0;
  uint32_t rumbleMs = 0;
};

class ScriptedInputSystem final : public InputSystem {
 public:
  // The system mouse and keyboard, and no controller.
  ScriptedInputSystem();

  DeviceScript& mouse() { return *mouseScript; }
  DeviceScript& keyboard() { return *keyboardScript; }
  // Adds a controller after those already added; the reference stays valid.
  DeviceScript& addJoystick(const std::string& name, DeviceCapabilities capabilities);

  std::unique_ptr<InputDevice> createSystemMouse() override;
  std::unique_ptr<InputDevice> createSystemKeyboard() override;
  bool enumerateDevices(std::vector<std::unique_ptr<InputDevice>>* devices) override;

 private:
  std::shared_ptr<DeviceScript> mouseScript;
  std::shared_ptr<DeviceScript> keyboardScript;
  std::vector<std::shared_ptr<DeviceScript>> joysticks;
};

}  // namespace host
