/*
 * Hands out loose-helmet slots by recording the owner's handle in the first free one.
 */
#include "cmn/ai/world/helmet_pool.h"

#include "cmn/ai/fights/fight.h"

namespace {

// Empty is -1 because 0 is accepted as an owner; an entry left out of this list would start as
// owned by handle 0.
int owners[HELMET_SLOTS] = {-1, -1, -1};

}  // namespace

int HELMET_Spawn(int ownerHandle) {
  if (ownerHandle < 0) return -1;
  const int slots = FIGHT_IsActive() ? HELMET_SLOTS : 1;
  for (int slot = 0; slot < slots; ++slot) {
    if (owners[slot] >= 0) continue;
    owners[slot] = ownerHandle;
    return slot;
  }
  return -1;
}

void HELMET_Free(int slot) {
  if (slot >= 0 && slot < HELMET_SLOTS) owners[slot] = -1;
}

void HELMET_FreeAll() {
  for (int& owner : owners) owner = -1;
}

int HELMET_Owner(int slot) { return slot >= 0 && slot < HELMET_SLOTS ? owners[slot] : -1; }
