// Body checks: start, approach, contact and resolution.
#include "cmn/ai/checks/checks.h"

void CHECK_LoadData() {
  CHECK_LoadIdData();
  CHECK_LoadReactions();
}

bool CHECK_TryStart(CAIObject*, CAngle) { return false; }
bool CHECK_TryStartOn(CAIObject*, CAIObject*) { return false; }
bool CHECK_StartOn(CAIObject*, CAIObject*) { return false; }
bool CHECK_StartAir(CAIObject*, std::optional<CAngle>) { return false; }
void CHECK_Update(CAIObject*) {}
void CHECK_Brace(CAIObject*, int) {}
