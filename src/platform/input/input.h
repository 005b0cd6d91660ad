#pragma once
// The input devices: the mouse (position and buttons from window messages,
// the wheel and the clamping added here), the keyboard (keys from the
// window's keyboard ring, modifiers from the device to turn scan codes into
// key codes) and the table of every attached device whose states the pads
// read. Lost devices are acquired again on the next read; while that fails
// they read as released.

#include <cstdint>

// State codes of the get and set calls.
constexpr int INPUT_STATE_COUNT = 1;
constexpr int INPUT_STATE_ABOUT = 2;
constexpr int INPUT_STATE_X = 3;
constexpr int INPUT_STATE_Y = 4;
constexpr int INPUT_STATE_WHEEL = 5;
constexpr int INPUT_STATE_READ = 6;
constexpr int INPUT_STATE_ACCESSMODE = 7;
constexpr int INPUT_STATE_POSITIONMODE = 8;
constexpr int INPUT_STATE_AXISMODE = 8;
constexpr int INPUT_STATE_CLAMP = 9;

// Mouse access modes and position modes.
constexpr int MOUSE_ACCESS_WINDOW = 4;
constexpr int MOUSE_ACCESS_EXCLUSIVE = 5;
constexpr int MOUSE_ACCESS_SHARED = 6;
constexpr int MOUSE_POSITION_ACCUMULATE = 2;
constexpr int MOUSE_POSITION_RAW = 3;

constexpr int INPUT_DEVICES = 32;
constexpr int INPUT_STATE_BYTES = 256;
constexpr int INPUT_NAME_CHARS = 260;

// A device's description ("about" record).
struct InputDescription {
  uint32_t type;
  uint32_t flags;  // bit 0 attached, bit 1 force feedback
  uint32_t axisMask;
  uint32_t buttonMask;
  uint32_t povMask;
  char instanceName[INPUT_NAME_CHARS];
  char productName[INPUT_NAME_CHARS];
};

struct MouseStateRecord {
  int32_t x;
  int32_t y;
  int32_t wheel;
  uint8_t buttons[4];
};
static_assert(sizeof(MouseStateRecord) == 16);

// What INPUT_getstate(index, 6) returns: the type word, then the state.
struct InputDeviceState {
  uint32_t type;
  uint8_t state[INPUT_STATE_BYTES];
};

// Mouse.
void MOUSE_init();
void MOUSE_setarea(int xmin, int ymin, int wheelMin, int xmax, int ymax, int wheelMax);
bool MOUSE_setstate(int code, int value);
// Code 2: const InputDescription*; 6: const MouseStateRecord*; 7, 8, 9: the
// mode or flag; null (0) for a failure or an invalid code.
intptr_t MOUSE_getstate(int code);

// Keyboard.
void INPUT_start();
// Code 2: const InputDescription* (null when it fails); any other code: the
// 256 key bytes (non-zero while down) by key index.
const void* KEYBOARD_getstate(int code);
// The key code of a ring entry that came without one.
uint32_t KEY_translate(int scanCode);
// Calls the installed poll function: the next key code, 0 when none.
int INPUT_poll();
// Takes every key from the ring once the main window is registered.
void KEY_flush();

// Device table.
bool INPUT_init();
// Releases the device table: the next INPUT_init lists the devices again
// (a controller plugged in or pulled out since).
void INPUT_release();
// 0 for an index without a device; code 1: the count; 2: const
// InputDescription* (0 when it fails); 6: const InputDeviceState*; 8: the
// axis mode (2 absolute, 3 relative, 0 unknown).
intptr_t INPUT_getstate(int index, int code);
// Force feedback: runs the device's motors at strengths 0-65535 for ms
// milliseconds (0 stops them); false for a device without it.
bool INPUT_rumble(int index, uint16_t low, uint16_t high, uint32_t ms);

// The front end's list of controllers: six records.
struct InputDeviceRecord {
  int16_t pad;     // -1 for none
  int16_t device;  // index in the device table
  char name[80];
};
constexpr int INPUT_LIST_RECORDS = 6;
int APP_listinputdevices(InputDeviceRecord* records);
