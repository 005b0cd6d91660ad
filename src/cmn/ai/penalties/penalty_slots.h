#pragma once
// The penalty state of the match, kept inside the game-state record's
// penalty bytes so that snapshots and replays carry it: each dressed player's
// four penalty slots (slot 0 the penalty being served, slots 1 to 3 the ones
// that follow it), the pending list of the current stoppage, the teams'
// queue lengths, the assessed list and the stoppage summary.

#include <cstdint>

constexpr int PENALTY_SLOTS = 4;
constexpr int PENALTY_TEAM_PLAYERS = 20;
constexpr int PENALTY_PLAYERS = 40;
constexpr int PENALTY_PENDING_ENTRIES = 10;
constexpr int PENALTY_SUMMARY_ENTRIES = 10;
// The server field of an assessed entry when the player serves his own penalty.
constexpr int16_t PENALTY_SELF_SERVER = 255;

// Severity bits of a call.
constexpr int PENALTY_MINOR = 0x2;
constexpr int PENALTY_DOUBLE_MINOR = 0x4;
constexpr int PENALTY_MAJOR = 0x8;
constexpr int PENALTY_MISCONDUCT = 0x10;
// Serving times in game-clock seconds.
constexpr int32_t PENALTY_MINOR_SECONDS = 120;
constexpr int32_t PENALTY_MAJOR_SECONDS = 300;
constexpr int32_t PENALTY_MISCONDUCT_SECONDS = 99999;

struct PenaltySlot {
  uint8_t minor;   // 1 for a minor
  uint8_t counts;  // 1 when the penalty takes a skater off the team's strength
  uint8_t active;
  uint8_t queue;   // 0 serving now; 1, 2, ... waiting while the team is at three skaters
  int32_t seconds;
};
static_assert(sizeof(PenaltySlot) == 8);

struct PendingPenalty {
  uint8_t team;
  uint8_t player;  // index within the team (handle modulo 20)
  uint8_t kind;
  uint8_t severity;
};
static_assert(sizeof(PendingPenalty) == 4);

struct AssessedPenalty {
  uint8_t team;
  uint8_t player;
  uint8_t kind;
  uint8_t severity;
  int16_t server;  // the server's player index, PENALTY_SELF_SERVER for the player himself
};
static_assert(sizeof(AssessedPenalty) == 6);

struct PenaltySummaryEntry {
  uint8_t player;  // handle + 1, 0 ends the list
  uint8_t server;  // handle + 1 of the player who serves for him, 0 none
  uint8_t kinds[4];
  uint8_t severities[4];
};
static_assert(sizeof(PenaltySummaryEntry) == 10);

struct PenaltyBlock {
  PenaltySlot slots[2][PENALTY_TEAM_PLAYERS][PENALTY_SLOTS];
  PendingPenalty pending[PENALTY_PENDING_ENTRIES];
  uint8_t pendingCount;
  uint8_t pendingPlayers[2];  // distinct players of each team with a pending entry
  uint8_t queueLength[2];
  uint8_t assessedCount;
  uint8_t summaryCount;
  uint8_t reserved;
  AssessedPenalty assessed[PENALTY_PENDING_ENTRIES];
  PenaltySummaryEntry summary[PENALTY_SUMMARY_ENTRIES];
  int16_t injuryCount[2];
  int32_t lastInjuryHitter;  // handle, -1 none
  // The clock seconds the box and the injuries last counted down at (-1
  // none): the clock stands at 0:00 with its tick countdown 0 for several
  // frames at a period's end, and each second counts once.
  int16_t penaltyTickSecond;
  int16_t injuryTickSecond;
};
// The block lives in the game-state record's penalty bytes.
constexpr int PENALTY_BLOCK_BYTES = 1500;
static_assert(sizeof(PenaltyBlock) <= PENALTY_BLOCK_BYTES);

PenaltyBlock& PENALTY_Block();
// The slot, null outside the table. Players by handle (team x 20 + entry).
PenaltySlot* PENALTY_Slot(int handle, int slot);
// Every slot, list and count empty (the match start).
void PENALTY_ClearAll();
