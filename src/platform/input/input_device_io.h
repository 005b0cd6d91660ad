#pragma once
// Reading and describing one device, shared by the mouse, the keyboard and
// the device table.

#include <cstdint>

#include "host/input/input_devices.h"
#include "platform/input/input.h"

// Reads size bytes of the device's state into buffer, acquiring a lost or
// unacquired device again. A device that cannot be acquired again reads as
// released (a pad unplugged with a button down must not hold it down); any
// other failed read keeps the buffer's contents. Returns the device's result.
int32_t INPUT_readdevice(host::InputDevice* device, void* buffer, uint32_t size);
// Fills the description record; 0 or the device's error.
int32_t INPUT_describe(host::InputDevice* device, InputDescription* record);
