/*
 * Applies a practice command to the players named in its two team masks, either by editing a
 * player's own record or by changing the play, the clock or a team's switches.
 * PRACTICE_ApplyModifier checks the kind, trims the masks and calls applyToPlayer once per
 * remaining bit, so team-wide kinds also run once for each named player. The switches sit in one
 * module record that the query functions read. PRACTICE_NoteGoal supplies the second half of the
 * decisive-goal pair, which only counts once modifier 15 has armed it.
 */
#include "cmn/ai/lessons/practice_modifiers.h"

#include "cmn/ai/bench/seats.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/fouls/foul.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/penalties/penalty_box.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/teams/team_on_ice.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/whistle/whistle.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kFirstRatingByte = 3;
constexpr int kCounterStep = 5;
constexpr int kPenaltyShotSlot = 4;

PracticeModifiers modifiers;

// Modifier 12: a live change stops play first; a stopped one follows up the stoppage.
void skaterShort(int team, bool on) {
  // Read once on entry, so the test at the end still goes by how play stood before the whistle
  // request.
  const bool live = GAMEFLOW_IsPlayLive();
  if (live) GAMEFLOW_RequestWhistle(WHISTLE_NO_TEAM, PRACTICE_WHISTLE_CAUSE, 0);
  modifiers.shortHanded[team] = on ? 1 : 0;
  if (on)
    TEAM_RemoveSkater(team);
  else
    TEAM_AddSkater(team);
  if (!live) GAMEFLOW_StopForCommand();
}

// Modifier 8: on, the player's practice-off words are set, play stopped
// first (a stopped play follows up its stoppage); off, they are cleared and
// he goes to his bench seat, where an order to leave the ice injured is done.
void practiceOff(int handle, bool on) {
  Skater* record = SKATER_Get(handle);
  CAIObject* object = AI_GetObject(handle);
  if (!record || !object) return;
  if (on) {
    // Unlike modifier 12, the choice here rests on the whistle word and not on live play. The
    // follow-up comes after the practice-off words are written, so it already finds them set.
    const bool whistled = g_AD.whistle != 0;
    if (!whistled) GAMEFLOW_RequestWhistle(WHISTLE_NO_TEAM, PRACTICE_WHISTLE_CAUSE, 0);
    record->practiceOff[0] = record->practiceOff[1] = 1;
    if (whistled) GAMEFLOW_StopForCommand();
    return;
  }
  record->practiceOff[0] = record->practiceOff[1] = 0;
  // A non-zero placement status is also what LINECHG_UpdateEnergy reads as off the ice, so he gets
  // bench recovery from here on.
  record->placementStatus = 1;
  record->offIceMovementState = 1;
  BENCH_Enter(object, true);
  RoleRecord* role = SKATER_GetRole(handle);
  if (role && role->order == ORDER_INJURED_OFF) {
    role->order = ORDER_NONE;
    role->orderChanged = true;
  }
}

// Modifier 14: the other team's slot-4 player hauls this team's down; the
// period is over once the shot is taken.
void penaltyShot(int team) {
  // For team 0 the shooter comes from team 0 and the offender from team 1. Both are looked up
  // before anything changes, so an empty slot on either side leaves the match as it was.
  const Skater* shooter = MATCH_GetOnIce(team).SlotPlayer(kPenaltyShotSlot);
  const Skater* offender = MATCH_GetOnIce(1 - team).SlotPlayer(kPenaltyShotSlot);
  if (!shooter || !offender) {
    PRINT_print(PRINT_GENERAL, "PRACTICE_ApplyModifier - team %d: no slot-%d players for a penalty shot\n", team,
                kPenaltyShotSlot);
    return;
  }
  FOUL_AwardPenaltyShot(AI_GetObject(offender->handle), AI_GetObject(shooter->handle));
  GAME_SetPeriodOver(true);
}

void applyToPlayer(const PracticeModifierCommand& command, int team, int player) {
  const bool on = command.value != 0;
  switch (command.kind) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7:
      // Kinds 0 to 7 land on rating bytes 3 to 10, and handles run on across the teams: kind 2 for
      // player 4 of team 1 adjusts byte 5 of handle 24. A handle without a record is skipped.
      if (Skater* record = SKATER_Get(team * PRACTICE_TEAM_PLAYERS + player))
        PLAYER_AdjustRatingByte(record, kFirstRatingByte + command.kind, true, command.value);
      break;
    case 8: practiceOff(team * PRACTICE_TEAM_PLAYERS + player, on); break;
    // Adds 5 for each named player, so a mask with three bits raises the team's counter by 15; a
    // zero value clears it.
    case 11: modifiers.counter[team] = on ? modifiers.counter[team] + kCounterStep : 0; break;
    case 12: skaterShort(team, on); break;
    case 13:
      modifiers.clockHold = command.value;
      // Only the release touches the clock, setting it to the seconds it already reads.
      if (!on) CLOCK_SetSeconds(CLOCK_GetSeconds());
      break;
    case 14: penaltyShot(team); break;
    case 15:
      modifiers.decisiveGoal = command.value;
      // Cleared whether the modifier goes on or off, so a goal from an earlier arming can't decide
      // the game.
      modifiers.goalScored = 0;
      break;
    case 16: modifiers.ratingsAltered[team] = command.value; break;
    default:  // kinds 9 and 10 do nothing
      break;
  }
}

}  // namespace

bool PRACTICE_ApplyModifier(const PracticeModifierCommand& command) {
  if (command.kind >= PRACTICE_MODIFIER_KINDS) {
    PRINT_print(PRINT_INPUT, "PRACTICE_ApplyModifier - modifier %d refused\n", command.kind);
    return false;
  }
  // Records that some player bit was handled, not that anything changed: kinds 9 and 10 still
  // yield true when a mask names a player.
  bool applied = false;
  for (int team = 0; team < 2; ++team) {
    if (command.mask[team] & ~PRACTICE_PLAYER_MASK)
      PRINT_print(PRINT_INPUT, "PRACTICE_ApplyModifier - team %d mask %08X: players above 19 dropped\n", team,
                  command.mask[team]);
    // Stray bits cost only themselves: mask 0x00100001 loses bit 20 and still applies to player 0.
    const uint32_t mask = command.mask[team] & PRACTICE_PLAYER_MASK;
    for (int player = 0; player < PRACTICE_TEAM_PLAYERS; ++player) {
      if (!(mask & (1u << player))) continue;
      applyToPlayer(command, team, player);
      applied = true;
    }
  }
  return applied;
}

bool PRACTICE_IsTeamShort(int team) {
  if (team != 0 && team != 1) return false;
  // Two short teams cancel out, so neither counts as short. The range check above also keeps 1 -
  // team a valid index.
  return modifiers.shortHanded[team] && !modifiers.shortHanded[1 - team];
}

bool PRACTICE_IsDecided() { return modifiers.decisiveGoal && modifiers.goalScored; }

void PRACTICE_NoteGoal() {
  if (modifiers.decisiveGoal) modifiers.goalScored = 1;
}

void PRACTICE_ResetModifiers() {
  // The practice-active byte belongs to the session, not the game, and the assignment below would
  // wipe it.
  const uint8_t active = modifiers.practiceActive;
  modifiers = PracticeModifiers{};
  modifiers.practiceActive = active;
}

const PracticeModifiers& PRACTICE_Modifiers() { return modifiers; }

bool PRACTICE_IsPracticeActive() { return modifiers.practiceActive != 0; }

void PRACTICE_SetPracticeActive(bool active) { modifiers.practiceActive = active ? 1 : 0; }
