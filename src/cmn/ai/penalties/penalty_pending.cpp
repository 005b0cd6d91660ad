/*
 * Keeps the list of penalties called but not yet assessed. Calls are appended in order, a goal can
 * strike out a waiting minor, and the assessment at the stoppage reads the result. An entry is
 * never removed singly, so the order and indices hold until the whole list is reset.
 */
#include "cmn/ai/penalties/penalty_pending.h"

#include "cmn/ai/skaters/skaters.h"
#include "platform/runtime/print.h"

namespace {
constexpr uint8_t kCancelledKind = 5;
}  // namespace

// Slots, queue lengths and the assessed list stay as they are, so penalties being served go on.
void PENALTY_ResetLists() {
  PenaltyBlock& block = PENALTY_Block();
  for (PendingPenalty& entry : block.pending) entry = {};
  block.pendingCount = 0;
  block.pendingPlayers[0] = block.pendingPlayers[1] = 0;
  block.summaryCount = 0;
  for (PenaltySummaryEntry& entry : block.summary) entry = {};
}

bool PENALTY_IsPending(int team, int player) {
  const PenaltyBlock& block = PENALTY_Block();
  for (int i = 0; i < block.pendingCount; ++i)
    if (block.pending[i].team == team && block.pending[i].player == player) return true;
  return false;
}

bool PENALTY_AddPending(int player, int kind, int severity) {
  PenaltyBlock& block = PENALTY_Block();
  const int team = SKATER_TeamOf(player);
  if (team < 0) {
    PRINT_print(PRINT_GENERAL, "PENALTY_AddPending - %d is no dressed player\n", player);
    return false;
  }
  if (block.pendingCount >= PENALTY_PENDING_ENTRIES) {
    PRINT_print(PRINT_GENERAL, "PENALTY_AddPending - list full, kind %d of player %d dropped\n", kind, player);
    return false;
  }
  // The list holds the index within the team: handle 27 is stored as team 1, player 7.
  const int index = player % PENALTY_TEAM_PLAYERS;
  // Tested before the entry is appended; afterwards the player would always be found and the count
  // would never rise.
  if (!PENALTY_IsPending(team, index)) ++block.pendingPlayers[team];
  block.pending[block.pendingCount++] = {uint8_t(team), uint8_t(index), uint8_t(kind), uint8_t(severity)};
  return true;
}

void PENALTY_CancelDelayedMinor(int scoringTeam) {
  PenaltyBlock& block = PENALTY_Block();
  for (int i = 0; i < block.pendingCount; ++i) {
    PendingPenalty& entry = block.pending[i];
    // Double minors, majors and entries already cancelled are passed over, so a second goal moves
    // on to the next waiting minor.
    if (entry.team == scoringTeam || entry.severity != PENALTY_MINOR) continue;
    entry.kind = kCancelledKind;
    // Severity 0 makes the assessment skip the entry while it keeps its place in the list.
    entry.severity = 0;
    if (Skater* record = SKATER_Get(entry.team * PENALTY_TEAM_PLAYERS + entry.player)) record->penaltyCount = 0;
    if (block.pendingPlayers[entry.team] > 0) --block.pendingPlayers[entry.team];
    PRINT_print(PRINT_GENERAL, "PENALTY_CancelDelayedMinor - the minor of %d is cancelled by the goal\n",
                entry.team * PENALTY_TEAM_PLAYERS + entry.player);
    return;
  }
}

const PendingPenalty& PENALTY_GetPending(int index) {
  // Returned for an index out of range, so callers always get a valid reference.
  static const PendingPenalty kNone{};
  const PenaltyBlock& block = PENALTY_Block();
  return index >= 0 && index < block.pendingCount ? block.pending[index] : kNone;
}

int PENALTY_CountPending() { return PENALTY_Block().pendingCount; }

int PENALTY_PendingPlayers(int team) { return team == 0 || team == 1 ? PENALTY_Block().pendingPlayers[team] : 0; }
