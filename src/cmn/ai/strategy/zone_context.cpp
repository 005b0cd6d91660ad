/*
 * Answers the zone strategies' questions from live match state and stores nothing itself. Each
 * call looks up the key player, the puck or a coverage position again, so an answer holds only for
 * the moment it is asked. A missing key player, puck or position gives false, null or zero instead
 * of a failure.
 */
#include "cmn/ai/strategy/zone_context.h"

#include "cmn/ai/coach.h"
#include "cmn/ai/offence/offensive_coach.h"
#include "cmn/ai/shots/shot_machine.h"
#include "cmn/ai/shots/shot_records.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/teams/team_on_ice.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"

bool STRAT_IsPowerPlay(const Coach& team) { return team.skatersOnIce > team.Opponent().skatersOnIce; }

bool STRAT_ShotUnderWay() {
  if (SHOT_IsInFlight()) return true;
  const Skater* key = OFFCOACH_KeyPlayer();
  const ShotMachine* machine = key ? SHOTM_Get(key->handle) : nullptr;
  // A key player without a shot machine counts as having no shot, so only an existing machine that
  // is not ready answers true here.
  return machine && !machine->IsReady();
}

bool STRAT_KeyDepth(const Coach& team, float* along, float* x) {
  *along = *x = 0.0f;
  const Skater* key = OFFCOACH_KeyPlayer();
  const CAIObject* object = key ? AI_GetObject(key->handle) : nullptr;
  if (!object) return false;
  const CFVector3 at = object->Position();
  *along = team.IsOnFlaggedEnd() ? at.z : -at.z;
  *x = at.x;
  return true;
}

RoleRecord* STRAT_PositionRecord(const Coach& team, int position) {
  Skater* player = team.OnIce().CoveragePlayer(position);
  return player ? player->role : nullptr;
}

int STRAT_SideOf(const CAIObject& player) {
  const int kind = player.Kind();
  if (kind != AI_KIND_SKATER && kind != AI_KIND_GOALIE) return 0;
  return static_cast<const tThinkingBiped&>(player).Side();
}

CAIObject* STRAT_PuckOwner() {
  const tPuck* puck = AI_GetPuck();
  return puck && puck->puck.owner >= 0 ? AI_GetObject(puck->puck.owner) : nullptr;
}
