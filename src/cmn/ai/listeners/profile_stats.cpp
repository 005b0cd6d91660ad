/*
 * Keeps the users' running match statistics as 32-bit words inside the per-slot records of
 * g_GameSetup and hands those records to the user log at the end. The counting calls turn a side
 * code into a slot and a side, then add to a personal word, a side word or both. A side word is
 * repeated in every slot of that side, so each record can be written on its own.
 */
#include "cmn/ai/listeners/profile_stats.h"

#include <cstring>

#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/game_setup.h"
#include "platform/profiles/userlog.h"
#include "platform/runtime/print.h"

// PROFILE_WriteAll copies a slot's raw bytes straight into a UserLogRecord, so both sizes must
// match.
static_assert(PROFILE_SLOTS == GAMESETUP_SLOTS && sizeof(UserLogRecord) == GAMESETUP_USER_RECORD_BYTES);

namespace {

constexpr int kWords = GAMESETUP_USER_RECORD_BYTES / 4;

uint8_t* slotRecord(int slot) {
  return slot >= 0 && slot < PROFILE_SLOTS ? g_GameSetup.stats.userRecords[slot] : nullptr;
}

// Bad slots and word indexes are ignored, so callers pass codes on unchecked. The bytes go through
// memcpy because the record is a plain byte array.
void addToWord(int slot, int word, int32_t amount) {
  uint8_t* record = slotRecord(slot);
  if (!record || word < 0 || word >= kWords) return;
  int32_t value = 0;
  std::memcpy(&value, record + 4 * word, sizeof value);
  // Adding as unsigned makes an overflow wrap instead of being undefined.
  value = static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(amount));
  std::memcpy(record + 4 * word, &value, sizeof value);
}

// The side (0 or 1) of a side code; -1 for a code that names none.
int sideOfCode(int sideCode) {
  // Slot codes fall into two consecutive blocks of PROFILE_SIDE_SLOTS, side 0 first.
  if (sideCode >= 0 && sideCode < PROFILE_SLOTS) return sideCode / PROFILE_SIDE_SLOTS;
  if (sideCode == -1) return 0;
  if (sideCode == -2) return 1;
  return -1;
}

void addToSide(int side, int word, int32_t amount) {
  if (side != 0 && side != 1) return;
  for (int i = 0; i < PROFILE_SIDE_SLOTS; ++i) addToWord(side * PROFILE_SIDE_SLOTS + i, word, amount);
}

// Personal word k for a user's slot, side word k + 1 for the side.
void countPair(int sideCode, int personal, int32_t amount = 1) {
  // Negative codes name a side without a user: -2 skips the personal word and still raises the
  // side word in all of side 1's slots.
  if (sideCode >= 0) addToWord(sideCode, personal, amount);
  addToSide(sideOfCode(sideCode), personal + 1, amount);
}

}  // namespace

int32_t PROFILE_Word(int slot, int word) {
  const uint8_t* record = slotRecord(slot);
  if (!record || word < 0 || word >= kWords) return 0;
  int32_t value = 0;
  std::memcpy(&value, record + 4 * word, sizeof value);
  return value;
}

void PROFILE_CountGoal(int sideCode) { countPair(sideCode, PROFILE_WORD_GOALS); }
void PROFILE_CountAssist(int side) { addToSide(side, PROFILE_WORD_ASSISTS_SIDE, 1); }
void PROFILE_CountShot(int sideCode) { countPair(sideCode, PROFILE_WORD_SHOTS); }
void PROFILE_CountOneTimerGoal(int sideCode) { countPair(sideCode, PROFILE_WORD_ONE_TIMER_GOALS); }
void PROFILE_CountFaceoff(int sideCode) { addToSide(sideOfCode(sideCode), PROFILE_WORD_FACEOFFS_SIDE, 1); }
void PROFILE_CountFaceoffWon(int sideCode) { addToSide(sideOfCode(sideCode), PROFILE_WORD_FACEOFFS_WON_SIDE, 1); }
void PROFILE_CountHit(int sideCode) { countPair(sideCode, PROFILE_WORD_HITS); }
void PROFILE_AddPenaltyMinutes(int side, int minutes) {
  addToSide(side, PROFILE_WORD_PENALTY_MINUTES_SIDE, minutes);
}
// Personal only: a negative code changes nothing, not even a side word.
void PROFILE_AddPlusMinus(int sideCode, int amount) {
  if (sideCode >= 0) addToWord(sideCode, PROFILE_WORD_PLUS_MINUS, amount);
}
void PROFILE_CountPowerPlayGoal(int sideCode) { countPair(sideCode, PROFILE_WORD_POWER_PLAY_GOALS); }
void PROFILE_CountPowerPlayGoalAgainst(int side) { addToSide(side, PROFILE_WORD_POWER_PLAY_GOALS_AGAINST_SIDE, 1); }
void PROFILE_CountShortHandedGoal(int sideCode) { countPair(sideCode, PROFILE_WORD_SHORT_HANDED_GOALS); }
void PROFILE_CountShortHandedGoalAgainst(int side) {
  addToSide(side, PROFILE_WORD_SHORT_HANDED_GOALS_AGAINST_SIDE, 1);
}
void PROFILE_CountShortHanded(int side) { addToSide(side, PROFILE_WORD_SHORT_HANDED_SIDE, 1); }
void PROFILE_CountPowerPlay(int side) { addToSide(side, PROFILE_WORD_POWER_PLAY_SIDE, 1); }
void PROFILE_CountUnforcedShotFaced(int sideCode) { countPair(sideCode, PROFILE_WORD_UNFORCED_SHOTS_FACED); }
void PROFILE_CountShotFaced(int sideCode) { countPair(sideCode, PROFILE_WORD_SHOTS_FACED); }

int PROFILE_WriteAll() {
  GAMEFLOW_GetPeriodEndOutcome(0);
  if (g_GameSetup.data.saveKind == GAMESETUP_HIGHLIGHT) return 0;
  int written = 0;
  for (int slot = 0; slot < PROFILE_SLOTS; ++slot) {
    UserLogRecord record;
    std::memcpy(&record, slotRecord(slot), sizeof record);
    // A record numbered 0 is skipped and not counted.
    if (record.number == 0) continue;
    // Zero means success; a failed write is logged and the remaining slots are still tried.
    if (USERLOG_write(record) == 0) {
      ++written;
    } else {
      PRINT_print(PRINT_GENERAL, "PROFILE_WriteAll - profile %d of slot %d was not written\n", record.number, slot);
    }
  }
  return written;
}
