// The input words of one position: the keyboard's direction keys through the
// eight-way table, a pad's sticks through the integer arctangent with dead
// zones, the action bits, the hat, the special actions that push pad events
// and, in menu mode, a pad's menu commands.
#include <cstdint>

#include "cmn/feng_support/pads.h"
#include "gamemenu/controller_slots.h"
#include "gamemenu/ingame_input.h"
#include "platform/math/trigint.h"

namespace {

constexpr int kKeyStateBytes = 256;
constexpr int32_t kMenuPushLow = -16384;
// This limit is inclusive while the low one is not: -16384 and 16385 are no push, -16385 and 16386
// are.
constexpr int32_t kMenuPushHigh = 16386;
// As a signed map entry this is -1, which keyDown turns away as negative. buttonsDown has to test
// for it, or it would be taken as a mask of all sixteen buttons.
constexpr uint16_t kUnassigned = 0xFFFF;

// Keyboard direction bits (actions 0-3: up, down, left, right) to direction and magnitude.
constexpr uint8_t kKeyboardDirectionBits[4] = {1, 2, 8, 4};
// Indexed by the sum of the direction bits. Up with right is 1 + 4 = 5, giving direction 224 and
// magnitude 2; left with right is 12, which has magnitude 0, so opposite keys cancel.
constexpr uint8_t kKeyboardDirection[16] = {0, 0, 128, 0, 192, 224, 160, 192, 64, 32, 96, 64, 0, 0, 128, 0};
constexpr uint8_t kKeyboardMagnitude[16] = {0, 2, 2, 0, 2, 2, 2, 2, 2, 2, 2, 2, 0, 2, 2, 0};

// Menu directions in command order: up, right, down, left.
constexpr uint32_t kMenuUp = 1, kMenuRight = 2, kMenuDown = 4, kMenuLeft = 8;

// Hat bits in the order their pad events are chosen, with their codes.
struct HatEvent {
  uint32_t bit;
  int code;
};
constexpr HatEvent kHatEvents[4] = {{GM_HAT_UP, 9}, {GM_HAT_DOWN, 11}, {GM_HAT_LEFT, 12}, {GM_HAT_RIGHT, 10}};

constexpr int kSpecialActions[2] = {GM_ACTION_LINE_CHANGE, GM_ACTION_PAUSE};
constexpr int kSpecialCodes[2] = {GM_PAD_LINE_CHANGE, GM_PAD_PAUSE};

bool keyDown(const uint8_t* keys, int16_t index) { return index >= 0 && index < kKeyStateBytes && keys[index]; }

// An entry may name several buttons, and all must be held: mask 0x11 with only 0x01 down is not
// pressed. A zero mask is refused because the comparison would otherwise hold for any buttons.
bool buttonsDown(uint32_t buttons, int16_t entry) {
  const auto mask = static_cast<uint16_t>(entry);
  return mask != kUnassigned && mask != 0 && (buttons & mask) == mask;
}

// The test for a press is passed in, so one loop serves both key indexes and button masks.
uint32_t actionBits(const GMPosition& position, auto&& pressed) {
  uint32_t bits = 0;
  for (int action = GM_ACTION_FIRST_BUTTON; action <= GM_ACTION_LAST_BUTTON; ++action)
    if (pressed(position.actionMap[action])) bits |= 1u << (action + GM_WORD_A_BUTTON_SHIFT);
  return bits;
}

// A fresh press of a special action pushes its pad event; it fires again
// only after a release and GM_REPEAT_SAMPLES samples.
void specialActions(GMPosition& position, auto&& pressed) {
  for (int index = 0; index < 2; ++index) {
    const bool down = pressed(position.actionMap[kSpecialActions[index]]);
    if (down) {
      if (!position.specialHeld[index] && position.specialWait[index] == 0)
        GMPushPadEvent(position.side, position.slot, kSpecialCodes[index]);
      position.specialHeld[index] = true;
    } else {
      // The release loads the wait and later released samples count it down. A press during the
      // wait pushes nothing and still marks the action held, so it needs another release and a
      // full wait.
      if (position.specialHeld[index]) position.specialWait[index] = GM_REPEAT_SAMPLES;
      else if (position.specialWait[index] > 0) --position.specialWait[index];
      position.specialHeld[index] = false;
    }
  }
}

uint32_t menuDirectionsOf(int32_t dx, int32_t dy) {
  uint32_t directions = 0;
  if (dy < kMenuPushLow) directions |= kMenuUp;
  if (dy >= kMenuPushHigh) directions |= kMenuDown;
  if (dx < kMenuPushLow) directions |= kMenuLeft;
  if (dx >= kMenuPushHigh) directions |= kMenuRight;
  return directions;
}

void menuCommands(GMPosition& position, uint32_t directions, bool confirm, bool back) {
  // The stored state is left alone while waiting, so a change that lasts is still noticed on the
  // first sample after the wait.
  if (position.menuWait > 0) {
    --position.menuWait;
    return;
  }
  const bool second = position.menuMode == 2;
  bool changed = false;
  for (int index = 0; index < 4; ++index) {
    const uint32_t bit = 1u << index;
    if ((directions & bit) && !(position.menuDirections & bit)) {
      // Right has index 1: it sends 1, or 5 with confirm held, in the first mode, and 27 in mode
      // 2, where confirm makes no difference.
      GMPushCommand(second ? 26 + index : (confirm ? 4 : 0) + index);
      changed = true;
    } else if (!(directions & bit) && (position.menuDirections & bit)) {
      // Mode 2 has no command for a released direction, but the release still starts the wait.
      if (!second) GMPushCommand(8 + index);
      changed = true;
    }
  }
  if (confirm != position.confirmHeld) {
    GMPushCommand(second ? (confirm ? 30 : 31) : (confirm ? 12 : 13));
    changed = true;
  }
  if (back && !position.backHeld) GMPushCommand(second ? GM_CMD_BACK1 : GM_CMD_BACK0);
  // Releasing back sends nothing, yet it counts as a change and starts the wait.
  changed = changed || back != position.backHeld;
  position.menuDirections = directions;
  position.confirmHeld = confirm;
  position.backHeld = back;
  if (changed) position.menuWait = GM_REPEAT_SAMPLES;
}

}  // namespace

