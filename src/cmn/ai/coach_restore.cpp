/*
 * Clears the unstreamed touch history together, so no counted shot outlives its toucher.
 */
#include "cmn/ai/coach.h"

void Coach::ResetAfterRestore() {
  lastPuckToucher = -1;
  secondPuckToucher = -1;
  thirdPuckToucher = -1;
  shotOnGoalCounted = false;
}
