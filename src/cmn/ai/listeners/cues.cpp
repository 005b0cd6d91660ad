// Least cues: the match has no sound output yet, so a cue is only printed.
#include "cmn/ai/listeners/cues.h"

#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "platform/runtime/print.h"

void CUE_GoalieRecoverySound() {
  const CAIObject* puck = AI_GetPuck();
  if (!puck) return;
  const CFVector3 at = puck->Position();
  PRINT_print(PRINT_GENERAL, "CUE_GoalieRecoverySound - sound 77 'M' at (%d, %d)\n", static_cast<int>(at.x),
              static_cast<int>(at.z));
}
