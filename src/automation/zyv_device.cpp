/*
 * Lists the keyboard and pads for the controller set-up pages, lets the player assign a key or
 * button by pressing it, and turns arrow keys and sticks into steering events. The configuration
 * methods share one profile record in memory, which Load fills for a device and
 * SaveInputDeviceConfig writes back. Assignment and polling run in periodic tasks that reach their
 * object through registeredDevice and report by firing an event. GetInputDevices must have filled
 * the device list before a pad is polled, and GetDevicePoll then collects what Poll stored.
 */
#include "automation/zyv_device.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include "automation/frontend_services.h"
#include "automation/type_library.h"
#include "cmn/feng_support/pads.h"
#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"
#include "platform/text/wordapi.h"

using namespace host::com;

namespace {

// The tasks are static functions that get no object argument, so they find their object here. The
// first object made takes the place, and a later one leaves it alone while it is taken.
CZYVDevice* registeredDevice = nullptr;

constexpr const char* kConfigChanged = "ControlConfigChanged";
constexpr const char* kInputDetected = "DeviceInputDetected";

// The index is the page's action number, the value a slot in the record's key and pad tables:
// action 5 uses slot 10, action 10 uses slot 9. Slots 0-3, 11, 12 and 17 belong to no action.
constexpr int kSlots[ZYVDEVICE_ACTIONS] = {4, 5, 6, 7, 8, 10, 13, 14, 15, 16, 9};

// Indexed by slot, not by action; -1 leaves the slot without a key. Slots 0-3 hold the same four
// arrow codes that kPollKeys reads.
constexpr int16_t kDefaultKeys[USERLOG_ACTIONS] = {200, 208, 203, 205, 46, 45, 57, 44, 1,
                                                   33,  30,  -1,  -1,  29, 210, 2, 31, -1};
constexpr int16_t kDefaultButtons[3][USERLOG_ACTIONS] = {
    {0, 0, 0, 0, 2, 1, 4, 8, 512, 256, 64, -1, -1, 32, 16, 128, 2048, -1},  // pad kind 1
    {0, 0, 0, 0, 1, 8, 2, 16, 512, -1, 4, -1, -1, 128, 64, 32, -1, -1},     // pad kind 2
    {0, 0, 0, 0, 1, 8, 2, 16, 256, -1, 4, -1, -1, 128, 64, 32, 2048, -1},   // any other kind
};

// Key names: codes 1-83 have word 198 + code except these; the named
// extended keys have their own words.
constexpr int kUnnamedLowCodes[] = {12, 13, 14, 15, 28, 55, 69, 70};
// Pairs of scan code and word, the word being the code plus 70 in each row. A code above 83 that
// is missing here has no name, so ScanKeys will not assign it.
constexpr int kExtendedCodes[][2] = {{157, 227}, {181, 251}, {184, 254}, {199, 269}, {200, 270},
                                     {201, 271}, {203, 273}, {205, 275}, {207, 277}, {208, 278},
                                     {209, 279}, {210, 280}, {211, 281}};
constexpr int kKeyNameCodes = 224;
constexpr int kEscapeCode = 1;
constexpr int kFirstRefused = 59, kLastRefused = 87;  // function keys and the keypad
// The arrow keys the poll reads, with their events, in the order they are asked.
constexpr int kPollKeys[][2] = {{205, ZYVDEVICE_RIGHT}, {203, ZYVDEVICE_LEFT}, {208, ZYVDEVICE_DOWN},
                                {200, ZYVDEVICE_UP}};

CZYVDevice& deviceOf(DispatchObject& self) { return static_cast<CZYVDevice&>(self); }

HRESULT devicePoll(DispatchObject& self, uint16_t, const DispParams& params, Variant* result) {
  IDispatch* event = nullptr;
  HRESULT read = argObject(params, 0, &event);
  if (FAILED(read)) return read;
  int32_t success = 0;
  const HRESULT status = deviceOf(self).GetDevicePoll(event, &success);
  resultInt(result, success);
  return status;
}

template <HRESULT (CZYVDevice::*method)(int32_t, IDispatch*)>
HRESULT deviceAndObject(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
  int32_t id = 0;
  IDispatch* object = nullptr;
  HRESULT read = argInt(params, 0, &id);
  if (SUCCEEDED(read)) read = argObject(params, 1, &object);
  return FAILED(read) ? read : (deviceOf(self).*method)(id, object);
}

HRESULT configureItem(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
  int32_t id = 0;
  int32_t action = 0;
  HRESULT read = argInt(params, 0, &id);
  if (SUCCEEDED(read)) read = argInt(params, 1, &action);
  return FAILED(read) ? read : deviceOf(self).ConfigureInputDeviceItem(id, action);
}

const std::vector<DispatchObject::Member>& deviceMembers() {
  using typelib::M;
  static const typelib::Handler kHandlers[] = {
      {"GetInputDevices", M, memberHandler<&CZYVDevice::GetInputDevices>},
      {"GetInputDeviceConfig", M, deviceAndObject<&CZYVDevice::GetInputDeviceConfig>},
      {"DefaultInputDeviceConfig", M, memberHandler<&CZYVDevice::DefaultInputDeviceConfig>},
      {"SaveInputDeviceConfig", M, memberHandler<&CZYVDevice::SaveInputDeviceConfig>},
      {"ConfigureInputDeviceItem", M, configureItem},
      {"CancelConfigureInputDevice", M, memberHandler<&CZYVDevice::CancelConfigureInputDevice>},
      {"StartDevicePoll", M, memberHandler<&CZYVDevice::StartDevicePoll>},
      {"GetDevicePoll", M, devicePoll},
      {"StopDevicePoll", M, memberHandler<&CZYVDevice::StopDevicePoll>},
  };
  // Built once, on the first call, and static because the constructor hands a pointer into it to
  // the base class.
  static const std::vector<DispatchObject::Member> table =
      typelib::TYPELIB_membertable("IZYVDevice", kHandlers, nullptr);
  return table;
}

// A page property from a text (a property the page object lacks is skipped).
void putText(IDispatch* object, const char* name, const std::string& text) {
  BSTR wide = AnsiToWide(text.c_str());
  if (!wide) return;
  putProperty(object, name, variantText(wide));
  SysFreeString(wide);
}

// Compares by signed difference so that a wrapped tick counter still orders correctly: a hold-off
// set at 0xFFFFFFFB ends at 5, and 5 - 0xFFFFFFFB is 10, so it is not yet past. Equal times count
// as not before.
bool before(int32_t time, uint32_t now) { return static_cast<int32_t>(static_cast<uint32_t>(time) - now) < 0; }

}  // namespace

