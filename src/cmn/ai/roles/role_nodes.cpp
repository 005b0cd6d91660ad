// The node table, the world flags, the exclusion test, the nodes whose
// handlers live with the framework and the two tasks. The stoppage, faceoff,
// rush, zone-exit and zone-play nodes are the strategies'.
#include <cmath>
#include <iterator>

#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/actors/actor.h"
#include "cmn/ai/ai_random.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/defence/defence.h"
#include "cmn/ai/fights/fight.h"
#include "cmn/ai/fights/fight_block.h"
#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/goalie/goalie_pose.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/prediction/puck_predictor.h"
#include "cmn/ai/puck/puck_pickup.h"
#include "cmn/ai/referee/referee.h"
#include "cmn/ai/roles/roles.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/strategy/faceoff_strategies.h"
#include "cmn/ai/strategy/rush_strategies.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/strategy/zone_strategies.h"
#include "cmn/ai/tactician/action_state.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/userassign/user_assign.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/attack_frame.h"
#include "cmn/ai/world/object_geometry.h"
#include "cmn/ai/world/play_queries.h"
#include "platform/math/math_constants.h"

namespace {

constexpr float kBlueLine = 1316.0f;
constexpr uint32_t kActionBodyDriven = 0x100;
constexpr uint32_t kActionFlag40 = 0x40;
// Compared with squared distances, which saves a square root.
constexpr float kDoorReachSq = 147456.0f;  // 384 squared
constexpr float kBoardMargin = 192.0f;
constexpr int kNearSteps = 18;
// The puck's path comes within his pickup moves' reach: he waits for it,
// while it still slides at least at the arriving pace (units a step); a
// slower puck never reaches his stick's contact point by itself.
constexpr float kComesToHimSq = PUCK_PICKUP_REACH * PUCK_PICKUP_REACH;
constexpr float kArrivingPace = 20.0f;
constexpr float kNearBoardSq = 451584.0f;  // 672 squared

RoleRecord* context(RoleList* list) { return list ? list->context : nullptr; }
Skater* skaterOf(RoleList* list) { return context(list) ? context(list)->skater : nullptr; }
// Each of these helpers passes a null on, so a handler that needs only the object can test this
// one result.
CAIObject* objectOf(RoleList* list) {
  const Skater* s = skaterOf(list);
  return s ? AI_GetObject(s->handle) : nullptr;
}
CAIObject* puckObject() { return AI_GetPuck(); }

// Does nothing without an object, and hands the puck to the request as the thing to face.
void goTo(CAIObject* o, float x, float z, int speed, int kind, int facing, float spacing) {
  if (o) AI_RequestGoTo(o, x, z, speed, kind, facing, puckObject(), spacing);
}

bool isCarrier(const Skater* s) { return s && SKATER_GetCarrier() == s; }

void rootNode(RoleList* list) {
  const Skater* s = skaterOf(list);
  // Presence 2 is on the ice. A missing skater goes to the off-ice node as well.
  ROLE_FindNode(list, s && s->presence == 2 ? ROLE_NODE_ON_ICE : ROLE_NODE_OFF_ICE);
}

void offIceNode(RoleList* list) {
  // The on-ice node asks the same question and marks itself when the answer is not 0, so one
  // condition divides the two.
  if (SKATER_OffIceMovement(skaterOf(list)) == 0) ROLE_MarkNode(list);
}

void onIceNode(RoleList* list) {
  RoleRecord* p = context(list);
  Skater* s = skaterOf(list);
  CAIObject* o = objectOf(list);
  const ActionState* action = o ? o->Action() : nullptr;
  // While his off-ice movement or an action that drives his body is running, no further node is
  // looked up, so no role decision competes with it.
  if (!p || !s || SKATER_OffIceMovement(s) != 0 || (action && (action->flags & kActionBodyDriven))) {
    ROLE_MarkNode(list);
    return;
  }
  // The order of the tests is the priority. The whistle comes before the goalie test, so goalies
  // take the stoppage node too; the chaser comes before attack and defence, so he goes for the
  // puck whichever team is attacking. A skater who fits none of them finds no node here.
  if (g_AD.whistle) {
    ROLE_FindNode(list, ROLE_NODE_STOPPAGE);
    return;
  }
  if (p->role == ROLE_GOALIE) {
    ROLE_FindNode(list, ROLE_NODE_GOALIE);
    return;
  }
  const TeamOnIce& onIce = MATCH_GetOnIce(s->team);
  if (onIce.puckChaser == s->handle) {
    ROLE_FindNode(list, ROLE_NODE_CHASE_PUCK);
  } else if (SKATER_GetAttackingTeam() == s->team) {
    ROLE_FindNode(list, ROLE_NODE_ATTACK);
  } else if (onIce.flags & ONICE_DEFENDING) {
    ROLE_FindNode(list, ROLE_NODE_DEFENCE);
  }
}

bool isFighter(const Skater* s) {
  int a = -1, b = -1;
  // Without a fight the query fails and the answer is false, so the -1 start values are never
  // compared.
  return s && FIGHT_GetFighters(&a, &b) && (a == s->handle || b == s->handle);
}

void fightNode(RoleList* list) {
  ROLE_FindNode(list, isFighter(skaterOf(list)) ? ROLE_NODE_FIGHTER : ROLE_NODE_FIGHT_WATCHER);
}

// The fighters hold their ground and a computer fighter chooses his fight
// input; the others gather at the fight's gathering point.
void fighterNode(RoleList* list) {
  CAIObject* o = objectOf(list);
  if (!o) return;
  // His own position as the target at speed 0 keeps him where he is.
  goTo(o, o->Position().x, o->Position().z, 0, 0, 1, 1.0f);
  const auto* player = dynamic_cast<const tCanSkate*>(o);
  if (player && player->canSkate.controller < 0) FIGHT_AIInput(o);
}

void fightWatcherNode(RoleList* list) {
  const FightBlock& fight = FIGHT_Block();
  goTo(objectOf(list), fight.gatherX, fight.gatherZ, 1, 0, 1, 1.0f);
}

void shootoutShooterNode(RoleList* list) {
  CAIObject* o = objectOf(list);
  if (!o) return;
  float x = 0.0f, z = 720.0f;
  AI_MirrorForSide(*o, &x, &z, 1);
  CAITrajectory* trajectory = AITRAJ_Get(o->Handle());
  // While the faceoff is in any state but 0 he is put back on his mark in every frame, with no
  // speed; only after that does he skate.
  if (FACEOFF_GetState() != 0 && trajectory) {
    // Set up at once while the faceoff is being set up, facing the other end.
    const int side = o->Handle() < AI_COACH_0 ? static_cast<tThinkingBiped*>(o)->Side() : 0;
    const CAngle facing(side == 1 ? 0.0f : kPi);
    trajectory->ResetPosition(x, z);
    // Set after the reset, and with the previous facing as well, so that he does not appear to
    // turn on his mark.
    trajectory->state.facing = trajectory->state.previousFacing = trajectory->state.heading = facing;
    trajectory->SetSpeed(0.0f);
    return;
  }
  goTo(o, x, z, 1, 1, 1, 1.0f);
  if (o->HasPuck()) ROLE_MarkNode(list);
}

// The limit must not be negative. With a limit of 100, 150 gives 100 and -150 gives -100.
float clampInside(float value, float limit) { return std::fmax(-limit, std::fmin(limit, value)); }

// Octant 0 and its neighbours on both sides, together 135 degrees.
bool ahead(int octant) { return octant == 0 || octant == 1 || octant == 7; }

float distanceSq3(const CFVector3& a, const CFVector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

// The chase of a loose puck: a slow player with the puck ahead meets its
// predicted path (or waits when a pass comes to him); anyone else runs for the
// lead point, eased near the boards and held on his side of a blue line.
void chasePuckNode(RoleList* list) {
  CAIObject* o = objectOf(list);
  const CAIObject* puck = puckObject();
  const CPuckPredictor* predictor = PUCKPRED_Get();
  if (!o || !puck || !predictor) return;
  const CFVector3 at = o->Position();
  CFVector3 target{};
  int speed;
  if (o->Speed() < PUCK_SLOW_RECEIVER_SPEED && ahead(AI_OctantToPoint(o, at, puck->Position()))) {
    float best = 0.0f;
    // Looks at every second step from 0 to 18, ten predictions in all, and keeps the nearest one.
    // Step 0 always replaces the start value of best, which is no distance.
    for (int step = 0; step <= kNearSteps; step += 2) {
      const CFVector3 p = predictor->GetPosition(step, true);
      const float d = distanceSq3(at, p);
      if (step == 0 || d < best) {
        best = d;
        target = p;
      }
    }
    const CFVector3 now = predictor->GetPosition(0, false), next = predictor->GetPosition(1, false);
    // The horizontal distance between the predictions for steps 0 and 1 is the pace in units a
    // step, the same unit as the limit it is tested against.
    const float pace = std::hypot(next.x - now.x, next.z - now.z);
    // His own position becomes the target, so he stands and lets the puck come. Both tests are
    // needed: a slow puck could stop short of him, and a distant one would pass by.
    if (best <= kComesToHimSq && pace >= kArrivingPace) target = at;
    speed = 1;
  } else {
    const PuckLeadPoint lead = PUCKPRED_GetLeadPoint(*o, *puck, false);
    target = lead.point;
    speed = 3;
    const CFVector3 board = AI_NearestBoardPoint(at);
    // Close to boards that lie ahead of him he drops from speed 3 to 1, so he does not run into
    // them at full pace.
    if (AI_DistSqToPoint(*o, board) < kNearBoardSq && ahead(AI_OctantToTarget(o, board))) speed = 1;
    const float along = context(list)->ownZ;
    const float puckZ = std::fabs(puck->Position().z);
    const float leadZ = std::fabs(lead.point.z);
    // Holds him inside only when he and the puck are both short of the line and the lead point is
    // past it: own 1000, puck 900, lead 1500. The next test is the same for the far side.
    const bool holdInside = along < kBlueLine && puckZ < kBlueLine && leadZ > kBlueLine;
    const bool holdOutside = along > kBlueLine && puckZ > kBlueLine && leadZ < kBlueLine;
    // A lead of five steps or fewer is taken as it is, even across the line.
    if (lead.step > 5 && (holdInside || holdOutside)) {
      int tries = 0;
      // Goes back along the predicted path two steps at a time, ten tries at most, until the puck
      // is on his side of the line: from a lead step of 12 it tries 11, 9, 7 and so on to 1. Only
      // z is replaced, so x stays that of the lead point. If no try fits, the last one stands.
      for (int step = lead.step - 1; step > 0 && tries < 10; step -= 2, ++tries) {
        target.z = predictor->GetPosition(step, false).z;
        if (holdInside ? std::fabs(target.z) <= kBlueLine : std::fabs(target.z) >= kBlueLine) break;
      }
    }
  }
  // Keeps the target 192 away from the boards, since a predicted point may lie closer to them than
  // he should skate.
  const float x = clampInside(target.x, g_RinkExtents.halfWidth - kBoardMargin);
  const float z = clampInside(target.z, g_RinkExtents.halfLength - kBoardMargin);
  goTo(o, x, z, speed, 4, 4, 0.35f);
}

void attackNode(RoleList* list) {
  Skater* s = skaterOf(list);
  if (!s) return;
  const Coach& coach = MATCH_GetCoach(s->team);
  switch (coach.attackZone) {
    // The entry node holds for as long as the coach's entry frames are not 0; then the zone
    // strategy takes over. A zone outside 1 to 3 finds no node.
    case 1: ROLE_FindNode(list, coach.zoneEntryFrames != 0 ? ROLE_NODE_ZONE_ENTRY : ROLE_NODE_STRATEGY); break;
    case 2: ROLE_FindNode(list, ROLE_NODE_NEUTRAL_RUSH); break;
    case 3: ROLE_FindNode(list, ROLE_NODE_DEFENSIVE_EXIT); break;
    default: break;
  }
}

// The goalie's own decisions, once he stands placed.
void goalieNode(RoleList* list) {
  Skater* s = skaterOf(list);
  // Until his placement is finished the node is only marked, so the pose update does not move him
  // in the meantime.
  if (s && s->placementStatus != 0) {
    ROLE_MarkNode(list);
    return;
  }
  CAIObject* o = objectOf(list);
  if (!o || o->Kind() != AI_KIND_GOALIE) return;
  RoleRecord* p = context(list);
  GOALIEPOSE_Update(p, s, static_cast<tGoalie*>(o), p ? p->faceoffPlacement : 0);
}

void refereeNode(RoleList* list) { REF_Update(objectOf(list)); }

void puckDrillNode(RoleList* list) {
  CAIObject* o = objectOf(list);
  if (!o) return;
  RoleRecord* p = context(list);
  if (!o->HasPuck()) {
    // Without the puck he goes to x 1680, z -3236, mirrored for his side.
    float x = 1680.0f, z = -kBlueLine - 1920.0f;
    AI_MirrorForSide(*o, &x, &z, 1);
    goTo(o, x, z, 1, 1, 4, 1.0f);
    return;
  }
  // The point is kept over many frames; a new draw in each frame would leave him without a steady
  // target. It also survives losing the puck, so he resumes the same trip when he has it again.
  if (!p->drillHasPoint) {
    // Draws on a grid of 48 units: a draw of 50 gives x 480, and in the next line a draw of 50
    // gives z -1440.
    float x = static_cast<float>(AI_Random(80) - 40) * 48.0f;
    float z = static_cast<float>(AI_Random(160) - 80) * 48.0f;
    AI_MirrorForSide(*o, &x, &z, 1);
    p->drillPoint[0] = x;
    p->drillPoint[1] = z;
    p->drillHasPoint = true;
  }
  // Arrival gives up the point, and the next frame with the puck draws another.
  if (AI_RequestGoTo(o, p->drillPoint[0], p->drillPoint[1], 2, 1, 4, puckObject(), 1.0f) > 0) p->drillHasPoint = false;
}

void nothing(RoleList*) {}

constexpr RoleNodeDef row(int id, uint32_t flags, RoleHandler handler, int always = 0, RoleEnterHandler enter = nullptr) {
  return RoleNodeDef{id, flags, handler, enter, always, 0};
}

// Ids 47-103 are the zone strategies' roots, spots and routes.
struct StaticTable {
  RoleNodeDef rows[ROLE_NODE_ROWS];
  // Each row is first filled with a handler that does nothing, so an id without an assignment
  // below can still be called. Later assignments replace earlier ones, and the index must equal
  // the id written in the row.
  constexpr StaticTable() : rows{} {
    for (int id = 0; id < ROLE_NODE_ROWS; ++id) rows[id] = row(id, 0, nothing);
    rows[3] = row(3, ROLE_WORLD_LIVE, STRAT_StoppageRoles, 1);
    rows[7] = row(7, 0, STRAT_GoalieStoppage);
    rows[8] = row(8, 0, STRAT_RulesStoppage);
    for (int id = 9; id <= 11; ++id) rows[id] = row(id, 0, STRAT_StoppageIdle);
    rows[12] = row(12, 0, STRAT_StoppageIdleBySpace);
    rows[13] = row(13, 0, STRAT_QuietStoppage);
    rows[14] = row(14, ROLE_WORLD_LIVE, STRAT_FaceoffRole, 0, STRAT_FaceoffEnter);
    rows[19] = row(19, 0x10, STRAT_OwnEndChooser);
    rows[20] = row(20, 0x1000, STRAT_CarrierLane);
    rows[21] = row(21, 0x4400, STRAT_OwnEndPoints);
    rows[22] = row(22, 0x24800, STRAT_OwnEndSupportChooser);
    rows[23] = row(23, 0x24800, STRAT_OwnEndCircle);
    rows[24] = row(24, 0x24800, STRAT_OwnEndSupport);
    rows[25] = row(25, 0x24800, STRAT_OwnEndWide);
    rows[26] = row(26, 0x8000, STRAT_NeutralChooser);
    rows[27] = row(27, 0x28800, STRAT_NeutralNode);
    rows[28] = row(28, 0x2c800, STRAT_BoardsChooser);
    for (int id = 29; id <= 30; ++id) rows[id] = row(id, 0x2c800, STRAT_BoardsNode);
    rows[31] = row(31, 0x8400, STRAT_NeutralPoints);
    rows[32] = row(32, 0, STRAT_RushRoot);
    // Rows that share a handler differ only in their id, so such a handler has to tell them apart
    // by the node. The flag shuts out a skater whose own role node is not in the chain.
    for (int id = 33; id <= 46; ++id) rows[id] = row(id, ROLE_EXCLUDE_NOT_IN_CHAIN, STRAT_RushNode);
    rows[STRAT_ROOT_A] = row(STRAT_ROOT_A, 0, STRAT_RootA);
    rows[STRAT_ROOT_B] = row(STRAT_ROOT_B, 0, STRAT_RootB);
    rows[STRAT_ROOT_C] = row(STRAT_ROOT_C, 0, STRAT_RootC);
    for (int id = 48; id <= 56; ++id) rows[id] = row(id, ROLE_EXCLUDE_NOT_IN_CHAIN, STRAT_SpotNode);
    for (int id = 57; id <= 65; ++id) rows[id] = row(id, ROLE_EXCLUDE_NOT_IN_CHAIN, STRAT_RouteNodeA);
    for (int id = 67; id <= 75; ++id) rows[id] = row(id, ROLE_EXCLUDE_NOT_IN_CHAIN, STRAT_SpotNode);
    for (int id = 76; id <= 84; ++id) rows[id] = row(id, ROLE_EXCLUDE_NOT_IN_CHAIN, STRAT_RouteNodeB);
    for (int id = 86; id <= 94; ++id) rows[id] = row(id, ROLE_EXCLUDE_NOT_IN_CHAIN, STRAT_SpotNode);
    for (int id = 95; id <= 103; ++id) rows[id] = row(id, ROLE_EXCLUDE_NOT_IN_CHAIN, STRAT_RouteNodeC);
    rows[0] = row(0, 0, rootNode, 1);
    rows[1] = row(1, 0, offIceNode);
    rows[2] = row(2, 0, onIceNode, 1);
    rows[4] = row(4, 0, fightNode);
    rows[5] = row(5, 0, fighterNode);
    rows[6] = row(6, 0, fightWatcherNode);
    rows[15] = row(15, 0, shootoutShooterNode, 0, STRAT_FaceoffEnter);
    rows[16] = row(16, ROLE_WORLD_POSSESSION, chasePuckNode);
    rows[17] = row(17, ROLE_EXCLUDE_NOT_DEFENDING | ROLE_WORLD_STOPPED, DEFENSE_RoleNode, 1);
    rows[18] = row(18, ROLE_EXCLUDE_NOT_ATTACKING | ROLE_WORLD_STOPPED, attackNode, 1);
    rows[104] = row(104, 0xa, STRAT_ParentNode);
    rows[105] = row(105, 0, goalieNode);
    rows[106] = row(106, 0, refereeNode);
    rows[107] = row(107, 0, puckDrillNode);
    rows[108] = row(108, 0, nothing);
  }
};
// Built at compile time, so the table can be read even during static initialisation, and an index
// past its end would not compile.
constexpr StaticTable kTable;

}  // namespace

const RoleNodeDef* ROLE_StaticRows() { return kTable.rows; }

uint32_t ROLE_WorldFlags() {
  uint32_t flags = AI_IsPlayStopped() ? ROLE_WORLD_STOPPED : ROLE_WORLD_LIVE;
  if (SKATER_GetAttackingTeam() >= 0) {
    if (const float* point = ATTACK_AttackingPuckPoint()) {
      // The two flags overlap in the middle: a point at 0 sets both, 2000 only the first and -2000
      // only the second. With no attacking team or no point, neither is set.
      if (point[1] >= -kBlueLine) flags |= ROLE_WORLD_PUCK_PAST_OWN_BLUE;
      if (point[1] < kBlueLine) flags |= ROLE_WORLD_PUCK_BELOW_BLUE;
    }
  }
  // Uses the puck's world position, so this flag covers both ends and does not depend on who
  // attacks.
  if (const CAIObject* puck = puckObject(); puck && std::fabs(puck->Position().z) > kBlueLine)
    flags |= ROLE_WORLD_PUCK_IN_END_ZONE;
  // The carrier alone decides this flag, whichever team he plays for.
  if (SKATER_GetCarrier()) flags |= ROLE_WORLD_POSSESSION;
  return flags;
}

bool ROLE_IsExcluded(RoleList* list, uint32_t flags, int32_t) {
  const RoleRecord* p = context(list);
  const Skater* s = skaterOf(list);
  // Without a record or skater there is nothing to test, and the node is not excluded.
  if (!p || !s) return false;
  const Skater* carrier = SKATER_GetCarrier();
  const int coverage = p->coveragePlace;
  // The tests are joined by or: a single requested flag that applies is enough to exclude him.
  if ((flags & ROLE_EXCLUDE_NOT_ATTACKING) && SKATER_GetAttackingTeam() != s->team) return true;
  if ((flags & ROLE_EXCLUDE_NOT_DEFENDING) && (s->team < 0 || !(MATCH_GetOnIce(s->team).flags & ONICE_DEFENDING)))
    return true;
  if ((flags & ROLE_EXCLUDE_NOT_COVERAGE_4_5) && coverage != 4 && coverage != 5) return true;
  // Places 1, 2, 3 and 6 pass; 0, 4 and 5 are excluded.
  if ((flags & ROLE_EXCLUDE_NOT_COVERAGE_1236) && !(coverage >= 1 && coverage <= 3) && coverage != 6) return true;
  if ((flags & ROLE_EXCLUDE_CARRIER) && carrier == s) return true;
  // A loose puck excludes nobody here. Together with the flag above it shuts out everyone while
  // any player carries the puck.
  if ((flags & ROLE_EXCLUDE_OTHER_CARRIER) && carrier && carrier != s) return true;
  if ((flags & ROLE_EXCLUDE_NOT_IN_CHAIN) && !ROLE_IsInChain(list, p->roleNodeId)) return true;
  return false;
}

namespace {

bool taskLeaveIce(RoleRecord* p, Skater* s, CAIObject* o) {
  if (AI_IsPlayStopped() || !o) return false;
  if (o->Kind() == AI_KIND_GOALIE) {
    // In the first frame a goalie only changes slot, if his coverage place is 0, and does not
    // skate yet. ROLE_RunTask then clears the fresh flag, so the next frame goes on below.
    if (p->taskFresh) {
      if (p->coveragePlace == 0) MATCH_GetCoach(s->team).MoveGoalieToExtraSlot(s);
      return true;
    }
    // A goalie with the puck stays in the task and waits. Another carrier returns false at the
    // next test, which reports the task as not handled.
    if (o->HasPuck()) return true;
  }
  if (isCarrier(s)) return false;
  const ActionState* action = o->Action();
  if (action && (action->flags & kActionFlag40)) return false;
  float x = 0.0f, z = 0.0f;
  AI_BenchDoorApproach(o, &x, &z);
  goTo(o, x, z, 3, 2, 4, 1.0f);
  // Farther than 384 from the door the task stays active and skates on in the next frame; what
  // follows runs once, on reaching the door.
  if (AI_DistSqToPoint(*o, CFVector3{x, 0.0f, z}) >= kDoorReachSq) return true;
  // The task is ended before ROLE_RunTask looks at it again. That keeps the fresh flag set for
  // whatever task comes next.
  p->taskIndex = ROLE_TASK_NONE;
  p->taskFresh = true;
  ACTOR_RemoveFromIce(s->handle);
  const int controller = USERASS_ObjectController(s->handle);
  // A user who controlled him is switched away, since this skater has just left the ice.
  if (controller >= 0) USERASS_SwitchForObject(s->handle);
  if (o->Kind() == AI_KIND_SKATER || o->Kind() == AI_KIND_GOALIE) {
    // The kind test above makes the cast valid: these fields exist only on objects that can skate.
    CanSkateFields& fields = static_cast<tCanSkate*>(o)->canSkate;
    fields.choreography = 1;
    fields.choreographyPhase = 2;
    fields.holdFlags = 3;
    fields.teamAssignment = 0;
  }
  return true;
}

// Never ends by itself: the task index must be changed from elsewhere. It counts as handled even
// without an object.
bool taskHold(RoleRecord*, Skater*, CAIObject* o) {
  if (o) goTo(o, o->Position().x, o->Position().z, 0, 0, 1, 1.0f);
  return true;
}

}  // namespace

bool ROLE_RunTask(RoleRecord* record, Skater* skater, CAIObject* object) {
  // False means that no task took the frame. An unknown task index gives the same answer, but its
  // fresh flag is still cleared.
  if (!record || record->taskIndex == ROLE_TASK_NONE) return false;
  bool handled = false;
  switch (record->taskIndex) {
    case ROLE_TASK_LEAVE_ICE: handled = taskLeaveIce(record, skater, object); break;
    case ROLE_TASK_HOLD: handled = taskHold(record, skater, object); break;
    default: break;
  }
  // A task that finished at the door has already set the flag back.
  if (record->taskIndex != ROLE_TASK_NONE) record->taskFresh = false;
  return handled;
}
