/*
 * Provides input devices whose state a script sets, and a timed script of pad words. A
 * DeviceScript holds the state, failures and counters of one device behind a lock; the
 * ScriptedDevice objects made over it answer device calls from that shared record, so a change
 * made through the script shows at the next read. PadScript is separate: it parses lines of step,
 * slot, buttons and options into packed words, and words looks up what a slot holds at a given
 * step.
 */
#include "host/input/scripted_input.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

#include "host/input/page_keys.h"

namespace host {

// Apart from the data format and the axis mode, what a device answers lives in the script, so two
// devices over one script share its acquisition, its loss and its mouse movements.
class ScriptedDevice final : public InputDevice {
 public:
  explicit ScriptedDevice(std::shared_ptr<DeviceScript> script) : script(std::move(script)) {}

  uint32_t type() override { return script->type(); }
  std::string instanceName() override { return script->name(); }
  std::string productName() override { return script->name(); }

  int32_t capabilities(DeviceCapabilities* capabilities) override {
    *capabilities = script->capabilities();
    return DI_OK;
  }

  bool hasObjectAt(uint32_t offset) override {
    const DeviceCapabilities& caps = script->capabilities();
    if (offset < 4 * 8 && offset % 4 == 0) return static_cast<int>(offset / 4) < caps.axes;
    int kind = static_cast<int>(script->type() & 0xFF);
    if (kind == DEVICE_MOUSE)
      return offset >= MOUSE_BUTTON_OFFSET &&
             static_cast<int>(offset - MOUSE_BUTTON_OFFSET) < caps.buttons;
    if (offset >= JOYSTICK_BUTTON_OFFSET)
      return static_cast<int>(offset - JOYSTICK_BUTTON_OFFSET) < caps.buttons;
    // Buttons were tested first, so only offsets 32 to 47 get here: offset 36 is POV 1 and exists
    // when the device has at least two.
    if (offset >= JOYSTICK_POV_OFFSET && offset % 4 == 0)
      return static_cast<int>((offset - JOYSTICK_POV_OFFSET) / 4) < caps.povs;
    return false;
  }

  int32_t setDataFormat(int kind) override {
    std::lock_guard<std::mutex> hold(script->lock);
    if (script->dataFormatRefused) return DIERR_GENERIC;
    // Any kind other than mouse or keyboard gets the joystick layout. getState later insists on
    // exactly this size.
    formatBytes = kind == DEVICE_MOUSE      ? MOUSE_STATE_BYTES
                  : kind == DEVICE_KEYBOARD ? KEYBOARD_STATE_BYTES
                                            : JOYSTICK_STATE_BYTES;
    return DI_OK;
  }

  int32_t setCooperativeLevel(bool) override {
    std::lock_guard<std::mutex> hold(script->lock);
    return script->cooperativeLevelRefused ? DIERR_GENERIC : DI_OK;
  }

  // The mode is only stored for axisMode to return; it does not change what getState delivers.
  int32_t setAxisMode(int mode) override {
    axes = mode;
    return DI_OK;
  }

  int32_t axisMode(int* mode) override {
    *mode = axes;
    return DI_OK;
  }

  // A success ends a loss and is counted even when the device was already acquired. A failure
  // changes nothing, so a lost device stays lost.
  int32_t acquire() override {
    std::lock_guard<std::mutex> hold(script->lock);
    if (script->acquireFails) return DIERR_INPUTLOST;
    script->acquired = true;
    script->lost = false;
    ++script->acquireCount;
    return DI_OK;
  }

  // The lost mark stays as it is: after lose this answers DI_NOEFFECT, and reads go on answering
  // INPUTLOST until acquire succeeds.
  int32_t unacquire() override {
    std::lock_guard<std::mutex> hold(script->lock);
    if (!script->acquired) return DI_NOEFFECT;
    script->acquired = false;
    return DI_OK;
  }

  int32_t poll() override {
    std::lock_guard<std::mutex> hold(script->lock);
    return readable();
  }

  int32_t getState(void* buffer, uint32_t size) override {
    std::lock_guard<std::mutex> hold(script->lock);
    // State and size are checked before the first byte is copied, which keeps the buffer unchanged
    // on failure.
    int32_t result = readable();
    if (result != DI_OK) return result;
    if (size != formatBytes) return DIERR_INVALIDPARAM;
    std::memcpy(buffer, script->state, size);
    // Page keys go into the caller's buffer and not into the script, so a key released in the page
    // is gone at the next read.
    if ((script->type() & 0xFF) == DEVICE_KEYBOARD) addPageKeys(static_cast<uint8_t*>(buffer));
    // A mouse reports movements: what was read is used up.
    if ((script->type() & 0xFF) == DEVICE_MOUSE) std::memset(script->state, 0, 12);
    return DI_OK;
  }

