/*
 * Keeps up to HELMET_SLOTS loose helmets in fixed storage, handed out by slot number. HELMET_Spawn
 * builds one in the first free slot, HELMET_StepAll advances them in the simulation, and
 * HELMET_UpdatePoses places them between steps for drawing. A null pointer in `slots` marks a free
 * slot, and the queries answer -1 or null for a free or invalid one.
 */
#include "cmn/ai/helmets/helmets.h"

#include <new>

#include "cmn/ai/fights/fight.h"
#include "cmn/ai/helmets/loose_helmet.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/render_qxgl/player_objects.h"
#include "platform/runtime/game_timer.h"

namespace {

CLooseHelmet* slots[HELMET_SLOTS] = {nullptr, nullptr, nullptr};
// Each slot's helmet is built in place here, so that a knocked-off helmet
// takes no allocation in the simulation step.
alignas(CLooseHelmet) unsigned char storage[HELMET_SLOTS][sizeof(CLooseHelmet)];

bool ValidSlot(int slot) { return slot >= 0 && slot < HELMET_SLOTS; }

}  // namespace

void HELMET_CreatePool() { HELMET_FreeAll(); }

void HELMET_DestroyPool() { HELMET_FreeAll(); }

int HELMET_Spawn(int ownerHandle) {
  // The cast also rejects players who are not skaters.
  auto* owner = dynamic_cast<tSkater*>(AI_GetPlayer(ownerHandle));
  if (!owner) return -1;
  // Outside a fight only slot 0 is offered, so a second helmet is refused with -1 while the first
  // exists.
  const int usable = FIGHT_IsActive() ? HELMET_SLOTS : 1;
  for (int slot = 0; slot < usable; ++slot) {
    if (slots[slot]) continue;
    slots[slot] = new (storage[slot]) CLooseHelmet(owner);
    return slot;
  }
  return -1;
}

void HELMET_Free(int slot) {
  if (!ValidSlot(slot)) return;
  // The destructor is called by hand because the memory is static; clearing the pointer prevents a
  // second destruction and frees the slot for reuse.
  if (slots[slot]) slots[slot]->~CLooseHelmet();
  slots[slot] = nullptr;
}

void HELMET_FreeAll() {
  for (int slot = 0; slot < HELMET_SLOTS; ++slot) HELMET_Free(slot);
}

int HELMET_Owner(int slot) { return ValidSlot(slot) && slots[slot] ? slots[slot]->OwnerHandle() : -1; }

CLooseHelmet* HELMET_Get(int slot) { return ValidSlot(slot) ? slots[slot] : nullptr; }

const Matrix4* HELMET_GetMatrix(int slot) {
  // Points into the helmet itself, so it is valid only until the slot is freed.
  return ValidSlot(slot) && slots[slot] ? &slots[slot]->WorldMatrix() : nullptr;
}

void HELMET_StepAll() {
  for (CLooseHelmet* helmet : slots)
    if (helmet) helmet->Step();
}

void HELMET_UpdatePoses() {
  const float ahead = static_cast<float>(g_ZYVTimer.interpolatedClock.Now() - g_ZYVTimer.simClock.Now());
  const float f = HELMET_ExtrapolationFactor(ahead, static_cast<float>(g_ZYVTimer.stepLength));
  for (CLooseHelmet* helmet : slots)
    if (helmet) helmet->UpdatePose(f);
}

void HELMET_SyncHeadFlags() {
  for (int index = 0; index < AI_WORLD_SKATERS; ++index) {
    tSkater* skater = AI_GetSkater(index);
    if (skater && skater->Figure()) skater->Figure()->helmetOn = skater->skater.helmetSlot == -1 ? 1 : 0;
  }
}
