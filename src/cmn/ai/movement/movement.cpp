#include "cmn/ai/movement/movement.h"

#include <algorithm>
#include <cmath>

#include "cmn/ai/game_setup.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/sliders/sliders.h"
#include "cmn/ai/tactician/tactician.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/world/ai_geometry.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/object_geometry.h"

namespace {

constexpr float kFoot = 48.0f;
constexpr float kDetour = 1440.0f;
constexpr float kBeyondBoards = 1107.6924f;
constexpr float kCarrierFacesNetBeyond = 1200.0f;
constexpr float kCorner = 960.0f;
constexpr float kSpreadRadius = 480.0f;
constexpr float kSpreadRadiusAdjusted = 576.0f;
constexpr float kSkaterAvoidFeet = 12.0f;
constexpr float kBoardFeet = 20.0f;
constexpr float kNetAvoidFeet = 11.0f;
constexpr float kGoalieNetAvoidFeet = 5.2f;
constexpr float kGoAroundFeet = 8.0f;
constexpr float kGoalieGoAroundFeet = 2.1f;
constexpr float kDefendedNetReach = 1440.0f;
constexpr float kBenchDoorInset = 105.0f;
constexpr float kBenchDoorZ = 648.0f;
constexpr float kGoalieStep[] = {192.0f, 384.0f, 576.0f};
constexpr int kCircleOffsets[8][2] = {{0, 100}, {70, 70}, {100, 0}, {70, -70}, {0, -100}, {-70, -70}, {-100, 0}, {-70, 70}};
// The back outline of the +z net (x, z); mirrored in z for the other end.
constexpr float kNetBack[6][2] = {{208, 4040}, {208, 4210}, {75, 4247}, {-75, 4247}, {-208, 4210}, {-208, 4040}};
constexpr float kDetourStep = 25.0f;
constexpr float kDetourGiveUp = 179.0f;

bool movementFreeze = false;
bool behindNetDetour = false;

float Deg(float degrees) { return degrees * g_AngleDegreeFactor; }

CFVector3 PositionOf(const CAIObject* object) {
  const CAITrajectory* trajectory = AITRAJ_Get(object->Handle());
  return trajectory ? trajectory->Position() : object->Position();
}

CAngle FacingOf(const CAIObject* object) {
  const CAITrajectory* trajectory = AITRAJ_Get(object->Handle());
  return trajectory ? trajectory->Facing() : object->Trajectory().angles[0];
}

float GroundDistance(const CFVector3& a, const CFVector3& b) { return std::sqrt(VEC3_DistSqXZ(a, b)); }

bool IsGoalie(const CAIObject* object) { return object->Kind() == AI_KIND_GOALIE; }

int Handedness(const CAIObject* player) {
  const int handle = player->Handle();
  if (handle >= AI_WORLD_PLAYERS) return 0;
  return (g_GameSetup.data.teams[handle / 20].players[handle % 20].flags >> 30) & 1;
}

int Mirrored(const CAIObject* player, int octant) {
  return Handedness(player) == 1 ? AI_OppositeOctant(octant) : octant;
}

uint8_t HoldFlags(const CAIObject* player) {
  return player->Handle() <= AI_REFEREE ? static_cast<const tCanSkate*>(player)->canSkate.holdFlags : 0;
}

// A request is refused while movement is frozen or the player is held.
bool Refused(const CAIObject* player) {
  if (!player || movementFreeze || !TACTICIAN_Get(player->Handle())) return true;
  const uint8_t hold = HoldFlags(player);
  return AI_IsComputerControlled(player) ? (hold & 0x2) != 0 : (hold & 0x1) != 0;
}

// Whether (a) and (b) lie within the turn limit of each other.
float Turn(CAngle a, CAngle b) { return CAngle::Magnitude(a - b).Value(); }

// The on-ice players of a team near a point, nearest first.
int NearPlayers(const CAIObject* player, int team, const CFVector3& at, float radius, CAIObject** out, int most) {
  int count = 0;
  float distances[AI_WORLD_PLAYERS];
  for (int handle = 0; handle < AI_WORLD_PLAYERS && count < most; ++handle) {
    CAIObject* other = AI_GetObject(handle);
    if (!other || other == player || !other->fields.active || other->fields.offIce) continue;
    if (other->fields.teamIndex != team) continue;
    const float d = VEC3_DistSqXZ(PositionOf(other), at);
    if (d > radius * radius) continue;
    int i = count++;
    while (i > 0 && distances[i - 1] > d) {
      distances[i] = distances[i - 1];
      out[i] = out[i - 1];
      --i;
    }
    distances[i] = d;
    out[i] = other;
  }
  return count;
}

void AdjustTarget(CAIObject* player, CTactician* tactician) {
  if (player->Kind() == AI_KIND_REFEREE || !AI_IsComputerControlled(player) || IsGoalie(player)) return;
  const int team = player->fields.teamIndex;
  if (!AI_TeamHasPuck(team) || AI_InAttackZoneWithPuck(player) || AI_GetCarrierObject() == player) return;
  const CAITrajectory* trajectory = AITRAJ_Get(player->Handle());
  CAIObject* near[7];
  if (trajectory && trajectory->Speed() > 5.0f) {
    const int count = NearPlayers(player, team, PositionOf(player), kSpreadRadius, near, 7);
    for (int i = 0; i < count; ++i) tactician->fields.target = AI_AvoidObstacle(player, PositionOf(near[i]));
  }
  const float radius = kSkaterAvoidFeet * kFoot * static_cast<const tCanSkate*>(player)->canSkate.spacingFactor;
  const int count = NearPlayers(player, 1 - team, PositionOf(player), radius, near, 7);
  for (int i = 0; i < count; ++i) tactician->fields.target = AI_AvoidObstacle(player, PositionOf(near[i]));
}

// The target moved around the nets a computer player would skate into.
void AvoidNets(CAIObject* player, CTactician* tactician) {
  if (behindNetDetour) {
    AI_RequestBehindNetDetour(player, IsGoalie(player) ? 0 : 1);
    return;
  }
  const float radius = (IsGoalie(player) ? kGoalieNetAvoidFeet : kNetAvoidFeet) * kFoot;
  const float around = (IsGoalie(player) ? kGoalieGoAroundFeet : kGoAroundFeet) * kFoot;
  const CFVector3 at = PositionOf(player);
  for (int handle : {AI_NET_1, AI_NET_0}) {
    const CAIObject* net = AI_GetObject(handle);
    if (!net) continue;
    const CFVector3 n = PositionOf(net);
    if (GroundDistance(at, n) > radius) continue;
    const CFVector3& t = tactician->fields.target;
    const bool sameGoalSide = (std::fabs(t.z) > std::fabs(n.z)) == (std::fabs(at.z) > std::fabs(n.z));
    const bool sameCentreSide = (t.x > 0.0f) == (at.x > 0.0f);
    if (GroundDistance(t, n) <= radius && sameGoalSide && sameCentreSide) return;
    tactician->fields.target = AI_AvoidObstacle(player, n);
    if (GroundDistance(at, n) <= around) {
      const CAngle a = VEC3_AngleTo(n, at);
      const CAngle b = VEC3_AngleTo(n, tactician->fields.target);
      CAngle direction = b;
      if (Turn(a, b) >= g_Angle20.Value()) {
        const CAngle minus = a - g_Angle20, plus = a + g_Angle20;
        direction = Turn(minus, b) <= Turn(plus, b) ? minus : plus;
      }
      tactician->fields.target = VEC3_OffsetByAngle(n, direction, around + 240.0f);
      tactician->fields.arrivalKind = 0;
    }
    return;
  }
}

bool CrossesOutline(const CFVector3& a, const CFVector3& b, const CFVector3* outline, int points) {
  for (int i = 0; i + 1 < points; ++i) {
    const CFVector3& p = outline[i];
    const CFVector3& q = outline[i + 1];
    auto cross = [](float ax, float az, float bx, float bz) { return ax * bz - az * bx; };
    const float d1 = cross(q.x - p.x, q.z - p.z, a.x - p.x, a.z - p.z);
    const float d2 = cross(q.x - p.x, q.z - p.z, b.x - p.x, b.z - p.z);
    const float d3 = cross(b.x - a.x, b.z - a.z, p.x - a.x, p.z - a.z);
    const float d4 = cross(b.x - a.x, b.z - a.z, q.x - a.x, q.z - a.z);
    if (d1 * d2 <= 0.0f && d3 * d4 <= 0.0f) return true;
  }
  return false;
}

// The goalie on the ice who defends the net.
const CAIObject* GoalieInNet(int net) {
  for (int handle : {18, 19, 38, 39}) {
    const CAIObject* goalie = AI_GetObject(handle);
    if (goalie && goalie->fields.active && !goalie->fields.offIce && AI_GetDefendedNet(goalie) == AI_GetObject(net))
      return goalie;
  }
  return nullptr;
}

}  // namespace

