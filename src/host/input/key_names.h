#pragma once
// The host's keys by name, as run settings and scripts write them: "Escape",
// "Enter", "Space", "Tab", "Up", "Down", "Left", "Right", "PrintScreen",
// "F1" to "F12", letters "A" to "Z" and digits "0" to "9", each optionally
// after "Shift+", "Ctrl+" or "Alt+" (case does not matter). A key carries
// what its window messages and its keyboard-device byte need.

#include <cstdint>
#include <string>

namespace host {

struct NamedKey {
  uint8_t virtualKey;
  uint8_t scanCode;    // PC scan code, set 1
  bool extended;       // the device's key index is scanCode | 0x80
  uint8_t character;   // the character message's code, 0 for none
  uint8_t modifierIndex;  // the held modifier's device key index, 0 for none
};

// False for a name that is not one of the keys above.
bool keyFromName(const std::string& name, NamedKey* key);
// The keyboard device's key index of the key.
inline int keyIndexOf(const NamedKey& key) { return key.extended ? key.scanCode | 0x80 : key.scanCode; }

}  // namespace host
