// Least two-player animations: the tables hold nothing to reset yet.
#include "cmn/ai/actions/two_player.h"

void TWOPLAYER_ResetTables() {}
