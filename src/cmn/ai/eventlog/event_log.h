#pragma once
// The match's event log in the running statistics of the set-up block: 256
// entries of 8 bytes (byte 3 flags: bit 5 a goal, bit 6 a period start).

#include <cstdint>

constexpr uint8_t EVENTLOG_GOAL_FLAG = 0x20;
constexpr uint8_t EVENTLOG_PERIOD_START_FLAG = 0x40;

// Appends a period-start entry (byte 2 the period count, the value at byte 4)
// and counts it; false (reported) when the log is full, which keeps its entries.
bool EVENTLOG_AddPeriodStart(uint8_t periodCount, uint16_t value);
