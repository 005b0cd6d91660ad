/*
 * Resolves the puck's contacts, computes its launches and rolls the chances for deflections and
 * pickups. Two shared objects carry the state: the rigid body, which PUCK_StepBody moves and whose
 * result the caller must copy out, and the trajectory, which the launches and board bounces write
 * directly. The puck leaves the rink by two routes: PUCK_TryLeaveRink raises its stoppage at once,
 * while a puck over the glass is just flagged and PUCK_WhistleOverBoards raises the stoppage when
 * called.
 */
#include "cmn/ai/puck/puck_physics.h"

#include <cmath>

#include "cmn/ai/actions/collisions.h"
#include "cmn/ai/ai_random.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/rules.h"
#include "cmn/ai/puck/puck_trajectory.h"
#include "cmn/ai/shots/shot_records.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/trajectory/curves.h"
#include "cmn/ai/whistle/whistle.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/world/ai_geometry.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "geomlib/groups/collision_groups.h"
#include "physics/physics_body.h"
#include "platform/runtime/print.h"

namespace {

constexpr float kRestHeight = 6.0f;
constexpr float kLiftTarget = 0.1f;
constexpr int kEventStoppage = 48;
constexpr int kEventBoards = 93;
constexpr int kCauseOverBoards = 10;
constexpr int kCauseIntoCrowd = 12;
constexpr float kPrintedBounceSpeed = 5.0f;
constexpr float kCrowdOffset = 24.0f;
constexpr float kGoalLine = 4176.0f;
constexpr float kMouthHalfWidth = 144.0f;
constexpr float kMouthHeight = 192.0f;

// Gravity is signed, with down negative, which is why the lift formulas below subtract half of it
// times t. Without a trajectory the tuning value, stored as a positive amount, is negated to
// match.
float Gravity() {
  const CPuckTrajectory* trajectory = PUCKTRJ_Get();
  return trajectory ? trajectory->puck.gravity : -g_MatchTuning.gravity;
}

// The stoppage the puck raises: the last toucher (none when no one touched
// it: no team is recorded and the event names player 0), out of play 1000 frames.
void RaiseStoppage(int cause) {
  const int toucher = GAME_GetLastPuckToucher();
  const int player = toucher < 0 ? -1 : toucher;
  GAMEFLOW_RequestWhistle(player, cause, 0);
  ZYVBC_BroadcastEvent(kEventStoppage, player < 0 ? 0 : player, cause, -1, -1);
  if (tPuck* puck = AI_GetPuck()) puck->fields.frameCountdown = PUCK_OUT_OF_PLAY_FRAMES;
}

}  // namespace

bool PUCK_StepBody() {
  CPuckBody* body = COLLIDE_PuckBody();
  if (!body) {
    PRINT_print(PRINT_GENERAL, "PUCK_StepBody - no puck body\n");
    return false;
  }
  // The distance covered since the start position becomes the velocity, in units a step, replacing
  // whatever the body held. The contacts must already have been gathered for this same sweep.
  const Vector3 sweep = body->Position() - body->startPosition;
  body->SetVelocity(sweep);
  body->ResolveContacts(true, g_MatchTuning.contactResponse);
  body->ApplyCorrection();
  Vector3 p = body->Position();
  if (p.y < kRestHeight) {
    body->SetPositionAll({p.x, kRestHeight, p.z});
    body->SetVelocity({0, 0, 0});
    return true;
  }
  Vector3 v = body->Velocity();
  const float rising = g_MatchTuning.maxRisingSpeed;
  // The whole vector is scaled, not just y, so the direction is kept: with a limit of 10, (40, 20,
  // 0) becomes (20, 10, 0). The ground cap below can only shrink it further, so the rising limit
  // still holds afterwards.
  if (v.y > rising) v = v * (rising / v.y);
  const float ground = v.x * v.x + v.z * v.z;
  const float maxGround = g_MatchTuning.maxGroundSpeed;
  if (ground > maxGround * maxGround) v = v * (maxGround / std::sqrt(ground));
  body->SetVelocity(v);
  return false;
}

void PUCK_SetMotion(tPuck*, CAngle heading, float speed, float vy) {
  CPuckTrajectory* trajectory = PUCKTRJ_Get();
  if (!trajectory) return;
  trajectory->SetSpeedAndHeading(speed, heading);
  // Read back after the speed and heading are set, so that the new ground velocity is kept and
  // just its vertical part is replaced.
  CFVector3 v = trajectory->state.velocity;
  v.y = vy;
  trajectory->SetVelocity(v);
}

