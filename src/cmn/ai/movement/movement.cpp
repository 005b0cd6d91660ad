/*
 * Turns a movement request into a tactician target that steers around opponents, teammates, boards
 * and nets. A request first passes the refusal test; AI_GoToCore then sets speed, arrival and
 * facing, stores the raw target and lets one avoidance step after another rewrite it, so a later
 * step sees and may override an earlier one. The steps share their result through the tactician's
 * fields, and the Skater record's adjusted byte carries over to the next request. Around them
 * stand the octant, board and distance tests they use.
 */
#include "cmn/ai/movement/movement.h"

#include <algorithm>
#include <cmath>

#include "anim/requests/anim_request.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/tactician/action_state.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/sliders/sliders.h"
#include "cmn/ai/tactician/tactician.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/world/ai_geometry.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/object_geometry.h"

namespace {

// World units per foot. The constants ending in Feet are multiplied by it, so 20 feet is 960
// units.
constexpr float kFoot = 48.0f;
constexpr float kDetour = 1440.0f;
constexpr float kBeyondBoards = 1107.6924f;
constexpr float kCarrierFacesNetBeyond = 1200.0f;
constexpr float kCorner = 960.0f;
constexpr float kSpreadRadius = 480.0f;
constexpr float kSpreadRadiusAdjusted = 576.0f;
constexpr float kSkaterAvoidFeet = 12.0f;
constexpr float kCarrierAvoidFeet = 20.0f;
constexpr float kNearTargetFeet = 20.0f;
constexpr float kBoardFeet = 20.0f;
constexpr float kNetAvoidFeet = 11.0f;
constexpr float kGoalieNetAvoidFeet = 5.2f;
constexpr float kGoAroundFeet = 8.0f;
constexpr float kGoalieGoAroundFeet = 2.1f;
constexpr float kDefendedNetReach = 1440.0f;
constexpr float kBenchDoorInset = 105.0f;
constexpr float kBenchDoorZ = 648.0f;
constexpr float kGoalieStep[] = {192.0f, 384.0f, 576.0f};
// Percent offsets (x, z) by octant: 0 points to +z and 2 to +x, with 70 as the rounded diagonal
// share.
constexpr int kCircleOffsets[8][2] = {{0, 100}, {70, 70}, {100, 0}, {70, -70}, {0, -100}, {-70, -70}, {-100, 0}, {-70, 70}};
// The back outline of the +z net (x, z); mirrored in z for the other end.
constexpr float kNetBack[6][2] = {{208, 4040}, {208, 4210}, {75, 4247}, {-75, 4247}, {-208, 4210}, {-208, 4040}};
constexpr float kDetourStep = 25.0f;
constexpr int32_t kInPosition = 2;  // the Skater record's presence on the ice
constexpr uint32_t kRequestFlag2 = 0x2;
constexpr uint32_t kRequestFlag100 = 0x100;
constexpr float kDetourGiveUp = 179.0f;

bool movementFreeze = false;
// While set, AvoidNets skips its own net test and hands the target to the behind-net detour.
bool behindNetDetour = false;
// The z bounds of the net zones at the +z end (mirrored at the other), set at each AI reset.
float netZoneNear = 0.0f;
// Both bounds are 0 until AI_ResetNetZones runs, so that call has to come before
// AI_GoToAvoidingNetBox, which builds its net box from them.
float netZoneFar = 0.0f;
constexpr float kNetZoneDepth = 192.0f;

float Deg(float degrees) { return degrees * g_AngleDegreeFactor; }

// The trajectory's position takes precedence; the one stored on the object serves when there is no
// trajectory.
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

// Roster entries lie twenty to a team, so handle 25 is player 5 of team 1. The result is bit 30 of
// his flags, or 0 for a handle past the players.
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
  // Bit 1 holds a computer player and bit 0 a human-controlled one, so a change of control can
  // free or hold the same player. Because a missing tactician is refused above, the request
  // functions can use theirs without checking again.
  const uint8_t hold = HoldFlags(player);
  return AI_IsComputerControlled(player) ? (hold & 0x2) != 0 : (hold & 0x1) != 0;
}

// Whether (a) and (b) lie within the turn limit of each other.
float Turn(CAngle a, CAngle b) { return CAngle::Magnitude(a - b).Value(); }

// Whether the player's last request had its target moved (the Skater
// record's byte, made afresh with the record each match): the avoidance radii
// grow while it is set. An object without a record never has it.
bool TargetAdjusted(const CAIObject* player) {
  const Skater* record = player->SkaterRecord();
  return record && record->targetAdjusted != 0;
}

void SetTargetAdjusted(const CAIObject* player, bool adjusted) {
  if (Skater* record = player->SkaterRecord()) record->targetAdjusted = adjusted ? 1 : 0;
}