int ZYVDEVICE_slot(int action) { return action >= 0 && action < ZYVDEVICE_ACTIONS ? kSlots[action] : -1; }

int16_t ZYVDEVICE_defaultkey(int slot) { return slot >= 0 && slot < USERLOG_ACTIONS ? kDefaultKeys[slot] : -1; }

int16_t ZYVDEVICE_defaultbutton(int padKind, int slot) {
  if (slot < 0 || slot >= USERLOG_ACTIONS) return -1;
  const int row = padKind == 1 ? 0 : padKind == 2 ? 1 : 2;
  return kDefaultButtons[row][slot];
}

// Code 30 gives word 228, code 12 gives 0, and code 200 gives 270 from the extended table.
int ZYVDEVICE_keyword(int code) {
  if (code >= 1 && code <= 83) {
    for (int unnamed : kUnnamedLowCodes)
      if (code == unnamed) return 0;
    return 198 + code;
  }
  if (code < 0 || code >= kKeyNameCodes) return 0;
  for (const auto& [extended, word] : kExtendedCodes)
    if (code == extended) return word;
  return 0;
}

std::string ZYVDEVICE_keytext(int code) {
  const int word = ZYVDEVICE_keyword(code);
  if (word == 0) return std::string();
  if (code == kEscapeCode) return "ESC";
  // Digit keys skip the word table: code 2 gives "1", code 10 gives "9", and code 11 wraps to "0".
  if (code >= 2 && code <= 11) return std::to_string((code - 1) % 10);
  const char* text = WORDAPI_text(0, word);
  return text ? text : "";
}

// A mask of 512 has bit 9 set and gives button 10. The first test also turns away the -1 of an
// unassigned slot, and keeps the loop from running on a mask with no bit to find.
int ZYVDEVICE_buttonnumber(int32_t mask) {
  if (mask <= 0) return 0;
  int bit = 0;
  while (!(mask & (1 << bit))) ++bit;
  return bit + 1;
}

