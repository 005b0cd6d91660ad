// Reads the match into the line-ups' snapshot. What the match does not
// record yet (the story engine's players, the actor table's goalie partners
// and keys, the running results, the fight's exchange flags) stays at none.
#include <algorithm>
#include <iterator>

#include "cmn/ai/bench/seats.h"
#include "cmn/ai/fights/fight.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/lineups/lineup.h"
#include "cmn/ai/listeners/stats_records.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/penalties/penalty_pending.h"
#include "cmn/ai/penalties/penalty_slots.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/whistle/whistle.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"

namespace {

constexpr int kShootoutShootersByte = 54;

// Copies one team into a snapshot that must be freshly constructed: null skater records, and the
// tail of the occupant list, keep the defaults they already hold.
void GatherTeam(int t, LineupTeam* team) {
  const TeamOnIce& onIce = MATCH_GetOnIce(t);
  int occupants = 0;
  for (int slot = 0; slot < 7; ++slot) {
    team->slots[slot] = onIce.slots[slot];
    // Empty slots are squeezed out while their order stays: slots 3, 5, -1, 7 give occupants 3, 5,
    // 7, and the untouched -1 after them ends the list. Seven filled slots leave no end mark, so a
    // reader must also stop at seven.
    if (onIce.slots[slot] != -1) team->occupants[occupants++] = onIce.slots[slot];
  }
  for (int seat = 0; seat < LINEUP_BENCH_SEATS; ++seat) {
    const uint8_t seated = g_Seats.bench[t][seat];
    team->benchSeats[seat] = seated == SEAT_EMPTY ? -1 : seated;
  }
  const Coach& coach = MATCH_GetCoach(t);
  std::copy(std::begin(coach.faceoffPlayers), std::end(coach.faceoffPlayers), team->faceoffPlayers);
  team->goalieToPlay = coach.goalieToPlay;
  for (int line = 0; line < LINEUP_LINES; ++line)
    std::copy(std::begin(coach.lines[line]), std::end(coach.lines[line]), team->lines[line]);
  team->currentLine = coach.currentLine;
  const GameSetupTeam& block = g_GameSetup.data.teams[t];
  for (int index = 0; index < LINEUP_TEAM_PLAYERS; ++index) {
    const Skater* record = SKATER_Get(20 * t + index);
    if (record) {
      team->offIce[index] = record->offIceMovementState;
      team->placement[index] = record->placementStatus;
      team->rating14[index] = PLAYER_GetRating(record, 14);
    }
    team->rosterWord[index] = block.players[index].flags;
    const uint8_t* stats = STATS_PlayerRecord(20 * t + index);
    // The last two player indexes, 18 and 19, stay false without reading their statistics, and a
    // null statistics record also gives false.
    team->tyingGoal[index] = index < LINEUP_TEAM_PLAYERS - 2 && stats &&
                             (STATS_Read32(stats, SKATERSTAT_WORD12) & SKATERSTAT_TYING_GOAL) != 0;
  }
  for (int k = 0; k < 5; ++k) team->shootoutShooters[k] = block.lines[kShootoutShootersByte + k];
}

}  // namespace

// Fields not assigned here keep whatever the caller passed in, so a reused snapshot would carry
// old penalties past the pending count.
void LINEUP_Gather(LineupSituation* s) {
  for (int t = 0; t < 2; ++t) GatherTeam(t, &s->teams[t]);
  int a = -1, b = -1;
  // With no active fight the getter is not called, and both fighters stay -1.
  s->fight = FIGHT_IsActive() && FIGHT_GetFighters(&a, &b);
  s->fighterA = a;
  s->fighterB = b;
  s->shootout = GAME_IsShootout();
  s->shootoutAttempt = GAME_GetShootoutAttempt();
  s->sideByte = std::max(GAME_GetShooterSide(), 0);
  s->lastPuckToucher = GAME_GetLastPuckToucher();
  s->whistlePlayer = GAMEFLOW_GetWhistlePlayer();
  if (const CAIObject* puck = AI_GetObject(AI_PUCK)) s->puckOwner = static_cast<const tPuck*>(puck)->puck.owner;
  // Held unsigned so that one comparison with 40 also rejects a negative value, which wraps to a
  // huge number.
  const uint32_t shooter = GAME_GetShooter();
  s->penaltyShotPlayer = !s->shootout && shooter < 40 ? static_cast<int32_t>(shooter) : -1;
  const int pending = std::min(PENALTY_CountPending(), LINEUP_PENALTY_ENTRIES);
  for (int k = 0; k < pending; ++k) {
    const PendingPenalty& p = PENALTY_GetPending(k);
    // Team and team-relative player become one handle: team 1, player 3 gives 23.
    s->penalties[k] = {p.kind, p.team, p.severity, p.team < 2 && p.player < 20 ? 20 * p.team + p.player : -1};
  }
}
