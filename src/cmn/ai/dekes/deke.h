#pragma once
// The one deke in progress: its record in the game state, the queue of
// moves asked for, the starts (computer, right stick, side), the tree step
// at the end of each deke animation and the glide that moves the carrier
// while he dekes.

#include <cstdint>

#include "platform/math/angle.h"

class CAIObject;
struct LocoAnimNode;

struct DekeRecord {
  CAngle startHeading;
  int32_t currentMove;  // 110 stops the deke
  uint8_t interrupt;
  uint8_t reserved0[3];
  int32_t reserved1;  // -1 at each start
  int32_t passReceiver;
  CAngle passDirection;  // a pass out of the deke goes this way
  int32_t passOctant;
  int32_t further[3];
  float entrySpeed;
  int32_t queue[4];  // -1 empty
  int32_t queueStart;
  int32_t queueCount;
  uint8_t computerDeke;
  uint8_t longDeke;
  uint8_t committed;
  uint8_t waitForEnd;
  int32_t defender;  // -1 none
  int32_t directionalMove;  // 90-97, -1 none
  int32_t specialMove;      // 30-80, -1 none
};
static_assert(sizeof(DekeRecord) == 84);

constexpr int32_t DEKE_STOP_MOVE = 110;
constexpr int32_t DEKE_EVENT_START = 16;
constexpr int32_t DEKE_EVENT_BEATEN = 66;

// The record inside the play record of the game state.
DekeRecord& DEKE_Record();

// The move queue, oldest first.
int32_t DEKEQ_Last();
void DEKEQ_Push(int32_t move);
void DEKEQ_Drop(int32_t n);
void DEKEQ_Clear();

bool DEKE_IsSpecialMove(int32_t move);
bool DEKE_IsDirectionalMove(int32_t move);

bool DEKE_Choose(CAIObject* player, int kind);
bool DEKE_StartStickDeke(CAIObject* player);
bool DEKE_StartSideDeke(CAIObject* player, int side);
bool DEKE_SetMove(CAIObject* player, int32_t move);
bool DEKE_Interrupt(CAIObject* player);
bool DEKE_StartAnimation(CAIObject* player, int animation, bool looped);
void DEKE_TreeStep(LocoAnimNode* node);
void DEKE_GlideStep(CAIObject* player);
bool DEKE_IsGlideAnimation(const CAIObject* player);

// Event 16's payload.
struct DekeStartEvent {
  uint8_t player;
  uint8_t beaten;  // 255 none
  uint8_t user;
  uint8_t zero;
  int32_t team;
  int32_t value;
  int32_t animation;
  float minusOne;
};
static_assert(sizeof(DekeStartEvent) == 20);
void DEKE_BroadcastStart(CAIObject* player, int32_t value);
// Event 16 for the player with the beaten defender (-1 none) and the value.
void DEKE_SendStartEvent(CAIObject* player, int beaten, int32_t value);
