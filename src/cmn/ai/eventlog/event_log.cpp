#include "cmn/ai/eventlog/event_log.h"

#include <cstring>

#include "cmn/ai/game_setup.h"
#include "platform/runtime/print.h"

bool EVENTLOG_AddPeriodStart(uint8_t periodCount, uint16_t value) {
  GameDynamicStats& stats = g_GameSetup.stats;
  if (stats.eventLogCount >= GAMESETUP_EVENT_LOG_ENTRIES) {
    PRINT_print(PRINT_GENERAL, "EVENTLOG_AddPeriodStart - the log is full, period %d not logged\n", periodCount);
    return false;
  }
  uint8_t* entry = stats.eventLog[stats.eventLogCount];
  std::memset(entry, 0, 8);
  entry[2] = periodCount;
  entry[3] = EVENTLOG_PERIOD_START_FLAG;
  entry[4] = static_cast<uint8_t>(value);
  entry[5] = static_cast<uint8_t>(value >> 8);
  ++stats.eventLogCount;
  return true;
}
