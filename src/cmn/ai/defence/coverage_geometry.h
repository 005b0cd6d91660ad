#pragma once
// The measures the coverage and its behaviours share: where a player stands
// along his team's attack direction, the nets he attacks and defends, the
// puck's along-coordinate in the attacking team's frame, ground distances and
// the turn between two headings.

#include "cmn/ai/world/vector3.h"
#include "platform/math/angle.h"

class CAIObject;
struct Skater;

namespace defence {

constexpr float kBlueLine = 1316.0f;
constexpr float kGoalLine = 4176.0f;
constexpr float kEndBoards = 4800.0f;
constexpr float kFoot = 48.0f;

CAIObject* ObjectOf(const Skater* player);
// +1 when the team attacks toward growing z, -1 otherwise.
float AttackSign(int team);
// The player's along-coordinate in his own attack direction.
float Along(const Skater* player);
float AlongOfPoint(int team, float z);
// The puck's along-coordinate in the attacking team's frame (0 without one).
float PuckAlong();
CFVector3 PuckPosition();
// The nets the player's team defends and attacks; null for none.
const CAIObject* OwnNet(const Skater* player);
const CAIObject* AttackedNet(const Skater* player);
CFVector3 PositionOf(const Skater* player);
float Distance(const CFVector3& a, const CFVector3& b);
float DistanceSq(const CFVector3& a, const CFVector3& b);
CAngle HeadingFrom(const CFVector3& from, const CFVector3& to);
// The size of the turn from one heading to the other, 0 to pi.
float Turn(CAngle a, CAngle b);
// The player's slot 0 to 6 on his team's line; -1 none.
int LineSlot(const Skater* player);
bool IsCarrier(const Skater* player);
// The player is his team's puck chaser.
bool IsChaser(const Skater* player);
// The player is on the ice, not being changed, present.
bool IsAvailable(const Skater* player);
// The first player of the team's sorted list (goalies skipped); null none.
Skater* FirstOfList(int team, int list);
// The n-th player (from 0, goalies skipped) of the list; null none.
Skater* NthOfList(int team, int list, int n);
float Degrees(float d);
// The player's tactic level + 1: his team's offence level while the puck is
// in the half of the net his team attacks, else its defence level.
int AggressionLevel(const Skater* player);
// The player's facing and movement heading (the net's facing for a net).
CAngle FacingOf(const CAIObject* object);
CAngle MovingOf(const CAIObject* object);

}  // namespace defence
