#pragma once
// Shots, dumps, clears and passes of the match world: the computer's and the
// solver's releases, the release speed and lift from the players' speed
// curves and the sliders, the shot on goal through the goalie's reading, the
// pass animation with the puck fired at its release frame, the lead of a
// moving receiver, the dump and clear aims, and the reports to the listeners.

#include <cstdint>

#include "cmn/ai/shots/shot_helpers.h"
#include "cmn/ai/world/vector3.h"
#include "platform/math/angle.h"

class CAIObject;
class tPlayer;

// The match set-up of the shooting (SHOT_InitData and one shot machine per
// skater) and its end.
void SHOOT_CreateSetup();
void SHOOT_FreeSetup();
bool SHOOT_SetupExists();

// At AI reset: the eight dump and clear aim points, then the shot-rating curve set.
void SHOT_InitData();
void SHOT_FreeData();
// Aim point 0-3 (goal line) or 4-7 (blue line), for the side's attack.
CFVector3 SHOT_AimPoint(int index, int side);

// The aims a player keeps between his decision and his release: the user's
// aim sector (8 none), the stored direction count and the stored aim sector.
struct ShotAim {
  int32_t userAim = 8;
  int32_t direction = 0;
  int32_t aimSector = -1;
};
ShotAim& SHOT_PlayerAim(int handle);
// A user steers the player and his team lets users aim (bit 10 of its control settings).
bool SHOT_UserAims(const CAIObject* player);

// The player's shot-kind word (release kind and flag bits).
int32_t& SHOT_KindWord(CAIObject* player);
// Clears one bit of the player's shot-kind word.
void PLAYER_ClearStateBits(CAIObject* player, int32_t bit);
float AI_Dist(const CAIObject& a, const CAIObject& b);

// Units of the speed text: false miles per hour, true kilometres per hour.
void SHOT_SetMetricUnits(bool metric);
// The overlay's speed text of the last release ("%d MPH" or "%d KMH").
const char* SHOT_SpeedText();

int SHOT_KindByZone(const CAIObject* player);
// The player stands beyond the goal line his team attacks.
bool SHOT_IsBeyondGoalLine(const CAIObject* player);
// A computer player's shot due now, kind given, would leave from beyond the
// attacked goal line, where only a bank could score (he glided over the line
// during his swing): the release is withheld and he keeps the puck. True
// when withheld; a user's shot is never withheld.
bool SHOT_WithheldBeyondGoalLine(CAIObject* player, int kind);
void SHOT_AIRelease(CAIObject* player, int sector);
void SHOT_Trigger(CAIObject* player, int style, float power);
void SHOT_Release(CAIObject* player, int kind, int style, float power);
void SHOT_LaunchPuck(int kind, CAIObject* player, int style, float power);

bool SHOT_ReleasePuck(CAIObject* player, CAngle heading, int distanceValue, int passType, CAIObject* receiver);
// A release the player started is still to come: his pass animation (the
// busy word of his action state) or a shot move of the solver. Another
// animation started now would replace it and the puck would never leave.
bool SHOT_ReleaseUnderWay(CAIObject* player);
bool SHOT_PassTo(CAIObject* passer, CAIObject* receiver);
void SHOT_DumpIn(CAIObject* player);
void SHOT_ClearOrShoot(CAIObject* player);
bool PASS_Immediate(CAIObject* passer, CAngle heading, int tries);
void PASS_Release(CAIObject* passer);
void PASS_AnimStep(CAIObject* player);
void PASS_KeepOutOfOwnNet(CAIObject* passer);

CAngle SHOT_LeadHeading(float speed, CAngle fallback, CAIObject* receiver, bool ignoreFriction);
CAngle SHOT_AdjustClearHeading(CAIObject* player, CAngle heading);
int SHOT_DumpCornerOctant(CAIObject* player);
int SHOT_DumpBoardOctant(CAIObject* player);
CAngle SHOT_CornerHeading(const CAIObject* player);

void SHOT_RequestOneTimer(CAIObject* player, int controller);
void SHOT_MachineShot(CAIObject* player);
void SHOT_TryMachineShot(CAIObject* player);
// The player's hold flag for his controller kind (bit 0 a user's, bit 1 the computer's).
bool SHOT_ShootBlocked(const CAIObject* player);

// The shot report (kinds 57 shot, 42 dump, 41 clear), 52 bytes.
#pragma pack(push, 1)
struct ShotEvent {
  uint8_t one;
  uint8_t zero;
  uint8_t byGoalie;
  uint8_t flagByte;
  uint8_t zoneEntryReported;
  uint8_t style;
  int16_t speed;
  int16_t shooter;
  uint8_t reserved[2];
  int32_t onTarget;
  int32_t style32;
  int32_t time;
  float targetX;
  CFVector3 shooterPosition;
  CFVector3 puck;
};
#pragma pack(pop)
static_assert(sizeof(ShotEvent) == 52);
constexpr int32_t SHOT_EVENT_SHOT = 57;
constexpr int32_t SHOT_EVENT_DUMP = 42;
constexpr int32_t SHOT_EVENT_CLEAR = 41;
void SHOT_ReportShot(CAIObject* player, int eventKind, int style);
