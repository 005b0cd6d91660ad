// Least player collisions: no two players touch until the players move.
#include "cmn/ai/actions/collisions.h"

namespace {
bool pairsExist = false;
}  // namespace

void PCLD_CreatePairs() { pairsExist = true; }

void PCLD_FreePairs() { pairsExist = false; }

bool PCLD_PairsExist() { return pairsExist; }

void PCLD_UpdatePairs() {}

void PCLD_PresentPairs() {}

int PCLD_PairCount() { return 0; }