CZYVDevice::CZYVDevice() : DispatchObject(IID_IZYVDevice, deviceMembers().data(), deviceMembers().size()) {
  for (InputDeviceRecord& record : records) {
    record = InputDeviceRecord{};
    // A negative pad number marks the record as absent, so listing and polling skip it until
    // APP_listinputdevices fills it in.
    record.pad = -1;
  }
  // Zero is the code for up, so an empty entry needs the explicit NONE value.
  for (int32_t& event : pollEvents) event = ZYVDEVICE_NONE;
  if (!registeredDevice) registeredDevice = this;
}

CZYVDevice::~CZYVDevice() {
  if (registeredDevice == this) {
    registeredDevice = nullptr;
    SYNCTASK_remove(KeyboardConfigureTask);
    SYNCTASK_remove(PadConfigureTask);
    SYNCTASK_remove(DevicePollTask);
  }
}

CZYVDevice* CZYVDevice::Create() { return new (std::nothrow) CZYVDevice(); }

CZYVDevice* CZYVDevice::Registered() { return registeredDevice; }

HRESULT CZYVDevice::GetInputDevices(IDispatch* inputArray) {
  // Refreshed even when no page object is given, because Poll relies on these records to know
  // which pads are present.
  APP_listinputdevices(records);
  if (!inputArray) return S_OK;
  putProperty(inputArray, "keyboard", variantInt(1));
  for (int n = 1; n <= INPUT_LIST_RECORDS; ++n) {
    const InputDeviceRecord& record = records[n - 1];
    if (record.pad < 0) continue;
    char property[32];
    std::snprintf(property, sizeof(property), "joystick%d", n);
    putProperty(inputArray, property, variantInt(1));
    std::snprintf(property, sizeof(property), "joystick%dName", n);
    // The name may fill its whole field with no terminator, so the copy is bounded by the field
    // size and has one byte more.
    char name[sizeof(record.name) + 1] = {};
    std::snprintf(name, sizeof(name), "%.*s", static_cast<int>(sizeof(record.name)), record.name);
    putText(inputArray, property, name);
  }
  return S_OK;
}

bool CZYVDevice::Load(int32_t deviceID) {
  if (Loaded(deviceID)) return true;
  // Read into a local first, so a failed read leaves the loaded record as it was. A successful one
  // replaces it, along with changes not yet saved for the previous device.
  UserLogRecord read{};
  if (!USERLOG_read(deviceID + 1, &read)) {
    PRINT_print(PRINT_GENERAL, "CZYVDevice::Load - no profile record %d\n", deviceID + 1);
    return false;
  }
  profile = read;
  return true;
}

int CZYVDevice::PadKind(int32_t deviceID) const {
  return deviceID == 0 ? GM_PAD_MODEL_OTHER : GMGetPadModel(deviceID - 1);
}

// Writes "Action1" to "Action11" into the page object: a text for the keyboard, a button number
// for a pad, and an empty text where nothing is assigned.
HRESULT CZYVDevice::GetInputDeviceConfig(int32_t deviceID, IDispatch* controlEventArray) {
  if (!ValidDevice(deviceID)) return S_FALSE;
  // Without its own record the device shows nothing rather than another device's keys.
  if (!Load(deviceID)) return S_FALSE;
  if (!controlEventArray) return S_OK;
  for (int i = 0; i < ZYVDEVICE_ACTIONS; ++i) {
    const int slot = kSlots[i];
    char property[24];
    std::snprintf(property, sizeof(property), "Action%d", i + 1);
    if (deviceID == 0) {
      const int key = profile.keys[slot];
      putText(controlEventArray, property, key > 0 ? ZYVDEVICE_keytext(key) : std::string());
      continue;
    }
    const int button = ZYVDEVICE_buttonnumber(profile.pads[slot]);
    // A button beyond what this pad has is shown as empty: mask 2048 is button 12, which a pad
    // with ten buttons lacks.
    if (button == 0 || button > GMGetPadLimit(deviceID - 1))
      putText(controlEventArray, property, std::string());
    else
      putProperty(controlEventArray, property, variantInt(button));
  }
  return S_OK;
}

