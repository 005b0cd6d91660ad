// Least user controls: nothing can be skipped until replays play back.
#include "cmn/ai/actions/user_controls.h"

void USER_CheckSkipRequest() {}
