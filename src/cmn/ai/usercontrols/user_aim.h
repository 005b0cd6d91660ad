#pragma once
// The user aim and stick helpers the user controls call: the aim octant and
// sector queries, the deke direction from a stick, skating and the goalie's
// steps from the stick, the pass target in a widening cone, the user pass,
// the body checks, pokes and stick checks from the aim, and the side deke's
// end callback with its report.

#include <cstdint>

#include "platform/math/angle.h"

class CAIObject;
struct LocoAnimNode;

// Every aim query answers this without aim input.
constexpr int USERAIM_NO_AIM = 8;
constexpr int USERAIM_DEKE_SECTORS = 8;
constexpr int32_t USERAIM_PASS_TAP_LIMIT = 1650;
constexpr int32_t USERAIM_BACK_PASS_DEGREES = 45;
constexpr int USERAIM_NARROW_TRIES = 7;
// Tries of a pass without aim input: the cone widens to a half-turn.
constexpr int USERAIM_NO_AIM_TRIES = 18;

// A direction in 1/256 of a turn as an angle.
CAngle USERAIM_DirectionAngle(int32_t direction);

int SHOT_GetAimOctant(CAIObject* player);
int SHOT_GetAimSector(CAIObject* player);
int USERAIM_FacingOctant(CAIObject* player);

// The eight deke sector boundaries (5, 45, 90, 135, 180, 225, 354, 355 degrees).
void USERAIM_InitSectors();
// The number of boundaries the turn is not below, 0 to 8; and the move of a sector.
int USERAIM_DekeSector(CAngle turn);
int USERAIM_DekeMove(int sector);
void USERAIM_StickDeke(CAIObject* player, int32_t direction, int32_t amount, int rightStick, bool passHeld);

int USERAIM_MoveByStick(CAIObject* player);
int USERAIM_MoveAfterDeke(CAIObject* player);
void USERAIM_GoalieMove(CAIObject* player, CAngle angle, int mode);
// The goalie's target 960 along the angle from (x, z), its z kept on his
// side of the blue line for his side flag.
void USERAIM_GoalieStickTarget(int side, float x, float z, CAngle angle, float* targetX, float* targetZ);

// The pass-cone step count of the match set-up's sliders (0-7).
int USERAIM_PassConeSteps();
CAIObject* USERAIM_TeammateInCone(CAIObject* player, CAngle direction, int narrow);
struct UserPassTarget {
  CAIObject* receiver = nullptr;
  CAngle direction;
  int32_t octant = 0;
};
void USERAIM_FindPassTarget(CAIObject* player, UserPassTarget* out);
bool USERAIM_DekePassMove(CAIObject* player);
void USERAIM_UserPass(CAIObject* player, int32_t holdTime, int passType);

bool USERAIM_BodyCheckByAim(CAIObject* player);
bool USERAIM_BodyCheckByStick(CAIObject* player, float value);
int USERAIM_Poke(CAIObject* player, int32_t direction);
int USERAIM_StickCheck(CAIObject* player);
// The poke without a direction.
constexpr int32_t USERAIM_NO_DIRECTION = -1;

// The match end's clean-up of the check data: the two-player lists, then the
// body checks' id rows and reaction tables (made again at the next set-up).
void USERAIM_FreeCheckData();

void DEKE_SideDekeEnd(LocoAnimNode* node);
void DEKE_ReportSideDeke(CAIObject* player, int32_t value);