// Resets both tables in memory only; SaveInputDeviceConfig must follow to keep the result. If the
// device's record is not the loaded one, nothing changes and no event is fired.
HRESULT CZYVDevice::DefaultInputDeviceConfig(int32_t deviceID) {
  if (!ValidDevice(deviceID)) return S_FALSE;
  if (!Loaded(deviceID)) return S_OK;
  const int kind = PadKind(deviceID);
  for (int slot = 0; slot < USERLOG_ACTIONS; ++slot) {
    profile.keys[slot] = kDefaultKeys[slot];
    profile.pads[slot] = ZYVDEVICE_defaultbutton(kind, slot);
  }
  FRONTEND_services().FireEvent(kConfigChanged);
  return S_OK;
}

HRESULT CZYVDevice::SaveInputDeviceConfig(int32_t deviceID) {
  if (!ValidDevice(deviceID)) return S_FALSE;
  // The record in memory belongs to another device or to none, so there is nothing of this device
  // to write.
  if (!Loaded(deviceID)) return S_OK;
  return USERLOG_write(profile) == 0 ? S_OK : S_FALSE;
}

HRESULT CZYVDevice::ConfigureInputDeviceItem(int32_t deviceID, int32_t controlEvent) {
  if (!ValidDevice(deviceID) || controlEvent < 0 || controlEvent >= ZYVDEVICE_ACTIONS) {
    // A refused request fires the same event that ends an assignment, so the page hears an answer
    // in both cases.
    FRONTEND_services().FireEvent(kConfigChanged);
    return S_OK;
  }
  // A request made during an assignment is dropped without an event, and the running one keeps its
  // action and device.
  if (configuring) return S_OK;
  // An assignment goes into the device's own record, never into another's.
  if (!Load(deviceID)) {
    FRONTEND_services().FireEvent(kConfigChanged);
    return S_OK;
  }
  configuring = true;
  action = controlEvent;
  device = deviceID;
  KEY_flush();
  SYNCTASK_add(deviceID == 0 ? KeyboardConfigureTask : PadConfigureTask, ZYVDEVICE_TASK_TICKS, ZYVDEVICE_TASK_TICKS);
  return S_OK;
}

// Only clears the state. The configure task finds configuring false on its next run and calls
// EndConfiguration, which removes the task and fires the event.
HRESULT CZYVDevice::CancelConfigureInputDevice() {
  if (configuring) {
    configuring = false;
    action = ZYVDEVICE_NO_ACTION;
    device = ZYVDEVICE_NO_DEVICE;
  }
  return S_OK;
}

HRESULT CZYVDevice::StartDevicePoll() {
  for (int32_t& event : pollEvents) event = ZYVDEVICE_NONE;
  for (int32_t& time : holdOff) time = 0;
  SYNCTASK_add(DevicePollTask, ZYVDEVICE_TASK_TICKS, ZYVDEVICE_TASK_TICKS);
  return S_OK;
}

// Hands out one stored event per call, lowest device number first, and clears it even when no
// event object is given. Repeated calls drain the rest until success stays 0.
HRESULT CZYVDevice::GetDevicePoll(IDispatch* event, int32_t* success) {
  if (!success) return E_POINTER;
  *success = 0;
  for (int id = 0; id < ZYVDEVICE_DEVICES; ++id) {
    if (pollEvents[id] == ZYVDEVICE_NONE) continue;
    if (event) {
      putProperty(event, "deviceID", variantInt(id));
      putProperty(event, "event", variantInt(pollEvents[id]));
    }
    pollEvents[id] = ZYVDEVICE_NONE;
    *success = 1;
    break;
  }
  return S_OK;
}

// Events already stored stay available to GetDevicePoll until StartDevicePoll clears them.
HRESULT CZYVDevice::StopDevicePoll() {
  SYNCTASK_remove(DevicePollTask);
  return S_OK;
}

// Keeps a value in one slot at a time by taking it from the others. With the default keys, giving
// key 46 to action 1 sets slot 5 to 46 and slot 4, which held it, to -1. The action must be 0-10,
// as the "no action" value lies outside kSlots.
void CZYVDevice::Assign(int16_t* table, int16_t value) {
  const int slot = kSlots[action];
  for (int other = 0; other < USERLOG_ACTIONS; ++other)
    if (other != slot && table[other] == value) table[other] = -1;
  table[slot] = value;
}

void CZYVDevice::EndConfiguration() {
  configuring = false;
  action = ZYVDEVICE_NO_ACTION;
  device = ZYVDEVICE_NO_DEVICE;
  SYNCTASK_remove(KeyboardConfigureTask);
  SYNCTASK_remove(PadConfigureTask);
  // Fired last, when the state is clear and the tasks are gone, so a handler that starts a new
  // assignment does not have it undone here.
  FRONTEND_services().FireEvent(kConfigChanged);
}

