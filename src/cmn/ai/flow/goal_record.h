/*
 * Fixes the byte layout of one goal's description, which is sent as raw memory. Single bytes come
 * first, then 16-bit and 32-bit values, with explicit filler keeping each on its natural
 * alignment. The numbers beside the fields are byte offsets, and the assertions at the end stop a
 * build in which a checked one moves.
 */
#pragma once
// The goal record: the 100-byte payload of game event 22, filled by the goal
// rule after clearing it. Skater references hold the skater's handle, -1 none.

#include <cstddef>
#include <cstdint>

#include "cmn/ai/world/vector3.h"

struct GoalRecord {
  uint8_t shootout;           // 0
  uint8_t ownGoal;            // 1
  uint8_t goalieTouchedLast;  // 2
  uint8_t powerPlay;          // 3
  uint8_t shortHanded;        // 4
  uint8_t byGoalie;           // 5
  uint8_t shotFlagBit2;       // 6
  // The goal rule writes nothing here, so it stays 0 from the clearing.
  uint8_t zero7;              // 7
  uint8_t breakaway;          // 8
  uint8_t shotValue;          // 9
  uint8_t clockStopped;       // 10
  uint8_t heldShot;           // 11
  uint8_t goalieOutOfPlace;   // 12
  uint8_t slowLowPuck;        // 13
  // Filled from the same clock value as clockStopped.
  uint8_t clockStopped2;      // 14
  uint8_t highPuck;           // 15
  uint8_t goalieFarFromNet;   // 16
  uint8_t emptyNet;           // 17
  uint8_t unused18;
  uint8_t scoringTeam;        // 19
  // 0 scoring team's goalie in net, 1 its net empty, 2 both nets empty.
  uint8_t scorerNetEmpty;     // 20
  uint8_t scorerGoals;        // 21
  uint8_t period;             // 22
  uint8_t announce;           // 23
  uint8_t scorerZone;         // 24
  uint8_t goalieZone;         // 25
  uint8_t scorerTeam;         // 26
  uint8_t shotKind;           // 27
  uint8_t scorerIndex;        // 28
  // The byte form of goalie: 255 for none, where goalie holds -1.
  uint8_t goalieHandle;       // 29
  int8_t scoreDifference;     // 30
  uint8_t unused31;
  int16_t secondsLeft;        // 32
  int16_t shootoutAttempt;    // 34
  int16_t teamCounter1;       // 36
  int16_t teamCounter2;       // 38
  // The same count as scorerGoals, this goal included, widened to 16 bits.
  int16_t scorerGoals16;      // 40
  uint8_t unused42[2];
  int32_t puckSpeedMph;       // 44
  int32_t time;               // 48
  int32_t counterSum;         // 52
  uint8_t unused56[4];
  int32_t shooterShotValue;   // 60
  CFVector3 puck;             // 64
  int32_t scorer;             // 76
  int32_t assist1;            // 80
  int32_t assist2;            // 84
  int32_t goalie;             // 88
  uint8_t unused92[8];
};
// A new field must take its room from the unused bytes, or the size changes and this fails.
static_assert(sizeof(GoalRecord) == 100);
static_assert(offsetof(GoalRecord, scoringTeam) == 19 && offsetof(GoalRecord, scoreDifference) == 30);
static_assert(offsetof(GoalRecord, secondsLeft) == 32 && offsetof(GoalRecord, scorerGoals16) == 40);
static_assert(offsetof(GoalRecord, puckSpeedMph) == 44 && offsetof(GoalRecord, shooterShotValue) == 60);
static_assert(offsetof(GoalRecord, puck) == 64 && offsetof(GoalRecord, goalie) == 88);

// The banner's score flag: 1 go-ahead, 2 still behind, 0 tying; +4 for an empty net.
int GOAL_BannerFlag(int differenceAfter, bool emptyNet);
