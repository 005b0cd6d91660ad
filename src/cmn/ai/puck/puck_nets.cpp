/*
 * Sweeps the puck's last step against one net and turns a hit into a bounce. PUCK_CollideNet loads
 * the path's previous and current positions into the shared puck body, lets PUCK_StepBody resolve
 * the contacts, adjusts the result in Nudge and writes it back to the trajectory. A loose puck
 * also has its shot and pass ended and may bring a whistle, while a carried one can be released by
 * its owner. The contact list lives in the shared body, so it is emptied on both ways out after
 * the sweep.
 */
#include "cmn/ai/puck/puck_nets.h"

#include <cmath>

#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/coach.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/rules.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/puck/puck_physics.h"
#include "cmn/ai/puck/puck_trajectory.h"
#include "cmn/ai/shots/shot_records.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/whistle/whistle.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/play_queries.h"
#include "cmn/render_qxgl/player_objects.h"
#include "geomlib/groups/collision_groups.h"
#include "physics/physics_body.h"
#include "platform/runtime/print.h"

namespace {

constexpr float kRestHeight = 6.0f;
// Squared speeds, compared with squared lengths so that no root is needed: 225 is a speed of 15,
// 16 is 4 and 25 is 5.
constexpr float kFastSq = 225.0f;
constexpr float kSlowGroundSq = 16.0f;
constexpr float kSlowRisingSq = 25.0f;
constexpr float kTopMargin = 4.0f;
constexpr float kRestingNormalY = 0.875f;
constexpr float kNudgeSpeedSq = 4.0f;
constexpr float kCrossbarPush = 2.0f;
constexpr float kInsidePull = 4.0f;
constexpr float kSlideSpeed = 5.0f;
constexpr float kSlidePush = 8.0f;
constexpr int kCauseOnTopOfNet = 11;
constexpr int kEventFrame = 59;
constexpr int kEventMesh = 98;
constexpr int kEventStoppage = 48;

// The goalie in net of the team defending this net (-1 none): the first net's
// is team 1 unless the ends are exchanged.
int DefendingGoalie(const tNet* net) {
  const bool firstNet = net->Handle() == AI_NET_0;
  return MATCH_GetCoach(firstNet != GAME_GetEndsFlag() ? 1 : 0).goalieInNet;
}

// A loose puck's contact: tumble, the shot or pass is over, the frame or mesh
// event, and the whistle when it rests on top of the net, the stoppage being
// about that net's goalie.
void LooseContact(CPuckTrajectory* path, tPuck* puck, const tNet* net, int kind, const Vector3& n, const Vector3& p,
                  const Vector3& v) {
  path->SetSpin(true);
  SHOT_Clear();
  SHOT_EndPass(PASS_LOOSE, nullptr);
  // v is the velocity after the bounce, so these tests describe how the puck leaves the net, not
  // how hard it arrived.
  const bool fast = Dot(v, v) > kFastSq;
  const bool slow = v.x * v.x + v.z * v.z <= kSlowGroundSq && v.y * v.y <= kSlowRisingSq;
  const bool high = p.y > g_MatchTuning.stickHeight - kTopMargin;
  if (fast && (kind == PUCK_NET_POST || kind == PUCK_NET_CROSSBAR)) {
    // Outward means moving away from the line x = 0: at x = 70 a v.x of 3 sends 1, and a v.x of -3
    // or 0 sends 0.
    const bool outward = (p.x < 0.0f && v.x < 0.0f) || (p.x > 0.0f && v.x > 0.0f);
    ZYVBC_BroadcastEvent(kEventFrame, outward ? 1 : 0, -1, -1, -1);
  } else if (kind == PUCK_NET_INSIDE || kind == PUCK_NET_SHELL) {
    ZYVBC_BroadcastEvent(kEventMesh, -1, -1, -1, -1);
  }
  // A normal with y above 0.875 belongs to a nearly level surface; a slow puck on a steeper part
  // is left to Nudge, which slides it down.
  if (slow && high && AI_IsPlayLive() && n.y > kRestingNormalY) {
    const int goalie = DefendingGoalie(net);
    PRINT_print(PRINT_GENERAL, "PUCK_CollideNet - the puck rests on top of goalie %d's net: whistle %d\n", goalie,
                kCauseOnTopOfNet);
    GAMEFLOW_RequestWhistle(-1, kCauseOnTopOfNet, 0);
    GAMEFLOW_SetWhistlePlayer(goalie);
    ZYVBC_BroadcastEvent(kEventStoppage, 0, kCauseOnTopOfNet, -1, -1);
    puck->fields.frameCountdown = PUCK_OUT_OF_PLAY_FRAMES;
  }
}

// Off the crossbar the puck is lifted and pushed back out of the goal; inside
// the net a moving puck is drawn toward the net's middle; a slow puck on a
// sloping or upright part slides down along it.
void Nudge(int kind, const Vector3& n, const CFVector3& netAt, Vector3* p, Vector3* v) {
  if (kind == PUCK_NET_CROSSBAR) {
    v->z += p->z > 0.0f ? -kCrossbarPush : kCrossbarPush;
    p->y += kCrossbarPush;
    p->z += v->z;
  } else if (kind != PUCK_NET_INSIDE && kind != PUCK_NET_SHELL) {
    return;
  }
  // Crossbar hits get here too, with their push included: a puck with no ground speed has gained 2
  // along z, which already meets this limit of 2 squared.
  if (v->x * v->x + v->z * v->z >= kNudgeSpeedSq) {
    if (kind != PUCK_NET_INSIDE) return;
    Vector3 u{netAt.x - p->x, netAt.y - p->y, netAt.z - p->z};
    u.Normalise();
    *v = *v + u;
    *p = *p + u * kInsidePull;
  } else if (n.y <= kRestingNormalY) {
    // The straight-down direction with its part along the unit normal removed, which leaves the
    // steepest way down the surface. For n = (0.6, 0.8, 0) it is (0.48, -0.36, 0), scaled to (4,
    // -3, 0).
    Vector3 downhill{n.x * n.y, -(n.x * n.x + n.z * n.z), n.y * n.z};
    downhill.SetLength(kSlideSpeed);
    *v = downhill;
    *p = *p + n * kSlidePush;
  }
}

}  // namespace

