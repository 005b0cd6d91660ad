#pragma once
// The in-game pads: up to six attached controllers of the device table, their
// models, usable buttons and the state of their last reading (buttons, two
// sticks measured from the centre, the point-of-view hat).

#include <cstdint>

constexpr int GM_PADS = 6;
constexpr int GM_PAD_BUTTONS = 16;
constexpr int32_t GM_PAD_AXIS_MIN = 0;
constexpr int32_t GM_PAD_AXIS_MAX = 0xFFFF;
constexpr int32_t GM_PAD_AXIS_CENTRE = 0x8000;
// Squared stick lengths (of the halved offsets) below which a stick is at
// rest, and below which it is half pushed: 5461^2 and 10922^2.
constexpr int32_t GM_PAD_DEAD_ZONE = 29822521;
constexpr int32_t GM_PAD_HALF_ZONE = 119290084;
static_assert(GM_PAD_DEAD_ZONE == 5461 * 5461 && GM_PAD_HALF_ZONE == 10922 * 10922);

// Hat bits.
constexpr uint32_t GM_HAT_UP = 1;
constexpr uint32_t GM_HAT_RIGHT = 2;
constexpr uint32_t GM_HAT_DOWN = 4;
constexpr uint32_t GM_HAT_LEFT = 8;

// Pad models.
constexpr int GM_PAD_MODEL_RUMBLE = 0;
constexpr int GM_PAD_MODEL_DUAL_ACTION = 1;
constexpr int GM_PAD_MODEL_SIDEWINDER = 2;
constexpr int GM_PAD_MODEL_OTHER = 4;

struct GMPadState {
  uint32_t buttons;  // bit j while button j (below 16) is down, within the usable buttons
  int32_t x, y;      // first stick
  int32_t x2, y2;    // second stick
  uint32_t hat;      // GM_HAT_* bits
};

// Starts the device table and takes every attached controller, up to six,
// in table order; the pad count.
int GMInitPads();
// The number of pads GMInitPads took.
int GMPadCount();
// The pad's model from its device name: upper-cased, the first of the three
// known model names it contains, else GM_PAD_MODEL_OTHER.
int GMDetectPadModel(const char* name);
int GMGetPadModel(int pad);
// True while the pad's state could be read.
bool GMIsPadPresent(int pad);
// The controller's name when attached, else null.
const char* GMGetPadName(int pad);
// The number of usable buttons (0 for no pad).
int GMGetPadLimit(int pad);
// The pad's index in the device table (-1 for none).
int GMGetPadDevice(int pad);
// Reads every pad's device state; a pad whose state cannot be read is no
// longer present. Runs on the input thread (the sampler).
void GMReadPads();
// The last reading (centred and released for no pad).
GMPadState GMGetPadState(int pad);
uint32_t GMGetPadButtons(int pad);