// The on-ice players of a team within the radius of a point, nearest first;
// with halveCarrier the carrier's squared distance counts half.
int NearPlayers(const CAIObject* player, int team, const CFVector3& at, float radius, CAIObject** out, int most,
                bool halveCarrier = false) {
  int count = 0;
  float distances[AI_WORLD_PLAYERS];
  const CAIObject* carrier = AI_GetCarrierObject();
  // Handles are scanned in order and the scan ends once the list is full; the order by distance
  // holds among the players kept.
  for (int handle = 0; handle < AI_WORLD_PLAYERS && count < most; ++handle) {
    CAIObject* other = AI_GetObject(handle);
    if (!other || other == player || !other->fields.active || other->fields.offIce) continue;
    if (other->fields.teamIndex != team) continue;
    float d = VEC3_DistSqXZ(PositionOf(other), at);
    // Halving the squared distance lets the carrier count from about 1.41 times the radius and
    // moves him up the list: at 600 units 360000 becomes 180000, inside a radius of 480 (230400).
    if (halveCarrier && other == carrier) d *= 0.5f;
    if (d > radius * radius) continue;
    int i = count++;
    // An insertion sort that shifts both arrays together to keep them paired. Equal distances stay
    // in handle order.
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

// The player's slot in his team's position table (0 goalie, 1-5 skaters, 6
// extra attacker), -1 when he holds none.
int LineSlot(const CAIObject* player) {
  const int team = player->fields.teamIndex;
  if (team != 0 && team != 1) return -1;
  const Coach& coach = MATCH_GetCoach(team);
  for (int slot = 0; slot < 7; ++slot)
    if (coach.OnIce().slots[slot] == player->Handle()) return slot;
  return -1;
}

// Past the blue line of the zone his side defends (side 0 defends +z).
bool InOwnZone(const CAIObject* player, const CFVector3& at) {
  if (player->Handle() > AI_COACH_1) return false;
  const bool side1 = static_cast<const tThinkingBiped*>(player)->Side() == 1;
  return side1 ? at.z < -g_RinkExtents.blueLine : at.z > g_RinkExtents.blueLine;
}

// +1 when the team attacks toward +z, -1 toward -z.
float AttackSign(int team) {
  // Multiplying a z by this sign gives a value that grows toward the attacked end, so one
  // comparison serves both teams: z -2000 becomes 2000 for a team attacking -z. A missing team or
  // coach counts as attacking +z.
  const tCoach* coach = team == 0 || team == 1 ? AI_GetCoach(team) : nullptr;
  return coach && coach->coach.attackedNet == AI_NET_0 ? -1.0f : 1.0f;
}

// Gives -1 for a loose puck and for a carrier who is not one of the players.
int PossessingTeam() {
  const CAIObject* carrier = AI_GetCarrierObject();
  return carrier && carrier->Handle() < AI_WORLD_PLAYERS ? carrier->fields.teamIndex : -1;
}

CFVector3 SideStep(const CFVector3& from, CAngle heading, float distance) {
  return VEC3_OffsetByAngle(from, heading, distance);
}

// Returns the current target unless the opponent stands within 45 degrees of the line to the puck,
// or 30 near the target. Otherwise it gives a point 1440 units off at right angles to the
// opponent, on the side nearer the puck when close to the target and nearer the target when not.
CFVector3 AvoidPlayerNearPuck(CAIObject* player, const CAIObject* other, bool nearTarget) {
  const CTactician* tactician = TACTICIAN_Get(player->Handle());
  const CFVector3 t = tactician->fields.target;
  const CFVector3 s = PositionOf(player);
  const CAIObject* puck = AI_GetPuck();
  if (!puck) return t;
  const CAngle toPuck = VEC3_AngleTo(s, PositionOf(puck));
  const CAngle toOther = VEC3_AngleTo(s, PositionOf(other));
  if (Turn(toPuck, toOther) >= Deg(nearTarget ? 30.0f : 45.0f)) return t;
  const CAngle left = toOther + g_Angle90, right = toOther - g_Angle90;
  const CAngle reference = nearTarget ? toPuck : VEC3_AngleTo(s, t);
  CAngle chosen = Turn(reference, left) < Turn(reference, right) ? left : right;
  CFVector3 point = SideStep(s, chosen, kDetour);
  // The goal-line limit applies only when the target itself lies between the goal lines; a target
  // behind a net may get a detour there too. A point over a limit is replaced by the one on the
  // opposite side.
  const bool insideGoalLines = std::fabs(t.z) < g_RinkExtents.goalLine;
  if (std::fabs(point.x) > g_RinkExtents.halfWidth + 720.0f ||
      (insideGoalLines && std::fabs(point.z) > g_RinkExtents.goalLine))
    point = SideStep(s, chosen + kPi, kDetour);
  return point;
}

void AvoidDefenders(CAIObject* player, CTactician* tactician, const CFVector3& requested) {
  const bool nearTarget = AI_NearTarget(player);
  const bool carrier = AI_GetCarrierObject() == player;
  float radius = nearTarget ? kNearTargetFeet * kFoot * AI_ZoneFactor(player)
                 : carrier  ? kCarrierAvoidFeet * kFoot
                            : kSkaterAvoidFeet * kFoot * static_cast<const tCanSkate*>(player)->canSkate.spacingFactor;
  // The extra 96 units give hysteresis: a player whose target was just moved keeps avoiding a
  // little longer, instead of switching back and forth at the edge of the radius.
  if (TargetAdjusted(player)) radius += 96.0f;
  CAIObject* defenders[7];
  const int count = NearPlayers(player, 1 - player->fields.teamIndex, PositionOf(player), radius, defenders, 7);
  // Without a defender that close there is nothing to avoid (nor to hold still for).
  if (count == 0) return;
  const CAIObject* attacked = AI_GetAttackedNet(player);
  // Within 720 units of the net he attacks, a player keeps his requested line whoever is near.
  if (attacked && GroundDistance(PositionOf(player), PositionOf(attacked)) <= 720.0f) return;
  if (!carrier) {
    // Each call reads the target that the one before it wrote, so with the nearest defender first,
    // the last one to deflect the target decides.
    for (int i = 0; i < count; ++i) {
      tactician->fields.target = AvoidPlayerNearPuck(player, defenders[i], nearTarget);
      if (nearTarget) tactician->fields.speedMode = SPEED_SLOW;
    }
  }
  // The carrier takes only this pass, a player without the puck near his target only the one
  // above, and a player without the puck far from it takes both.
  if (!nearTarget || carrier)
    for (int i = 0; i < count; ++i) tactician->fields.target = AI_AvoidObstacle(player, PositionOf(defenders[i]));
  // A defender is in reach but no step moved the target, so a player close to it is told to stay
  // where he stands.
  if (nearTarget && tactician->fields.target == requested) tactician->fields.target = PositionOf(player);
}

// Sends a teammate within 480 units of the carrier 960 units sideways from his own spot, at right
// angles to the carrier's turn angle and on the side he is already on. This replaces whatever the
// defender step chose.
void AvoidCarrier(CAIObject* player, CTactician* tactician) {
  CAIObject* carrier = AI_GetCarrierObject();
  if (!carrier || carrier == player) return;
  const CFVector3 s = PositionOf(player);
  const CFVector3 c = PositionOf(carrier);
  if (GroundDistance(s, c) > kSpreadRadius) return;
  const CLocomotion* loco = LOCO_Get(carrier->Handle());
  const CAngle kept = loco ? loco->GetTurn() : g_Angle0;
  const CAngle left = kept + g_Angle90, right = kept - g_Angle90;
  const CAngle toPlayer = VEC3_AngleTo(c, s);
  CFVector3 target = SideStep(s, Turn(toPlayer, left) <= Turn(toPlayer, right) ? left : right, 960.0f);
  // Only the end his side attacks is limited: side 0 defends +z, so its target is kept 240 units
  // short of the goal line at -z.
  const float limit = g_RinkExtents.goalLine - 240.0f;
  if (static_cast<const tThinkingBiped*>(player)->Side() == 0) target.z = std::fmax(target.z, -limit);
  else target.z = std::fmin(target.z, limit);
  tactician->fields.target = target;
}

// The referee steps around the players crowding him inside the goal lines.
void RefereeAvoid(CAIObject* referee, CTactician* tactician) {
  const CFVector3 s = PositionOf(referee);
  if (std::fabs(s.z) >= g_RinkExtents.goalLine) return;
  const float radius = TargetAdjusted(referee) ? 384.0f : 288.0f;
  CAIObject* near0[7];
  CAIObject* near1[7];
  const int n0 = NearPlayers(referee, 0, s, radius, near0, 7);
  const int n1 = NearPlayers(referee, 1, s, radius, near1, 7);
  // One player nearby does not move the referee. With two or more he steps around the nearest of
  // them, and a tie goes to team 0.
  if (n0 + n1 < 2) return;
  const CAIObject* nearest = n0 == 0 ? near1[0]
                             : n1 == 0 ? near0[0]
                             : VEC3_DistSqXZ(PositionOf(near0[0]), s) <= VEC3_DistSqXZ(PositionOf(near1[0]), s)
                                 ? near0[0]
                                 : near1[0];
  tactician->fields.target = AI_AvoidObstacle(referee, PositionOf(nearest));
}

// Compares the target before and after the steps and stores the outcome in the adjusted byte. The
// steps read that byte to widen their radii, so it must be written after them. The early returns
// for players leave the byte as an earlier request set it.
void AdjustTarget(CAIObject* player, CTactician* tactician) {
  const CFVector3 requested = tactician->fields.target;
  if (player->Kind() == AI_KIND_REFEREE) {
    RefereeAvoid(player, tactician);
    SetTargetAdjusted(player, !(tactician->fields.target == requested));
    return;
  }
  if (!AI_IsComputerControlled(player) || IsGoalie(player) || AI_InAttackZoneWithPuck(player)) return;
  const int team = player->fields.teamIndex;
  if (!AI_TeamHasPuck(team)) return;
  const CAITrajectory* trajectory = AITRAJ_Get(player->Handle());
  // A player at speed 5 or less skips the teammate step, so one who has settled is not pushed off
  // his spot by the mates around him.
  if (trajectory && trajectory->Speed() > 5.0f) {
    CAIObject* mates[7];
    const float radius = TargetAdjusted(player) ? kSpreadRadiusAdjusted : kSpreadRadius;
    const int count = NearPlayers(player, team, PositionOf(player), radius, mates, 7, true);
    for (int i = 0; i < count; ++i) tactician->fields.target = AI_AvoidObstacle(player, PositionOf(mates[i]));
  }
  AvoidDefenders(player, tactician, requested);
  AvoidCarrier(player, tactician);
  SetTargetAdjusted(player, !(tactician->fields.target == requested));
}

// Keeps a computer player's target off the boards ahead of him.
void AvoidBoards(CAIObject* player, CTactician* tactician) {
  if (player->Kind() == AI_KIND_REFEREE || IsGoalie(player) || tactician->fields.speedMode <= SPEED_STOP) return;
  const bool carrier = AI_GetCarrierObject() == player;
  // Human-controlled players are steered off the boards too, but only while somebody carries the
  // puck.
  if (!AI_IsComputerControlled(player) && !AI_GetCarrierObject()) return;
  float r = kBoardFeet * kFoot;
  if (!carrier) r *= 0.5f;
  const CFVector3 s = PositionOf(player);
  const CFVector3 board = AI_NearestBoardPoint(s);
  const float distance = GroundDistance(s, board);
  if (distance > r || AI_NearTarget(player)) return;
  const CAngle toTarget = VEC3_AngleTo(s, tactician->fields.target);
  const CAngle toBoard = VEC3_AngleTo(s, board);
  const float turn = Turn(toTarget, toBoard);
  if (turn > g_Angle90.Value()) return;
  // The deflection grows as he gets closer to the boards and heads more squarely at them. A
  // carrier (r = 960) who is 480 units away and 30 degrees off the direct line to the boards gets
  // (90 - 30) * 480 / 960 = 30 degrees, so his line opens to 60.
  const float deflection = (g_Angle90.Value() - turn) * (r - distance) / r;
  bool left = (toTarget - toBoard).IsBelowPi();
  // Heading almost straight at the boards, the side of the target's bearing can flip on a tiny
  // change, so his direction of travel chooses it: his facing, reversed when he skates backward.
  if (turn < Deg(10.0f)) {
    CAngle facing = FacingOf(player);
    if (tactician->fields.skatingBackward) facing = facing + kPi;
    left = (facing - toBoard).IsBelowPi();
  }
  tactician->fields.target = SideStep(s, CAngle(toTarget.Value() + (left ? deflection : -deflection)), 480.0f);
}

// Keeps the target on the side of the attacking blue line the request chose, 192 from it.
void HoldBlueLine(CAIObject* player, CTactician* tactician, float requestedZ) {
  const CAIObject* puck = AI_GetPuck();
  if (!puck) return;
  const float sign = AttackSign(player->fields.teamIndex);
  const float blue = g_RinkExtents.blueLine;
  const float puckAlong = puck->Position().z * sign;
  const float requestAlong = requestedZ * sign;
  float along = tactician->fields.target.z * sign;
  // The original request decides, not the result of the avoidance steps. With puck and request
  // both short of the line, a detour that strayed across is pulled back and cannot put him
  // offside; with both past it, the target stays inside the zone. When they lie on different
  // sides, nothing changes.
  if (puckAlong <= blue && requestAlong <= blue) along = std::fmin(along, blue - 192.0f);
  else if (puckAlong > blue && requestAlong > blue) along = std::fmax(along, blue + 192.0f);
  tactician->fields.target.z = along * sign;
}

void ClearArrivalAtTarget(CAIObject* player, CTactician* tactician) {
  if (!AI_IsComputerControlled(player) || IsGoalie(player)) return;
  // A distance is never negative, so this holds only exactly on the target, which is the case
  // AvoidDefenders makes when it tells a player to stay.
  if (GroundDistance(PositionOf(player), tactician->fields.target) <= 0.0f) tactician->fields.facingMode = 0;
}

// The target moved around the nets a computer player would skate into.
void AvoidNets(CAIObject* player, CTactician* tactician) {
  if (behindNetDetour) {
    // A goalie is led around the net alone, other players around the net together with its goalie.
    AI_RequestBehindNetDetour(player, IsGoalie(player) ? 0 : 1);
    return;
  }
  // A skater reacts to a net within 528 units and is led round it within 384; for a goalie the
  // distances are about 250 and 101.
  const float radius = (IsGoalie(player) ? kGoalieNetAvoidFeet : kNetAvoidFeet) * kFoot;
  const float around = (IsGoalie(player) ? kGoalieGoAroundFeet : kGoAroundFeet) * kFoot;
  const CFVector3 at = PositionOf(player);
  for (int handle : {AI_NET_1, AI_NET_0}) {
    const CAIObject* net = AI_GetObject(handle);
    if (!net) continue;
    const CFVector3 n = PositionOf(net);
    if (GroundDistance(at, n) > radius) continue;
    // A reference to the live target, so its value is the old one only until the target is
    // rewritten below.
    const CFVector3& t = tactician->fields.target;
    const bool sameGoalSide = (std::fabs(t.z) > std::fabs(n.z)) == (std::fabs(at.z) > std::fabs(n.z));
    const bool sameCentreSide = (t.x > 0.0f) == (at.x > 0.0f);
    // With player and target on the same side of the goal line and of the centre line, the net
    // does not stand between them and the request stays.
    if (GroundDistance(t, n) <= radius && sameGoalSide && sameCentreSide) return;
    tactician->fields.target = AI_AvoidObstacle(player, n);
    if (GroundDistance(at, n) <= around) {
      const CAngle a = VEC3_AngleTo(n, at);
      const CAngle b = VEC3_AngleTo(n, tactician->fields.target);
      // Close in, the target circles the net in steps of 20 degrees: with the player at bearing 40
      // and the target at 130, 60 is nearer to 130 than 20 is, so the new direction is 60. A
      // target less than 20 degrees away is taken directly.
      CAngle direction = b;
      if (Turn(a, b) >= g_Angle20.Value()) {
        const CAngle minus = a - g_Angle20, plus = a + g_Angle20;
        direction = Turn(minus, b) <= Turn(plus, b) ? minus : plus;
      }
      tactician->fields.target = VEC3_OffsetByAngle(n, direction, around + 240.0f);
      tactician->fields.arrivalKind = 0;
    }
    // The first net in reach ends the search, so one call handles at most one net.
    return;
  }
}

// Two segments cross when the ends of each lie on opposite sides of the other's line, which the
// signs of the cross products show. A product of zero counts as a crossing, so a path that only
// touches a corner is blocked. The outline is open unless the caller repeats its first point at
// the end.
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
  // The goalies' handles are the last two of each team's twenty. The result is null when neither
  // team has an active goalie on the ice for this net.
  for (int handle : {18, 19, 38, 39}) {
    const CAIObject* goalie = AI_GetObject(handle);
    if (goalie && goalie->fields.active && !goalie->fields.offIce && AI_GetDefendedNet(goalie) == AI_GetObject(net))
      return goalie;
  }
  return nullptr;
}

}  // namespace

