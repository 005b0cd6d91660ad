#pragma once
// The match summary log in the running statistics of the set-up block: a
// 16-bit count and 256 entries of 8 bytes holding the goals, penalties and
// period marks in order (byte 3 the kind: 0x20 or goal flags a goal, 0x80 a
// penalty, 0x40 a period mark). Every writer takes the next free entry;
// once 256 are written each refuses (false and a debug print) and keeps
// what the log holds.
//
// Goal:    minutes, seconds, period, 0x20 | flags (1 power play, 2 short-handed,
//          4 empty net), team, scorer, first assist, second assist (255 none).
// Penalty: minutes, seconds, period, 0x80, team, player, kind - 21 (0 for
//          kind 0) with 0x20, 0x40, 0x80 for the call flags 4, 8, 0x10, 0.
// Period:  0, 0, period, 0x40, the 16-bit value little-endian, 0, 0.

#include <cstdint>

constexpr uint8_t EVENTLOG_GOAL_FLAG = 0x20;
constexpr uint8_t EVENTLOG_PERIOD_START_FLAG = 0x40;
constexpr uint8_t EVENTLOG_PENALTY_FLAG = 0x80;

bool SUMMARY_AddGoal(int clockSeconds, int period, int team, int scorer, int firstAssist, int secondAssist,
                     uint8_t goalFlags);
bool SUMMARY_AddPenalty(int clockSeconds, int period, int team, int player, int penaltyKind, uint32_t callFlags);
bool SUMMARY_AddPeriodMark(uint8_t period, uint16_t value);
