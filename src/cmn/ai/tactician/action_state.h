#pragma once
// The action-state records: one per handle, the flags of what an object is
// doing (an animation, a check, an interaction with a partner) and the values
// the actions keep beside them. Zero at start and after a snapshot restore.

#include <cstdint>

#include "cmn/ai/world/vector3.h"
#include "platform/math/angle.h"

enum ActionFlag : uint32_t {
  ACTION_FLAG_1 = 0x1,
  ACTION_FLAG_2 = 0x2,
  ACTION_BODY_CHECK = 0x4,
  ACTION_FLAG_8 = 0x8,
  ACTION_STICK_CHECK = 0x10,
  ACTION_FLAG_20 = 0x20,
  ACTION_ANIMATING = 0x40,
  ACTION_FLAG_80 = 0x80,
  ACTION_BODY_DRIVEN = 0x100,
  ACTION_INTERRUPTIBLE = 0x400,
  ACTION_INITIATOR = 0x800,
  ACTION_RECEIVER = 0x1000,
  ACTION_NEAR_PLAY = 0x2000,
};

// The partner byte: bit 0 has a partner, bits 1-7 the partner's handle.
constexpr uint8_t ACTION_NO_PARTNER = 0xFE;

// The body and stick checks' fields of the record.
struct CheckState {
  uint8_t target;  // bit 0 has a target, bits 1-7 its handle
  int8_t kind;     // the momentum class 0-4
  int8_t type;
  uint8_t extra[2];
  int8_t id;     // the check id, -1 none
  int8_t phase;  // 4 while approaching
  uint8_t corrections;
  uint8_t stopShort;
  uint8_t resolved;  // low four bits: the contact was resolved
  int16_t windowFirst;  // the victim's reaction window in frames; the flag says it is open
  int16_t windowLast;
  int32_t reactionFlag;  // 1 open, 8 the interaction breaks the glass
  float approachSpeed;
  CAngle approachAngle;
  int32_t reactionStart;  // the check id's reaction start frame
  int32_t lastTarget;     // handle + 1 of the last victim, 0 none
  int32_t releaseFlag;    // 0 holds a brace or sweep, 1 lets it go on to its exit
  int32_t bigHits;        // hits of class 4-7 delivered this match
};

struct ActionState {
  uint32_t flags;
  uint8_t partner;
  int32_t handles[2];
  int32_t value;
  int32_t stateKind;  // 1, 4, 7, 8, 9, 10 keep a player from the puck; 0 skating
  int32_t stateWord;
  const void* pendingCopy;
  const void* pending;  // the action record of an interaction in progress
  int32_t result;
  uint8_t bytes[2];
  int32_t thinkCountdown;  // a user player's frames until the next plan
  uint8_t storedTurnFlag;
  CAngle storedTurn;
  int32_t storedOffsetFlag;
  CFVector3 storedOffset;
  // The body check's contact word and the interaction's step, cleared on contact.
  int32_t contactWord;
  uint8_t interactionStep;
  CheckState check;
};

// The handle's record; null outside 0-46.
ActionState* ACTION_GetState(int handle);
void ACTION_ClearAll();
void ACTION_Clear(int handle);
