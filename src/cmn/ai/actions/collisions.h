#pragma once
// The player-collision pair table: three slots of players in contact.

constexpr int PCLD_PAIR_SLOTS = 3;

// Creates the table with its slots empty.
void PCLD_CreatePairs();
void PCLD_FreePairs();
bool PCLD_PairsExist();
// The pairs' update (each simulation step) and presentation step (presented frames).
void PCLD_UpdatePairs();
void PCLD_PresentPairs();
// Slots in use.
int PCLD_PairCount();