void AI_SetMovementFreeze(bool on) { movementFreeze = on; }

bool AI_IsMovementFrozen() { return movementFreeze; }

void AI_SetBehindNetDetourFlag(bool on) { behindNetDetour = on; }

// Angle 0 points to +z and grows toward +x, since x is the first argument of atan2: a point
// straight along +x lies at 90 degrees.
CAngle VEC3_AngleTo(const CFVector3& from, const CFVector3& to) {
  return CAngle(std::atan2(to.x - from.x, to.z - from.z));
}

// Each octant is centred on its direction, hence the added 22.5 degrees: 350 gives floor(372.5 /
// 45) = 8, and 8 % 8 = 0. An angle value below -22.5 degrees would yield a negative octant.
int AI_DirectionOctant(CAngle angle) {
  return static_cast<int>(std::floor((angle.Value() + Deg(22.5f)) / Deg(45.0f))) % 8;
}

// Mirrors left and right and does not reverse the direction: 1 becomes 7 and 3 becomes 5, while 0
// and 4 stay.
int AI_OppositeOctant(int n) { return (8 - n) % 8; }

// Adds the player's facing to turn a relative angle into a world one; the octant functions below
// subtract it to go the other way.
int AI_AngleOctant(const CAIObject* player, CAngle angle) { return AI_AngleToOctant(angle + FacingOf(player)); }

