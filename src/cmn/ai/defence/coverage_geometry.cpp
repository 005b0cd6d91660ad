/*
 * Answers small geometry and lookup questions for the coverage code, keeping no state and reading
 * the current world objects on each call. Most measures of a player go through ObjectOf, so a null
 * player or one without an object gives a zero vector, 0, null or false. A result of 0 can
 * therefore mean centre ice as well as nobody there. Along-coordinates are world z times
 * AttackSign, so one spot has opposite signs for teams that attack opposite nets.
 */
#include "cmn/ai/defence/coverage_geometry.h"

#include <cmath>

#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/teams/team_on_ice.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/coach.h"
#include "cmn/ai/trajectory/ai_trajectory.h"

namespace defence {

CAIObject* ObjectOf(const Skater* player) { return player ? AI_GetObject(player->handle) : nullptr; }

float AttackSign(int team) {
  // With AI_NET_0 attacked, a point at z -2000 has the along-coordinate 2000. A team other than 0
  // or 1, or one without a coach, gets +1.
  const tCoach* coach = team == 0 || team == 1 ? AI_GetCoach(team) : nullptr;
  return coach && coach->coach.attackedNet == AI_NET_0 ? -1.0f : 1.0f;
}

float AlongOfPoint(int team, float z) { return z * AttackSign(team); }

float Along(const Skater* player) {
  const CAIObject* object = ObjectOf(player);
  return object ? AlongOfPoint(player->team, object->Position().z) : 0.0f;
}

CFVector3 PuckPosition() {
  const CAIObject* puck = AI_GetPuck();
  return puck ? puck->Position() : CFVector3{};
}

float PuckAlong() {
  const int team = SKATER_GetAttackingTeam();
  return team < 0 ? 0.0f : AlongOfPoint(team, PuckPosition().z);
}

const CAIObject* OwnNet(const Skater* player) {
  const CAIObject* object = ObjectOf(player);
  return object ? AI_GetDefendedNet(object) : nullptr;
}

const CAIObject* AttackedNet(const Skater* player) {
  const auto* biped = dynamic_cast<const tThinkingBiped*>(ObjectOf(player));
  return biped ? biped->GetAttackedNet() : nullptr;
}

CFVector3 PositionOf(const Skater* player) {
  const CAIObject* object = ObjectOf(player);
  return object ? object->Position() : CFVector3{};
}

// Height is ignored. Callers that only compare should use this form and square their limit, which
// saves the root.
float DistanceSq(const CFVector3& a, const CFVector3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}

float Distance(const CFVector3& a, const CFVector3& b) { return std::sqrt(DistanceSq(a, b)); }

// x comes first in atan2, so heading 0 points along growing z and a target straight toward growing
// x gives a quarter turn.
CAngle HeadingFrom(const CFVector3& from, const CFVector3& to) { return CAngle(std::atan2(to.x - from.x, to.z - from.z)); }

float Turn(CAngle a, CAngle b) { return CAngle::Magnitude(a - b).Value(); }

int LineSlot(const Skater* player) {
  if (!player || (player->team != 0 && player->team != 1)) return -1;
  const TeamOnIce& onIce = MATCH_GetOnIce(player->team);
  for (int slot = 0; slot < ONICE_SLOTS; ++slot)
    if (onIce.slots[slot] == player->handle) return slot;
  return -1;
}

bool IsCarrier(const Skater* player) { return player && SKATER_GetCarrier() == player; }

bool IsChaser(const Skater* player) {
  return player && (player->team == 0 || player->team == 1) && MATCH_GetOnIce(player->team).puckChaser == player->handle;
}

bool IsAvailable(const Skater* player) {
  const CAIObject* object = ObjectOf(player);
  return object && !object->fields.offIce && !(player->role && player->role->unavailable);
}

// The walk ends at the first handle that resolves to no skater, so a list shorter than n + 1 gives
// null. Goalies do not use up a count.
Skater* NthOfList(int team, int list, int n) {
  if (team != 0 && team != 1) return nullptr;
  for (int handle = MATCH_GetOnIce(team).lists[list].head; Skater* player = SKATER_Get(handle);
       handle = player->sortLinks[list].next) {
    if (SKATER_IsGoalie(handle)) continue;
    if (n-- == 0) return player;
  }
  return nullptr;
}

Skater* FirstOfList(int team, int list) { return NthOfList(team, list, 0); }

float Degrees(float d) { return d * g_AngleDegreeFactor; }

int AggressionLevel(const Skater* player) {
  if (!player || (player->team != 0 && player->team != 1)) return 1;
  const Coach& coach = MATCH_GetCoach(player->team);
  const CAIObject* net = AttackedNet(player);
  // A missing net counts as z 0, which falls in the non-negative half.
  const float netZ = net ? net->Position().z : 0.0f;
  const bool offence = (PuckPosition().z >= 0.0f) == (netZ >= 0.0f);
  return (offence ? coach.ActiveTactics().offenceLevel : coach.ActiveTactics().defenceLevel) + 1;
}

// Handles up to AI_REFEREE prefer the trajectory's facing; other objects, and those without a
// trajectory, fall back to their own heading.
CAngle FacingOf(const CAIObject* object) {
  const CAITrajectory* trajectory = object && object->Handle() <= AI_REFEREE ? AITRAJ_Get(object->Handle()) : nullptr;
  return trajectory ? trajectory->Facing() : object ? object->Heading() : CAngle();
}

CAngle MovingOf(const CAIObject* object) {
  const CAITrajectory* trajectory = object && object->Handle() <= AI_REFEREE ? AITRAJ_Get(object->Handle()) : nullptr;
  return trajectory ? trajectory->Heading() : object ? object->Heading() : CAngle();
}

}  // namespace defence
