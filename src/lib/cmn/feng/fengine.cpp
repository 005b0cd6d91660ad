// Least front-end engine: it loads no packages yet, so the shut-down has nothing to delete.
#include "lib/cmn/feng/fengine.h"

void FEngine::Shutdown() {}
