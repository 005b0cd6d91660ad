/*
 * Moves the puck between a carrier, the loose state and centre ice, and keeps for each team the
 * touch history that names the shooter of a shot on goal. A take sets the owner, gives the puck
 * the carrier's velocity, records the touch and then lets the player's own handler run; the order
 * matters because RecordTouch compares the new carrier with the one before. A team player's touch
 * ends in PushTouch, which clears the once-per-shot flag in Coach that PUCK_NoteShotOnGoal sets.
 */
#include "cmn/ai/puck/puck_possession.h"

#include <cstring>

#include "cmn/ai/coach.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/flow/rules.h"
#include "cmn/ai/lineups/recent_actors.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/puck/puck_pickup.h"
#include "cmn/ai/puck/puck_trajectory.h"
#include "cmn/ai/shots/shot_records.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/teams/team_on_ice.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/trajectory/curves.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/attack_frame.h"
#include "cmn/ai/world/play_queries.h"
#include "platform/runtime/print.h"

namespace {

constexpr uint16_t kControlCarried = 4;
constexpr int32_t kShooterEvent = 58;
constexpr uint8_t kShotFlagAnnounce = 4;  // bit 2 of the shared shot record

// Handles 0-19 give team 0 and 20-39 team 1; from 40 up the answer is -1, which must be tested
// before it serves as a team index.
int TeamOf(const CAIObject* player) { return player->Handle() < 40 ? player->Handle() / 20 : -1; }

// Keeps the last three touchers with no player named twice. With last 7, second 5 and third 9, a
// touch by 5 gives last 5, second 7 and third 5, and the final line then empties the third place.
// A repeated touch leaves the order alone but still clears the counted flag.
void PushTouch(Coach& coach, int handle) {
  coach.shotOnGoalCounted = false;  // whatever he does with it now is a new shot
  if (coach.lastPuckToucher == handle) return;
  coach.thirdPuckToucher = coach.secondPuckToucher;
  coach.secondPuckToucher = coach.lastPuckToucher;
  coach.lastPuckToucher = handle;
  if (coach.lastPuckToucher == coach.thirdPuckToucher) coach.thirdPuckToucher = -1;
}

// A take tells the rules of a touch by the new carrier; a touch of a loose
// puck is a touch and a release at once.
void RecordTouch(CAIObject* player, bool possessionChange, bool taking) {
  if (!player) return;
  const int team = TeamOf(player);
  // After a change of team the old touches say nothing about the new possession, so they are
  // dropped; with no carrier on record at all they are dropped too.
  if (possessionChange && team >= 0) {
    // The team in possession: the carrier's, or the last carrier's while a pass is on its way.
    const Skater* carrier = SKATER_GetCarrier();
    if (!carrier) carrier = SKATER_GetPreviousCarrier();
    if (!carrier || carrier->team != team) {
      Coach& coach = MATCH_GetCoach(team);
      coach.lastPuckToucher = coach.secondPuckToucher = coach.thirdPuckToucher = -1;
    }
  }
  // Stored ahead of the referee test below, so a puck that hits a referee moves the last touch as
  // well, though it reaches neither the rules nor a team's history.
  if (AI_IsPlayLive() || GAMEFLOW_IsState3()) {
    const CFVector3 at = player->Position();
    GAME_SetLastPuckTouch(static_cast<int16_t>(player->Handle()), at.x, at.z);
  }
  if (player->Kind() == AI_KIND_REFEREE || team < 0) return;
  if (taking)
    RULES_OnPuckTouched(player->Handle());
  else
    RULES_NotePuckTouch(player->Handle());
  PushTouch(MATCH_GetCoach(team), player->Handle());
}

}  // namespace

void PUCK_RecordTouch(CAIObject* player, bool possessionChange) { RecordTouch(player, possessionChange, false); }

void PUCK_TakeCarrierVelocity(CAIObject* carrier) {
  CPuckTrajectory* puck = PUCKTRJ_Get();
  const CAITrajectory* from = carrier ? AITRAJ_Get(carrier->Handle()) : nullptr;
  if (!puck || !from) return;
  CFVector3 v = from->state.velocity;
  v.y = 0.0f;
  puck->SetVelocity(v);
  puck->Settle();
}

void PUCK_SetRenderFlag(bool held) {
  if (tPuck* puck = AI_GetPuck()) puck->puck.held = held ? 1 : 0;
}

