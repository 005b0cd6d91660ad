// Least fouls: no contact is called until the referee's calls land.
#include "cmn/ai/actions/foul.h"

bool FOUL_Attempt(CAIObject*, const CheckRecord&, int) { return false; }
