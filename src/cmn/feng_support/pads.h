#pragma once
// The in-game menus' pads: the attached controllers.

constexpr int GM_PADS = 6;

// Starts the device table and fills the pad table from its controllers; the pad count.
int GMInitPads();
// True when pad n has a controller.
bool GMIsPadPresent(int pad);
// The controller's name ("" for none).
const char* GMGetPadName(int pad);
// The controller's index in the device table (-1 for none).
int GMGetPadLimit(int pad);
