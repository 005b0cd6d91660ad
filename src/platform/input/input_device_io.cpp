/*
 * Reads a device's state into the caller's buffer and builds its description from its capabilities
 * and objects. A read polls, fetches the state and, if the device was lost, acquires it and
 * fetches once more. The buffer then holds a new state, a released one when acquiring fails, or
 * its earlier contents after another failure.
 */
#include "platform/input/input_device_io.h"

#include <cstring>
#include <string>

namespace {

bool needsAcquiring(int32_t result) {
  return result == host::DIERR_NOTACQUIRED || result == host::DIERR_INPUTLOST;
}

void copyName(char* destination, const std::string& name) {
  // Longer names are cut to 259 bytes to leave room for the terminator.
  size_t length = name.size() < INPUT_NAME_CHARS - 1 ? name.size() : INPUT_NAME_CHARS - 1;
  std::memcpy(destination, name.data(), length);
  destination[length] = 0;
}

// A device that is gone reads as left alone: nothing pressed, axes and POVs centred.
void fillReleased(void* buffer, uint32_t size) {
  std::memset(buffer, 0, size);
  // The size alone tells a joystick state apart; for other sizes zeros already mean released.
  if (size != host::JOYSTICK_STATE_BYTES) return;
  uint8_t* state = static_cast<uint8_t*>(buffer);
  const int32_t centre = 32768;
  const uint32_t centred = 0xFFFFFFFF;
  for (uint32_t axis = 0; axis < 8; ++axis) std::memcpy(state + 4 * axis, &centre, 4);
  for (uint32_t pov = 0; pov < 4; ++pov)
    std::memcpy(state + host::JOYSTICK_POV_OFFSET + 4 * pov, &centred, 4);
}

// The first `wanted` of `slots` object offsets, `stride` bytes apart from
// `base`, at which the device has an object.
uint32_t objectMask(host::InputDevice* device, uint32_t base, uint32_t stride, int slots, int wanted) {
  uint32_t mask = 0;
  for (int j = 0, found = 0; j < slots && found < wanted; ++j)
    if (device->hasObjectAt(base + stride * j)) {
      // The bit is the slot number, not the order of finding: axes at offsets 0 and 8 with a
      // stride of 4 give bits 0 and 2, a mask of 5.
      mask |= 1u << j;
      ++found;
    }
  return mask;
}

}  // namespace

int32_t INPUT_readdevice(host::InputDevice* device, void* buffer, uint32_t size) {
  if (needsAcquiring(device->poll()) && device->acquire() >= 0) device->poll();
  // Limits size to INPUT_STATE_BYTES; a larger one would overrun this copy.
  uint8_t saved[INPUT_STATE_BYTES];
  std::memcpy(saved, buffer, size);
  int32_t result = device->getState(buffer, size);
  if (needsAcquiring(result)) {
    int32_t acquired = device->acquire();
    if (acquired < 0) {
      fillReleased(buffer, size);
      return acquired;
    }
    result = device->getState(buffer, size);
  }
  // Also covers a second loss right after acquiring, which is not retried. Restoring the copy
  // drops anything the failed call wrote.
  if (result < 0) std::memcpy(buffer, saved, size);
  return result;
}

int32_t INPUT_describe(host::InputDevice* device, InputDescription* record) {
  std::memset(record, 0, sizeof(*record));
  record->type = device->type();
  copyName(record->instanceName, device->instanceName());
  copyName(record->productName, device->productName());
  host::DeviceCapabilities caps;
  int32_t result = device->capabilities(&caps);
  // On this failure the type and names are already filled in, while flags and masks stay 0.
  if (result < 0) return result;
  if (caps.attached) record->flags |= 1;
  if (caps.forceFeedback) record->flags |= 2;
  int kind = static_cast<int>(record->type & 0xFF);
  uint32_t buttonBase = kind == host::DEVICE_MOUSE      ? host::MOUSE_BUTTON_OFFSET
                        : kind == host::DEVICE_JOYSTICK ? host::JOYSTICK_BUTTON_OFFSET
                                                        : 0;
  // A base of 0 marks kinds whose buttons are not listed, keyboards among them. The 32 slots match
  // the bits of the mask.
  if (buttonBase) record->buttonMask = objectMask(device, buttonBase, 1, 32, caps.buttons);
  record->axisMask = objectMask(device, 0, 4, 8, caps.axes);
  record->povMask = objectMask(device, host::JOYSTICK_POV_OFFSET, 4, 4, caps.povs);
  return 0;
}
