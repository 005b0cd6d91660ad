#pragma once
// The two shared release records of the match, kept in the play record of
// the game state so that snapshots save, restore and compare them: the shot
// record (the shot in flight, its shooter, aim, target and speed) and the
// release record (the pass in flight, its passer, receiver, type and speed).
// Object references are 32-bit words: the handle + 1, 0 for none, so a
// zero-filled record names nobody.

#include <cstddef>
#include <cstdint>

#include "cmn/ai/world/vector3.h"
#include "platform/math/angle.h"

class CAIObject;

constexpr uint16_t SHOT_FLAG_IN_FLIGHT = 0x1;
constexpr uint16_t SHOT_FLAG_RELEASED = 0x2;
constexpr uint16_t SHOT_FLAG_ONE_TIMER = 0x4;

struct ShotRecord {
  uint16_t flags;
  uint16_t reserved0;
  int32_t strength;
  uint32_t shooter;
  int32_t aim;  // 0-7 user sector, 8 no aim input, -1 computer aim; dumps and clears: the direction count
  CFVector3 target;
  int16_t speed;  // units a step
  int16_t lift;
  CAngle heading;
  uint8_t flagByte;
  uint8_t reserved1[19];
};
static_assert(sizeof(ShotRecord) == 56);

// Pass types.
enum PassType : int32_t { PASS_GROUND = 0, PASS_SAUCER = 1, PASS_DROP = 2, PASS_FLIP = 3 };

struct ReleaseRecord {
  int32_t animation;  // entry of the pass animation table, -1 none
  uint16_t flags;
  uint16_t reserved0;
  int32_t reserved1;
  int32_t passType;
  int32_t frames;
  uint32_t passer;
  CFVector3 point;
  int16_t speed;
  uint8_t flagByte;
  uint8_t reserved2[11];
  int16_t target;  // receiver's handle, -1 none (the match state's restore sets it at this offset)
  CAngle heading;
};
static_assert(sizeof(ReleaseRecord) == 56 && offsetof(ReleaseRecord, target) == 50);

// The records inside the play record (valid once the game state exists).
ShotRecord& SHOT_Record();
ReleaseRecord& SHOT_ReleaseRecord();

// Object words of the records.
uint32_t SHOT_ObjectWord(const CAIObject* object);
CAIObject* SHOT_WordObject(uint32_t word);

bool SHOT_IsInFlight();
CAIObject* SHOT_GetShooter();
bool SHOT_IsOneTimer();
// A pass with a named receiver is in flight.
bool SHOT_HasTargetPlayer();
CAIObject* SHOT_GetTargetPlayer();
// The puck's speed in miles per hour, converted toward zero.
int SHOT_PuckMph();

// Clears the in-flight flag and the shooter.
void SHOT_Clear();
// Each AI frame: a released shot's record is cleared once somebody carries
// the puck again; a recorded shooter's once he no longer owns it.
void SHOT_UpdateRecord();

// Pass outcomes of SHOT_EndPass.
enum PassOutcome { PASS_COMPLETED = 0, PASS_COMPLETED_1 = 1, PASS_LOOSE = 2, PASS_INTERCEPTED = 3, PASS_MISSED = 4 };
// The pass ends: completed (0, 1), lost (2), intercepted by player (3),
// missed (4); the release record names nobody afterwards.
void SHOT_EndPass(int outcome, CAIObject* player);
// A player took the puck: a pass completed to the receiver or a team-mate
// of his, an interception otherwise; without a pass, event 34.
void SHOT_OnPuckGained(CAIObject* player);

// Events of the passes (payloads as the listeners read them).
struct PassEvent {  // kind 56
  int16_t passer;
  int16_t receiver;
  int16_t puckX;
  int16_t puckZ;
};
static_assert(sizeof(PassEvent) == 8);
struct CompletedPassEvent {  // kind 29
  uint8_t receiverIsGoalie;
  uint8_t saucer;
  uint8_t receiverTeam;
  uint8_t passer;
  uint8_t receiver;
  uint8_t reserved[3];
  int32_t puckMph;
  CFVector3 puck;
};
static_assert(sizeof(CompletedPassEvent) == 24);
struct MissedPassEvent {  // kind 30
  uint8_t receiverTeam;
  uint8_t reserved;
  int16_t receiver;
  int16_t passer;
};
static_assert(sizeof(MissedPassEvent) == 6);

constexpr int32_t SHOT_EVENT_PASS = 56;
constexpr int32_t SHOT_EVENT_COMPLETED_PASS = 29;
constexpr int32_t SHOT_EVENT_MISSED_PASS = 30;
// A shot left the stick (the statistics' shots released); a one-timer names
// the team-mate whose pass it took.
constexpr int32_t SHOT_EVENT_RELEASED = 28;
constexpr int32_t SHOT_EVENT_INTERCEPTED = 31;
constexpr int32_t SHOT_EVENT_GAINED = 34;

void PASS_ReportPass(CAIObject* passer, CAIObject* receiver);
void PASS_ReportComplete(CAIObject* receiver, CAIObject* passer);
void PASS_ReportMissed(CAIObject* receiver, CAIObject* passer);