void AI_SetMovementFreeze(bool on) { movementFreeze = on; }

void AI_SetBehindNetDetourFlag(bool on) { behindNetDetour = on; }

CAngle VEC3_AngleTo(const CFVector3& from, const CFVector3& to) {
  return CAngle(std::atan2(to.x - from.x, to.z - from.z));
}

int AI_DirectionOctant(CAngle angle) {
  return static_cast<int>(std::floor((angle.Value() + Deg(22.5f)) / Deg(45.0f))) % 8;
}

int AI_OppositeOctant(int n) { return (8 - n) % 8; }

int AI_AngleOctant(const CAIObject* player, CAngle angle) { return AI_AngleToOctant(angle + FacingOf(player)); }

int AI_AngleOctantMirrored(const CAIObject* player, CAngle angle) {
  return Mirrored(player, AI_DirectionOctant(angle - FacingOf(player)));
}

int AI_OctantToPoint(const CAIObject* player, const CFVector3& from, const CFVector3& to) {
  return Mirrored(player, AI_DirectionOctant(VEC3_AngleTo(from, to) - FacingOf(player)));
}

int AI_OctantToTarget(const CAIObject* player, const CFVector3& point) {
  return AI_OctantToPoint(player, PositionOf(player), point);
}

int AI_OctantToPointAlwaysMirrored(const CAIObject* player, const CFVector3& point) {
  return AI_OppositeOctant(AI_DirectionOctant(VEC3_AngleTo(PositionOf(player), point) - FacingOf(player)));
}

