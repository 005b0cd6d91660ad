#pragma once
// The loose-helmet pool: three slots, each holding the helmet a skater lost
// until the helmets are put back. Outside a fight only the first slot is
// used, so at most one helmet is loose at a time.

class CLooseHelmet;
struct Matrix4;

constexpr int HELMET_SLOTS = 3;

// Match start: every slot empty.
void HELMET_CreatePool();
// Match end: every helmet destroyed.
void HELMET_DestroyPool();
// The slot the helmet of the owner (a skater's handle) takes, -1 when none is
// free or the handle is not a skater's.
int HELMET_Spawn(int ownerHandle);
// Destroys a slot's helmet; -1 or a slot outside the pool does nothing.
void HELMET_Free(int slot);
// Every slot empty.
void HELMET_FreeAll();
// The owner's handle of a slot, -1 when it is empty or outside the pool.
int HELMET_Owner(int slot);
// The slot's helmet, null when empty.
CLooseHelmet* HELMET_Get(int slot);
// The loose helmet's world matrix of a slot for the renderer; null when empty.
const Matrix4* HELMET_GetMatrix(int slot);
// One simulation step of every helmet, in slot order.
void HELMET_StepAll();
// Every helmet's matrix extrapolated to the render clock.
void HELMET_UpdatePoses();
// Each skater's figure shows its helmet exactly while the skater holds no loose one.
void HELMET_SyncHeadFlags();
