#pragma once
// The in-game key table: a handler and an enable byte per key slot. A key
// code below 256 uses its own slot, a higher (extended) code the slot
// (code >> 8) + 128; codes whose slot would lie past the table are refused.
// While a slot's enable byte is 0 its handler cannot be replaced.

#include <cstdint>

using GMKeyHandler = void (*)(int code);

constexpr int GM_KEY_SLOTS = 272;

// The slot of a key code, -1 for a negative code or one past the table.
int GMKeySlot(int code);
// When the key's slot is enabled, installs the handler with the new enable
// byte and returns the previous handler; when it is disabled (or the code
// has no slot) changes nothing and returns the handler it was given.
GMKeyHandler GMSetKeyHandler(int code, GMKeyHandler handler, uint8_t enable);
// Calls the handler of a key code with the code; false when it has none.
bool GMCallKeyHandler(int code);
// Every slot enabled again (match start and end); the handlers stay.
void GMEnableAllKeys();
// The key handlers on and off: the input task calls them only while on.
void GMSetInputFlag();
void GMClearInputFlag();
bool GMInputFlagOn();