bool AI_ZoneCheck(const CAIObject* player, float sideFeet, float endFeet) {
  const float side = sideFeet < 0.0f ? 5.0f : sideFeet;
  const float end = endFeet < 0.0f ? 4.0f : endFeet;
  const CFVector3 at = PositionOf(player);
  return std::fabs(at.x) >= g_RinkExtents.halfWidth - side * kFoot ||
         std::fabs(at.z) >= g_RinkExtents.halfLength - end * kFoot;
}

bool AI_IsInCornerZone(const CFVector3& point) {
  return std::fabs(point.x) > g_RinkExtents.halfWidth - kCorner &&
         std::fabs(point.z) > g_RinkExtents.halfLength - kCorner;
}

bool AI_NearCornerVertex(const CFVector3& point, float radius) {
  if (!AI_IsInCornerZone(point)) return false;
  const CFVector3 vertex{std::copysign(g_RinkExtents.halfWidth, point.x), 0.0f,
                         std::copysign(g_RinkExtents.halfLength, point.z)};
  const float dx = point.x - vertex.x, dy = point.y, dz = point.z - vertex.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz) <= radius;
}

CFVector3 AI_NearestStraightBoardPoint(const CFVector3& point) {
  const CFVector3 side{std::copysign(g_RinkExtents.halfWidth, point.x), 0.0f, point.z};
  const CFVector3 end{point.x, 0.0f, std::copysign(g_RinkExtents.halfLength, point.z)};
  return VEC3_DistSqXZ(point, side) <= VEC3_DistSqXZ(point, end) ? side : end;
}