  // Nothing is timed or played; the last request is kept for lastRumble to report.
  int32_t rumble(uint16_t low, uint16_t high, uint32_t ms) override {
    std::lock_guard<std::mutex> hold(script->lock);
    if (!script->caps.forceFeedback) return DIERR_UNSUPPORTED;
    script->rumbleLow = low;
    script->rumbleHigh = high;
    script->rumbleMs = ms;
    return DI_OK;
  }

 private:
  // The caller must hold the script's lock. Loss is tested first because lose also clears
  // acquired, and the other order would report NOTACQUIRED for a lost device.
  int32_t readable() const {
    if (script->lost) return DIERR_INPUTLOST;
    if (!script->acquired) return DIERR_NOTACQUIRED;
    return DI_OK;
  }

  std::shared_ptr<DeviceScript> script;
  uint32_t formatBytes = JOYSTICK_STATE_BYTES;
  int axes = AXIS_ABSOLUTE;
};

DeviceScript::DeviceScript(uint32_t type, std::string name, DeviceCapabilities capabilities)
    : deviceType(type), deviceName(std::move(name)), caps(capabilities) {
  // An all-zero state would mean axes pushed to one end and POVs pointing at 0 degrees, so
  // joysticks start centred. The eight axes include the two sliders.
  if ((type & 0xFF) == DEVICE_JOYSTICK) {
    for (int axis = 0; axis < 8; ++axis) setAxis(axis, 32768);
    for (int pov = 0; pov < 4; ++pov) setPov(pov, 0xFFFFFFFF);
  }
}

// A shorter block replaces only the start of the state, and bytes beyond its size are dropped.
void DeviceScript::setState(const void* bytes, uint32_t size) {
  std::lock_guard<std::mutex> hold(lock);
  std::memcpy(state, bytes, size < sizeof(state) ? size : sizeof(state));
}

void DeviceScript::setKey(int index, bool down) {
  std::lock_guard<std::mutex> hold(lock);
  if (index >= 0 && index < 256) state[index] = down ? 0x80 : 0;
}

// Axis 7 ends at byte 31, just below the POVs. An axis out of range is ignored, as the other
// setters do with their indexes.
void DeviceScript::setAxis(int axis, int32_t value) {
  std::lock_guard<std::mutex> hold(lock);
  if (axis >= 0 && axis < 8) std::memcpy(state + 4 * axis, &value, 4);
}

void DeviceScript::setButton(int button, bool down) {
  std::lock_guard<std::mutex> hold(lock);
  if (button >= 0 && button < 32) state[JOYSTICK_BUTTON_OFFSET + button] = down ? 0x80 : 0;
}

void DeviceScript::setPov(int pov, uint32_t value) {
  std::lock_guard<std::mutex> hold(lock);
  if (pov >= 0 && pov < 4) std::memcpy(state + JOYSTICK_POV_OFFSET + 4 * pov, &value, 4);
}

// Movements add up until a read takes them: two calls with dx 3 give 6 at the next getState and 0
// at the one after, while the buttons from byte 12 on keep their state.
void DeviceScript::moveMouse(int32_t dx, int32_t dy, int32_t wheel) {
  std::lock_guard<std::mutex> hold(lock);
  int32_t moved[3];
  std::memcpy(moved, state, sizeof(moved));
  moved[0] += dx;
  moved[1] += dy;
  moved[2] += wheel;
  std::memcpy(state, moved, sizeof(moved));
}

void DeviceScript::setMouseButton(int button, bool down) {
  std::lock_guard<std::mutex> hold(lock);
  if (button >= 0 && button < 4) state[MOUSE_BUTTON_OFFSET + button] = down ? 0x80 : 0;
}

void DeviceScript::lose() {
  std::lock_guard<std::mutex> hold(lock);
  lost = true;
  acquired = false;
}

// Affects only later calls of acquire; a device already acquired stays readable until lose or
// unacquire.
void DeviceScript::failAcquire(bool fail) {
  std::lock_guard<std::mutex> hold(lock);
  acquireFails = fail;
}

void DeviceScript::refuseDataFormat(bool refuse) {
  std::lock_guard<std::mutex> hold(lock);
  dataFormatRefused = refuse;
}

void DeviceScript::refuseCooperativeLevel(bool refuse) {
  std::lock_guard<std::mutex> hold(lock);
  cooperativeLevelRefused = refuse;
}

int DeviceScript::acquisitions() const {
  std::lock_guard<std::mutex> hold(lock);
  return acquireCount;
}

void DeviceScript::lastRumble(uint16_t* low, uint16_t* high, uint32_t* ms) const {
  std::lock_guard<std::mutex> hold(lock);
  *low = rumbleLow;
  *high = rumbleHigh;
  *ms = rumbleMs;
}

ScriptedInputSystem::ScriptedInputSystem()
    : mouseScript(std::make_shared<DeviceScript>(DEVICE_MOUSE | 0x0200, "Scripted Mouse",
                                                 DeviceCapabilities{true, false, 3, 3, 0})),
      keyboardScript(std::make_shared<DeviceScript>(DEVICE_KEYBOARD | 0x0400, "Scripted Keyboard",
                                                    DeviceCapabilities{true, false, 0, 0, 0})) {}

// The reference stays good when more joysticks are added, because the vector moves its shared
// pointers and not the scripts. Device lists made earlier do not gain the new joystick.
DeviceScript& ScriptedInputSystem::addJoystick(const std::string& name,
                                               DeviceCapabilities capabilities) {
  joysticks.push_back(std::make_shared<DeviceScript>(DEVICE_JOYSTICK | 0x0500, name, capabilities));
  return *joysticks.back();
}

std::unique_ptr<InputDevice> ScriptedInputSystem::createSystemMouse() {
  return std::make_unique<ScriptedDevice>(mouseScript);
}

std::unique_ptr<InputDevice> ScriptedInputSystem::createSystemKeyboard() {
  return std::make_unique<ScriptedDevice>(keyboardScript);
}

// Appends to the list without clearing it; joysticks follow in the order they were added.
bool ScriptedInputSystem::enumerateDevices(std::vector<std::unique_ptr<InputDevice>>* devices) {
  devices->push_back(createSystemMouse());
  devices->push_back(createSystemKeyboard());
  for (const auto& script : joysticks) devices->push_back(std::make_unique<ScriptedDevice>(script));
  return true;
}

}  // namespace host