void CZYVDevice::ScanKeys() {
  const auto* keys = static_cast<const uint8_t*>(KEYBOARD_getstate(0));
  int pressed = 0;  // 0: a refusal
  // The highest pressed code decides. With 30 and 60 down the result is refused, while with 60 and
  // 200 down it is 200. A refusal leaves the task running to look again.
  for (int code = 1; keys && code < INPUT_STATE_BYTES; ++code)
    if (keys[code]) pressed = code >= kFirstRefused && code <= kLastRefused ? 0 : code;
  if (pressed == 0 || ZYVDEVICE_keyword(pressed) == 0) return;
  Assign(profile.keys, static_cast<int16_t>(pressed));
  EndConfiguration();
}

void CZYVDevice::ReadPadButtons() {
  GMReadPads();
  const uint32_t mask = GMGetPadButtons(device - 1);
  // With no button down the assignment stays open and the task tries again on its next run.
  if (mask == 0) return;
  Assign(profile.pads, static_cast<int16_t>(mask));
  EndConfiguration();
}

int CZYVDevice::KeyboardConfigureTask(int, int) {
  CZYVDevice* self = registeredDevice;
  if (!self) {
    SYNCTASK_remove(KeyboardConfigureTask);
    return 0;
  }
  // Reached after a cancel, which leaves the removal of the task and the event to this run.
  if (!self->configuring)
    self->EndConfiguration();
  else
    self->ScanKeys();
  return 0;
}

int CZYVDevice::PadConfigureTask(int, int) {
  CZYVDevice* self = registeredDevice;
  if (!self) {
    SYNCTASK_remove(PadConfigureTask);
    return 0;
  }
  if (!self->configuring)
    self->EndConfiguration();
  else
    self->ReadPadButtons();
  return 0;
}

// Stores at most one direction per device, replacing one not yet fetched, and fires a single event
// however many devices moved.
void CZYVDevice::Poll() {
  FrontEndServices& services = FRONTEND_services();
  if (!services.HasMainWindow()) return;
  const uint32_t now = services.Ticks();
  const int32_t later = static_cast<int32_t>(now + ZYVDEVICE_HOLD_OFF);
  bool detected = false;
  // The limit itself is still held off: an event at tick 100 sets 110, so a poll at 110 is skipped
  // and one at 111 is taken.
  if (before(holdOff[0], now)) {
    const auto* keys = static_cast<const uint8_t*>(KEYBOARD_getstate(0));
    for (const auto& [code, event] : kPollKeys) {
      if (!keys || !keys[code]) continue;
      pollEvents[0] = event;
      holdOff[0] = later;
      detected = true;
      break;
    }
  }
  GMReadPads();
  for (int id = 1; id < ZYVDEVICE_DEVICES; ++id) {
    if (records[id - 1].pad < 0 || !before(holdOff[id], now)) continue;
    const GMPadState state = GMGetPadState(id - 1);
    const int32_t dx = state.x - GM_PAD_AXIS_CENTRE;
    const int32_t dy = state.y - GM_PAD_AXIS_CENTRE;
    int32_t event = ZYVDEVICE_NONE;
    // Sideways movement is tested first and wins on a diagonal. An offset of exactly 24576 from
    // the centre is still ignored.
    if (dx > ZYVDEVICE_STICK_THRESHOLD) {
      event = ZYVDEVICE_RIGHT;
      PRINT_print(PRINT_INPUT, "joypress %d %d\n", dx, dy);
    } else if (dx < -ZYVDEVICE_STICK_THRESHOLD) {
      event = ZYVDEVICE_LEFT;
    } else if (dy > ZYVDEVICE_STICK_THRESHOLD) {
      event = ZYVDEVICE_DOWN;
    } else if (dy < -ZYVDEVICE_STICK_THRESHOLD) {
      event = ZYVDEVICE_UP;
    }
    if (event != ZYVDEVICE_NONE) {
      pollEvents[id] = event;
      detected = true;
    }
    if (detected) holdOff[id] = later;
  }
  if (detected) FRONTEND_services().FireEvent(kInputDetected);
}

int CZYVDevice::DevicePollTask(int, int) {
  if (registeredDevice)
    registeredDevice->Poll();
  else
    SYNCTASK_remove(DevicePollTask);
  return 0;
}
