// The skaters a team may dress while its players serve, and who is still in the match.
#include "cmn/ai/coach.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/penalties/penalty_box.h"
#include "cmn/ai/skaters/skaters.h"

namespace {
// A skater record's shift state and placement status once he is out of the match.
constexpr int32_t kShiftGone = 3;
constexpr int32_t kPlacedOut = 4;
constexpr int kMinInMatch = 14;

bool validTeam(int team) { return team == 0 || team == 1; }

}  // namespace

bool PENALTY_IsOutOfMatch(const Skater& record) {
  return record.placementStatus == kPlacedOut || record.shiftState == kShiftGone;
}

int TEAM_GetSkaters(int team) { return validTeam(team) ? MATCH_GetCoach(team).skatersOnIce : 0; }

// Adds one skater on the ice but stops at PENALTY_MAX_SKATERS, so a surplus call changes nothing.
void TEAM_AddSkater(int team) {
  if (!validTeam(team)) return;
  uint8_t& skaters = MATCH_GetCoach(team).skatersOnIce;
  if (skaters < PENALTY_MAX_SKATERS) ++skaters;
}

void TEAM_RemoveSkater(int team) {
  if (!validTeam(team)) return;
  uint8_t& skaters = MATCH_GetCoach(team).skatersOnIce;
  // At PENALTY_MIN_SKATERS the count stays as it is and a penalty is queued below instead.
  if (skaters > PENALTY_MIN_SKATERS) {
    --skaters;
    return;
  }
  PenaltyBlock& block = PENALTY_Block();
  for (auto& player : block.slots[team]) {
    PenaltySlot& serving = player[0];
    // Takes the first penalty that is active, counts against the team and has no queue number yet.
    // 0 means not queued, so the pre-increment hands out numbers from 1.
    if (!serving.active || !serving.counts || serving.queue != 0) continue;
    serving.queue = ++block.queueLength[team];
    return;
  }
}

void TEAM_RemoveSkaterBoth() {
  TEAM_RemoveSkater(0);
  TEAM_RemoveSkater(1);
}

int TEAM_CountOffIce(int team) {
  if (!validTeam(team)) return 0;
  int out = 0;
  for (int player = 0; player < PENALTY_TEAM_PLAYERS; ++player) {
    const Skater* record = SKATER_Get(team * PENALTY_TEAM_PLAYERS + player);
    // A missing record adds nothing, so that player still counts as in the match when
    // PENALTY_TeamCanTakePenalty subtracts this total.
    out += record && PENALTY_IsOutOfMatch(*record);
  }
  return out;
}

bool PENALTY_TeamCanTakePenalty(int team) {
  return validTeam(team) && PENALTY_TEAM_PLAYERS - TEAM_CountOffIce(team) >= kMinInMatch;
}

// Ranks a player by how many filled line places come before him: in a line holding 5, -1, 7 the
// handle 7 gets 1, because empty places are not counted. A player in no line, or a bad team, gets
// 100.
int PENALTY_LineChangeValue(int team, int player) {
  constexpr int kNoLine = 100;
  if (!validTeam(team)) return kNoLine;
  const int handle = team * PENALTY_TEAM_PLAYERS + player;
  const Coach& coach = MATCH_GetCoach(team);
  int place = 0;
  for (const auto& line : coach.lines) {
    for (int32_t member : line) {
      if (member < 0) continue;
      if (member == handle) return place < kNoLine ? place : kNoLine;
      ++place;
    }
  }
  return kNoLine;
}
