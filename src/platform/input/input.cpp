// The device table: every device the input system lists, set up for its
// kind, whose states the pads read every frame.
#include "platform/input/input.h"

#include <cstring>
#include <memory>

#include "cmn/feng_support/pads.h"
#include "host/input/input_devices.h"
#include "platform/runtime/exit_handlers.h"
#include "platform/input/input_device_io.h"
#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"

namespace {

struct DeviceEntry {
  std::unique_ptr<host::InputDevice> device;
  // Kept between calls: a read that fails without losing the device leaves the last state here.
  InputDeviceState reading;
};

DeviceEntry deviceTable[INPUT_DEVICES];
int deviceCount = 0;
bool tableStarted = false;
// One record shared by all devices: each description request overwrites what an earlier caller was
// pointed to.
InputDescription tableDescription;

// The state size has to match the data format the device was given; 0 marks a kind that is not
// read at all.
uint32_t stateBytesOfKind(int kind) {
  switch (kind) {
    case host::DEVICE_OTHER:
    case host::DEVICE_JOYSTICK: return host::JOYSTICK_STATE_BYTES;
    case host::DEVICE_MOUSE: return host::MOUSE_STATE_BYTES;
    case host::DEVICE_KEYBOARD: return host::KEYBOARD_STATE_BYTES;
    default: return 0;
  }
}

int dataFormatOfKind(int kind) {
  return (kind == host::DEVICE_MOUSE || kind == host::DEVICE_KEYBOARD) ? kind : host::DEVICE_JOYSTICK;
}

// Each device is unacquired before its entry is destroyed. With the count back at 0, entryAt
// refuses every index, and a second call finds nothing to release.
void releaseTable() {
  for (int i = 0; i < deviceCount; ++i) {
    if (deviceTable[i].device) deviceTable[i].device->unacquire();
    deviceTable[i] = {};
  }
  deviceCount = 0;
  tableStarted = false;
}

void deviceTableExitHandler() { releaseTable(); }

// A device that refuses its data format or cooperative level takes no slot.
int fillTable(std::vector<std::unique_ptr<host::InputDevice>>& devices) {
  int count = 0;
  for (auto& device : devices) {
    if (count >= INPUT_DEVICES) break;
    deviceTable[count] = {};
    int kind = static_cast<int>(device->type() & 0xFF);
    if (device->setDataFormat(dataFormatOfKind(kind)) < 0) continue;
    if (device->setCooperativeLevel(kind == host::DEVICE_JOYSTICK) < 0) continue;
    // The type is copied before the move, which leaves the local pointer null.
    deviceTable[count].reading.type = device->type();
    deviceTable[count].device = std::move(device);
    // The count advances only for an accepted device, so a refused one's slot goes to the next and
    // indices have no gaps: if the second of three refuses, the third gets index 1.
    ++count;
  }
  return count;
}

DeviceEntry* entryAt(int index) {
  if (index < 0 || index >= deviceCount || !deviceTable[index].device) return nullptr;
  return &deviceTable[index];
}

}  // namespace

bool INPUT_init() {
  if (tableStarted) return true;
  for (DeviceEntry& entry : deviceTable) entry = {};
  std::vector<std::unique_ptr<host::InputDevice>> devices;
  if (!host::inputSystem().enumerateDevices(&devices)) {
    releaseTable();
    PRINT_error("INPUT_init - Error initializing\n");
    return false;
  }
  // Set even when no device was accepted, so later calls return at once with an empty table until
  // INPUT_release clears it.
  tableStarted = true;
  deviceCount = fillTable(devices);
  // Reached once for each started table; INPUT_release takes the handler off again, which keeps a
  // later start from registering it twice.
  addexithandler(deviceTableExitHandler);
  return true;
}

void INPUT_release() {
  releaseTable();
  removeexithandler(deviceTableExitHandler);
}

// The index is checked before the code, so even the count is answered only for an index that holds
// a device; an empty table gives 0. Returned pointers refer to static storage that later calls
// overwrite.
intptr_t INPUT_getstate(int index, int code) {
  DeviceEntry* entry = entryAt(index);
  if (!entry) return 0;
  switch (code) {
    case INPUT_STATE_COUNT: return deviceCount;
    case INPUT_STATE_ABOUT:
      if (INPUT_describe(entry->device.get(), &tableDescription) < 0) return 0;
      return reinterpret_cast<intptr_t>(&tableDescription);
    case INPUT_STATE_READ: {
      uint32_t bytes = stateBytesOfKind(static_cast<int>(entry->reading.type & 0xFF));
      // The result is not passed on: the caller gets the record either way, holding the fresh,
      // released or previous state.
      if (bytes) INPUT_readdevice(entry->device.get(), entry->reading.state, bytes);
      return reinterpret_cast<intptr_t>(&entry->reading);
    }
    case INPUT_STATE_AXISMODE: {
      int mode = 0;
      if (entry->device->axisMode(&mode) < 0) return 0;
      return mode;
    }
    default: PRINT_error("[INPUT] - Invalid getstate (%d)\n", code); return 0;
  }
}

bool INPUT_rumble(int index, uint16_t low, uint16_t high, uint32_t ms) {
  DeviceEntry* entry = entryAt(index);
  return entry && entry->device->rumble(low, high, ms) >= 0;
}

int APP_listinputdevices(InputDeviceRecord* records) {
  std::memset(records, 0, sizeof(InputDeviceRecord) * INPUT_LIST_RECORDS);
  int pads = GMInitPads();
  for (int i = 0; i < pads && i < INPUT_LIST_RECORDS; ++i) {
    if (GMIsPadPresent(i)) {
      // At most 79 characters are copied; the terminator comes from the zeroing above.
      std::strncpy(records[i].name, GMGetPadName(i), sizeof(records[i].name) - 1);
      records[i].device = static_cast<int16_t>(GMGetPadDevice(i));
      records[i].pad = static_cast<int16_t>(i);
    } else {
      records[i].pad = -1;
    }
    SYNCTASK_run(0);
  }
  // Marks the records past the last pad as empty: with 2 pads, records 2 to 5. A negative pad
  // count starts at 0 and so marks all six.
  for (int i = pads < 0 ? 0 : pads; i < INPUT_LIST_RECORDS; ++i) records[i].pad = -1;
  return pads > 0 ? 0 : -1;
}
