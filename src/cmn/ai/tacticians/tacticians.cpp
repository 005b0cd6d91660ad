// Least tacticians: a counted pass over records that hold no state yet.
#include "cmn/ai/tacticians/tacticians.h"

namespace {
int passes = 0;
bool poolHeld = false;
}  // namespace

void TACTICIAN_UpdateAll() { ++passes; }

int TACTICIAN_PassCount() { return passes; }

void TACTICIAN_ClearAll() { passes = 0; }

bool LOCO_FreePool() {
  bool held = poolHeld;
  poolHeld = false;
  return held;
}

void LOCO_CreatePool() { poolHeld = true; }
