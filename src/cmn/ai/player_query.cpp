// STAND-IN: answers 0 for every player and kind; no presentation chooses players for the light show.
#include "cmn/ai/player_query.h"

int PlayerQueryHook(int, int) { return 0; }
