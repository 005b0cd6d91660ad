/*
 * Builds a list of attached controllers from the input device table and turns each one's raw
 * joystick state into a GMPadState. GMInitPads must run first: it fills pads and padCount, and
 * readingOf depends on the model and usable mask stored there. GMReadPads then refreshes the
 * stored readings and GMGetPadState hands out copies; all three hold stateLock. Lookups by pad
 * number go through validPad, so a number out of range gets a neutral answer.
 */
#include "cmn/feng_support/pads.h"

#include <atomic>
#include <bit>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/input/input.h"
#include "platform/runtime/print.h"

namespace {

// Joystick state: six axes and two sliders (32 bytes), four POVs (16), then the buttons.
constexpr int kAxisX = 0, kAxisY = 1, kAxisZ = 2, kAxisRz = 5, kSlider0 = 6;
constexpr int kPovOffset = 32;
constexpr int kButtonsOffset = 48;
constexpr uint8_t kButtonDown = 0x80;
constexpr uint32_t kAttached = 1;
constexpr uint32_t kJoystickKind = 4;

struct Pad {
  int device = -1;
  char name[INPUT_NAME_CHARS] = {};
  int model = GM_PAD_MODEL_OTHER;
  uint32_t usable = 0;
  int usableCount = 0;
  // Atomic because GMIsPadPresent reads it without taking stateLock.
  std::atomic<bool> present{false};
  GMPadState state{};
};

// GMDetectPadModel returns the index into this list as the model, so the order must match
// GM_PAD_MODEL_* 0 to 2, and the names must be upper case.
constexpr const char* kModelNames[] = {"WINGMAN RUMBLE PAD", "LOGITECH DUAL ACTION", "SIDEWINDER"};

Pad pads[GM_PADS];
int padCount = 0;
// The readings are written on the input thread and read by the main thread's callers.
std::mutex stateLock;

bool validPad(int pad) { return pad >= 0 && pad < padCount; }

// The index counts 32-bit words from the start of the state; memcpy makes no demand on the
// alignment of the bytes.
int32_t axis(const uint8_t* state, int index) {
  int32_t value;
  std::memcpy(&value, state + 4 * index, sizeof value);
  return value;
}

// The angle is in hundredths of a degree clockwise from up, negative when centred. At most one bit
// is set, so a diagonal goes to the next direction clockwise: 4500 gives right, 31500 gives up.
uint32_t hatOf(int32_t hundredths) {
  if (hundredths < 0) return 0;
  if (hundredths <= 4499) return GM_HAT_UP;
  if (hundredths <= 13499) return GM_HAT_RIGHT;
  if (hundredths <= 22499) return GM_HAT_DOWN;
  if (hundredths < 31500) return GM_HAT_LEFT;
  return GM_HAT_UP;
}

GMPadState centred() { return {0, GM_PAD_AXIS_CENTRE, GM_PAD_AXIS_CENTRE, GM_PAD_AXIS_CENTRE, GM_PAD_AXIS_CENTRE, 0}; }

GMPadState readingOf(const Pad& pad, const uint8_t* state) {
  GMPadState reading = centred();
  for (int button = 0; button < GM_PAD_BUTTONS; ++button)
    if (state[kButtonsOffset + button] & kButtonDown) reading.buttons |= 1u << button;
  reading.buttons &= pad.usable;
  reading.x = axis(state, kAxisX);
  reading.y = axis(state, kAxisY);
  // Outside the dual action model, an rz of exactly 0 leaves the second stick centred. Otherwise
  // rz is its horizontal axis, and the vertical one is the slider, or z when the slider reads 0.
  const int32_t rz = axis(state, kAxisRz);
  if (pad.model == GM_PAD_MODEL_DUAL_ACTION) {
    reading.x2 = axis(state, kAxisZ);
    reading.y2 = rz;
  } else if (rz != 0) {
    const int32_t slider = axis(state, kSlider0);
    const int32_t z = axis(state, kAxisZ);
    if (slider != 0) {
      reading.x2 = rz;
      reading.y2 = slider;
    } else if (z != 0) {
      reading.x2 = rz;
      reading.y2 = z;
    }
  }
  // Word 8, at byte 32, is the first of the four POVs; the other three are not read.
  reading.hat = hatOf(static_cast<int32_t>(axis(state, kPovOffset / 4)));
  return reading;
}

}  // namespace

