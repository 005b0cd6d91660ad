/*
 * Binds the match's player slots to input positions (the keyboard, or one of the pads) and carries
 * the user profiles between the two. The slot arrays of the game setup say who claims a slot and
 * through which position; the static position table holds each position's side, slot and profile.
 * GMResetControllers settles conflicting claims and loads the profiles. GMAssignSides then gives
 * the claimed positions their side and copies their profiles into the setup's user records.
 * GMRefreshProfiles and GMStoreProfiles rely on those sides, so they belong after it.
 */
#include "gamemenu/controller_slots.h"

#include <cctype>
#include <cstring>

#include "cmn/ai/game_setup.h"
#include "cmn/feng_support/ingame_menus.h"
#include "cmn/feng_support/pads.h"
#include "platform/files/file.h"
#include "platform/runtime/lock_hold.h"
#include "platform/runtime/print.h"

namespace {

// Indexed by position: the keyboard has its own entry, and position p from 1 up is pad p - 1.
GMPosition positions[GM_POSITIONS];
bool profileLoaded[GM_POSITIONS];
// 0 while no slot has the keyboard, otherwise its side plus one, so side 1 is stored as 2.
int keyboardSide = 0;

GameData& setup() { return g_GameSetup.data; }

// slotPads doubles as the claim mark and the user profile number, so 0 means an unclaimed slot.
// Slots owned by another player id are left alone throughout.
bool localClaimed(int slot) {
  return setup().slotPads[slot] != 0 && setup().slotOwners[slot] == setup().localPlayerId;
}

void emptySlot(int slot) {
  setup().slotPads[slot] = 0;
  setup().slotOwners[slot] = 0;
  setup().slotControllers[slot] = 0;
}

uint8_t* slotRecord(int slot) { return g_GameSetup.stats.userRecords[slot]; }

// Reads into a local record first, so a failed read leaves the position's profile as it was.
bool readProfile(int number, GMPosition* position) {
  UserLogRecord record;
  // Without the file system (a test of the rings alone) there is no profile to read.
  if (number <= 0 || !FILESYS_isrunning() || !USERLOG_read(number, &record)) return false;
  position->profile = record;
  return true;
}

void capitalise(char* name) {
  bool wordStart = true;
  for (char* c = name; *c; ++c) {
    // toupper is undefined for negative values, which a plain char above 127 can give.
    const auto byte = static_cast<unsigned char>(*c);
    *c = static_cast<char>(wordStart ? std::toupper(byte) : byte);
    wordStart = *c == ' ';
  }
}

}  // namespace

GMPosition* GMGetPosition(int position) {
  return position >= 0 && position < GM_POSITIONS ? &positions[position] : nullptr;
}

// Gives each local claim a position of its own; lower slots win. If two slots claim position 1 and
// pads 0 and 1 are present, the first keeps 1 and the second moves to 2. Every side is reset here,
// so earlier side assignments are lost.
void GMResolvePadSlots() {
  bool taken[GM_POSITIONS] = {};
  positions[GM_KEYBOARD_POSITION].side = GM_SIDE_AVAILABLE;
  for (int position = 1; position < GM_POSITIONS; ++position)
    positions[position].side = GMIsPadPresent(position - 1) ? GM_SIDE_AVAILABLE : GM_SIDE_NONE;
  for (int slot = 0; slot < GAMESETUP_SLOTS; ++slot) {
    if (!localClaimed(slot)) continue;
    int position = setup().slotControllers[slot];
    if (position >= GM_POSITIONS) position = GM_KEYBOARD_POSITION;
    if (taken[position]) {
      int moved = -1;
      // A second keyboard claim is not moved to a pad; it falls through and is emptied.
      if (position != GM_KEYBOARD_POSITION)
        for (int pad = 1; pad < GM_POSITIONS && moved < 0; ++pad)
          if (!taken[pad] && positions[pad].side == GM_SIDE_AVAILABLE) moved = pad;
      if (moved < 0 && !taken[GM_KEYBOARD_POSITION]) moved = GM_KEYBOARD_POSITION;
      PRINT_print(PRINT_INPUT, "GMResolvePadSlots - slot %d claims taken position %d: %s %d\n", slot, position,
                  moved < 0 ? "emptied, was" : "moved to", moved < 0 ? position : moved);
      if (moved < 0) {
        emptySlot(slot);
        continue;
      }
      position = moved;
    }
    taken[position] = true;
    setup().slotControllers[slot] = static_cast<uint8_t>(position);
  }
}

// Side, slot and profile survive; only the menu input state is dropped.
void GMClearPositionStates() {
  for (GMPosition& position : positions) {
    position.menuMode = 0;
    position.menuDirections = 0;
    position.confirmHeld = position.backHeld = false;
    position.menuWait = 0;
    position.previousHat = 0;
    position.specialHeld[0] = position.specialHeld[1] = false;
    position.specialWait[0] = position.specialWait[1] = 0;
  }
}

