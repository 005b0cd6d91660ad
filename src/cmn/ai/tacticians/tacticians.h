#pragma once
// The tacticians: the per-handle movement records of the match objects, their
// per-frame pass and the locomotion pool. Until the locomotion states exist,
// the pass counts itself and moves nothing; the records are cleared at the
// match end and the pool freed with them.

// The tacticians' per-frame pass (each simulation step of live play).
void TACTICIAN_UpdateAll();
// Passes run since the records were last cleared.
int TACTICIAN_PassCount();
// Clears every tactician record (the match end).
void TACTICIAN_ClearAll();
// Frees the locomotion pool; true when it was held.
bool LOCO_FreePool();
// Takes the pool for a new match.
void LOCO_CreatePool();
