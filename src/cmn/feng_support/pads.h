#pragma once
// The in-game menus' pads: the attached input devices.

constexpr int GM_PADS = 6;

// Fills the pad table from the attached devices; the pad count.
int GMInitPads();