CFVector3 AI_CornerBoardPoint(const CFVector3& point) {
  const float r = g_RinkExtents.halfWidth - kCorner;
  const CFVector3 c{std::copysign(r, point.x), 0.0f, std::copysign(g_RinkExtents.halfLength - kCorner, point.z)};
  return VEC3_OffsetByAngle(c, VEC3_AngleTo(c, point), r);
}

CFVector3 AI_NearestBoardPoint(const CFVector3& point) {
  return AI_IsInCornerZone(point) ? AI_CornerBoardPoint(point) : AI_NearestStraightBoardPoint(point);
}

bool AI_NearBoards(const CAIObject* player, float distance) {
  const CFVector3 at = PositionOf(player);
  return GroundDistance(at, AI_NearestBoardPoint(at)) < distance;
}

bool AI_BoardsAhead(const CAIObject* player) {
  const CFVector3 at = PositionOf(player);
  const int octant = AI_OctantToPoint(player, at, AI_NearestBoardPoint(at));
  return octant == 7 || octant == 0 || octant == 1;
}

bool AI_TeamHasPuck(int team) {
  const CAIObject* carrier = AI_GetCarrierObject();
  return carrier && carrier->Handle() < AI_WORLD_PLAYERS && carrier->fields.teamIndex == team;
}

bool AI_InAttackZoneWithPuck(const CAIObject* player) {
  if (!AI_TeamHasPuck(player->fields.teamIndex) || player->Handle() > AI_COACH_1) return false;
  const CAIObject* puck = AI_GetPuck();
  if (!puck) return false;
  const float sign = static_cast<const tThinkingBiped*>(player)->Side() == 1 ? 1.0f : -1.0f;
  return puck->Position().z * sign > g_RinkExtents.blueLine && PositionOf(player).z * sign > g_RinkExtents.blueLine;
}

CAIObject* AI_FindNearestTeammate(const CAIObject* player, const CFVector3& point, int team, float maxDistance,
                                  CAngle maxTurn, CAngle refAngle, bool useAngle, float minDistance) {
  CAIObject* best = nullptr;
  float bestDistance = maxDistance;
  for (int handle = 0; handle < AI_WORLD_PLAYERS; ++handle) {
    CAIObject* other = AI_GetObject(handle);
    if (!other || other == player || IsGoalie(other) || other->fields.teamIndex != team) continue;
    const float d = VEC3_DistSqXZ(PositionOf(other), point);
    if (!(d > minDistance && d < bestDistance)) continue;
    if (useAngle && Turn(refAngle, VEC3_AngleTo(PositionOf(player), PositionOf(other))) > maxTurn.Value()) continue;
    best = other;
    bestDistance = d;
  }
  return best;
}

void AI_BenchDoorApproach(const CAIObject* player, float* x, float* z) {
  *x = g_RinkExtents.halfWidth - kBenchDoorInset;
  *z = player->fields.teamIndex == 0 ? kBenchDoorZ : -kBenchDoorZ;
}

void AI_MarkMoveRequest(CAIObject* player) {
  if (CTactician* tactician = player ? TACTICIAN_Get(player->Handle()) : nullptr) tactician->fields.skatingBackward = 1;
}