int GMDetectPadModel(const char* name) {
  if (!name) return GM_PAD_MODEL_OTHER;
  std::string upper(name);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (int model = 0; model < 3; ++model)
    if (upper.find(kModelNames[model]) != std::string::npos) return model;
  return GM_PAD_MODEL_OTHER;
}

int GMInitPads() {
  std::lock_guard<std::mutex> hold(stateLock);
  padCount = 0;
  if (!INPUT_init()) return 0;
  const int devices = static_cast<int>(INPUT_getstate(0, INPUT_STATE_COUNT));
  for (int index = 0; index < devices; ++index) {
    auto* about = reinterpret_cast<const InputDescription*>(INPUT_getstate(index, INPUT_STATE_ABOUT));
    if (!about || (about->type & 0xFF) != kJoystickKind || !(about->flags & kAttached)) continue;
    if (padCount == GM_PADS) {
      PRINT_print(PRINT_INPUT, "GMInitPads - controller %d \"%s\" ignored: %d pads already\n", index,
                  about->productName, GM_PADS);
      continue;
    }
    Pad& pad = pads[padCount];
    pad.device = index;
    std::memcpy(pad.name, about->productName, INPUT_NAME_CHARS);
    pad.name[INPUT_NAME_CHARS - 1] = 0;
    // The model and the usable mask must be stored before readingOf runs below, since it picks the
    // axes by one and masks the buttons with the other.
    pad.model = GMDetectPadModel(pad.name);
    pad.usable = about->buttonMask & ((1u << GM_PAD_BUTTONS) - 1);
    pad.usableCount = std::popcount(pad.usable);
    auto* reading = reinterpret_cast<const InputDeviceState*>(INPUT_getstate(index, INPUT_STATE_READ));
    pad.state = reading ? readingOf(pad, reading->state) : centred();
    pad.present = reading != nullptr;
    PRINT_print(PRINT_INPUT, "GMInitPads - pad %d: \"%s\", model %d, %d buttons\n", padCount, pad.name, pad.model,
                pad.usableCount);
    ++padCount;
  }
  // Slots filled by an earlier, longer list must not stay marked present.
  for (int index = padCount; index < GM_PADS; ++index) pads[index].present = false;
  return padCount;
}

int GMPadCount() { return padCount; }

int GMGetPadModel(int pad) { return validPad(pad) ? pads[pad].model : GM_PAD_MODEL_OTHER; }

bool GMIsPadPresent(int pad) { return validPad(pad) && pads[pad].present; }

const char* GMGetPadName(int pad) { return GMIsPadPresent(pad) ? pads[pad].name : nullptr; }

int GMGetPadLimit(int pad) { return validPad(pad) ? pads[pad].usableCount : 0; }

int GMGetPadDevice(int pad) { return validPad(pad) ? pads[pad].device : -1; }

void GMReadPads() {
  std::lock_guard<std::mutex> hold(stateLock);
  for (int index = 0; index < padCount; ++index) {
    Pad& pad = pads[index];
    auto* reading = reinterpret_cast<const InputDeviceState*>(INPUT_getstate(pad.device, INPUT_STATE_READ));
    if (!reading) {
      // Centring also releases the buttons that were held at the last good reading. Only
      // GMInitPads sets the flag again.
      pad.present = false;
      pad.state = centred();
      continue;
    }
    pad.state = readingOf(pad, reading->state);
  }
}

GMPadState GMGetPadState(int pad) {
  std::lock_guard<std::mutex> hold(stateLock);
  return validPad(pad) ? pads[pad].state : centred();
}

uint32_t GMGetPadButtons(int pad) { return GMGetPadState(pad).buttons; }
