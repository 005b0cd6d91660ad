/*
 * Bounces the puck off players or lets them catch it. PUCK_CollidePlayerBodies sweeps the puck
 * body along the trajectory's last step against nearby players and passes a contact to
 * PUCK_HitPlayer, which picks the outcome from the kind of player and whether the puck is loose.
 * PUCK_DeflectOffPlayer decides between a catch and a rebound. The physics body works out the
 * motion and the trajectory receives it. Contacts stay on the body until PUCK_HitPlayer has
 * finished, because the deflection reads the first of them.
 */
#include "cmn/ai/puck/puck_contacts.h"

#include <algorithm>
#include <cmath>

#include "anim/skeleton/player_skeleton.h"
#include "cmn/ai/actors/actor.h"
#include "cmn/ai/ai_random.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/rules.h"
#include "cmn/ai/puck/puck.h"
#include "cmn/ai/puck/puck_physics.h"
#include "cmn/ai/puck/puck_possession.h"
#include "cmn/ai/puck/puck_reports.h"
#include "cmn/ai/puck/puck_trajectory.h"
#include "cmn/ai/shots/shot_records.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/tactician/action_state.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/object_queries.h"
#include "geomlib/groups/collision_groups.h"
#include "physics/physics_body.h"

namespace {

constexpr float kContactRange = 480.0f;
constexpr int kPlayers = 40;
constexpr int kNoActionKind = 1;
constexpr int32_t kGoalieMeetsPuck = 0x10;
constexpr int kBumpHit = 10;
constexpr int kBlockedShotEvent = 40;
constexpr uint16_t kControlCarried = 4;
constexpr float kSlowLodged = 4.0f;
constexpr float kLodgePush = 4.0f;
constexpr float kSideKick = 2.0f;
constexpr float kSideKickThreshold = 0.1f;
constexpr float kAimAcross = 0.9396f;
constexpr float kAimAlong = 0.342f;
constexpr float kAimLift = 0.75f;
constexpr float kDeflectLimit = 80.0f * 3.14159265f / 180.0f;

bool ShotInFlight() { return SHOT_IsInFlight(); }

// v rotated by the unit quaternion q (x, y, z, w): q v q*.
Vector3 Rotate(const Vector4& q, const Vector3& v) {
  // Needs a unit q, else the result is scaled. A quarter turn about y, q = (0, 0.7071, 0, 0.7071),
  // takes (0, 0, 1) to (1, 0, 0).
  const Vector3 u{q.x, q.y, q.z};
  const Vector3 t = Cross(u, v) * 2.0f;
  return v + t * q.w + Cross(u, t);
}

Vector3 Unit(const Vector3& v) {
  Vector3 u = v;
  u.Normalise();
  return u;
}

// The controlled deflection: speed-up, aimed toward the goal the player
// attacks (back across the rink while a pass has its target), turned by at
// most 80 degrees.
Vector3 ControlledDeflection(const CAIObject* player, const Vector3& v) {
  const float s = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) * g_MatchTuning.deflectionSpeedUp;
  const float along = static_cast<const tThinkingBiped*>(player)->biped.side == 0 ? 1.0f : -1.0f;
  // Aims mostly across the rink, about 20 degrees toward the goal: with s = 100, v.x positive and
  // side 0 it is (93.96, 0.75 * v.y, 34.2).
  Vector3 aim{v.x < 0.0f ? -s * kAimAcross : s * kAimAcross, kAimLift * v.y, along * s * kAimAlong};
  if (SHOT_HasTargetPlayer()) {
    aim.x = -aim.x;
    aim.z = -aim.z;
  }
  Vector4 q;
  q.FromTwoVectors(Unit(v), Unit(aim), kDeflectLimit);
  Vector3 turned = Rotate(q, v);
  // The turn keeps the length of v, so the speed-up takes effect only here.
  turned.SetLength(s);
  return turned;
}

void RoundAndSet(CPuckTrajectory* trajectory, const Vector3& p) {
  float rounded[3] = {p.x, p.y, p.z};
  SKEL_RoundPosition(rounded);
  trajectory->SetPosition({rounded[0], rounded[1], rounded[2]});
}

}  // namespace

