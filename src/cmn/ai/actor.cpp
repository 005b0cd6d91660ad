// Least actors: the per-player switches, the set-up flags and the on-ice slots
// (a desired slot is taken at the next step); no bodies are built or animated yet.
#include "cmn/ai/actor.h"

namespace {

struct ActorSwitches {
  bool bigHead;
  float animRequest;
};

ActorSwitches players[ACTOR_PLAYERS];
// The defaults describe an empty slot, so assigning SlotEntry{} is how the code below empties one.
struct SlotEntry {
  int handle = -1;
  int role = 255;
};

SlotEntry desired[ACTOR_SLOTS];
SlotEntry current[ACTOR_SLOTS];
bool collisionReady = false;
bool initialised = false;

bool validPlayer(int player) { return player >= 0 && player < ACTOR_PLAYERS; }

bool validSlot(int slot) { return slot >= 0 && slot < ACTOR_SLOTS; }

// A slot out of range reads like an empty one, handle -1 and role 255, so callers need no range
// check of their own. The role is written only when the caller passes a pointer for it.
int read(const SlotEntry* table, int slot, int* role) {
  SlotEntry entry = validSlot(slot) ? table[slot] : SlotEntry{};
  if (role) *role = entry.role;
  return entry.handle;
}

}  // namespace

void Actor_InitCollision() { collisionReady = true; }

void ACTOR_Initialise() { initialised = true; }

void ACTOR_SetBigHeadMode(bool on) {
  for (ActorSwitches& player : players) player.bigHead = on;
}

void ACTOR_SetAnimRequest(float value) {
  for (ActorSwitches& player : players) player.animRequest = value;
}

bool ACTOR_IsBigHead(int player) { return validPlayer(player) && players[player].bigHead; }

float ACTOR_AnimRequest(int player) { return validPlayer(player) ? players[player].animRequest : 0.0f; }

bool ACTOR_IsCollisionReady() { return collisionReady; }

bool ACTOR_IsInitialised() { return initialised; }

// Changes the desired table only: ACTOR_GetSlot keeps answering with the former player until
// ACTOR_UpdateSlots copies the entry over.
void ACTOR_SetDesiredSlot(int slot, int handle, int role) {
  if (!validSlot(slot)) return;
  desired[slot] = SlotEntry{handle, role};
}

void ACTOR_ClearDesiredSlots() {
  for (SlotEntry& entry : desired) entry = SlotEntry{};
}

int ACTOR_GetDesiredSlot(int slot, int* role) { return read(desired, slot, role); }

int ACTOR_GetSlot(int slot, int* role) { return read(current, slot, role); }

// Copies the entries that differ in handle or role, so a new role for the same player also counts
// as a change. A second call with no new desired slots returns false.
bool ACTOR_UpdateSlots() {
  bool changed = false;
  for (int slot = 0; slot < ACTOR_SLOTS; ++slot) {
    if (current[slot].handle == desired[slot].handle && current[slot].role == desired[slot].role) continue;
    current[slot] = desired[slot];
    changed = true;
  }
  return changed;
}

// Empties both tables together, so the next ACTOR_UpdateSlots finds them equal and reports no
// change.
void ACTOR_ResetSlots() {
  ACTOR_ClearDesiredSlots();
  for (SlotEntry& entry : current) entry = SlotEntry{};
}

// No actor has a collision body until the figures move.
void ACTOR_UpdateCollisionGroups() {}
