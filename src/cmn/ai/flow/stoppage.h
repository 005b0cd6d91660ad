#pragma once
// Stoppages: every whistle of a match goes through GAMEFLOW_Stoppage with a
// cause code; the one decision what follows a period end or a deciding goal
// (GAMEFLOW_GetPeriodEndOutcome) encodes the overtime modes and the shootout
// rounds; the game-mode tests end a match early.

#include <cstdint>

#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/world/vector3.h"

// Stop causes.
enum StopCause {
  STOP_RESTORE = 1,
  STOP_MATCH_START = 2,
  STOP_PERIOD_END = 3,
  STOP_SHOOTOUT_OVER = 5,
  STOP_ICING = 6,
  STOP_OFFSIDE = 7,
  STOP_TWO_LINE_PASS = 8,
  STOP_GOAL = 9,
  STOP_COMMAND = 10,
  STOP_PUCK_OUT = 12,
  STOP_GOALIE_HOLD = 14,
  STOP_SERIOUS_INJURY = 17,
  STOP_DELAYED = 19,
  STOP_FIGHT = 20,
  STOP_PENALTY_SHOT = 33,
};

// Payload of event 104 (20 bytes).
struct PeriodEndRecord {
  uint8_t winner;        // 0 home, 1 away, 255 tie
  uint8_t lastGoalSide;  // 255 none
  int16_t period;
  int16_t homeScore;
  int16_t awayScore;
  int32_t tieBreak;
  int32_t resultKind11[2];
};
static_assert(sizeof(PeriodEndRecord) == 20);

// Payload of event 25: the cause, the puck's and both goalies' positions, the
// last puck toucher.
struct StoppageRecord {
  int32_t cause;
  CFVector3 puck;
  CFVector3 goalie[2];
  int32_t lastToucher;
};
static_assert(sizeof(StoppageRecord) == 44);

void GAMEFLOW_Stoppage(int cause);
// Only while the scores are level: the winner's live score and goals-for and
// the loser's goals-against each +1.
void GAMEFLOW_AwardShootoutWin(int team);
bool GAMEFLOW_IsModeDecided1();
bool GAMEFLOW_IsModeDecided2();
bool GAMEFLOW_IsModeDecided3();
// The line changes' request to stop play for a change; false when ignored.
bool GAMEFLOW_RequestLineChangeStop();
