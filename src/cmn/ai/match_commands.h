#pragma once
// The match-command state (20 bytes): what the match commands of the input
// frames set for the rest of the match. Byte 12 holds the practice tips' on
// flag; byte 16 freezes the clock; byte 17 asks to end the match at the next
// goal and byte 18 records that goal.

#include <cstdint>

constexpr int MATCHCMD_BYTES = 20;

class CMatchCommands {
 public:
  // Clears the first 12 bytes and bytes 16 to 18 (match start and restart).
  static void Reset();
  static uint8_t* State();
  static bool ClockFrozen();
  // Clearing the freeze sets the clock's tick countdown to 0.
  static void SetClockFrozen(bool frozen);
  static void RequestEndAtNextGoal();
  static void SetTipsOn(bool on);
  static bool TipsOn();
  // Both end-at-next-goal bytes set: the match ends at the period-end check.
  static bool EndAtNextGoalReached();
};

// The goal rule's call: a pending end-at-next-goal request becomes reached.
void MATCHCMD_OnGoal();
