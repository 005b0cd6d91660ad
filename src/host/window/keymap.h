#pragma once
// The keys of the host's keyboard as the window messages and the keyboard
// device name them: a virtual key, a PC scan code (set 1) and whether the key
// is one of the extended twins (right Ctrl and Alt, the cursor block, keypad
// Enter and divide). The keyboard device's key index is the scan code with bit
// 7 set for an extended key.

#include <cstdint>

namespace host {

struct KeyInfo {
  uint8_t virtualKey;  // 0: a key without a virtual key
  uint8_t scanCode;
  bool extended;
};

// The key of an SDL scan code. With numLock off the keypad digits give their
// navigation keys' virtual keys, as on the machine the messages mimic.
KeyInfo keyFromScancode(int sdlScancode, bool numLock);
// The keyboard device's key index of an SDL scan code; 0 for none.
uint8_t keyIndexFromScancode(int sdlScancode);

}  // namespace host
