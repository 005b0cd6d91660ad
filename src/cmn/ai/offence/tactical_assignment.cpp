/*
 * Advances one defender's pursuit of his assigned target by a frame, keeping the target and
 * counter in his role record between calls.
 */
#include "cmn/ai/offence/tactical_assignment.h"

#include "cmn/ai/ai_random.h"
#include "cmn/ai/checks/checks.h"
#include "cmn/ai/choreo.h"
#include "cmn/ai/shots/shot_records.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/sliders/sliders.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/object_geometry.h"

namespace {

constexpr int kCheckRating = 10;
constexpr int kDrawRange = 250;
constexpr int kPursuitEnd = 60;
constexpr float kCheckReachSq = 36864.0f;  // 192 squared
constexpr int kPursuitSpeedClass = 3;

bool puckLooseAndIdle() { return !SKATER_GetCarrier() && !SHOT_HasTargetPlayer() && !SHOT_IsInFlight(); }

void dropTarget(RoleRecord* record) {
  // Target and counter are cleared together, so the next target starts with a new draw.
  record->checkTarget = -1;
  record->pursuitCounter = 0;
}

}  // namespace

bool TACASS_PursueCheckTarget(CAIObject* player) {
  Skater* self = player ? SKATER_Get(player->Handle()) : nullptr;
  RoleRecord* record = self ? self->role : nullptr;
  if (!record) return false;
  const Skater* target = SKATER_Get(record->checkTarget);
  CAIObject* x = target ? AI_GetObject(target->handle) : nullptr;
  // The handle test comes first because it guards the cast to a skating player.
  const bool userControlled = player->Handle() <= AI_REFEREE && static_cast<tCanSkate*>(player)->canSkate.controller >= 0;
  if (!x || target->presence != 2 || userControlled) return false;
  const float d2 = AI_DistSq(*player, *x);
  if (x->HasPuck()) {
    CHECK_TryStartOn(player, x);
    dropTarget(record);
    return false;
  }
  // Zero means no draw has been made for this target. Failing it sets the counter to 60, which the
  // next test turns into an immediate drop.
  if (record->pursuitCounter == 0) {
    const bool passes = AI_Random(kDrawRange) < PLAYER_GetRating(self, kCheckRating) + SLIDERS_GetCheckChance(self->team);
    record->pursuitCounter = passes || puckLooseAndIdle() ? 1 : kPursuitEnd;
  }
  if (record->pursuitCounter >= kPursuitEnd) {
    dropTarget(record);
    return false;
  }
  // Starting at 1, the counter allows 59 pursuit frames; the call that finds 60 gives up.
  ++record->pursuitCounter;
  // Squared distance is compared with squared reach, avoiding a root.
  if (d2 < kCheckReachSq) {
    CHECK_TryStartOn(player, x);
    dropTarget(record);
    return false;
  }
  CHOREO_SendAhead(x, player, kPursuitSpeedClass);
  return true;
}
