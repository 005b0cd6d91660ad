/*
 * Answers the match AI's questions about a goalie: his stance, his place before the defended net,
 * the puck's side and path, and the move he plays. The position tests read through PositionOf and
 * VelocityOf, which prefer the AI trajectory to the object's own path. GOALIE_PostTest also stores
 * its answer in the goalie and reads it back on the next call, so calling it changes later
 * results. The skate-out allowance and the rebuilding of collision bodies write to the goalies
 * directly.
 */
#include "cmn/ai/world/goalie.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "anim/skeleton/player_skeleton.h"
#include "cmn/ai/events/event_broadcaster.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/play_queries.h"
#include "geomlib/groups/collision_groups.h"
#include "platform/math/vecmath.h"

namespace {

constexpr int kPenaltyCountdownEvent = 60;
constexpr float kZoneHalfWidth = 192.0f;
constexpr float kZoneDepth = 288.0f;
constexpr float kZoneBehind = 16.0f;
constexpr float kCreaseMarginX = 96.0f;
constexpr float kCreaseMarginZ = 144.0f;
constexpr float kMouthReach = 160.0f;
constexpr float kPostMargin = 96.0f;
constexpr float kPostWide = 176.0f;
constexpr int kPositiveMoves[] = {134, 164, 172, 187, 196, 197, 207};
constexpr int kNegativeMoves[] = {136, 168, 171, 179, 202, 203, 208, 209};
constexpr int kInPlaceMoves[] = {142, 149, 156, 163};

template <size_t N>
bool InSet(const int (&set)[N], int animation) {
  return std::find(std::begin(set), std::end(set), animation) != std::end(set);
}

// Where the AI moves the object (its AI trajectory), else its render path.
CFVector3 PositionOf(const CAIObject* object) {
  const CAITrajectory* trajectory = AITRAJ_Get(object->Handle());
  return trajectory ? trajectory->Position() : object->Position();
}

CFVector3 VelocityOf(const CAIObject* object) {
  if (const CAITrajectory* trajectory = AITRAJ_Get(object->Handle())) return trajectory->state.velocity;
  const Vector4& v = object->Trajectory().keys[1];
  return {v.x, v.y, v.z};
}

bool IsUserControlled(const CAIObject* goalie) {
  // The handle is tested first because the cast to tCanSkate is unchecked and would misread an
  // object of another type.
  return goalie->Handle() <= AI_REFEREE && static_cast<const tCanSkate*>(goalie)->canSkate.controller >= 0;
}

}  // namespace

bool GOALIE_IsCommitted(const Skater* record) {
  const CAIObject* object = record ? AI_GetObject(record->handle) : nullptr;
  if (!object || object->Kind() != AI_KIND_GOALIE) return false;
  const int stance = static_cast<const tGoalie*>(object)->goalie.stance;
  return stance != 0 && stance != 7 && stance != 8;
}

bool AI_IsInNetZone(const CAIObject* object, float mx, float, float mz) {
  const CAIObject* net = object ? AI_GetDefendedNet(object) : nullptr;
  if (!net) return false;
  const CFVector3 at = PositionOf(object);
  const float netZ = PositionOf(net).z;
  // along drops the sign of z, so without this test a goalie at the far goal line would pass as
  // being at his own net.
  const bool sameSide = at.z == 0.0f || (at.z > 0.0f) == (netZ > 0.0f);
  const float goalLine = g_RinkExtents.goalLine;
  const float along = std::fabs(at.z);
  // With the crease margins this allows 96 + 192 = 288 across and 288 + 144 = 432 in front of the
  // goal line, but only 16 behind it.
  return std::fabs(at.x) <= mx + kZoneHalfWidth && sameSide && along >= goalLine - kZoneDepth - mz &&
         along <= goalLine + kZoneBehind;
}

bool GOALIE_IsInCrease(const tGoalie* goalie) {
  if (!goalie) return false;
  // For a user's goalie a control word of 1 or 2 settles the answer; any other value falls through
  // to the position test.
  if (IsUserControlled(goalie)) {
    if (goalie->goalie.controlWord == 1) return false;
    if (goalie->goalie.controlWord == 2) return true;
  }
  return AI_IsInNetZone(goalie, kCreaseMarginX, 0.0f, kCreaseMarginZ);
}

