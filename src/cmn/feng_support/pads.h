#pragma once
// The in-game menus' pads: the attached controllers and their sampled state.

#include <cstdint>

constexpr int GM_PADS = 6;
constexpr int GM_PAD_BUTTONS = 16;

// Starts the device table and fills the pad table from its controllers; the pad count.
int GMInitPads();
// True when pad n has a controller whose state could be read.
bool GMIsPadPresent(int pad);
// The controller's name ("" for none).
const char* GMGetPadName(int pad);
// The controller's index in the device table (-1 for none).
int GMGetPadLimit(int pad);
// Reads every pad's device state; a pad whose state cannot be read is no
// longer present. Runs on the input thread (the sampler).
void GMReadPads();
// The buttons of the pad's last reading: bit j while button j (below 16) is down.
uint32_t GMGetPadButtons(int pad);
