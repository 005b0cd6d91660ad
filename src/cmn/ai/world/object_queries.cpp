/*
 * Small queries on match objects and animation queue items that accept a null pointer.
 */
#include "cmn/ai/world/object_queries.h"

#include "anim/requests/anim_queue_item.h"
#include "cmn/ai/solver/solver_data.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/world/ai_object.h"

int PLAYER_GetByteRating(const CAIObject* object, int index, bool base) {
  return object ? PLAYER_GetRating(object->SkaterRecord(), index, base) : 0;
}

bool SOLVER_MoveDueWithin(const CAIObject* object, float frames) {
  // dynamic_cast of a null object gives null, so one test covers both no object and a non-player.
  const auto* player = dynamic_cast<const tPlayer*>(object);
  if (!player || !player->actionRecord) return false;
  const CAnimQueueItem* node = player->CurrentNode();
  // Without a current node the frame counts as 0, so a key frame of 12 is due only when frames is
  // at least 12.
  const float current = node ? node->frame : 0.0f;
  return SOLVER_KeyFrame(*player->actionRecord) - current <= frames;
}

bool AI_TimerWithin(const CAnimQueueItem* node, float limit) {
  return node && node->endFrame - node->frame <= limit;
}

float AI_GetCoachHeight() { return tCoach::kHeight; }