int AI_AngleOctantMirrored(const CAIObject* player, CAngle angle) {
  return Mirrored(player, AI_DirectionOctant(angle - FacingOf(player)));
}

// The bearing runs between the two given points, but the facing is the player's. 0 is straight
// ahead of him and 4 behind.
int AI_OctantToPoint(const CAIObject* player, const CFVector3& from, const CFVector3& to) {
  return Mirrored(player, AI_DirectionOctant(VEC3_AngleTo(from, to) - FacingOf(player)));
}

int AI_OctantToTarget(const CAIObject* player, const CFVector3& point) {
  return AI_OctantToPoint(player, PositionOf(player), point);
}

int AI_OctantToPointAlwaysMirrored(const CAIObject* player, const CFVector3& point) {
  return AI_OppositeOctant(AI_DirectionOctant(VEC3_AngleTo(PositionOf(player), point) - FacingOf(player)));
}

// A negative distance selects the default, 5 feet (240 units) from the sides and 4 feet (192
// units) from the ends; zero is taken as given.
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
  // The vertex is the corner of the rectangle around the rink, in the point's own quadrant. Height
  // counts in this distance, unlike in the ground distances used elsewhere.
  const CFVector3 vertex{std::copysign(g_RinkExtents.halfWidth, point.x), 0.0f,
                         std::copysign(g_RinkExtents.halfLength, point.z)};
  const float dx = point.x - vertex.x, dy = point.y, dz = point.z - vertex.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz) <= radius;
}