CFVector3 AI_AvoidObstacle(CAIObject* player, const CFVector3& p) {
  CTactician* tactician = TACTICIAN_Get(player->Handle());
  const CFVector3 t = tactician->fields.target;
  const CFVector3 s = PositionOf(player);
  if (VEC3_DistSqXZ(s, p) < 1.0f) return t;
  const CAngle toT = VEC3_AngleTo(s, t);
  const CAngle toP = VEC3_AngleTo(s, p);
  if (Turn(toT, toP) >= g_Angle90.Value()) return t;
  const CAngle left = toP + g_Angle90;
  const CAngle right = toP - g_Angle90;
  CAngle chosen;
  const CAIObject* defended = AI_GetDefendedNet(player);
  const bool nearOwnNet = defended && GroundDistance(s, PositionOf(defended)) <= kDefendedNetReach;
  if ((s.x > 0.0f) == (t.x > 0.0f) || nearOwnNet) {
    const bool between = Turn(toT, left) <= Deg(120.0f) && Turn(toT, right) > Deg(60.0f);
    const CAngle reference = between ? FacingOf(player) : toT;
    chosen = Turn(reference, left) < Turn(reference, right) ? left : right;
  } else {
    const bool smaller = left.Value() < right.Value();
    chosen = (t.x > 0.0f) == smaller ? left : right;
  }
  if (Turn(chosen, toT) > Deg(120.0f)) chosen = chosen + kPi;
  CFVector3 detour = VEC3_OffsetByAngle(s, chosen, kDetour);
  const bool atNet = [&] {
    for (int handle : {AI_NET_0, AI_NET_1})
      if (const CAIObject* net = AI_GetObject(handle); net && PositionOf(net) == p) return true;
    return false;
  }();
  if (!atNet && (std::fabs(detour.x) > g_RinkExtents.halfWidth + kBeyondBoards ||
                 std::fabs(detour.z) > g_RinkExtents.halfLength + kBeyondBoards))
    detour = VEC3_OffsetByAngle(s, chosen + kPi, kDetour);
  return detour;
}

void AI_GoToCore(CAIObject* player, const GoToRequest& request) {
  CTactician* tactician = TACTICIAN_Get(player->Handle());
  if (player->Handle() <= AI_REFEREE)
    static_cast<tCanSkate*>(player)->canSkate.spacingFactor = request.spacing;
  int speedMode = request.speedMode;
  if (speedMode == SPEED_SPRINT && AI_IsComputerControlled(player) && SLIDERS_Level() == 0) speedMode = SPEED_NORMAL;
  tactician->fields.speedMode = speedMode;
  CAIObject* face = request.faceObject;
  if (face && face == AI_GetPuck())
    if (CAIObject* carrier = AI_GetCarrierObject()) face = carrier;
  tactician->targetObject = face;
  const int kind = request.kind;
  tactician->fields.arrivalKind = kind == 0 || kind == 2 || kind == 3 || kind == 4 ? kind : 1;
  tactician->fields.facingMode = request.facingCode == 1 ? 0 : request.facingCode == 4 ? 1 : 2;
  tactician->SetTarget(request.targetX, 0.0f, request.targetZ);
  const CFVector3 requested = tactician->fields.target;
  AdjustTarget(player, tactician);
  if (AI_IsComputerControlled(player) && player->Kind() != AI_KIND_REFEREE) AvoidNets(player, tactician);
  if (player->Kind() == AI_KIND_REFEREE && tactician->HasArrived()) {
    const CFVector3 at = PositionOf(player);
    tactician->SetTarget(at.x, 0.0f, at.z);
  } else if (!(tactician->fields.target == requested)) {
    const CFVector3 t = tactician->fields.target;
    tactician->SetTarget(t.x, t.y, t.z);
  }
  tactician->IsSkatingBackward();
}

int AI_RequestGoTo(CAIObject* player, float x, float z, int speedMode, int kind, int facingCode, CAIObject* faceObject,
                   float spacing) {
  if (Refused(player)) return 0;
  GoToRequest request{faceObject, static_cast<int16_t>(facingCode), static_cast<int16_t>(speedMode), x, z,
                      static_cast<int16_t>(kind), spacing};
  if (player->HasPuck() && std::fabs(PositionOf(player).z) > g_RinkExtents.blueLine + kCarrierFacesNetBeyond)
    request.faceObject = AI_GetAttackedNet(player);
  AI_GoToCore(player, request);
  return TACTICIAN_Get(player->Handle())->HasArrived() ? 1 : 0;
}

int AI_RequestFacePuck(CAIObject* player) {
  if (Refused(player)) return -1;
  const CFVector3 at = PositionOf(player);
  return AI_RequestGoTo(player, at.x, at.z, SPEED_STOP, 1, 1, AI_GetPuck(), 1.0f);
}