void GMResetControllers() {
  GMResolvePadSlots();
  GMClearPositionStates();
  for (bool& loaded : profileLoaded) loaded = false;
  for (int slot = 0; slot < GAMESETUP_SLOTS; ++slot) {
    if (!localClaimed(slot)) continue;
    const int position = setup().slotControllers[slot];
    if (readProfile(setup().slotPads[slot], &positions[position])) {
      // The flag keeps the second loop from replacing this profile with the position's default
      // one.
      profileLoaded[position] = true;
    } else if (readProfile(position + 1, &positions[position])) {
      // The slot's own profile could not be read, so it takes the position's default number:
      // position 2 falls back to profile 3.
      setup().slotPads[slot] = static_cast<uint8_t>(position + 1);
      profileLoaded[position] = true;
    } else {
      PRINT_print(PRINT_INPUT, "GMResetControllers - no profile for slot %d: emptied\n", slot);
      emptySlot(slot);
    }
  }
  for (int index = 0; index < GM_POSITIONS; ++index) {
    GMPosition& position = positions[index];
    if (!profileLoaded[index]) {
      std::memset(&position.profile, 0, sizeof position.profile);
      profileLoaded[index] = readProfile(index + 1, &position);
      if (!profileLoaded[index]) {
        // Without a profile the record stays zeroed, except that each mapping entry becomes -1,
        // since 0 would differ from an unset entry.
        for (int16_t& entry : position.profile.keys) entry = -1;
        for (int16_t& entry : position.profile.pads) entry = -1;
      }
    }
    std::memcpy(position.displayName, position.profile.name, sizeof position.displayName);
    // capitalise runs to the terminator, so the name must be ended first.
    position.displayName[sizeof position.displayName - 1] = 0;
    capitalise(position.displayName);
    std::memcpy(position.actionMap, index == GM_KEYBOARD_POSITION ? position.profile.keys : position.profile.pads,
                sizeof position.actionMap);
  }
}

void GMAssignSides() {
  CSHold hold(GMInputLock());
  GMResolvePadSlots();
  keyboardSide = 0;
  for (int slot = 0; slot < GAMESETUP_SLOTS; ++slot) {
    if (!localClaimed(slot)) continue;
    const int side = slot / GAMESETUP_SLOTS_PER_SIDE;
    const int index = setup().slotControllers[slot];
    const char* refusal = nullptr;
    if (index >= GM_POSITIONS)
      refusal = "no position";
    else if (index == GM_KEYBOARD_POSITION && keyboardSide)
      refusal = "a second keyboard";
    else if (index != GM_KEYBOARD_POSITION && !GMIsPadPresent(index - 1))
      refusal = "its pad is absent";
    if (refusal) {
      PRINT_print(PRINT_INPUT, "GMAssignSides - slot %d refused: %s\n", slot, refusal);
      // A refused slot loses its user record but keeps its claim; GMRefreshProfiles empties it
      // later if its position has no side.
      std::memset(slotRecord(slot), 0, GAMESETUP_USER_RECORD_BYTES);
      continue;
    }
    GMPosition& position = positions[index];
    std::memcpy(slotRecord(slot), &position.profile, GAMESETUP_USER_RECORD_BYTES);
    if (index == GM_KEYBOARD_POSITION) keyboardSide = side + 1;
    position.side = side;
    position.slot = slot % GAMESETUP_SLOTS_PER_SIDE;
  }
}

void GMRefreshProfiles() {
  for (int slot = 0; slot < GAMESETUP_SLOTS; ++slot) {
    if (!localClaimed(slot)) continue;
    const int index = setup().slotControllers[slot];
    if (index >= GM_POSITIONS || (positions[index].side != 0 && positions[index].side != 1)) {
      emptySlot(slot);
      continue;
    }
    const UserLogRecord& local = positions[index].profile;
    UserLogRecord copy;
    std::memcpy(&copy, slotRecord(slot), sizeof copy);
    // Only number and name decide; a record that differs elsewhere is kept.
    if (copy.number != local.number || std::strncmp(copy.name, local.name, sizeof copy.name) != 0)
      std::memcpy(slotRecord(slot), &local, GAMESETUP_USER_RECORD_BYTES);
  }
}

void GMStoreProfiles() {
  for (const GMPosition& position : positions)
    if (position.side == 0 || position.side == 1)
      std::memcpy(slotRecord(position.side * GAMESETUP_SLOTS_PER_SIDE + position.slot), &position.profile,
                  GAMESETUP_USER_RECORD_BYTES);
}

int GMGetKeyboardSide() { return keyboardSide; }

// The slot counts within its side. Resolving resets the side but not the slot, so both must match.
bool GMSlotPlayedWithKeyboard(int side, int slot) {
  const GMPosition& keyboard = positions[GM_KEYBOARD_POSITION];
  return keyboard.side == side && keyboard.slot == slot;
}
