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

// A pad script: the states of user controllers by simulation step, as text.
// One state a line, "STEP SLOT BUTTONS [KEY=VALUE ...]"; '#' starts a
// comment. STEP counts the input frames of the match from 0, SLOT is the
// controller slot 0-11; a slot's state holds until its next line, and every
// slot named is connected from step 0. BUTTONS is "-" for none, a number
// (the 14 button bits) or names joined by '+': pass 0x2, saucer 0x4, shoot
// 0x8, check 0x10, stamp 0x40, stickcheck 0x80, override 0x400, modifier
// 0x800, burst 0x2000. Keys: aim=DIRECTION[/MODE] (1/256 of a turn, aim
// mode 1-3, 1 when left out), second=DIRECTION, stick=DIRECTION/DEFLECTION
// (the right stick), and the options "switch" (the switch button switches
// players) and "fixed" (a fixed position). The words are the input frame's.
class PadScript {
 public:
  struct Words {
    uint32_t word0 = 0;
    uint32_t word1 = 0;
  };

  // Reads the text; a malformed line refuses the whole script (the error
  // names the line) and the script then holds nothing.
  bool parse(const std::string& text, std::string* error);
  // The same from a file.
  bool load(const std::string& path, std::string* error);
  bool empty() const { return entries.empty(); }
  // The slots the script names (bit i for slot i).
  uint16_t mask() const { return slots; }
  // The slot's words at the step (0 before its first line).
  Words words(int step, int slot) const;
  // The last step at which a state changes.
  int lastStep() const;

 private:
  struct Entry {
    int step;
    int slot;
    Words words;
  };
  std::vector<Entry> entries;  // by step, in the order given
  uint16_t slots = 0;
};

}  // namespace host