void PUCK_LaunchAt(tPuck*, const CFVector3& target, float speed) {
  CPuckBody* body = COLLIDE_PuckBody();
  if (body) body->puckFlags = 0;
  CPuckTrajectory* trajectory = PUCKTRJ_Get();
  if (speed == 0.0f || !trajectory) return;
  const CFVector3 at = trajectory->Position();
  CFVector3 d{target.x - at.x, 0.0f, target.z - at.z};
  const float ground = std::sqrt(d.x * d.x + d.z * d.z);
  if (ground > 0.0f) d = {d.x * speed / ground, 0.0f, d.z * speed / ground};
  const float dy = target.y - at.y;
  const float distance = std::sqrt(ground * ground + dy * dy);
  // A target at or below 0.1 gets no lift and the puck leaves with a vertical speed of 0.
  if (target.y > kLiftTarget && distance > kLiftTarget) {
    const float t = distance / speed;
    // Solves dy = vy t + g t^2 / 2 for vy, with t taken from the full distance, height included.
    // With ground 30, dy 40, speed 10 and gravity -2, the distance is 50, t is 5 and vy is 8 + 5 =
    // 13.
    float vy = dy / t - 0.5f * Gravity() * t;
    const float cap = static_cast<float>(AI_Random(20) + 80) * 0.01f * g_MatchTuning.lobLift;
    if (vy > cap) vy = cap;
    d.y = vy;
  }
  trajectory->SetVelocity(d);
}

bool PUCK_BallisticVelocity(const CFVector3& from, const CFVector3& to, float speed, float vyMax, CFVector3* out) {
  const float dx = to.x - from.x;
  const float dz = to.z - from.z;
  const float ground = std::sqrt(dx * dx + dz * dz);
  // Both values are divisors below, so zero must be turned away first.
  if (!(ground > 0.0f) || !(speed != 0.0f)) return false;
  const float t = ground / speed;
  out->x = dx * speed / ground;
  out->z = dz * speed / ground;
  // Here t comes from the ground distance alone. Over 100 at speed 20 t is 5; rising 20 under
  // gravity -2 needs 4 + 5 = 9. With vyMax at 8 the caller gets 8 and false, with x and z still
  // filled in.
  out->y = (to.y - from.y) / t - 0.5f * Gravity() * t;
  if (out->y > vyMax) {
    out->y = vyMax;
    return false;
  }
  return true;
}

float PUCK_PredictAxis(float a, float b, float t) { return a + b * t + 0.5f * Gravity() * t * t; }

// n must be a unit vector, or the split into normal and tangential parts is wrong. With v = (3, 0,
// -10), n = (0, 0, 1), e = 0.5 and k = 0.9, vn is -10 and the result is (2.7, 0, 5).
CFVector3 PUCK_BoardBounce(const CFVector3& v, const CFVector3& n, float e, float k) {
  const float vn = v.x * n.x + v.y * n.y + v.z * n.z;
  return {k * (v.x - vn * n.x) - e * vn * n.x, k * (v.y - vn * n.y) - e * vn * n.y,
          k * (v.z - vn * n.z) - e * vn * n.z};
}

void PUCK_CollideBoards(tPuck* puck) {
  CPuckTrajectory* trajectory = PUCKTRJ_Get();
  if (!puck || !trajectory) return;
  const float r = puck->fields.radius;
  CFVector3 p = trajectory->Position();
  const int region = PCLD_BoardRegion(p, r);
  if (region == 4) return;
  CFVector3 n;
  const float depth = PCLD_BoardDistance(&n, p, region, r);
  if (depth >= 0.0f) return;
  if (p.y >= PCLD_WallHeight(p, region)) {
    PRINT_print(PRINT_GENERAL, "PUCK_CollideBoards - the puck flies over the glass at (%.0f, %.0f, %.0f): whistle %d\n",
                p.x, p.y, p.z, kCauseOverBoards);
    puck->puck.overTheBoards = 1;
    return;
  }
  // Tried before the push-out, because on success the puck has already been placed in the crowd
  // and a bounce would bring it back.
  if (PUCK_TryLeaveRink(puck)) return;
  // depth is negative here, so subtracting it moves the puck along the inward normal: a depth of
  // -3 with n.x = 1 adds 3 to x.
  p.x -= depth * n.x;
  p.z -= depth * n.z;
  trajectory->SetPosition(p);
  const CFVector3 v = trajectory->state.velocity;
  const float into = -(v.x * n.x + v.y * n.y + v.z * n.z);
  // A puck already moving away from the boards is pushed out but keeps its velocity; bouncing it
  // would send it back into them.
  if (into < 0.0f) return;
  trajectory->SetVelocity(PUCK_BoardBounce(v, n, g_MatchTuning.boardElasticity, g_MatchTuning.boardFriction));
  // A carried puck bounces as well, but the tumble, the event and the end of the shot and pass are
  // for a loose one.
  if (puck->puck.owner >= 0) return;
  trajectory->SetSpin(true);
  // A puck sliding along the boards touches them every step: only real bounces print.
  if (into >= kPrintedBounceSpeed)
    PRINT_print(PRINT_GENERAL, "PUCK_CollideBoards - the loose puck bounces off the boards at (%.0f, %.0f), %.0f a step\n",
                p.x, p.z, into);
  ZYVBC_BroadcastEvent(kEventBoards, -1, -1, -1, -1);
  SHOT_Clear();
  SHOT_EndPass(PASS_LOOSE, nullptr);
}

