/*
 * Plays a timed list of key presses into the scripted keyboard and the main window.
 * GMStartScriptedKeys parses the text, sorts the entries by frame and registers playTask, which
 * calls GMPlayScriptedKeys with the director's frame count. Each entry moves from waiting to
 * pressed to released, tracked in two flag arrays that share the index of keys. Both the device
 * state and the window messages are driven, so code reading either one sees the key.
 */
#include "cmn/feng_support/scripted_keys.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "cmn/ai/director/director.h"
#include "host/input/scripted_input.h"
#include "host/system/system.h"
#include "host/window/window_messages.h"
#include "platform/runtime/exit_handlers.h"
#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"
#include "platform/window/window.h"

namespace {

constexpr int kEveryRun = -1;
constexpr int kMostHeldFrames = 100000;
constexpr int kBadSettingExit = 2;
// A key stays down until the input task has taken it from the key ring (so
// that its modifier is still held when the task reads it), or this many
// frames past its release when nothing takes it.
constexpr int kMostWaitFrames = 1000;

ScriptedKey keys[GM_SCRIPTED_KEYS];
bool pressed[GM_SCRIPTED_KEYS];
bool releasedKey[GM_SCRIPTED_KEYS];
int keyCount = 0;

// The whole text must be one decimal number. The empty check is needed because strtol would leave
// stop at the terminator and yield 0.
bool readNumber(const std::string& text, long minimum, long maximum, long* value) {
  if (text.empty()) return false;
  char* stop = nullptr;
  errno = 0;
  const long number = std::strtol(text.c_str(), &stop, 10);
  if (*stop || errno || number < minimum || number > maximum) return false;
  *value = number;
  return true;
}

// "30:Shift+F1:5" gives frame 30, key "Shift+F1" and 5 held frames. Anything after the second
// colon belongs to the held frames, so a third colon makes the entry fail.
bool parseEntry(const std::string& entry, ScriptedKey* key, std::string* why) {
  const size_t first = entry.find(':');
  if (first == std::string::npos) {
    *why = "no key after the frame";
    return false;
  }
  const size_t second = entry.find(':', first + 1);
  long frame, frames = 1;
  if (!readNumber(entry.substr(0, first), 0, INT_MAX, &frame)) {
    *why = "the frame is not a number of 0 or more";
    return false;
  }
  key->name = entry.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
  if (!host::keyFromName(key->name, &key->key)) {
    *why = "\"" + key->name + "\" is no key name";
    return false;
  }
  if (second != std::string::npos && !readNumber(entry.substr(second + 1), 1, kMostHeldFrames, &frames)) {
    *why = "the held frames are not a number of 1 to 100000";
    return false;
  }
  key->frame = static_cast<int>(frame);
  key->frames = static_cast<int>(frames);
  return true;
}

// The key's down or up messages to the main window, as the host's window would post them.
void sendMessages(const host::NamedKey& key, bool down) {
  // While Alt is held, Windows reports keys through the WM_SYSKEY messages instead of the plain
  // ones.
  const bool alt = key.modifierIndex == 0x38;
  // Bit 0 is a repeat count of 1, the scan code starts at bit 16 and bit 24 marks an extended key.
  // A release also sets bits 30 and 31: the key was down before and is now going up.
  const intptr_t lParam = 1 | intptr_t{key.scanCode} << 16 | intptr_t{key.extended} << 24 |
                          (down ? 0 : intptr_t{0xC0000000});
  const uint32_t message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
  intptr_t result = 0;
  host::Window* window = WINDOW_getmainwindow();
  WINDOW_callhandler(window, message, key.virtualKey, lParam, &result);
  if (down && key.character) WINDOW_callhandler(window, WM_CHAR, key.character, lParam, &result);
}

void setDeviceKeys(const host::NamedKey& key, bool down) {
  auto* scripted = dynamic_cast<host::ScriptedInputSystem*>(&host::inputSystem());
  // Without a scripted input system there is no device to set; the window messages are still sent
  // by the callers that send them.
  if (!scripted) return;
  if (key.modifierIndex) scripted->keyboard().setKey(key.modifierIndex, down);
  scripted->keyboard().setKey(host::keyIndexOf(key), down);
}

int playTask(int, int) {
  GMPlayScriptedKeys(DIR_FrameCount());
  return 0;
}

}  // namespace

