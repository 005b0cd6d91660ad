// Least reading: the shot goes to the far half of the mouth at mid height;
// the goalie prepares no save until the shot reading lands.
#include "cmn/ai/goalie/goalie_shot.h"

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

void GOALIESHOT_ChooseAimZone(CAIObject*) {}
int GOALIESHOT_RollOutcome() { return SHOT_CLASS_ON_NET; }
float GOALIESHOT_ShotQuality(CAIObject*) { return 100.0f; }
float GOALIESHOT_AngleFactor(CAIObject*) { return 0.0f; }
int GOALIESHOT_ClassifyShot(int* zone, CAIObject*, int, int* relativeZone, bool) {
  *zone = *relativeZone = 8;
  return SHOT_ON_NET;
}
int GOALIESHOT_ZoneRelativeToGoalie(CAIObject*, int zone) { return zone; }
bool GOALIESHOT_TestSave(int, CAIObject*) { return false; }
bool GOALIESHOT_TrySaves(bool, const ShotReadRecord&, CFVector3*) { return false; }
void GOALIESHOT_NoSaveAimPoint(int, int, CFVector3* target, const CAIObject*) { *target = {}; }
ShotReadWeights GOALIESHOT_Weights(int) { return {0.25f, 0.34f, 0.05f, 0.27f, 0.09f}; }
int GOALIESHOT_OutcomeBias(int) { return 0; }