bool PUCK_TryLeaveRink(tPuck* puck) {
  CPuckTrajectory* trajectory = PUCKTRJ_Get();
  if (!puck || !trajectory) return false;
  // Speed is tested first, so a slow puck uses up no random draw.
  if (trajectory->Speed() < g_MatchTuning.leaveRinkSpeed) return false;
  // The draw runs from 0 to 99 and equality passes, so a level of 30 lets 31 draws in 100 through.
  if (AI_Random(100) > g_MatchTuning.leaveRinkLevel) return false;
  const CFVector3 at = trajectory->Position();
  const float w = g_RinkExtents.halfWidth;
  const float l = g_RinkExtents.halfLength;
  // The place is held to the rink's extents, then z goes 24 further from the middle: with a half
  // length of 4800, a z of 4900 becomes 4824.
  const float x = at.x < -w ? -w : at.x > w ? w : at.x;
  const float z = at.z < -l ? -l : at.z > l ? l : at.z;
  PRINT_print(PRINT_GENERAL, "PUCK_TryLeaveRink - the puck flies into the crowd at (%.0f, %.0f, %.0f): whistle %d\n",
              at.x, at.y, at.z, kCauseIntoCrowd);
  RaiseStoppage(kCauseIntoCrowd);
  trajectory->SetSpeed(0.0f);
  trajectory->InitPosition(x, at.y, z < 0.0f ? z - kCrowdOffset : z + kCrowdOffset);
  trajectory->Integrate();
  return true;
}

void PUCK_WhistleOverBoards() { RaiseStoppage(kCauseOverBoards); }

bool PUCK_IsHeadingIntoGoal(int side) {
  const CPuckTrajectory* trajectory = PUCKTRJ_Get();
  if (!trajectory) return false;
  CFVector3 hit{0.0f, 0.0f, side == 1 ? kGoalLine : -kGoalLine};
  // Follows the current velocity in a straight line, without gravity. From (0, 6, 3976) at (10, 4,
  // 50) the plane z = 4176 is met after 4 steps at x = 40, y = 22, inside the mouth.
  if (!AI_RayToPlaneZ(trajectory->Position(), trajectory->state.velocity, &hit)) return false;
  return hit.x > -kMouthHalfWidth && hit.x < kMouthHalfWidth && hit.y < kMouthHeight;
}

int32_t PUCK_DeflectionChance(float speed, int skill) {
  const ShotCurveSet* curves = SHOTCURVES_Get();
  if (!curves) return 0;
  const float chance = (CURVE_Evaluate(curves->deflectSpeedCurve, speed) +
                        CURVE_Evaluate(curves->deflectSkillCurve, static_cast<float>(skill))) *
                       g_MatchTuning.deflectionGain;
  if (chance < 0.0f) return 0;
  if (chance > 1000.0f) return 999;
  return static_cast<int32_t>(chance);
}

// Equality counts as a bounce, so a chance of 0 still bounces on a draw of 0, and 999 covers the
// whole range of draws.
bool PUCK_IsPlainBounce(int32_t chance) { return AI_Random(1000) <= chance; }

bool PUCK_PickupAllowed(const PuckPickupChance& in) {
  const float s = in.speed;
  const float hardest = g_MatchTuning.hardestPickupSpeed;
  const float free = g_MatchTuning.freePickupSpeed;
  if (s < free || in.inPickupAction) return true;
  // Halfway between the two speeds is still free when the position flag is clear: with 20 and 60,
  // anything below 40.
  if (s < (hardest + free) * 0.5f && !in.positionFlag) return true;
  float p;
  const bool sameTeam = !in.fromOtherTeam;
  if (!sameTeam) {
    // A puck from the other team uses entry 3 whatever the difficulty, and the penalty can push
    // the chance below 0, which refuses without a draw.
    p = MATCHTUNING_GetPickupChance(3);
    if (in.passWithTarget) p -= in.teamPenalty;
    if (p < 0.0f) return false;
  } else {
    p = MATCHTUNING_GetPickupChance(in.difficulty);
  }
  if (p < 1.0f) {
    if (s > hardest) {
      p = 0.0f;
    } else {
      const float w = sameTeam ? g_MatchTuning.sameTeamWeight : 1.0f - g_MatchTuning.sameTeamWeight;
      const float a = 1.0f - s / hardest;
      const float q = g_MatchTuning.ratingWeightBase + (1.0f - g_MatchTuning.ratingWeightBase) *
                                                          (static_cast<float>(in.rating) / 100.0f);
      // w is the share of the chance that remains at the hardest speed; the rest fades as speed
      // rises. With s 30, hardest 60, w 0.5, weight base 0.5, rating 50 and p 0.5, this gives 0.75
      // * 0.75 * 0.5 = 0.28125, so draws 0 to 27 succeed.
      p = ((1.0f - w) * a + w) * q * p;
    }
  }
  // A p of 1 or more skips the scaling above and gives n of at least 100, which a draw of 0 to 99
  // can't reach.
  const int32_t n = static_cast<int32_t>(p * 100.0f);
  return AI_Random(100) < n;
}
