/*
 * Moves a carried puck with its owner and lets goalies take it away. PUCK_FollowCarrier writes the
 * carry point and a matching velocity into the match trajectory. PUCK_GoalieSweep widens the
 * shared puck body for the length of its walk and hands players near the puck to
 * PUCK_GoalieStickContact, which collides the body with a goalie's group and passes the puck to
 * him. The first two leave a puck without an owner alone.
 */
#include "cmn/ai/puck/puck_carry.h"

#include <cmath>

#include "anim/skeleton/player_skeleton.h"
#include "cmn/ai/actions/collisions.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/puck/puck_contacts.h"
#include "cmn/ai/puck/puck_possession.h"
#include "cmn/ai/puck/puck_trajectory.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/teams/team_on_ice.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "geomlib/groups/collision_groups.h"
#include "physics/physics_body.h"
#include "platform/runtime/print.h"

namespace {

constexpr float kRestHeight = 6.0f;
constexpr float kSweepRadius = 24.0f;

// Where the carrier holds the puck: the puck point of his placed pose, else
// ahead of him along his facing.
CFVector3 CarryPoint(const CAIObject* carrier) {
  if (PCLD_IsPosePlaced(carrier)) {
    const auto* player = dynamic_cast<const tPlayer*>(carrier);
    float at[4] = {};
    const int point = kPointPuck;
    if (SKEL_GetBonePositions(at, &point, 1, carrier->Handle(), player ? player->Handedness() : 0) == 1)
      return {at[0], at[1], at[2]};
  }
  const CFVector3 at = carrier->Position();
  const CAITrajectory* path = AITRAJ_Get(carrier->Handle());
  const float facing = path ? path->Facing().Value() : 0.0f;
  // Facing 0 points along +z: the puck then sits at (x, 6, z + 48).
  return {at.x + PUCK_CARRY_AHEAD * std::sin(facing), kRestHeight, at.z + PUCK_CARRY_AHEAD * std::cos(facing)};
}

void SetBodyRadius(CPuckBody* body, float radius) {
  body->ray.radius = radius;
  body->ray.radiusSquared = radius * radius;
  body->sweepValid = 0;
}

}  // namespace

void PUCK_FollowCarrier(tPuck* puck) {
  CPuckTrajectory* path = PUCKTRJ_Get();
  if (!puck || !path || puck->puck.owner < 0) return;
  if (puck->puck.owner == AI_REFEREE) {
    path->InitPosition(FACEOFF_GetSpotX(), kRestHeight, FACEOFF_GetSpotZ());
    return;
  }
  const CAIObject* carrier = AI_GetObject(puck->puck.owner);
  if (!carrier) return;
  CFVector3 p = CarryPoint(carrier);
  // The puck point of a pose can lie lower than the rest height, so it is lifted to 6.
  if (p.y < kRestHeight) p.y = kRestHeight;
  path->Settle();
  path->SetPosition(p);
  CFVector3 v{p.x - path->state.previousPosition.x, p.y - path->state.previousPosition.y,
              p.z - path->state.previousPosition.z};
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // Only the velocity is limited, not the position just set: a jump of 384 gives a scale of 0.5
  // and a velocity of 192 in the same direction.
  if (length > PUCK_MAX_CARRIED_SPEED) {
    const float scale = PUCK_MAX_CARRIED_SPEED / length;
    v = {v.x * scale, v.y * scale, v.z * scale};
  }
  path->SetVelocity(v);
}

void PUCK_GoalieSweep() {
  tPuck* puck = AI_GetPuck();
  CPuckBody* body = COLLIDE_PuckBody();
  if (!puck || !body || puck->puck.owner < 0) return;
  CAIObject* carrier = AI_GetObject(puck->puck.owner);
  if (!carrier || carrier->Kind() == AI_KIND_GOALIE) return;
  // The wide radius has to be undone after the walk, so the loops below are left by break and not
  // by return.
  SetBodyRadius(body, kSweepRadius);
  const float reach = g_MatchTuning.goalieSweepReach;
  for (int team = 0; team < 2; ++team) {
    const TeamOnIce& onIce = MATCH_GetOnIce(team);
    for (int handle = onIce.lists[1].head; const Skater* record = SKATER_Get(handle);
         handle = record->sortLinks[1].next) {
      if (puck->puck.owner < 0) break;
      CAIObject* player = AI_GetObject(record->handle);
      if (!player) continue;
      const CFVector3 at = player->Position();
      const CFVector3 p = puck->Position();
      const float dx = at.x - p.x, dz = at.z - p.z;
      // The first player out of reach ends his team's walk, which relies on the list running from
      // the nearest player outward.
      if (std::sqrt(dx * dx + dz * dz) > reach) break;
      // Players of other kinds get this far too; the call turns away whoever is not a goalie.
      PUCK_GoalieStickContact(carrier, player);
    }
  }
  SetBodyRadius(body, CPuckBody::kRadius);
  body->ClearContacts();
}

void PUCK_GoalieStickContact(CAIObject* carrier, CAIObject* goalie) {
  tPuck* puck = AI_GetPuck();
  CPuckBody* body = COLLIDE_PuckBody();
  if (!puck || !body || !carrier || !goalie || carrier == goalie || goalie->Kind() != AI_KIND_GOALIE) return;
  CCollisionGroup* group = PUCK_PlayerGroup(goalie);
  if (!group) return;
  group->Update();
  const CFVector3 from = carrier->Position();
  const CFVector3 to = puck->Position();
  // The sweep runs from the carrier to the puck, so a stick anywhere between them counts, not just
  // one at the puck itself.
  body->SetContactFrame({from.x, from.y, from.z}, {to.x, to.y, to.z});
  // The carrier's own goalie may touch the puck without taking it.
  if (body->CollideGroup(group) && goalie->fields.teamIndex != carrier->fields.teamIndex) {
    PRINT_print(PRINT_GENERAL, "PUCK_GoalieStickContact - goalie %d sweeps the puck off %d\n", goalie->Handle(),
                carrier->Handle());
    carrier->ReleasePuck(puck, 0);
    PUCK_TakePossession(goalie);
  }
  // Dropped after a miss as well as a hit, so the next player is tested afresh.
  body->ClearContacts();
}