int AI_RequestHoldFacePuck(CAIObject* player) { return AI_RequestFacePuck(player) < 0 ? -1 : 1; }

void AI_RequestGoalieStep(CAIObject* player, int band, CAngle angle, int facingCode, int kind, CAIObject* faceObject) {
  if (Refused(player)) return;
  const float distance = kGoalieStep[band == 0 ? 0 : band == 1 ? 1 : 2];
  const CFVector3 point = VEC3_OffsetByAngle(PositionOf(player), angle, distance);
  const CTactician* tactician = TACTICIAN_Get(player->Handle());
  AI_GoToCore(player, {faceObject, static_cast<int16_t>(facingCode),
                       static_cast<int16_t>(tactician->fields.speedMode), point.x, point.z,
                       static_cast<int16_t>(kind), -1.0f});
}

void AI_RequestCirclePoint(CAIObject* player, int speedMode, float cx, float cz, float spanX, float spanZ,
                           int direction) {
  if (Refused(player)) return;
  CTactician* tactician = TACTICIAN_Get(player->Handle());
  const CFVector3 at = PositionOf(player);
  const int step = direction == 1 ? 1 : 7;
  int octant = (AI_OctantOfPoints(cx, cz, at.x, at.z) + step) % 8;
  for (int attempt = 0; attempt < 2; ++attempt) {
    tactician->fields.speedMode = speedMode;
    tactician->fields.arrivalKind = 0;
    tactician->targetObject = nullptr;
    tactician->fields.facingMode = 1;
    const float x = cx + spanX * static_cast<float>(kCircleOffsets[octant][0]) / 100.0f;
    const float z = cz + spanZ * static_cast<float>(kCircleOffsets[octant][1]) / 100.0f;
    tactician->SetTarget(x, 0.0f, z);
    if (!tactician->HasArrived()) return;
    octant = (octant + step) % 8;
  }
}

void AI_RequestCircle(CAIObject* player, int speedMode, float cx, float cz, float span, int direction) {
  AI_RequestCirclePoint(player, speedMode, cx, cz, span, span, direction);
}

void AI_RequestBehindNetDetour(CAIObject* player, int withGoalie) {
  if (!player) return;
  CTactician* tactician = TACTICIAN_Get(player->Handle());
  const CFVector3 s = PositionOf(player);
  if (!tactician || std::fabs(s.z) < g_RinkExtents.goalLine - 720.0f || std::fabs(s.x) > 960.0f) return;
  const float zSign = s.z >= 0.0f ? 1.0f : -1.0f;
  CFVector3 outline[7];
  int points = 0;
  for (const auto& p : kNetBack) outline[points++] = {p[0], 0.0f, p[1] * zSign};
  if (withGoalie) {
    const CAIObject* goalie = GoalieInNet(zSign > 0.0f ? AI_NET_1 : AI_NET_0);
    if (goalie) {
      const CFVector3 g = PositionOf(goalie);
      // At the end of the outline nearer to the player.
      if (VEC3_DistSqXZ(s, outline[0]) < VEC3_DistSqXZ(s, outline[points - 1])) {
        std::copy_backward(outline, outline + points, outline + points + 1);
        outline[0] = g;
      } else {
        outline[points] = g;
      }
      ++points;
    }
  }
  const CFVector3 t = tactician->fields.target;
  if (!CrossesOutline(s, t, outline, points)) return;
  const float r = std::clamp(tactician->fields.distance, 576.0f, 1200.0f);
  const CAngle heading = VEC3_AngleTo(s, t);
  for (float turn = kDetourStep; turn < kDetourGiveUp; turn += kDetourStep) {
    for (float sign : {1.0f, -1.0f}) {
      const CFVector3 point = VEC3_OffsetByAngle(s, heading + Deg(turn * sign), r);
      if (CrossesOutline(s, point, outline, points)) continue;
      tactician->SetTarget(point.x, 0.0f, point.z);
      tactician->fields.arrivalKind = 0;
      return;
    }
  }
}
