#pragma once
// The input devices object: the controller set-up pages' device list, the
// key or button of each of eleven control actions per device (shown, set by
// pressing it, reset to the defaults, saved in the device's record of the
// player-profile file "USER.LOG"), and the arrow keys and pad sticks that
// steer the pages.

#include <cstdint>
#include <string>

#include "host/com/dispatch.h"
#include "platform/input/input.h"
#include "platform/profiles/userlog.h"

constexpr host::com::InterfaceId IID_IZYVDevice = 0x5A590005;

constexpr int ZYVDEVICE_DEVICES = 6;  // 0 the keyboard, 1-5 pads
constexpr int ZYVDEVICE_ACTIONS = 11;
constexpr int ZYVDEVICE_NO_ACTION = 11;
constexpr int ZYVDEVICE_NO_DEVICE = 6;
constexpr int ZYVDEVICE_TASK_TICKS = 10;  // configure and poll tasks: period and first delay
constexpr int ZYVDEVICE_HOLD_OFF = 10;    // ticks between two poll events of one device
constexpr int32_t ZYVDEVICE_STICK_THRESHOLD = 24576;
// Poll events.
constexpr int32_t ZYVDEVICE_UP = 0, ZYVDEVICE_DOWN = 1, ZYVDEVICE_LEFT = 2, ZYVDEVICE_RIGHT = 3,
                  ZYVDEVICE_NONE = 4;

// The control slot of action i (0-10).
int ZYVDEVICE_slot(int action);
// The default key of slot s, and the default button mask of slot s for a pad kind.
int16_t ZYVDEVICE_defaultkey(int slot);
int16_t ZYVDEVICE_defaultbutton(int padKind, int slot);
// The word of table 0 naming a keyboard scan code, 0 for a key without a name.
int ZYVDEVICE_keyword(int code);
// The page's text of a key: its name, "ESC" for Escape, the digit of keys
// 2-11; empty for a key without a name.
std::string ZYVDEVICE_keytext(int code);
// The button number (1 + the lowest set bit) of a mask, 0 for none.
int ZYVDEVICE_buttonnumber(int32_t mask);

class CZYVDevice final : public host::com::DispatchObject {
 public:
  // A new object with one reference, registered as the process's device
  // object when none is; null when it cannot be made.
  static CZYVDevice* Create();
  static CZYVDevice* Registered();

  // Refills the device list (APP_listinputdevices) and writes it into the
  // page object: "keyboard" 1, and for each present device n (1 to 6)
  // "joystick<n>" 1 and "joystick<n>Name" its name.
  host::com::HRESULT GetInputDevices(host::com::IDispatch* inputArray);
  host::com::HRESULT GetInputDeviceConfig(int32_t deviceID, host::com::IDispatch* controlEventArray);
  host::com::HRESULT DefaultInputDeviceConfig(int32_t deviceID);
  host::com::HRESULT SaveInputDeviceConfig(int32_t deviceID);
  host::com::HRESULT ConfigureInputDeviceItem(int32_t deviceID, int32_t controlEvent);
  host::com::HRESULT CancelConfigureInputDevice();
  host::com::HRESULT StartDevicePoll();
  host::com::HRESULT GetDevicePoll(host::com::IDispatch* event, int32_t* success);
  host::com::HRESULT StopDevicePoll();

  // The periodic tasks (the task list calls them; tests call them as it would).
  static int KeyboardConfigureTask(int argument, int ticksLate);
  static int PadConfigureTask(int argument, int ticksLate);
  static int DevicePollTask(int argument, int ticksLate);

  bool Configuring() const { return configuring; }
  const UserLogRecord& Profile() const { return profile; }

 private:
  CZYVDevice();
  ~CZYVDevice() override;

  static bool ValidDevice(int32_t deviceID) { return deviceID >= 0 && deviceID < ZYVDEVICE_DEVICES; }
  bool Loaded(int32_t deviceID) const { return profile.number == deviceID + 1; }
  // Reads the device's record unless it is loaded; false when it cannot.
  bool Load(int32_t deviceID);
  int PadKind(int32_t deviceID) const;
  void Assign(int16_t* table, int16_t value);
  void EndConfiguration();
  void ScanKeys();
  void ReadPadButtons();
  void Poll();

  InputDeviceRecord records[INPUT_LIST_RECORDS];
  bool configuring = false;
  int32_t action = ZYVDEVICE_NO_ACTION;
  int32_t device = ZYVDEVICE_NO_DEVICE;
  // Record number 0 names no device: every device's record is read on first use.
  UserLogRecord profile{};
  int32_t pollEvents[ZYVDEVICE_DEVICES];
  int32_t holdOff[ZYVDEVICE_DEVICES] = {};
};
