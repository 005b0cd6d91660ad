// Does not yet capture or play transitions: no transition ever runs, so the
// frame step has nothing to draw.
#include "camera/screen_transitions.h"

void TRANS_Update() {}
