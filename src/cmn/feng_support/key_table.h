#pragma once
// The in-game menus' key table: a handler and a flag byte per key code.

#include <cstdint>

using GMKeyHandler = void (*)(int code);

constexpr int GM_KEY_SLOTS = 256;

// Installs the handler of a key code (codes above 255 fold to code / 256 + 128)
// with its flag byte; returns the previous handler.
GMKeyHandler GMSetKeyHandler(int code, GMKeyHandler handler, uint8_t flag);
// Calls the handler of a key code with the code; false when it has none.
bool GMCallKeyHandler(int code);