int GMParseScriptedKeys(const char* text, ScriptedKey* out, int capacity, std::string* error) {
  int count = 0;
  const std::string all(text ? text : "");
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find(',', start);
    if (end == std::string::npos) end = all.size();
    // Preset for the case where the capacity test fails and parseEntry never runs; parseEntry
    // overwrites it with its own reason.
    std::string why = "more than " + std::to_string(capacity) + " entries";
    if (count == capacity || !parseEntry(all.substr(start, end - start), &out[count], &why)) {
      if (error) *error = "entry " + std::to_string(count + 1) + " \"" + all.substr(start, end - start) + "\": " + why;
      return -1;
    }
    ++count;
    start = end + 1;
  }
  return count;
}

bool GMStartScriptedKeys(const char* text) {
  // Must come before parsing, which overwrites keys: stopping needs the old entries to release
  // what they still hold down.
  GMStopScriptedKeys();
  std::string error;
  const int count = GMParseScriptedKeys(text, keys, GM_SCRIPTED_KEYS, &error);
  if (count < 0) {
    PRINT_print(PRINT_ALERT, "GMStartScriptedKeys - GELVARO_KEYS refused, %s\n", error.c_str());
    return false;
  }
  // The play loop stops at the first key not yet released, so the entries must be in frame order.
  // The stable sort keeps keys of the same frame in the order of the text.
  std::stable_sort(keys, keys + count, [](const ScriptedKey& a, const ScriptedKey& b) { return a.frame < b.frame; });
  keyCount = count;
  for (int i = 0; i < keyCount; ++i) pressed[i] = releasedKey[i] = false;
  if (keyCount) SYNCTASK_add(playTask, kEveryRun, 0);
  return true;
}

void GMStartScriptedKeys() {
  static const char* const setting = host::environment("GELVARO_KEYS");
  if (!setting || GMStartScriptedKeys(setting)) return;
  std::fprintf(stderr, "GELVARO_KEYS: not of the form frame:key[:frames],... (see README)\n");
  exitprogram(kBadSettingExit);
}

void GMStopScriptedKeys() {
  SYNCTASK_remove(playTask);
  // Releases a held key on the device only; no key-up message goes to the window.
  for (int i = 0; i < keyCount; ++i)
    if (pressed[i] && !releasedKey[i]) setDeviceKeys(keys[i].key, false);
  keyCount = 0;
}

// For "10:F1:3" the key goes down at frame 10 and comes up from frame 13 on, once KEY_peek returns
// 0, or at frame 1013 regardless. Release time counts from the scheduled frame, not the actual
// press, so a key that had to wait may be held for less time. After a release the loop goes on,
// and the next due key can go down in the same call.
int GMPlayScriptedKeys(int frame) {
  int count = 0;
  for (int i = 0; i < keyCount; ++i) {
    const ScriptedKey& key = keys[i];
    // One key at a time: a key waits while the one before it is still down,
    // so that each reaches the input task with its own modifier.
    if (i > 0 && !releasedKey[i - 1]) break;
    if (!pressed[i] && frame >= key.frame) {
      pressed[i] = true;
      PRINT_print(PRINT_INPUT, "GMPlayScriptedKeys - frame %d: %s down\n", frame, key.name.c_str());
      setDeviceKeys(key.key, true);
      sendMessages(key.key, true);
      ++count;
    }
    // Evaluated after the press above, so a key that its messages have just put in the ring is
    // seen as still waiting.
    const bool taken = KEY_peek() == 0 || frame >= key.frame + key.frames + kMostWaitFrames;
    if (pressed[i] && !releasedKey[i] && frame >= key.frame + key.frames && taken) {
      releasedKey[i] = true;
      PRINT_print(PRINT_INPUT, "GMPlayScriptedKeys - frame %d: %s up\n", frame, key.name.c_str());
      setDeviceKeys(key.key, false);
      sendMessages(key.key, false);
      ++count;
    }
  }
  return count;
}
