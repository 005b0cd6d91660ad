// Least pad table: no input devices exist yet, so no pad is present.
#include "cmn/feng_support/pads.h"

int GMInitPads() { return 0; }
