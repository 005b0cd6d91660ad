// Least reading: the shot goes to the far half of the mouth at mid height;
// the goalie prepares no save until the shot reading lands.
#include "cmn/ai/actions/goalie_shot.h"

#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/vector3.h"

namespace {
constexpr float kGoalLine = 4176.0f;
constexpr float kAimAcross = 96.0f;
constexpr float kAimHeight = 48.0f;
}  // namespace

void GOALIESHOT_PresetSave(CAIObject*) {}

void GOALIESHOT_ReadShot(CAIObject* goalie, CFVector3* target, float, CAIObject* shooter, bool) {
  const CAIObject* net = shooter ? AI_GetAttackedNet(shooter) : nullptr;
  const float z = net && net->Position().z < 0.0f ? -kGoalLine : kGoalLine;
  const float goalieX = goalie ? goalie->Position().x : 0.0f;
  *target = {goalieX > 0.0f ? -kAimAcross : kAimAcross, kAimHeight, z};
}
