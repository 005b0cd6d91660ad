/*
 * Turns a key's written name into the codes for its window messages and its keyboard-device byte.
 * keyFromName raises the text to upper case, strips at most one modifier and leaves the rest to
 * plainKey, which tries the table of named keys first and then works out function keys, letters
 * and digits.
 */
#include "host/input/key_names.h"

#include <cctype>
#include <cstring>

#include "host/window/window_messages.h"

namespace host {

namespace {

struct Entry {
  const char* name;
  NamedKey key;
};

// F11 and F12 are listed because their scan codes do not follow on from F10, which is 0x44.
constexpr Entry kKeys[] = {
    {"ESCAPE", {VK_ESCAPE, 0x01, false, 27, 0}},   {"ENTER", {VK_RETURN, 0x1C, false, 13, 0}},
    {"SPACE", {VK_SPACE, 0x39, false, 32, 0}},     {"TAB", {VK_TAB, 0x0F, false, 9, 0}},
    {"UP", {VK_UP, 0x48, true, 0, 0}},             {"DOWN", {VK_DOWN, 0x50, true, 0, 0}},
    {"LEFT", {VK_LEFT, 0x4B, true, 0, 0}},         {"RIGHT", {VK_RIGHT, 0x4D, true, 0, 0}},
    {"PRINTSCREEN", {VK_SNAPSHOT, 0x37, true, 0, 0}},
    {"F11", {VK_F11, 0x57, false, 0, 0}},          {"F12", {VK_F12, 0x58, false, 0, 0}},
};

// Scan codes of the letters A-Z and the digits 1-9, 0.
constexpr uint8_t kLetterScans[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

constexpr uint8_t kShiftIndex = 0x2A;
constexpr uint8_t kControlIndex = 0x1D;
constexpr uint8_t kAltIndex = 0x38;

bool plainKey(const std::string& name, NamedKey* key) {
  for (const Entry& entry : kKeys)
    if (name == entry.name) {
      *key = entry.key;
      return true;
    }
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    const int number = std::atoi(name.c_str() + 1);
    // Comparing the number written back with the text refuses "F05" and "F1X", which atoi alone
    // would accept as 5 and 1.
    if (number >= 1 && number <= 10 && std::to_string(number) == name.substr(1)) {
      *key = {static_cast<uint8_t>(VK_F1 + number - 1), static_cast<uint8_t>(0x3B + number - 1), false, 0, 0};
      return true;
    }
  }
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') {
    *key = {static_cast<uint8_t>(name[0]), kLetterScans[name[0] - 'A'], false, static_cast<uint8_t>(name[0] + 32), 0};
    return true;
  }
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
    // The digit row runs from 1 to 9 and then 0, so '1' is 0x02, '9' is 0x0A and '0' comes after
    // them at 0x0B.
    const uint8_t scan = name[0] == '0' ? 0x0B : static_cast<uint8_t>(0x02 + name[0] - '1');
    *key = {static_cast<uint8_t>(name[0]), scan, false, static_cast<uint8_t>(name[0]), 0};
    return true;
  }
  return false;
}

}  // namespace

bool keyFromName(const std::string& text, NamedKey* key) {
  std::string name;
  for (char c : text) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  uint8_t modifier = 0;
  const struct {
    const char* prefix;
    uint8_t index;
  } kModifiers[] = {{"SHIFT+", kShiftIndex}, {"CTRL+", kControlIndex}, {"ALT+", kAltIndex}};
  // Only one prefix is taken: "Shift+Ctrl+A" leaves "CTRL+A", which plainKey refuses.
  for (const auto& entry : kModifiers)
    if (name.rfind(entry.prefix, 0) == 0) {
      modifier = entry.index;
      name.erase(0, std::strlen(entry.prefix));
      break;
    }
  // On failure the caller's key is left untouched, because plainKey writes it only when it finds a
  // match.
  if (!plainKey(name, key)) return false;
  key->modifierIndex = modifier;
  if (modifier) key->character = 0;
  return true;
}

}  // namespace host
