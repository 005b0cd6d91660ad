#pragma once
// The loose-helmet pool: three slots, each holding the skater whose helmet
// was knocked off until the helmets are put back. Outside a fight only the
// first slot is used, so at most one helmet is loose at a time.

constexpr int HELMET_SLOTS = 3;

// The slot the helmet of the owner (a skater's handle) takes, -1 when none is free.
int HELMET_Spawn(int ownerHandle);
// Empties a slot; -1 or a slot outside the pool does nothing.
void HELMET_Free(int slot);
// Every slot empty (match start and end).
void HELMET_FreeAll();
// The owner's handle of a slot, -1 when it is empty or outside the pool.
int HELMET_Owner(int slot);
