// Least pad table: one pad per controller of the device table, in table
// order; the pad models, ranges, dead zones and pad words are not made yet.
#include "cmn/feng_support/pads.h"

#include <atomic>
#include <cstring>

#include "platform/input/input.h"

namespace {

// Joystick state: six axes and two sliders (32 bytes), four POVs (16), then the buttons.
constexpr int kButtonsOffset = 48;
constexpr uint8_t kButtonDown = 0x80;

struct Pad {
  int device;
  char name[INPUT_NAME_CHARS];
  std::atomic<bool> present{false};
  std::atomic<uint32_t> buttons{0};
};

Pad pads[GM_PADS];
int padCount = 0;

bool validPad(int pad) { return pad >= 0 && pad < padCount; }

}  // namespace

int GMInitPads() {
  padCount = 0;
  if (!INPUT_init()) return 0;
  int devices = static_cast<int>(INPUT_getstate(0, INPUT_STATE_COUNT));
  for (int index = 0; index < devices && padCount < GM_PADS; ++index) {
    auto* about = reinterpret_cast<const InputDescription*>(INPUT_getstate(index, INPUT_STATE_ABOUT));
    if (!about || (about->type & 0xFF) != 4) continue;
    Pad& pad = pads[padCount];
    pad.device = index;
    std::memcpy(pad.name, about->productName, INPUT_NAME_CHARS);
    pad.present = true;
    pad.buttons = 0;
    ++padCount;
  }
  return padCount;
}

bool GMIsPadPresent(int pad) { return validPad(pad) && pads[pad].present; }

const char* GMGetPadName(int pad) { return GMIsPadPresent(pad) ? pads[pad].name : ""; }

int GMGetPadLimit(int pad) { return validPad(pad) ? pads[pad].device : -1; }

void GMReadPads() {
  for (int index = 0; index < padCount; ++index) {
    Pad& pad = pads[index];
    auto* reading = reinterpret_cast<const InputDeviceState*>(INPUT_getstate(pad.device, INPUT_STATE_READ));
    if (!reading) {
      pad.present = false;
      continue;
    }
    uint32_t buttons = 0;
    for (int button = 0; button < GM_PAD_BUTTONS; ++button)
      if (reading->state[kButtonsOffset + button] & kButtonDown) buttons |= 1u << button;
    pad.buttons = buttons;
  }
}

uint32_t GMGetPadButtons(int pad) { return validPad(pad) ? pads[pad].buttons.load() : 0; }