CFVector3 AI_NearestStraightBoardPoint(const CFVector3& point) {
  const CFVector3 side{std::copysign(g_RinkExtents.halfWidth, point.x), 0.0f, point.z};
  const CFVector3 end{point.x, 0.0f, std::copysign(g_RinkExtents.halfLength, point.z)};
  // A tie goes to the side board.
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
  // These three octants span the 135 degrees ahead. Mirroring by handedness only swaps 7 and 1, so
  // it cannot change the answer.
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
  // Side 1 attacks +z. After the sign is applied, both the puck and the player have to be past the
  // blue line of the attacked end.
  const float sign = static_cast<const tThinkingBiped*>(player)->Side() == 1 ? 1.0f : -1.0f;
  return puck->Position().z * sign > g_RinkExtents.blueLine && PositionOf(player).z * sign > g_RinkExtents.blueLine;
}

// Both distance limits are squared and exclusive, so a reach of 480 units is passed as 230400. The
// team need not be the player's own, and on equal distances the lower handle wins. Null means that
// nobody qualified.
CAIObject* AI_FindNearestTeammate(const CAIObject* player, const CFVector3& point, int team, float maxDistance,
                                  CAngle maxTurn, CAngle refAngle, bool useAngle, float minDistance) {
  CAIObject* best = nullptr;
  float bestDistance = maxDistance;
  for (int handle = 0; handle < AI_WORLD_PLAYERS; ++handle) {
    CAIObject* other = AI_GetObject(handle);
    if (!other || other == player || IsGoalie(other) || other->fields.teamIndex != team) continue;
    // A player on a bench seat, in the box or sent away is no pass target nor check target.
    if (const Skater* record = SKATER_Get(handle); record && record->offIceMovementState != 0) continue;
    const float d = VEC3_DistSqXZ(PositionOf(other), point);
    if (!(d > minDistance && d < bestDistance)) continue;
    // The angle is seen from the player, while the distance above is measured from the given
    // point.
    if (useAngle && Turn(refAngle, VEC3_AngleTo(PositionOf(player), PositionOf(other))) > maxTurn.Value()) continue;
    best = other;
    bestDistance = d;
  }
  return best;
}

// Both doors lie on the +x side, team 0's at z 648 and the other's at -648.
void AI_BenchDoorApproach(const CAIObject* player, float* x, float* z) {
  *x = g_RinkExtents.halfWidth - kBenchDoorInset;
  *z = player->fields.teamIndex == 0 ? kBenchDoorZ : -kBenchDoorZ;
}

void AI_MarkMoveRequest(CAIObject* player) {
  if (CTactician* tactician = player ? TACTICIAN_Get(player->Handle()) : nullptr) tactician->fields.skatingBackward = 1;
}

int AI_RatingPairSum(const CAIObject* player) {
  if (!player || player->Handle() >= AI_WORLD_PLAYERS) return 0;
  const GameSetupPlayer& entry = g_GameSetup.data.teams[player->Handle() / 20].players[player->Handle() % 20];
  return ROSTER_Height(entry) + ROSTER_Weight(entry);
}

void AI_SetStickStance(CAIObject* player, int type) {
  if (!player || player->Handle() >= AI_WORLD_PLAYERS) return;
  int stance = 1;
  if (type == 0 || type == 7) stance = 2;
  else if (type >= 4 && type <= 6) stance = 0;
  else if (type == 8 || type == -1) stance = 3;
  static_cast<tPlayer*>(player)->stickValues[tPlayer::kStickStance] = stance;
}

void AI_SetOneTimerReceiver(int team, int controller) {
  if (team != 0 && team != 1) return;
  Coach& coach = MATCH_GetCoach(team);
  coach.SetOneTimerRequest(1);
  // The receiver is kept in one byte, so a controller of -1 reads back as 255.
  coach.oneTimerReceiver = static_cast<uint8_t>(controller);
}

bool AI_CanAct(const CAIObject* player) {
  if (!player || !player->fields.active) return false;
  if (player->Kind() != AI_KIND_SKATER && player->Kind() != AI_KIND_GOALIE) return false;
  const Skater* record = player->SkaterRecord();
  const ActionState* action = ACTION_GetState(player->Handle());
  // A missing Skater record blocks the player, while a missing action state or animation request
  // does not.
  if (!record || record->presence != kInPosition || (action && action->pending)) return false;
  const CAnimRequest* request = static_cast<const tThinkingBiped*>(player)->AnimationRequest();
  return !request || (request->flags & (kRequestFlag2 | kRequestFlag100)) == 0;
}

int AI_ListDistances(AIPlayerDistance (&list)[AI_LIST_DISTANCES], const CFVector3& point) {
  // Clearing the list first leaves null objects after the last entry filled, even when the
  // function returns 0 for want of an attacking team.
  for (AIPlayerDistance& entry : list) entry = {nullptr, 0.0f};
  const int team = SKATER_GetAttackingTeam();
  if (team != 0 && team != 1) return 0;
  const CAIObject* carrier = AI_GetCarrierObject();
  int count = 0;
  // Follows the team's chain of records until a negative handle, so the entries keep the chain's
  // order and are not sorted by distance. The carrier's squared distance is halved, as in
  // NearPlayers.
  for (int handle = SKATER_FirstInPosition(team); handle >= 0 && count < AI_LIST_DISTANCES;) {
    const Skater* record = SKATER_Get(handle);
    if (!record) break;
    if (CAIObject* other = AI_GetObject(handle)) {
      float d = VEC3_DistSqXZ(PositionOf(other), point);
      if (other == carrier) d *= 0.5f;
      list[count++] = {other, d};
    }
    handle = record->next;
  }
  return count;
}

// Copies the goal line, so it has to run after the rink extents are set, and again whenever they
// change.
void AI_ResetNetZones() {
  netZoneNear = g_RinkExtents.goalLine;
  netZoneFar = g_RinkExtents.goalLine + kNetZoneDepth;
}