// Below the dead zone both results are 0. Above it, adding 256 before the division by 4 turns the
// direction by 64 of its 256 steps, and the mask wraps it into a byte.
void GMStickDirection(int32_t dx, int32_t dy, uint32_t* direction, uint32_t* magnitude) {
  const int32_t hx = dx >> 1;
  const int32_t hy = dy >> 1;
  // The zones are compared with the squared length of the halved offsets, so no root is needed;
  // the 64-bit products keep large offsets from overflowing.
  const int64_t length = int64_t{hx} * hx + int64_t{hy} * hy;
  if (length < GM_PAD_DEAD_ZONE) {
    *direction = 0;
    *magnitude = 0;
    return;
  }
  *magnitude = length < GM_PAD_HALF_ZONE ? 1 : 2;
  *direction = static_cast<uint32_t>((MATH_atan2int(hy, -hx) + 256) / 4) & 0xFF;
}

void GMKeyboardInput(const uint8_t* keys, GMInputWords* words) {
  GMPosition& position = *GMGetPosition(GM_KEYBOARD_POSITION);
  auto pressed = [keys](int16_t entry) { return keyDown(keys, entry); };
  int bits = 0;
  for (int action = 0; action < 4; ++action)
    if (pressed(position.actionMap[action])) bits |= kKeyboardDirectionBits[action];
  words->a &= GM_WORD_A_KEPT;
  // Together with the line above, this leaves only bits 0-7 of the caller's word A. Word B is
  // merely added to, so the caller must hand in both words initialised, unlike GMPadInput, which
  // sets them afresh.
  words->a &= ~(0xFFu << GM_WORD_A_DIRECTION_SHIFT | 3u << GM_WORD_A_MAGNITUDE_SHIFT);
  words->a |= uint32_t{kKeyboardDirection[bits]} << GM_WORD_A_DIRECTION_SHIFT |
              uint32_t{kKeyboardMagnitude[bits]} << GM_WORD_A_MAGNITUDE_SHIFT;
  words->a |= actionBits(position, pressed);
  words->b |= GM_WORD_B_LIVE;
  specialActions(position, pressed);
}

void GMPadInput(int index, GMInputWords* words) {
  GMPosition* found = GMGetPosition(index);
  // Position 0 is refused because pads are numbered from 0 and index - 1 would be -1.
  if (!found || index == GM_KEYBOARD_POSITION) return;
  GMPosition& position = *found;
  const GMPadState pad = GMGetPadState(index - 1);
  auto pressed = [&pad](int16_t entry) { return buttonsDown(pad.buttons, entry); };
  const int32_t dx = pad.x - GM_PAD_AXIS_CENTRE;
  const int32_t dy = pad.y - GM_PAD_AXIS_CENTRE;
  uint32_t direction, magnitude;
  GMStickDirection(dx, dy, &direction, &magnitude);
  words->a = direction << GM_WORD_A_DIRECTION_SHIFT | magnitude << GM_WORD_A_MAGNITUDE_SHIFT;
  words->a |= actionBits(position, pressed);
  GMStickDirection(pad.x2 - GM_PAD_AXIS_CENTRE, pad.y2 - GM_PAD_AXIS_CENTRE, &direction, &magnitude);
  words->b = magnitude ? (direction << GM_WORD_B_DIRECTION_SHIFT | magnitude << GM_WORD_B_MAGNITUDE_SHIFT) : 0;
  words->b |= pad.hat << GM_WORD_B_HAT_SHIFT | GM_WORD_B_LIVE;
  if (position.menuMode) {
    bool confirm = false;
    for (int action = GM_ACTION_CONFIRM_FIRST; action <= GM_ACTION_CONFIRM_LAST; ++action)
      confirm = confirm || pressed(position.actionMap[action]);
    menuCommands(position, menuDirectionsOf(dx, dy), confirm, pressed(position.actionMap[GM_ACTION_BACK]));
  }
  specialActions(position, pressed);
  // Only newly set hat bits count: moving from up to up with right leaves just right.
  const uint32_t fresh = pad.hat & ~position.previousHat;
  for (const HatEvent& event : kHatEvents)
    if (fresh & event.bit) {
      GMPushPadEvent(position.side, position.slot, event.code);
      // One event at most per sample. previousHat then takes the whole hat, so a second bit that
      // became set in the same sample never gets its event.
      break;
    }
  position.previousHat = pad.hat;
}