CCollisionGroup* PUCK_PlayerGroup(CAIObject* player) {
  // A goalie holds his group in his own object, other players' groups are looked up by handle;
  // callers check the result for null.
  if (player->Kind() == AI_KIND_GOALIE) return static_cast<tGoalie*>(player)->collisionBody;
  return ACTOR_GetCollisionGroup(player->Handle());
}

// The kind is the shape id of the contact; -1, used when the contact has no shape, does not count
// as a catch.
bool PUCK_IsCatchingPart(int kind) { return kind == 3 || kind == 31 || kind == 32 || kind == 34; }

// Needs a contact still on the body and does nothing without one, so it must run before the
// contacts are cleared.
void PUCK_DeflectOffPlayer(CAIObject* player, tPuck* puck) {
  CPuckBody* body = COLLIDE_PuckBody();
  CPuckTrajectory* trajectory = PUCKTRJ_Get();
  const GEOMLIB::CContact* contact = body ? body->contacts.head : nullptr;
  if (!player || !puck || !trajectory || !contact) return;
  const int kind = contact->shapeB ? contact->shapeB->id : -1;
  const float fraction = contact->time;
  const Vector3 n{contact->plane.x, contact->plane.y, contact->plane.z};
  body->puckWord = kind;
  // Read before the flag is set to 1 at the end: a catching part holds the puck only while the
  // flag is still clear, and a later touch rebounds unless the body step reports a landing.
  const bool touchedBefore = body->puckFlags != 0;

  const bool landed = PUCK_StepBody();
  Vector3 v = body->Velocity();
  // Taken from the plain bounce, before a controlled deflection can speed the puck up; the
  // slow-puck test below uses this value.
  const float ground = std::sqrt(v.x * v.x + v.z * v.z);
  auto* skater = static_cast<tPlayer*>(player);
  if (!landed && skater->player.deflect == 1) {
    // The chance is worked out from the speed in the trajectory before the bounced velocity
    // replaces it.
    const int32_t chance = PUCK_DeflectionChance(trajectory->Speed(), PLAYER_GetByteRating(player, 8, false));
    if (!PUCK_IsPlainBounce(chance)) v = ControlledDeflection(player, v);
  }
  trajectory->SetVelocity({v.x, v.y, v.z});
  const Vector3 at = body->Position();
  trajectory->SetPosition({at.x, at.y, at.z});
  trajectory->puck.contactVector = {at.x, at.y, at.z};
  trajectory->puck.contactValue = fraction;

  const bool caught = landed || (!touchedBefore && PUCK_IsCatchingPart(kind));
  // A puck with almost no ground speed left is nudged along the contact normal: for (0, 0, 1) its
  // z velocity gains 1 + 2 = 3 and its z position 4. The height is held at 0 or above.
  if (!caught && ground < kSlowLodged) {
    CFVector3 w = trajectory->state.velocity;
    w.x += n.x;
    w.y += n.y;
    w.z += n.z;
    if (std::fabs(n.z) > kSideKickThreshold) w.z += n.z > 0.0f ? kSideKick : -kSideKick;
    trajectory->SetVelocity(w);
    CFVector3 p = trajectory->Position();
    p = {p.x + kLodgePush * n.x, std::max(0.0f, p.y + kLodgePush * n.y), p.z + kLodgePush * n.z};
    trajectory->SetPosition(p);
  }
  if (ShotInFlight()) {
    PUCK_NoteShotOnGoal(false, puck, 1);
    PUCK_ReportBlockedShot(kind, !caught);
  }
  if (caught) {
    trajectory->puck.contactVector = {at.x, at.y, at.z};
    trajectory->puck.contactValue = 1.0f;
    PUCK_TakePossession(player);
    PUCK_SetRenderFlag(false);
    PUCK_SetControlState(kControlCarried);
  } else {
    trajectory->SetSpin(true);
    RULES_NotePuckTouch(player->Handle());
  }
  body->puckFlags = 1;
  const CFVector3 p = trajectory->Position();
  RoundAndSet(trajectory, {p.x, p.y, p.z});
}