bool PUCK_CollideNet(tPuck* puck, CAIObject* object) {
  auto* net = dynamic_cast<tNet*>(object);
  CPuckBody* body = COLLIDE_PuckBody();
  CPuckTrajectory* path = PUCKTRJ_Get();
  CCollisionGroup* group = net ? net->CollisionGroup() : nullptr;
  if (!puck || !body || !path || !group) return false;
  const CFVector3 from = path->state.previousPosition;
  const CFVector3 to = path->Position();
  body->SetContactFrame({from.x, from.y, from.z}, {to.x, to.y, to.z});
  if (!body->CollideGroup(group) || !body->contacts.head) {
    body->ClearContacts();
    return false;
  }
  // The head contact alone supplies the normal and the part kind, even when the sweep struck
  // several parts.
  const GEOMLIB::CContact* contact = body->contacts.head;
  const Vector3 n{contact->plane.x, contact->plane.y, contact->plane.z};
  const int kind = contact->shapeB ? contact->shapeB->id : -1;
  PUCK_StepBody();
  Vector3 p = body->Position();
  Vector3 v = body->Velocity();
  if (puck->puck.owner < 0) LooseContact(path, puck, net, kind, n, p, v);
  Nudge(kind, n, net->Position(), &p, &v);
  if (p.y < kRestHeight) p.y = kRestHeight;
  path->SetPosition({p.x, p.y, p.z});
  path->SetVelocity({v.x, v.y, v.z});
  body->ClearContacts();
  CAIObject* owner = puck->puck.owner >= 0 ? AI_GetObject(puck->puck.owner) : nullptr;
  if (owner && (owner->Kind() == AI_KIND_SKATER || owner->Kind() == AI_KIND_GOALIE)) {
    // Measures how far the contact moved the puck from where its path had put it; beyond the
    // owner's stick reach he can't keep it.
    const float dx = p.x - to.x, dy = p.y - to.y, dz = p.z - to.z;
    const PlayerRenderEntry* figure = owner->Figure();
    const float reach = g_MatchTuning.stickReachFactor * (figure ? figure->bodyScale : 1.0f);
    if (dx * dx + dy * dy + dz * dz > reach * reach) owner->ReleasePuck(puck, 0);
  }
  return true;
}
