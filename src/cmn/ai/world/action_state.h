#pragma once
// The action-state records: one per handle (47), the flags of what an object
// is doing (an animation, a check, an interaction with a partner) and the
// fields the actions keep with them. The records live in one fixed table,
// zeroed at a snapshot restore and one by one when an object is bound or
// resynchronised.

#include <cstdint>

#include "cmn/ai/world/vector3.h"

enum ActionFlag : uint32_t {
  ACTION_FLAG_1 = 0x1,
  ACTION_FLAG_2 = 0x2,
  ACTION_BODY_CHECK = 0x4,  // the frame runs the check's step
  ACTION_FLAG_8 = 0x8,
  ACTION_STICK_CHECK = 0x10,
  ACTION_STICK_CHECKED = 0x20,
  ACTION_ANIMATING = 0x40,      // an animation started through the animation state
  ACTION_BODY_DRIVEN = 0x100,   // no rink clamp, left out of the player collisions
  ACTION_FLAG_400 = 0x400,      // the animation may be interrupted
  ACTION_INITIATOR = 0x800,     // of an interaction
  ACTION_RECEIVER = 0x1000,     // of an interaction
  ACTION_NEAR_PLAY = 0x2000,
};
constexpr uint32_t ACTION_INTERRUPTIBLE = ACTION_FLAG_400;

// The partner byte: bit 0 set while there is a partner, bits 1-7 its handle.
constexpr uint8_t ACTION_NO_PARTNER = 0xFE;

struct ActionState {
  uint32_t flags;
  uint8_t partner;
  int32_t handles[2];  // -1 whenever a state starts an animation
  int32_t value;
  int32_t stateKind;  // the kind of action in progress, 0 while skating
  int32_t stateWord;
  const void* pendingCopy;
  const void* pendingAction;  // the action record of an interaction in progress
  int32_t result;
  uint8_t bytes[2];
  int32_t thinkCountdown;  // a user-controlled player's frames until the next plan
  uint8_t storedTurnFlag;
  float storedTurn;
  int32_t storedOffsetFlag;
  CFVector3 storedOffset;
};

constexpr int ACTION_STATES = 47;

// The record of handle 0 to 46; null for any other.
ActionState* ACTION_GetState(int handle);
// Zeroes all 47 (a snapshot restore).
void ACTION_ClearAll();
// Zeroes one record.
void ACTION_Clear(ActionState* state);

// Flags 0x800 or 0x1000 (either side of an interaction), or a pending action.
bool ACTION_IsBusy(const ActionState* state);
// Partner bit and the other's handle; ACTION_ClearPartner: no bit, handle bits all ones.
void ACTION_SetPartner(ActionState* state, int otherHandle);
void ACTION_ClearPartner(ActionState* state);
bool ACTION_HasPartner(const ActionState* state);
// The partner's handle, -1 without one.
int ACTION_PartnerHandle(const ActionState* state);
