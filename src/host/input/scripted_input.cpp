#include "host/input/scripted_input.h"

#include <cstring>
#include <utility>

namespace host {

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
    if (offset >= JOYSTICK_POV_OFFSET && offset % 4 == 0)
      return static_cast<int>((offset - JOYSTICK_POV_OFFSET) / 4) < caps.povs;
    return false;
  }

  int32_t setDataFormat(int kind) override {
    std::lock_guard<std::mutex> hold(script->lock);
    if (script->dataFormatRefused) return DIERR_GENERIC;
    formatBytes = kind == DEVICE_MOUSE      ? MOUSE_STATE_BYTES
                  : kind == DEVICE_KEYBOARD ? KEYBOARD_STATE_BYTES
                                            : JOYSTICK_STATE_BYTES;
    return DI_OK;
  }

  int32_t setCooperativeLevel(bool) override {
    std::lock_guard<std::mutex> hold(script->lock);
    return script->cooperativeLevelRefused ? DIERR_GENERIC : DI_OK;
  }

  int32_t setAxisMode(int mode) override {
    axes = mode;
    return DI_OK;
  }

  int32_t axisMode(int* mode) override {
    *mode = axes;
    return DI_OK;
  }

  int32_t acquire() override {
    std::lock_guard<std::mutex> hold(script->lock);
    if (script->acquireFails) return DIERR_INPUTLOST;
    script->acquired = true;
    script->lost = false;
    ++script->acquireCount;
    return DI_OK;
  }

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
    int32_t result = readable();
    if (result != DI_OK) return result;
    if (size != formatBytes) return DIERR_INVALIDPARAM;
    std::memcpy(buffer, script->state, size);
    // A mouse reports movements: what was read is used up.
    if ((script->type() & 0xFF) == DEVICE_MOUSE) std::memset(script->state, 0, 12);
    return DI_OK;
  }

  int32_t rumble(uint16_t low, uint16_t high, uint32_t ms) override {
    std::lock_guard<std::mutex> hold(script->lock);
    if (!script->caps.forceFeedback) return DIERR_UNSUPPORTED;
    script->rumbleLow = low;
    script->rumbleHigh = high;
    script->rumbleMs = ms;
    return DI_OK;
  }

 private:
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
  if ((type & 0xFF) == DEVICE_JOYSTICK) {
    for (int axis = 0; axis < 8; ++axis) setAxis(axis, 32768);
    for (int pov = 0; pov < 4; ++pov) setPov(pov, 0xFFFFFFFF);
  }
}

void DeviceScript::setState(const void* bytes, uint32_t size) {
  std::lock_guard<std::mutex> hold(lock);
  std::memcpy(state, bytes, size < sizeof(state) ? size : sizeof(state));
}

void DeviceScript::setKey(int index, bool down) {
  std::lock_guard<std::mutex> hold(lock);
  if (index >= 0 && index < 256) state[index] = down ? 0x80 : 0;
}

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

bool ScriptedInputSystem::enumerateDevices(std::vector<std::unique_ptr<InputDevice>>* devices) {
  devices->push_back(createSystemMouse());
  devices->push_back(createSystemKeyboard());
  for (const auto& script : joysticks) devices->push_back(std::make_unique<ScriptedDevice>(script));
  return true;
}

}  // namespace host
