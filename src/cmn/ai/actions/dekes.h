#pragma once
// The deke tree of the match.

// Loads the deke tree (mode 1: the match's); true when it is in memory.
bool DEKETREE_Load(int mode);
bool DEKETREE_IsLoaded();
void DEKETREE_Free();
