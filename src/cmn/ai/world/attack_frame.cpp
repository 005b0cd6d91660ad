/*
 * Converts world positions into the two teams' attack frames and keeps the puck's position in both
 * inside the play record. The ends flag decides which frame a team uses. ATTACK_UpdatePuckPoints
 * has to run before the puck getters, which read the stored points through the references it sets.
 */
#include "cmn/ai/world/attack_frame.h"

#include <cstddef>
#include <cstdint>

#include "cmn/ai/state/match_state.h"

namespace {

// References are stored as byte offsets into the play record, not as pointers; PointAt accepts
// just these two values.
constexpr uint32_t kPointA = offsetof(PLAY_GLOB, attack.pointA);
constexpr uint32_t kPointB = offsetof(PLAY_GLOB, attack.pointB);

const float* PointAt(uint32_t reference) {
  if (reference == kPointA) return g_PlayGlob.attack.pointA;
  if (reference == kPointB) return g_PlayGlob.attack.pointB;
  return nullptr;
}

}  // namespace

AttackPoint ATTACK_FrameA(float x, float z) { return {-x, z}; }

AttackPoint ATTACK_FrameB(float x, float z) { return {x, -z}; }

bool ATTACK_UsesFrameA(int team) { return team != (GAME_GetEndsFlag() ? 1 : 0); }

// With the ends flag set team 0 uses frame A, so z = 50 gives 0 and z = -50 gives 1; z = 0 counts
// as the negative end.
int ATTACK_TeamAttackingEnd(float z) { return (z > 0.0f) == ATTACK_UsesFrameA(0) ? 0 : 1; }

void ATTACK_PlayerPosition(float x, float z, bool endFlag, AttackPoint* own, AttackPoint* opponent) {
  *own = endFlag ? ATTACK_FrameA(x, z) : ATTACK_FrameB(x, z);
  *opponent = endFlag ? ATTACK_FrameB(x, z) : ATTACK_FrameA(x, z);
}

void ATTACK_UpdatePuckPoints(float x, float z) {
  PuckAttackPoints& points = g_PlayGlob.attack;
  AttackPoint a = ATTACK_FrameA(x, z);
  AttackPoint b = ATTACK_FrameB(x, z);
  points.pointA[0] = a.x;
  points.pointA[1] = a.z;
  points.pointB[0] = b.x;
  points.pointB[1] = b.z;
  int team = points.attackingTeam;
  // Without an attacking team the points are still refreshed, but both references keep their
  // previous values.
  if (team != 0 && team != 1) return;
  bool frameA = ATTACK_UsesFrameA(team);
  points.attackingPoint = frameA ? kPointA : kPointB;
  points.defendingPoint = frameA ? kPointB : kPointA;
}

const float* ATTACK_AttackingPuckPoint() { return PointAt(g_PlayGlob.attack.attackingPoint); }

float ATTACK_AttackingPuckAlong() {
  const float* point = ATTACK_AttackingPuckPoint();
  return point ? point[1] : 0.0f;
}

const float* ATTACK_DefendingPuckPoint() { return PointAt(g_PlayGlob.attack.defendingPoint); }