float AI_NetZoneNear() { return netZoneNear; }

float AI_NetZoneFar() { return netZoneFar; }

// Gives the share of the 960 near-target units that counts as near: arrival kind 0 gives 480
// units, kind 2 only 96. The result 0 means never near, because AI_NearTarget asks for a distance
// strictly below the product.
float AI_ZoneFactor(const CAIObject* player) {
  const CTactician* tactician = TACTICIAN_Get(player->Handle());
  const CAIObject* puck = AI_GetPuck();
  if (!tactician || !puck) return 0.0f;
  if (GroundDistance(PositionOf(player), tactician->fields.target) > kNearTargetFeet * kFoot) return 0.0f;
  const int team = PossessingTeam();
  // With a loose puck the player's own team sets the direction. A player and a puck on different
  // sides of that attacking blue line rule out being near.
  const float sign = AttackSign(team < 0 ? player->fields.teamIndex : team);
  const float blue = g_RinkExtents.blueLine;
  if ((puck->Position().z * sign > blue) != (PositionOf(player).z * sign > blue)) return 0.0f;
  switch (tactician->fields.arrivalKind) {
    case 0: return 0.5f;
    case 2: return 0.1f;
    case 3: return 0.35f;
    case 4: return 0.15f;
    default: return 1.0f;
  }
}

bool AI_NearTarget(const CAIObject* player) {
  const CTactician* tactician = TACTICIAN_Get(player->Handle());
  return tactician && GroundDistance(PositionOf(player), tactician->fields.target) <
                          AI_ZoneFactor(player) * kNearTargetFeet * kFoot;
}

// Returns the detour and leaves storing it to the caller. The current target comes back unchanged
// when the player stands on the obstacle or when the obstacle is 90 degrees or more off his line.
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
    // The target lies across the centre line, so the detour heads for its side. The two candidates
    // are opposite; with values kept from 0 to 360 degrees, the smaller points toward +x and is
    // taken for a target with positive x, the larger for the others.
    const bool smaller = left.Value() < right.Value();
    chosen = (t.x > 0.0f) == smaller ? left : right;
  }
  // Keeps him from doubling back: a side 130 degrees off the wanted line is exchanged for the one
  // 50 degrees off.
  if (Turn(chosen, toT) > Deg(120.0f)) chosen = chosen + kPi;
  CFVector3 detour = VEC3_OffsetByAngle(s, chosen, kDetour);
  // Only a point is passed in, so a net is recognised by its exact position. Around a net the
  // check against the boards is skipped.
  const bool atNet = [&] {
    for (int handle : {AI_NET_0, AI_NET_1})
      if (const CAIObject* net = AI_GetObject(handle); net && PositionOf(net) == p) return true;
    return false;
  }();
  // The detour is 1440 long and may end about 1108 units past the boards, so it flips only for a
  // player within about 332 units of them.
  if (!atNet && (std::fabs(detour.x) > g_RinkExtents.halfWidth + kBeyondBoards ||
                 std::fabs(detour.z) > g_RinkExtents.halfLength + kBeyondBoards))
    detour = VEC3_OffsetByAngle(s, chosen + kPi, kDetour);
  return detour;
}

// Expects a player with a tactician, which the request functions establish through Refused before
// they call it.
void AI_GoToCore(CAIObject* player, const GoToRequest& request) {
  CTactician* tactician = TACTICIAN_Get(player->Handle());
  if (player->Handle() <= AI_REFEREE)
    static_cast<tCanSkate*>(player)->canSkate.spacingFactor = request.spacing;
  int speedMode = request.speedMode;
  if (speedMode == SPEED_SPRINT && AI_IsComputerControlled(player) && SLIDERS_Level() == 0) speedMode = SPEED_NORMAL;
  tactician->fields.speedMode = speedMode;
  CAIObject* face = request.faceObject;
  // Facing the puck means facing its carrier while there is one.
  if (face && face == AI_GetPuck())
    if (CAIObject* carrier = AI_GetCarrierObject()) face = carrier;
  tactician->targetObject = face;
  const int kind = request.kind;
  // Any other kind becomes 1, which AI_ZoneFactor treats as its default of 1.0.
  tactician->fields.arrivalKind = kind == 0 || kind == 2 || kind == 3 || kind == 4 ? kind : 1;
  // Codes other than 1 and 4 end as mode 2, among them the 3 and 16 that AI_RequestDefensiveGoTo
  // passes.
  tactician->fields.facingMode = request.facingCode == 1 ? 0 : request.facingCode == 4 ? 1 : 2;
  // The raw target must be stored before the steps below, since they take it from the tactician
  // and write their detours back there.
  tactician->SetTarget(request.targetX, 0.0f, request.targetZ);
  AdjustTarget(player, tactician);
  if (AI_IsComputerControlled(player) && player->Kind() != AI_KIND_REFEREE) AvoidNets(player, tactician);
  const bool unavailable = player->Handle() < AI_WORLD_PLAYERS && player->fields.offIce;
  if (!unavailable) AvoidBoards(player, tactician);
  if (player->Kind() == AI_KIND_REFEREE) {
    // A referee who has arrived gets his own spot as the target, so that he stays there even if a
    // step moved it.
    if (tactician->HasArrived()) {
      const CFVector3 at = PositionOf(player);
      tactician->fields.target = {at.x, 0.0f, at.z};
    }
  } else if (!unavailable && AI_TeamHasPuck(player->fields.teamIndex)) {
    ClearArrivalAtTarget(player, tactician);
    // Comes after the net and board steps, so that their detours cannot leave the target on the
    // wrong side of the line.
    if (AI_GetCarrierObject()) HoldBlueLine(player, tactician, request.targetZ);
  }
  // The steps wrote the field directly. Passing the result through SetTarget again keeps whatever
  // it derives from a target in line with the final one.
  const CFVector3 t = tactician->fields.target;
  tactician->SetTarget(t.x, t.y, t.z);
  tactician->IsSkatingBackward();
}

