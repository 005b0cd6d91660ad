/*
 * Works out where each AI object wants to head and where it is moving. AIPRED_UpdateAll picks a
 * mode per object and passes it to Set, which derives the headings through Update, copies them
 * from a trajectory or clears them. Update reads the trajectory and the tactician's target, so
 * both should be current before it runs. Each prediction registers its fields with the desync
 * checker for as long as it lives.
 */
#include "cmn/ai/prediction/ai_prediction.h"

#include <cmath>
#include <cstddef>

#include "cmn/ai/ai_objects.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/tactician/tactician.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_world.h"
#include "platform/runtime/print.h"

namespace {

constexpr int32_t kMask = 2;
// Offsets and sizes must follow AIPredictionFields; a field added there is not seen by the checker
// until it is listed here.
constexpr StateField kFields[] = {
    {STATE_BOOL, kMask, offsetof(AIPredictionFields, valid), 1},
    {STATE_ANGLE, kMask, offsetof(AIPredictionFields, predictedHeading), 4},
    {STATE_ANGLE, kMask, offsetof(AIPredictionFields, targetHeading), 4},
    {STATE_ANGLE, kMask, offsetof(AIPredictionFields, travelHeading), 4},
};
constexpr float kNearTarget = 48.0f;
constexpr float kMovingSpeed = 0.1f;
constexpr int32_t kOnIceStatus = 2;

}  // namespace

CAIPrediction::CAIPrediction() {
  Init(nullptr);
  RegisterState();
}

CAIPrediction::~CAIPrediction() { UnregisterState(); }

void CAIPrediction::RegisterState() {
  if (!CDesyncChecker::AddBlock(&block_, kFields, static_cast<int32_t>(std::size(kFields))))
    PRINT_alert("CAIPrediction::RegisterState - block refused\n");
}

void CAIPrediction::UnregisterState() { CDesyncChecker::FreeBlock(&block_); }

bool CAIPrediction::DumpState(CDesyncChecker* stream) {
  return STATE_DumpObject(stream, "CAIPrediction", &fields, &block_);
}

void CAIPrediction::Init(CAIObject* object) {
  owner = object;
  fields = AIPredictionFields{};
}

void CAIPrediction::Set(int mode) {
  if (mode == kModeObject) {
    Update();
    fields.valid = 1;
    return;
  }
  if (mode == kModePuck && owner) {
    const tPuck* puck = AI_GetPuck();
    // The carrier counts only when this object is the puck itself; a carrier of -1 falls back to
    // the owner's own trajectory.
    const int carrier = puck && owner == puck ? puck->puck.owner : -1;
    const CAITrajectory* trajectory = AITRAJ_Get(carrier >= 0 ? carrier : owner->Handle());
    const CAngle heading = trajectory ? trajectory->Heading() : CAngle();
    fields.predictedHeading = fields.targetHeading = fields.travelHeading = heading;
    fields.valid = 1;
    return;
  }
  fields = AIPredictionFields{};
}

void CAIPrediction::Update() {
  if (!owner) return;
  const CAITrajectory* trajectory = AITRAJ_Get(owner->Handle());
  const CTactician* tactician = AI_GetTactician(owner);
  if (!trajectory) return;
  const CFVector3& at = trajectory->Position();
  // Without a tactician the target is the object's own position, which the near test below turns
  // into its facing.
  const CFVector3 target = tactician ? tactician->fields.target : at;
  const float dx = target.x - at.x, dz = target.z - at.z;
  // A square test, not a distance: offsets of 30 and 40 count as near though the target is 50
  // away.
  if (std::fabs(dx) < kNearTarget && std::fabs(dz) < kNearTarget) fields.targetHeading = trajectory->Facing();
  else fields.targetHeading = CAngle(std::atan2(dx, dz));
  // Almost at rest, the direction of motion says little, so the facing stands in for it.
  fields.travelHeading = trajectory->Speed() < kMovingSpeed ? trajectory->Facing() : trajectory->Heading();
  fields.predictedHeading = fields.targetHeading;
}

void AIPRED_UpdateAll() {
  for (int handle = 0; handle < AI_WORLD_OBJECTS; ++handle) {
    CAIObject* object = AI_GetObject(handle);
    if (!object) continue;
    // Stays in force for handles that are neither a player nor the puck.
    int mode = CAIPrediction::kModeCleared;
    if (handle < AI_WORLD_PLAYERS) {
      const Skater* skater = object->SkaterRecord();
      mode = skater && skater->presence == kOnIceStatus ? CAIPrediction::kModeObject : CAIPrediction::kModeOff;
    } else if (handle == AI_PUCK) {
      mode = CAIPrediction::kModePuck;
    }
    object->prediction.Set(mode);
  }
}
