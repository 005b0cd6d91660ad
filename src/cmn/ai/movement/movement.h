#pragma once
// Skater movement: the go-to requests every decision ends in (skate to a
// point at a speed mode, facing an object), the target adjustments that keep
// computer players off opponents, team-mates, nets and boards, and the small
// direction, zone and board queries the AI shares.

#include <cstdint>

#include "cmn/ai/world/vector3.h"
#include "platform/math/angle.h"

class CAIObject;

struct GoToRequest {
  CAIObject* faceObject;
  int16_t facingCode;  // 1, 4 or other: facing mode 0, 1 or 2
  int16_t speedMode;
  float targetX;
  float targetZ;
  int16_t kind;  // 0, 2, 3, 4 kept, others 1
  float spacing;
};

// While set, no go-to request is accepted.
void AI_SetMovementFreeze(bool on);
bool AI_IsMovementFrozen();
// Every net avoidance goes through the behind-the-net detour while set.
void AI_SetBehindNetDetourFlag(bool on);

// Whether the tactician has arrived; 0 when refused.
int AI_RequestGoTo(CAIObject* player, float x, float z, int speedMode, int kind, int facingCode, CAIObject* faceObject,
                   float spacing);
void AI_GoToCore(CAIObject* player, const GoToRequest& request);
// Stay in place facing the puck (or its carrier); -1 when refused.
int AI_RequestFacePuck(CAIObject* player);
int AI_RequestHoldFacePuck(CAIObject* player);
// A point 192, 384 or 576 away (band 0, 1, other) at the angle.
void AI_RequestGoalieStep(CAIObject* player, int band, CAngle angle, int facingCode, int kind, CAIObject* faceObject);
// The approach to a point of a defender: speed mode and facing from the
// distance and the closing speed, the arrival kind from the urgency.
int AI_RequestDefensiveGoTo(CAIObject* player, float x, float z, int speedMode, CAIObject* faceObject, int kind,
                            int urgency, bool forceFast, bool forceChase);
// The target kept inside the rink and out of (and around) the net box at the player's end.
void AI_GoToAvoidingNetBox(CAIObject* player, bool enable);
// The next point on a path around (cx, cz).
void AI_RequestCirclePoint(CAIObject* player, int speedMode, float cx, float cz, float spanX, float spanZ,
                           int direction);
void AI_RequestCircle(CAIObject* player, int speedMode, float cx, float cz, float span, int direction);
// Around the back of the net when the path to the target crosses it.
void AI_RequestBehindNetDetour(CAIObject* player, int withGoalie);

// The detour around an obstacle at p: the target moved 1440 to one side, or kept.
CFVector3 AI_AvoidObstacle(CAIObject* player, const CFVector3& p);

// 0 far from the target or across the attacking blue line from the puck;
// else by the arrival kind: 0 0.5, 2 0.1, 3 0.35, 4 0.15, others 1.
float AI_ZoneFactor(const CAIObject* player);
// Closer to the target than the zone factor times 20 feet.
bool AI_NearTarget(const CAIObject* player);

int AI_DirectionOctant(CAngle angle);
int AI_OppositeOctant(int n);
int AI_AngleOctant(const CAIObject* player, CAngle angle);
int AI_AngleOctantMirrored(const CAIObject* player, CAngle angle);
int AI_OctantToPoint(const CAIObject* player, const CFVector3& from, const CFVector3& to);
int AI_OctantToTarget(const CAIObject* player, const CFVector3& point);
int AI_OctantToPointAlwaysMirrored(const CAIObject* player, const CFVector3& point);
CAngle VEC3_AngleTo(const CFVector3& from, const CFVector3& to);

// Near the side or end boards; a negative margin (feet) takes its default (5, 4).
bool AI_ZoneCheck(const CAIObject* player, float sideFeet, float endFeet);
bool AI_IsInCornerZone(const CFVector3& point);
bool AI_NearCornerVertex(const CFVector3& point, float radius);
CFVector3 AI_NearestStraightBoardPoint(const CFVector3& point);
CFVector3 AI_CornerBoardPoint(const CFVector3& point);
CFVector3 AI_NearestBoardPoint(const CFVector3& point);
bool AI_NearBoards(const CAIObject* player, float distance);
bool AI_BoardsAhead(const CAIObject* player);
bool AI_InAttackZoneWithPuck(const CAIObject* player);
// The team whose player carries the puck; -1 none.
bool AI_TeamHasPuck(int team);
// Nearest team-mate to the point with the squared distance in (minDistance,
// maxDistance), within maxTurn of refAngle when useAngle; null none.
CAIObject* AI_FindNearestTeammate(const CAIObject* player, const CFVector3& point, int team, float maxDistance,
                                  CAngle maxTurn, CAngle refAngle, bool useAngle, float minDistance);
// In front of the team's bench door.
void AI_BenchDoorApproach(const CAIObject* player, float* x, float* z);
void AI_MarkMoveRequest(CAIObject* player);

// Height and weight of the player's roster entry, added.
int AI_RatingPairSum(const CAIObject* player);
// The player's stick stance from a sweep type: 2 for 0 and 7, 0 for 4-6, 3 for 8 and -1, 1 otherwise.
void AI_SetStickStance(CAIObject* player, int type);
// The team's one-timer request opened for the user's controller.
void AI_SetOneTimerReceiver(int team, int controller);
// An active skater or goalie in position on the ice, in no interaction, whose
// animation request holds neither flag 0x2 nor 0x100.
bool AI_CanAct(const CAIObject* player);
// One (player, squared ground distance) pair of AI_ListDistances.
struct AIPlayerDistance {
  CAIObject* player;
  float distanceSq;
};
constexpr int AI_LIST_DISTANCES = 7;
// The attacking team's on-ice players with their squared distance to the
// point, the carrier's halved; the rest of the seven entries empty. The count.
int AI_ListDistances(AIPlayerDistance (&list)[AI_LIST_DISTANCES], const CFVector3& point);
// The net zones' z bounds: goal line to goal line + 192 at either end.
void AI_ResetNetZones();
float AI_NetZoneNear();
float AI_NetZoneFar();