// Returns 1 on arrival and 0 both on the way and when refused, so a caller cannot tell those two
// apart.
int AI_RequestGoTo(CAIObject* player, float x, float z, int speedMode, int kind, int facingCode, CAIObject* faceObject,
                   float spacing) {
  if (Refused(player)) return 0;
  GoToRequest request{faceObject, static_cast<int16_t>(facingCode), static_cast<int16_t>(speedMode), x, z,
                      static_cast<int16_t>(kind), spacing};
  // Deeper than 1200 units past a blue line, the carrier faces the net he attacks whatever object
  // the caller named.
  if (player->HasPuck() && std::fabs(PositionOf(player).z) > g_RinkExtents.blueLine + kCarrierFacesNetBeyond)
    request.faceObject = AI_GetAttackedNet(player);
  AI_GoToCore(player, request);
  return TACTICIAN_Get(player->Handle())->HasArrived() ? 1 : 0;
}

// The target is his own position at stop speed, so the request serves to turn him. The result is
// -1 when refused, and otherwise that of AI_RequestGoTo.
int AI_RequestFacePuck(CAIObject* player) {
  if (Refused(player)) return -1;
  const CFVector3 at = PositionOf(player);
  return AI_RequestGoTo(player, at.x, at.z, SPEED_STOP, 1, 1, AI_GetPuck(), 1.0f);
}

int AI_RequestHoldFacePuck(CAIObject* player) { return AI_RequestFacePuck(player) < 0 ? -1 : 1; }

void AI_RequestGoalieStep(CAIObject* player, int band, CAngle angle, int facingCode, int kind, CAIObject* faceObject) {
  if (Refused(player)) return;
  // The bands step 4, 8 and 12 feet, and any band other than 0 and 1 takes the longest. The speed
  // mode already in the tactician is kept.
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
  // Adding 7 modulo 8 goes one octant back without a negative index.
  const int step = direction == 1 ? 1 : 7;
  int octant = (AI_OctantOfPoints(cx, cz, at.x, at.z) + step) % 8;
  // The second pass runs only when the first point was already reached, and aims one octant
  // further round.
  for (int attempt = 0; attempt < 2; ++attempt) {
    tactician->fields.speedMode = speedMode;
    tactician->fields.arrivalKind = 0;
    tactician->targetObject = nullptr;
    tactician->fields.facingMode = 1;
    const float x = cx + spanX * static_cast<float>(kCircleOffsets[octant][0]) / 100.0f;
    const float z = cz + spanZ * static_cast<float>(kCircleOffsets[octant][1]) / 100.0f;
    tactician->SetTarget(x, 0.0f, z);
    // Arrival is read before the net-box step, which may move the target.
    const bool reached = tactician->HasArrived();
    AI_GoToAvoidingNetBox(player, true);
    if (!reached) return;
    octant = (octant + step) % 8;
  }
}

int AI_RequestDefensiveGoTo(CAIObject* player, float x, float z, int, CAIObject* faceObject, int kind,
                            int urgency, bool forceFast, bool forceChase) {
  if (Refused(player)) return 0;
  CTactician* tactician = TACTICIAN_Get(player->Handle());
  const CAITrajectory* trajectory = AITRAJ_Get(player->Handle());
  const CFVector3 s = PositionOf(player);
  const CFVector3 point{x, 0.0f, z};
  const bool backward = tactician->fields.skatingBackward != 0;
  const float d = GroundDistance(s, point);
  const float scale = backward ? 0.5f : 1.0f;
  // Distance gives the first guess, and skating backward halves the limits: 500 units gives mode 1
  // forward but mode 3 backward.
  int mode = d > 960.0f * scale ? 3 : d > 576.0f * scale ? 2 : d > 240.0f * scale ? 1 : 0;
  const float speed = trajectory ? trajectory->Speed() : 0.0f;
  const CAngle toPoint = VEC3_AngleTo(s, point);
  // The speed at which he closes on the point; negative when he moves away from it.
  const float v = speed * std::cos(toPoint.Value() - (trajectory ? trajectory->Heading().Value() : 0.0f));
  const CFVector3 old = tactician->fields.target;
  // How far the point has come toward him since the last target: a point that was 300 ahead and is
  // now 400 ahead gives -100.
  const float w = -GroundDistance(point, old) * std::cos(toPoint.Value() - VEC3_AngleTo(old, point).Value());
  int facingCode = 4;
  bool facingChosen = false;
  // A point receding faster than he closes raises the mode: v = 5 and w = -20 take 1 to 2. Closing
  // faster than it recedes lowers it, as do v = 30 and w = -20. If he moves away faster than the
  // point comes toward him, he gets mode 2 and facing code 1.
  if (v + w >= 0.0f) {
    if (v < 0.0f || w <= 0.0f) mode = std::max(0, mode - 1);
  } else if (v >= 0.0f) {
    mode = std::min(3, mode + 1);
  } else if (w <= 0.0f) {
    mode = std::max(0, mode - 1);
  } else {
    mode = 2;
    facingCode = 1;
    facingChosen = true;
  }
  if (!facingChosen) {
    facingCode = 4;
    if (mode < 1) {
      mode = 0;
      facingCode = 16;
    }
    // Urgency above 25 keeps him moving until he has arrived.
    if (mode == 0 && urgency > 25 && !tactician->HasArrived()) mode = 1;
  }
  // The forced cases outrank urgency, and forceFast outranks forceChase. A negative urgency leaves
  // the kind as passed in.
  if (forceFast) {
    mode = 3;
    facingCode = 4;
    kind = 2;
  } else if (forceChase) {
    mode = std::max(mode, 1);
    facingCode = 4;
    kind = 2;
  } else if (urgency >= 40) {
    kind = 2;
    if (backward && speed < static_cast<float>(urgency)) mode = std::min(3, mode + 1);
  } else if (urgency > 25) {
    kind = 0;
  } else if (urgency >= 0) {
    kind = 1;
    mode = std::min(mode, 1);
  }
  const CAIObject* defended = AI_GetDefendedNet(player);
  // Within 960 units of his own net he slows to mode 1 at most, unless one of the forced cases
  // applies.
  if (!forceFast && !forceChase && defended && GroundDistance(s, PositionOf(defended)) <= 20.0f * kFoot) {
    kind = 1;
    mode = std::min(mode, 1);
  }
  // A defenceman back inside his own zone turns to face the play.
  const int slot = LineSlot(player);
  if ((slot == 1 || slot == 2) && InOwnZone(player, s)) facingCode = 3;
  // If he has arrived, or he and the point are both in front of the net with under 240 units to
  // go, his own position becomes the target and he holds still. A point on or behind the goal line
  // gets kind 2, whose near-target distance is the shortest.
  if (std::fabs(z) < g_RinkExtents.goalLine && kind == 1 && !forceFast && !forceChase) {
    const CFVector3 net = defended ? PositionOf(defended) : CFVector3{};
    const bool bothNearNet = GroundDistance(s, net) <= 1200.0f && GroundDistance(point, net) <= 1200.0f &&
                             std::fabs(s.x) <= 720.0f && std::fabs(x) <= 720.0f;
    if (tactician->HasArrived() || (bothNearNet && d < 240.0f)) {
      x = s.x;
      z = s.z;
      mode = 2;
      facingCode = 1;
    }
  } else if (std::fabs(z) >= g_RinkExtents.goalLine) {
    kind = 2;
  }
  // A player standing still watches the puck instead of the object asked for.
  CAIObject* face = speed > 0.0f ? faceObject : AI_GetPuck();
  AI_GoToCore(player, {face, static_cast<int16_t>(facingCode), static_cast<int16_t>(mode), x, z,
                       static_cast<int16_t>(kind), -1.0f});
  return 1;
}