void PUCK_HitPlayer(CAIObject* player) {
  tPuck* puck = AI_GetPuck();
  CPuckBody* body = COLLIDE_PuckBody();
  if (!player || !puck) return;
  auto* p = static_cast<tPlayer*>(player);
  p->player.puckTouched = 1;
  const bool loose = puck->puck.owner < 0;
  if (player->Kind() == AI_KIND_GOALIE && !(static_cast<tGoalie*>(player)->goalie.stateFlags & kGoalieMeetsPuck)) {
    // A goalie who touched the puck last is passed over while his countdown runs, so the same
    // touch is not handled again in the following steps.
    if (!(GAME_GetLastPuckToucher() == player->Handle() && player->fields.frameCountdown != 0)) {
      player->fields.frameCountdown = 0;
      if (loose) {
        p->player.puckPlayed = 1;
        const CFVector3 at = player->Position();
        GAME_SetLastPuckTouch(static_cast<int16_t>(player->Handle()), at.x, at.z);
        PUCK_DeflectOffPlayer(player, puck);
        // Cleared only now, because PUCK_DeflectOffPlayer reports a blocked shot only while the
        // shot is still in flight.
        SHOT_Clear();
      }
    }
  } else if (!loose) {
    // A carried puck does not bounce here; the contact costs its holder control instead.
    CPuckReceive::OnHit(kBumpHit);
  } else {
    if (ShotInFlight()) {
      // Sent before the shot is cleared and this touch is recorded, so the event is built from the
      // state the shot left behind.
      ZYVBC_BroadcastEvent(kBlockedShotEvent, player->Handle(), GAME_GetLastPuckToucher(), -1, -1);
      SHOT_Clear();
    }
    PUCK_RecordTouch(player, false);
    CPuckTrajectory* trajectory = PUCKTRJ_Get();
    if (body && trajectory) {
      // The body has to be stepped through the contact before its position and velocity are copied
      // to the trajectory.
      PUCK_StepBody();
      RoundAndSet(trajectory, body->Position());
      const Vector3 v = body->Velocity();
      trajectory->SetVelocity({v.x, v.y, v.z});
      trajectory->SetSpin(true);
    }
  }
  if (body) body->ClearContacts();
}

void PUCK_CollidePlayerBodies() {
  CPuckBody* body = COLLIDE_PuckBody();
  CPuckTrajectory* trajectory = PUCKTRJ_Get();
  tPuck* puck = AI_GetPuck();
  if (!body || !trajectory || !puck) return;
  // While the release delay runs the puck is still leaving its releaser's
  // blade: a pass sent back past him (a faceoff win drawn behind the centre)
  // must not deflect off his own skates.
  const Skater* releaser = puck->fields.frameCountdown > 0 ? SKATER_GetPreviousCarrier() : nullptr;
  for (int handle = 0; handle < kPlayers; ++handle) {
    tPlayer* player = AI_GetPlayer(handle);
    if (!player) continue;
    // Cleared ahead of the skips below, so a player who is off the ice or out of range loses an
    // old mark too.
    player->player.puckTouched = 0;
    CCollisionGroup* group = PUCK_PlayerGroup(player);
    const ActionState* action = ACTION_GetState(handle);
    if (player->fields.offIce || !group || (action && action->stateKind == kNoActionKind)) continue;
    if (releaser && releaser->handle == handle) continue;
    const CFVector3 at = player->Position();
    // Read again for each player, since a bounce off an earlier one may have moved the puck.
    const CFVector3 p = trajectory->Position();
    const float dx = p.x - at.x, dz = p.z - at.z;
    // Compares squares (480 * 480 = 230400) and drops distant players before the skeleton refresh.
    if (dx * dx + dz * dz >= kContactRange * kContactRange) continue;
    // The body follows the figure's pose where the player stands in this
    // step, not where the display last put him.
    AITRAJ_RefreshSkeleton(handle);
    group->Update();
    const CFVector3 from = trajectory->state.previousPosition;
    // The sweep covers the whole step, so a fast puck is tested along its path and not only where
    // it ends up.
    body->SetContactFrame({from.x, from.y, from.z}, {p.x, p.y, p.z});
    if (body->CollideGroup(group)) PUCK_HitPlayer(player);
    // Once the puck has an owner the walk stops, so a catch is not followed by a bounce off a
    // later player.
    if (puck->puck.owner >= 0) return;
  }
}
