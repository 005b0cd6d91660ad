/*
 * Tests whether a pass can travel along the ground between two players, by measuring the segment
 * against opponents' body circles, and whether a player is able to receive one.
 */
#include "cmn/ai/offence/passing_lane.h"

#include "cmn/ai/movement/movement.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/world/ai_geometry.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"

namespace {

constexpr int32_t kInPosition = 2;

bool onIce(const Skater* record) { return record && record->presence == kInPosition; }

// The segment a-b meets the circle about c: it crosses it, or starts inside
// it (a segment wholly inside crosses nothing).
bool meetsCircle(const CFVector3& a, const CFVector3& b, const CFVector3& c, float radius) {
  // Moving the circle's centre to the origin and dropping height leaves a flat test.
  const CFVector3 start{a.x - c.x, 0.0f, a.z - c.z};
  const CFVector3 end{b.x - c.x, 0.0f, b.z - c.z};
  // Covers a passer already inside the circle, touching included, before the crossings are
  // counted.
  if (start.x * start.x + start.z * start.z <= radius * radius) return true;
  AICircleHit first, second;
  return AI_SegmentCircleHits(start, end, radius, &first, &second) > 0;
}

}  // namespace

bool AI_PassingLaneClear(const CAIObject* passer, const CAIObject* receiver) {
  if (!passer || !receiver) return false;
  const int opponents = 1 - SKATER_TeamOf(passer->Handle());
  const CFVector3 from = passer->Position(), to = receiver->Position();
  for (int handle = 0; handle < SKATER_PLAYERS; ++handle) {
    if (SKATER_TeamOf(handle) != opponents || !onIce(SKATER_Get(handle))) continue;
    const CAIObject* opponent = AI_GetObject(handle);
    if (!opponent || !opponent->fields.active) continue;
    // An opponent without a positive radius of his own gets the default body radius, so he still
    // blocks.
    const float radius = opponent->fields.radius > 0.0f ? opponent->fields.radius : AI_BIPED_RADIUS;
    // One blocker settles the answer.
    if (meetsCircle(from, to, opponent->Position(), radius)) return false;
  }
  return true;
}

bool AI_CanTakePass(const CAIObject* player) {
  const Skater* record = player ? player->SkaterRecord() : nullptr;
  // A player without a role record passes the last test, since nothing marks him unavailable.
  return onIce(record) && AI_CanAct(player) && !(record->role && record->role->unavailable);
}