void AI_GoToAvoidingNetBox(CAIObject* player, bool enable) {
  CTactician* tactician = player ? TACTICIAN_Get(player->Handle()) : nullptr;
  if (!enable || !tactician || tactician->HasArrived()) return;
  // Keeps the target a body radius and one foot inside the boards.
  const float margin = player->fields.radius + 48.0f;
  CFVector3 t = tactician->fields.target;
  const CFVector3 requested = t;
  t.x = std::clamp(t.x, -(g_RinkExtents.halfWidth - margin), g_RinkExtents.halfWidth - margin);
  t.z = std::clamp(t.z, -(g_RinkExtents.halfLength - margin), g_RinkExtents.halfLength - margin);
  const CFVector3 s = PositionOf(player);
  const float sign = s.z >= 0.0f ? 1.0f : -1.0f;
  // The box at the player's end, in the +z frame.
  const float minX = -288.0f, maxX = 288.0f, minZ = netZoneNear, maxZ = netZoneFar;
  const float tz = t.z * sign;
  const bool goalie = IsGoalie(player);
  if (!goalie && t.x > minX - 48.0f && t.x < maxX + 48.0f && tz > minZ - 48.0f && tz < maxZ + 48.0f) {
    // A target inside the box, widened by 48, leaves through the nearest side and ends 240 beyond
    // it. With x = 200 halfway along the zone the gaps are 488, 88, 96 and 96, so x becomes 288 +
    // 240 = 528.
    const float gaps[4] = {t.x - minX, maxX - t.x, tz - minZ, maxZ - tz};
    const int side = static_cast<int>(std::min_element(gaps, gaps + 4) - gaps);
    if (side == 0) t.x = minX - 240.0f;
    if (side == 1) t.x = maxX + 240.0f;
    if (side == 2) t.z = (minZ - 240.0f) * sign;
    if (side == 3) t.z = (maxZ + 240.0f) * sign;
  } else {
    // The path crosses the box: around its corner nearer the target.
    const CFVector3 corners[4] = {{minX, 0, minZ * sign}, {maxX, 0, minZ * sign}, {maxX, 0, maxZ * sign},
                                  {minX, 0, maxZ * sign}};
    const CFVector3 box[5] = {corners[0], corners[1], corners[2], corners[3], corners[0]};
    if (CrossesOutline(s, t, box, 5)) {
      const float beyond = goalie ? 240.0f : 480.0f;
      int best = 0;
      for (int i = 1; i < 4; ++i)
        if (VEC3_DistSqXZ(corners[i], t) < VEC3_DistSqXZ(corners[best], t)) best = i;
      const float ox = corners[best].x > 0.0f ? beyond : -beyond;
      // The zone is 192 deep, so adding 96 tells the back corners from the front ones: back
      // corners are passed further back, front ones toward centre ice.
      const float oz = (corners[best].z * sign > minZ + 96.0f ? beyond : -beyond) * sign;
      t = {corners[best].x + ox, 0.0f, corners[best].z + oz};
    }
  }
  // A target moved only by the clamp to the boards counts as changed too.
  if (!goalie && !(t == requested)) {
    tactician->fields.facingMode = 1;
    tactician->fields.arrivalKind = 1;
  }
  tactician->SetTarget(t.x, 0.0f, t.z);
}

void AI_RequestCircle(CAIObject* player, int speedMode, float cx, float cz, float span, int direction) {
  AI_RequestCirclePoint(player, speedMode, cx, cz, span, span, direction);
}

void AI_RequestBehindNetDetour(CAIObject* player, int withGoalie) {
  if (!player) return;
  CTactician* tactician = TACTICIAN_Get(player->Handle());
  const CFVector3 s = PositionOf(player);
  // Acts only from 720 units in front of the goal line outward and within 960 of the centre line;
  // elsewhere the target stays.
  if (!tactician || std::fabs(s.z) < g_RinkExtents.goalLine - 720.0f || std::fabs(s.x) > 960.0f) return;
  const float zSign = s.z >= 0.0f ? 1.0f : -1.0f;
  // Holds the six points of the net's back and one more for the goalie.
  CFVector3 outline[7];
  int points = 0;
  for (const auto& p : kNetBack) outline[points++] = {p[0], 0.0f, p[1] * zSign};
  if (withGoalie) {
    const CAIObject* goalie = GoalieInNet(zSign > 0.0f ? AI_NET_1 : AI_NET_0);
    if (goalie) {
      const CFVector3 g = PositionOf(goalie);
      // At the end of the outline nearer to the player.
      if (VEC3_DistSqXZ(s, outline[0]) < VEC3_DistSqXZ(s, outline[points - 1])) {
        // The ranges overlap and move up by one, so the copy has to run from the end.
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
  // Tries 25, -25, 50, -50 and so on to 175 degrees off the direct line and takes the first clear
  // direction, so the smallest deviation wins. If none is clear, the target stays as it was.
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
