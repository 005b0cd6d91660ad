/*
 * Appends goals, penalties and period marks to the match statistics as 8-byte entries. Each
 * SUMMARY function takes an entry from nextEntry, which has already counted it, and then fills in
 * the bytes for its kind. New entries go at the end, so the log's order is the order of the calls.
 */
#include "cmn/ai/eventlog/event_log.h"

#include <cstring>

#include "cmn/ai/game_setup.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kFirstPenaltyKind = 21;

// The next free entry, cleared; null (reported) when the log is full.
uint8_t* nextEntry(const char* function) {
  GameDynamicStats& stats = g_GameSetup.stats;
  if (stats.eventLogCount >= GAMESETUP_EVENT_LOG_ENTRIES) {
    PRINT_print(PRINT_GENERAL, "%s - the log is full, entry refused\n", function);
    return nullptr;
  }
  uint8_t* entry = stats.eventLog[stats.eventLogCount++];
  // Bytes a writer leaves alone must read 0, as bytes 0, 1, 6 and 7 of a period mark do.
  std::memset(entry, 0, 8);
  return entry;
}

void putClock(uint8_t* entry, int clockSeconds, int period) {
  // A negative clock is logged as 0:00; 754 seconds gives 12 and 34.
  const int seconds = clockSeconds < 0 ? 0 : clockSeconds;
  entry[0] = static_cast<uint8_t>(seconds / 60);
  entry[1] = static_cast<uint8_t>(seconds % 60);
  entry[2] = static_cast<uint8_t>(period);
}

}  // namespace

bool SUMMARY_AddGoal(int clockSeconds, int period, int team, int scorer, int firstAssist, int secondAssist,
                     uint8_t goalFlags) {
  uint8_t* entry = nextEntry("SUMMARY_AddGoal");
  if (!entry) return false;
  putClock(entry, clockSeconds, period);
  entry[3] = static_cast<uint8_t>(EVENTLOG_GOAL_FLAG | goalFlags);
  entry[4] = static_cast<uint8_t>(team);
  entry[5] = static_cast<uint8_t>(scorer);
  // An assist of -1 is stored as 255, the value for none.
  entry[6] = static_cast<uint8_t>(firstAssist);
  entry[7] = static_cast<uint8_t>(secondAssist);
  return true;
}

bool SUMMARY_AddPenalty(int clockSeconds, int period, int team, int player, int penaltyKind, uint32_t callFlags) {
  uint8_t* entry = nextEntry("SUMMARY_AddPenalty");
  if (!entry) return false;
  putClock(entry, clockSeconds, period);
  entry[3] = EVENTLOG_PENALTY_FLAG;
  entry[4] = static_cast<uint8_t>(team);
  entry[5] = static_cast<uint8_t>(player);
  // Kind 25 with call flags 0xC gives 4 | 0x20 | 0x40 = 0x64. The flags take the top three bits,
  // so only offsets up to 31, kinds up to 52, stay apart from them.
  uint8_t kind = penaltyKind == 0 ? 0 : static_cast<uint8_t>(penaltyKind - kFirstPenaltyKind);
  if (callFlags & 0x4) kind |= 0x20;
  if (callFlags & 0x8) kind |= 0x40;
  if (callFlags & 0x10) kind |= 0x80;
  entry[6] = kind;
  return true;
}

bool SUMMARY_AddPeriodMark(uint8_t period, uint16_t value) {
  uint8_t* entry = nextEntry("SUMMARY_AddPeriodMark");
  if (!entry) return false;
  entry[2] = period;
  entry[3] = EVENTLOG_PERIOD_START_FLAG;
  entry[4] = static_cast<uint8_t>(value);
  entry[5] = static_cast<uint8_t>(value >> 8);
  return true;
}