bool AI_NetPositionTest(const CAIObject* goalie, CFVector3* point) {
  const CAIObject* net = goalie ? AI_GetDefendedNet(goalie) : nullptr;
  const CAIObject* puck = AI_GetPuck();
  if (!net || !puck) return false;
  const CFVector3 n = PositionOf(net);
  // All three points share the net's z, so the plane stands upright across the rink at the net;
  // their order only sets which way it faces.
  Vector3 a{n.x - 10.0f, 0.0f, n.z};
  const Vector3 b{n.x, n.y, n.z};
  Vector3 c{n.x, 10.0f, n.z};
  // The plane faces centre ice: the second net's points run the other way.
  if (net->Handle() == AI_NET_1) std::swap(a, c);
  Vector4 plane;
  plane.PlaneFromTriangle(a, b, c);
  const CFVector3 p = PositionOf(puck);
  const CFVector3 v = VelocityOf(puck);
  Vector3 direction{v.x, v.y, v.z};
  if (direction.Normalise() == 0.0f) return false;
  Vector3 hit{};
  float t = 0.0f;
  if (!plane.IntersectRay({p.x, p.y, p.z}, direction, hit, t)) return false;
  if (std::fabs(hit.x - n.x) > kMouthReach) return false;
  if (point) *point = {hit.x, hit.y, hit.z};
  return true;
}

int GOALIE_PostTest(tGoalie* goalie) {
  if (!goalie) return 0;
  const CAIObject* net = AI_GetDefendedNet(goalie);
  const CAIObject* puck = AI_GetPuck();
  const Skater* carrier = SKATER_GetCarrier();
  const bool holds = carrier && carrier == goalie->SkaterRecord();
  int side = 0;
  // When a condition fails, side stays 0 and is stored below, which also ends a post side held
  // from an earlier call.
  if (net && puck && !IsUserControlled(goalie) && AI_IsPlayLive() && !holds) {
    const CFVector3 p = PositionOf(puck);
    const float netZ = PositionOf(net).z;
    // Once a side is held, a puck more than 176 from x = 0 gets 96 of slack toward centre ice, so
    // small movements do not drop the side: for a net at z 1000 it counts as beside from 904
    // instead of 1000.
    const float c = goalie->goalie.postSide != 0 && std::fabs(p.x) > kPostWide ? kPostMargin : 0.0f;
    const bool beside = netZ >= 0.0f ? p.z >= netZ - c : p.z <= netZ + c;
    if (beside) {
      const int octant = AI_OctantToPointAlwaysMirrored(net, p);
      if (octant == 2 || octant == 3) side = 1;
      if (octant == 5 || octant == 6) side = 2;
    }
  }
  goalie->goalie.postSide = side;
  return side;
}

bool GOALIE_IsPositiveSideMove(int animation) { return InSet(kPositiveMoves, animation); }

bool GOALIE_IsNegativeSideMove(int animation) { return InSet(kNegativeMoves, animation); }

bool GOALIE_IsInPlaceMove(int animation) { return InSet(kInPlaceMoves, animation); }

bool GOALIE_IsPlayingMove(const CAIObject* goalie) {
  const LocoAnimNode* node = goalie ? LOCO_GetAnimNode(goalie->Handle()) : nullptr;
  if (!node || node->animation < 0) return false;
  const int a = node->animation;
  return GOALIE_IsPositiveSideMove(a) || GOALIE_IsNegativeSideMove(a) || GOALIE_IsInPlaceMove(a);
}

void GOALIE_AllowSkateOut() {
  for (int i = 0; i < AI_WORLD_GOALIES; ++i)
    if (tGoalie* goalie = AI_GetGoalie(i)) goalie->goalie.skateOut = 1;
}

void GOALIE_CreateCollisionBodies() {
  const Vector3 scales{1.0f, 1.0f, 1.0f};
  for (int i = 0; i < AI_WORLD_GOALIES; ++i) {
    tGoalie* goalie = AI_GetGoalie(i);
    if (!goalie) continue;
    // The old body is deleted first, so a repeated call replaces the bodies instead of leaking
    // them; deleting a null pointer does nothing.
    delete goalie->collisionBody;
    goalie->collisionBody =
        COLLIDE_CreateGoalieGroup(SKEL_PlayerSkeleton(), goalie->Handle(), goalie->HasStandardHandedness(), scales);
  }
}

void GOALIE_OnGameEvent(const GameEvent& event) {
  if (event.kind == kPenaltyCountdownEvent) GOALIE_AllowSkateOut();
}
