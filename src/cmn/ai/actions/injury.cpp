// Least injuries: no hit injures until the penalty box and injuries land.
#include "cmn/ai/actions/injury.h"

bool INJURY_CheckHit(const CheckRecord&) { return false; }
