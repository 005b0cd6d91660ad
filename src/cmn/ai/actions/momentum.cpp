// Least momentum: both values stay at 0 until the ratings feed them.
#include "cmn/ai/actions/momentum.h"

namespace {
float momentum[2] = {0.0f, 0.0f};
}  // namespace

void MOMENTUM_Clear() { momentum[0] = momentum[1] = 0.0f; }

void MOMENTUM_Update() {}

float MOMENTUM_Get(int team) { return momentum[team == 1 ? 1 : 0]; }