bool PUCK_TakePossession(CAIObject* player) {
  tPuck* puck = AI_GetPuck();
  if (!player || !puck) return true;
  const CFVector3 at = puck->Position();
  const CFVector3 by = player->Position();
  const Skater* previous = SKATER_GetPreviousCarrier();
  PRINT_print(PRINT_GENERAL,
              "PUCK_TakePossession - object %d at (%.0f, %.0f) takes the puck at (%.0f, %.0f) from %d (-1 loose); "
              "last carried by %d (-1 none)\n",
              player->Handle(), by.x, by.z, at.x, at.z, puck->puck.owner, previous ? previous->handle : -1);
  puck->SetOwner(player->Handle());
  SHOT_OnPuckGained(player);
  SHOTCURVES_ClearRating();
  // Cleared on every take, a teammate's included, so PUCK_CheckZoneEntry can report an entry once
  // more for the new carrier.
  puck->puck.zoneEntryReported = 0;
  puck->puck.state = 0;
  if (player->Kind() == AI_KIND_SKATER) PUCK_SetControlState(kControlCarried);
  // A goalie's take pairs him with the shooter for the staged scenes.
  const int lastToucher = GAME_GetLastPuckToucher();
  // The toucher was read before RecordTouch, which during live play puts the goalie himself in
  // that place.
  if (player->Kind() == AI_KIND_GOALIE && lastToucher >= 0 && lastToucher != player->Handle())
    LINEUP_SetShotPair(player->Handle(), lastToucher, 0);
  PUCK_TakeCarrierVelocity(player);
  // The carrier record still names the previous carrier here.
  RecordTouch(player, true, true);
  // Comes after RecordTouch: if the carrier record already named this player, his team would match
  // itself and its stale history would survive.
  player->OnTakePuck(puck);
  SHOT_Clear();
  PUCK_SetRenderFlag(true);
  player->fields.frameCountdown = 0;
  PUCK_ResetPickupFrame(player->Handle());
  return true;
}

void PUCK_ReleaseAtStoppage() {
  tPuck* puck = AI_GetPuck();
  CAIObject* carrier = puck && puck->puck.owner >= 0 ? AI_GetObject(puck->puck.owner) : nullptr;
  if (!carrier) return;
  PRINT_print(PRINT_GENERAL, "PUCK_ReleaseAtStoppage - object %d lets the puck go\n", carrier->Handle());
  carrier->ReleasePuck(puck, 0);
}

void PUCK_ResetToCentre() {
  tPuck* puck = AI_GetPuck();
  CPuckTrajectory* trajectory = PUCKTRJ_Get();
  if (!puck || !trajectory) return;
  trajectory->ResetPosition(0.0f, 0.0f);
  // The reset keeps the vertical motion and the speed: the dropped puck is still.
  trajectory->SetVelocity({0.0f, 0.0f, 0.0f});
  trajectory->SetSpeed(0.0f);
  puck->puck.held = 1;
  puck->SetOwner(-1);
}

void PUCK_ReadyForPlay() {
  // The reset has to come first, since it removes the owner and would undo the take.
  PUCK_ResetToCentre();
  const int shooter = static_cast<int>(GAME_GetShooter());
  CAIObject* player = shooter >= 0 && shooter < AI_REFEREE ? AI_GetObject(shooter) : nullptr;
  if (!player || player->Kind() != AI_KIND_SKATER) {
    PRINT_print(PRINT_GENERAL, "PUCK_ReadyForPlay - no shooter %d: the puck lies loose at centre ice\n", shooter);
    return;
  }
  PUCK_TakePossession(player);
}

void PUCK_NoteShotOnGoal(bool forced, tPuck* puck, int32_t argument) {
  const bool inFlight = SHOT_IsInFlight();
  if ((!forced && !inFlight) || AI_IsPlayStopped() || !puck) return;
  // The shooter is the last toucher of the team attacking the net nearer the puck.
  Coach& attackers = MATCH_GetCoach(ATTACK_TeamAttackingEnd(puck->Position().z));
  // The goalie's touch goes into the other team's history, so after a save the attackers' flag
  // stays set and a forced report for the same shot stops here; the next touch by an attacker
  // clears it in PushTouch.
  if (attackers.lastPuckToucher < 0 || attackers.shotOnGoalCounted) return;
  attackers.shotOnGoalCounted = true;
  PUCK_ReportShotOnGoal(attackers.lastPuckToucher, forced, argument);
}

void PUCK_ReportShotOnGoal(int shooter, bool forced, int32_t argument) {
  ShotOnGoalRecord record;
  std::memset(&record, 0, sizeof record);
  record.shooter = static_cast<uint8_t>(shooter);
  // Shooter 27 is on team 1, so team 0 defends and its on-ice slot 0 names the goalie.
  const int defending = shooter >= 0 && shooter < 40 ? 1 - shooter / 20 : -1;
  const int goalie = defending >= 0 ? MATCH_GetOnIce(defending).slots[0] : -1;
  record.goalie = goalie >= 0 ? static_cast<uint8_t>(goalie) : PUCK_NO_PLAYER_ID;
  record.period = static_cast<uint8_t>(g_AD.period);
  record.shootout = GAME_IsShootout() ? 1 : 0;
  record.forced = forced ? 1 : 0;
  record.argument = argument;
  EVENTS_Send(PUCK_SHOT_ON_GOAL_KIND, &record);
  if (SHOT_Record().flags & kShotFlagAnnounce) ZYVBC_BroadcastEvent(kShooterEvent, shooter, -1, -1, -1);
}
