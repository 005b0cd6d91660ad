// Stick checks, pokes and sweeps.
#include "cmn/ai/checks/stick_checks.h"

int STICKCHECK_Request(CAIObject*, CAIObject*, int, std::optional<CAngle>) { return 0; }
void STICKCHECK_StartSweep(CAIObject*, int) {}
void STICKCHECK_Release(CAIObject*) {}
