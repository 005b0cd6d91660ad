#pragma once
// The defenders' behaviours: from the targets the coverage wrote into a
// defender's role record, where a computer-controlled defender stands
// between his attackers and his net, the gap he keeps, and when he steps up
// to check, poke or take the puck away. Also the questions other services
// ask: may a defender chase the puck, may a player leave the ice now, does
// one skater face another.

#include <cstdint>

#include "cmn/ai/world/vector3.h"
#include "platform/math/angle.h"

class CAIObject;
struct RoleList;
struct RoleRecord;
struct Skater;

// The coverage situation of one defender in one frame.
struct CoverageSituation {
  uint8_t valid = 0;
  uint8_t several = 0;
  uint8_t puckPlayer = 0;
  float speed = 0.0f;
  float x = 0.0f;
  float z = 0.0f;
  CAngle heading;
  CAIObject* reference = nullptr;
};

// The difficulty sliders of the behaviours for the defender's team (the
// first value while a user team meets a computer team, else by level).
struct DefenseSliders {
  float engageRange;
  float gapCap;
  float gapSpeedFactor;
  float netZone;
  float checkRange;
  float pokeRange;
  float dangerRange;
};
DefenseSliders DEFENSE_GetSliders(int team);

// The defensive role's per-frame operation (role node 17).
void DEFENSE_RoleUpdate(RoleRecord* record);
void DEFENSE_RoleNode(RoleList* list);
// The situation from the record's first three targets; invalid without one.
CoverageSituation DEFENSE_BuildSituation(const RoleRecord* record);
// The covering point of the defender for the situation (before the request).
CFVector3 DEFENSE_CoveringPoint(const Skater* defender, const CoverageSituation& situation, bool* backwards);
void DEFENSE_Position(RoleRecord* record);
void DEFENSE_Engage(RoleRecord* record);
// The step-up test of the defender on the reference player.
bool DEFENSE_StepUp(Skater* defender, Skater* reference);
void DEFENSE_SetCheckTarget(Skater* defender, Skater* target, float range);

bool DEFENSE_MayChase(const CAIObject* skater);
bool DEFENSE_MayChangeAttacker(const Skater* player);
bool DEFENSE_MayChangeDefender(const Skater* player);
// b's facing and the heading from b to a differ by at most 45 degrees.
bool DEFENSE_Faces(const CAIObject* a, const CAIObject* b);