namespace host {

namespace {

constexpr int kPadSlots = 12;
// Fourteen bits, which fill bits 18 to 31 of word0 once parse has shifted them up.
constexpr uint32_t kButtonBits = 0x3FFF;

struct ButtonName {
  const char* name;
  uint32_t bits;
};
constexpr ButtonName kButtonNames[] = {{"pass", 0x2},       {"saucer", 0x4},     {"shoot", 0x8},
                                       {"check", 0x10},     {"stamp", 0x40},     {"stickcheck", 0x80},
                                       {"override", 0x400}, {"modifier", 0x800}, {"burst", 0x2000}};

// Base 0 accepts hexadecimal and octal as well, so "0x10" is 16 and "010" is 8. errno is cleared
// first because strtol sets it on overflow but does not reset it. On failure value keeps what it
// held.
bool number(const std::string& text, long minimum, long maximum, long* value) {
  if (text.empty()) return false;
  char* stop = nullptr;
  errno = 0;
  const long n = std::strtol(text.c_str(), &stop, 0);
  if (*stop != '\0' || errno || n < minimum || n > maximum) return false;
  *value = n;
  return true;
}

// The caller passes bits as 0, since names are combined into it: "pass+shoot" gives 0x2 | 0x8 =
// 0xA. One unknown name refuses the whole text.
bool buttons(const std::string& text, uint32_t* bits) {
  if (text == "-") return true;
  long value = 0;
  if (number(text, 0, kButtonBits, &value)) {
    *bits = static_cast<uint32_t>(value);
    return true;
  }
  std::istringstream names(text);
  std::string name;
  while (std::getline(names, name, '+')) {
    bool known = false;
    for (const ButtonName& b : kButtonNames)
      if (name == b.name) {
        *bits |= b.bits;
        known = true;
      }
    if (!known) return false;
  }
  return *bits != 0;
}

// "A/B" into two numbers; B keeps its default when left out.
bool pair(const std::string& text, long firstMax, long secondMin, long secondMax, long* first, long* second) {
  // Without a slash, substr takes the whole text as the first number, so "aim=40" leaves the
  // second at the 1 set in key.
  const size_t slash = text.find('/');
  if (!number(text.substr(0, slash), 0, firstMax, first)) return false;
  return slash == std::string::npos || number(text.substr(slash + 1), secondMin, secondMax, second);
}

// Each option fills its own bits. In word0 aim takes bits 0 to 7 and 16 to 17, second bits 8 to
// 15; in word1 switch and fixed are bits 0 and 1, and stick starts at bits 2 and 18. So "aim=40/2"
// gives 0x20028. The stick needs its slash because it has no default for the second number.
bool key(const std::string& item, PadScript::Words* words) {
  const size_t equals = item.find('=');
  const std::string name = item.substr(0, equals);
  const std::string value = equals == std::string::npos ? "" : item.substr(equals + 1);
  long a = 0, b = 1;
  if (name == "switch" && equals == std::string::npos) words->word1 |= 0x1;
  else if (name == "fixed" && equals == std::string::npos) words->word1 |= 0x2;
  else if (name == "aim" && pair(value, 255, 1, 3, &a, &b)) words->word0 |= uint32_t(a) | uint32_t(b) << 16;
  else if (name == "second" && number(value, 0, 255, &a)) words->word0 |= uint32_t(a) << 8;
  else if (name == "stick" && value.find('/') != std::string::npos && pair(value, 255, 0, 255, &a, &b))
    words->word1 |= uint32_t(a) << 2 | uint32_t(b) << 18;
  else return false;
  return true;
}

}  // namespace

// All or nothing: the old script is dropped at once, and new entries are stored only when the last
// line has passed, so a bad line leaves an empty script.
bool PadScript::parse(const std::string& text, std::string* error) {
  entries.clear();
  slots = 0;
  std::vector<Entry> read;
  uint16_t named = 0;
  std::istringstream lines(text);
  std::string line;
  for (int lineNumber = 1; std::getline(lines, line); ++lineNumber) {
    line = line.substr(0, line.find('#'));
    std::istringstream fields(line);
    std::vector<std::string> items;
    for (std::string item; fields >> item;) items.push_back(item);
    if (items.empty()) continue;
    long step = 0, slot = 0;
    Entry entry{};
    uint32_t bits = 0;
    // Steps may repeat but not go back, because words stops at the first later step.
    bool sound = items.size() >= 3 && number(items[0], 0, INT32_MAX, &step) &&
                 number(items[1], 0, kPadSlots - 1, &slot) && buttons(items[2], &bits) &&
                 (read.empty() || step >= read.back().step);
    for (size_t i = 3; sound && i < items.size(); ++i) sound = key(items[i], &entry.words);
    if (!sound) {
      if (error) *error = "line " + std::to_string(lineNumber) + ": \"" + line + "\" is not \"STEP SLOT BUTTONS [KEY=VALUE ...]\" in step order";
      return false;
    }
    entry.step = static_cast<int>(step);
    entry.slot = static_cast<int>(slot);
    entry.words.word0 |= bits << 18;
    // One bit for each slot the script names: slots 0 and 3 give 0x9.
    named = static_cast<uint16_t>(named | 1u << slot);
    read.push_back(entry);
  }
  entries = std::move(read);
  slots = named;
  return true;
}

bool PadScript::load(const std::string& path, std::string* error) {
  std::ifstream file(path);
  if (!file) {
    // A file that cannot be opened empties the script too, so an earlier one does not go on
    // playing.
    entries.clear();
    slots = 0;
    if (error) *error = "cannot open \"" + path + "\"";
    return false;
  }
  std::ostringstream text;
  text << file.rdbuf();
  return parse(text.str(), error);
}

// An entry holds until the slot's next one and replaces it whole. With entries at steps 10 and 20,
// step 15 gives the first, step 20 the second and step 5 the default words; of two entries at the
// same step the later line wins.
PadScript::Words PadScript::words(int step, int slot) const {
  Words state;
  for (const Entry& entry : entries) {
    if (entry.step > step) break;
    if (entry.slot == slot) state = entry.words;
  }
  return state;
}

// A result of 0 can mean an empty script or one whose entries are all at step 0.
int PadScript::lastStep() const { return entries.empty() ? 0 : entries.back().step; }

}  // namespace host
