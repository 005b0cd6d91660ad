#pragma once
// The local positions (0 the keyboard, 1-5 the first five pads) and the
// match set-up's twelve controller slots (side x 6 + slot) claimed on them,
// with the user profiles that hold each player's action map; and the input
// words a position gives each sample.
//
// Set-up fields: slotPads holds a slot's profile number (0 empty),
// slotOwners the machine it belongs to, slotControllers its position
// (GAMESETUP_NO_CONTROLLER for none), the low 12 bits of slotState the
// controller flag mask, and the statistics' userRecords the slot's copy of
// its profile record.

#include <cstdint>

#include "platform/profiles/userlog.h"

constexpr int GM_POSITIONS = 6;
constexpr int GM_KEYBOARD_POSITION = 0;
constexpr int GM_ACTIONS = USERLOG_ACTIONS;
constexpr int GM_SIDE_NONE = -1;
constexpr int GM_SIDE_AVAILABLE = 2;
// Samples a position waits after a menu command or a special action's release.
constexpr int GM_REPEAT_SAMPLES = 4;

// Actions of the map: 0-3 the keyboard's directions (up, down, left, right);
// 4-16 the action bits 19-31 of word A; the three confirm actions and the back action of the menus; the
// special actions that push pad events.
constexpr int GM_ACTION_FIRST_BUTTON = 4;
constexpr int GM_ACTION_LAST_BUTTON = 16;
constexpr int GM_ACTION_CONFIRM_FIRST = 4;
constexpr int GM_ACTION_CONFIRM_LAST = 6;
constexpr int GM_ACTION_BACK = 7;
constexpr int GM_ACTION_PAUSE = 8;
constexpr int GM_ACTION_LINE_CHANGE = 15;

// Input word bits.
constexpr uint32_t GM_WORD_A_KEPT = 0x3FFFF;  // bits 0-17
constexpr int GM_WORD_A_DIRECTION_SHIFT = 8;
constexpr int GM_WORD_A_MAGNITUDE_SHIFT = 16;
constexpr int GM_WORD_A_BUTTON_SHIFT = 15;  // action k sets bit k + 15
constexpr uint32_t GM_WORD_B_LIVE = 0x1;
constexpr uint32_t GM_WORD_B_FLAGGED = 0x2;
constexpr int GM_WORD_B_RELATIVE_SHIFT = 2;
constexpr int GM_WORD_B_DIRECTION_SHIFT = 10;
constexpr int GM_WORD_B_MAGNITUDE_SHIFT = 18;
constexpr uint32_t GM_WORD_B_STICK_BITS = 0x03FFFFFC;  // bits 2-25
constexpr int GM_WORD_B_HAT_SHIFT = 26;

struct GMInputWords {
  uint32_t a;
  uint32_t b;
};

struct GMPosition {
  int side;  // GM_SIDE_NONE, GM_SIDE_AVAILABLE, or the side of its slot
  int slot;  // 0-5 within the side
  int menuMode;
  int16_t actionMap[GM_ACTIONS];
  UserLogRecord profile;
  char displayName[sizeof(UserLogRecord::name)];
  // Menu commands: the stick's directions (1 up, 2 right, 4 down, 8 left),
  // the confirm and back buttons held, and the samples left to wait.
  uint32_t menuDirections;
  bool confirmHeld;
  bool backHeld;
  int menuWait;
  uint32_t previousHat;
  // Special actions 15 and 8: held, and the samples left after the release.
  bool specialHeld[2];
  int specialWait[2];
};

// The position's record, null outside 0-5.
GMPosition* GMGetPosition(int position);

// The claims of the local machine's slots onto its positions.
void GMResolvePadSlots();
void GMResetControllers();
void GMAssignSides();
void GMRefreshProfiles();
void GMStoreProfiles();
// The side whose slot the keyboard plays: 0 none, else side + 1.
int GMGetKeyboardSide();
// True when the side's slot is played on the keyboard.
bool GMSlotPlayedWithKeyboard(int side, int slot);
// Forgets every position's menu, hat and special-action state.
void GMClearPositionStates();

// The input words of the keyboard position from the keyboard state (256 key bytes).
void GMKeyboardInput(const uint8_t* keys, GMInputWords* words);
// The input words of pad position 1-5 from its pad's last reading.
void GMPadInput(int position, GMInputWords* words);
// The stick's direction byte and magnitude (0, 1, 2) of offsets from the centre.
void GMStickDirection(int32_t dx, int32_t dy, uint32_t* direction, uint32_t* magnitude);
