/*
 * Holds one coach and one on-ice record per team and hands out references to them, so a change
 * made through MATCH_GetCoach shows at once in GAME_IsEvenStrength. The rest break and the
 * consistency value keep no state here; they work through the line, flow, event and world
 * services.
 */
#include "cmn/ai/match_teams.h"

#include <cstring>

#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/lines/line_change.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/userassign/user_assign.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "platform/app/game_main.h"
#include "platform/runtime/print.h"

namespace {
Coach coaches[2];
TeamOnIce onIceRecords[2];

int teamIndex(int team) { return team == 1 ? 1 : 0; }
}  // namespace

Coach& MATCH_GetCoach(int team) { return coaches[teamIndex(team)]; }

TeamOnIce& MATCH_GetOnIce(int team) { return onIceRecords[teamIndex(team)]; }

void MATCH_ResetTeams() {
  for (int team = 0; team < 2; ++team) coaches[team].Reset(team);
}

bool GAME_IsEvenStrength() { return coaches[0].skatersOnIce == coaches[1].skatersOnIce; }

int PLAYER_GetSideCode(const Skater* skater) {
  if (!skater) return -2;
  const int controller = USERASS_ObjectController(skater->handle);
  if (controller >= 0) return controller;
  return skater->handle < SKATER_TEAM_PLAYERS ? -1 : -2;
}

void TEAM_RestBreak(int team) {
  const int index = teamIndex(team);
  LINECHG_RestAll();
  PRINT_print(PRINT_GENERAL, "TEAM_RestBreak - team %d: every player rested\n", index);
  GAMEFLOW_StopForTeam(index);
  ZYVBC_BroadcastEvent(TEAM_REST_BREAK_EVENT, index, -1, -1, -1);
}

int32_t CNetInputSync_SampleGameState(bool samplingEnabled, bool paused) {
  if (!samplingEnabled || paused) return -1;
  // Unsigned, because the additions below may overflow: unsigned arithmetic wraps by definition,
  // while signed overflow would be undefined.
  uint32_t sum = 0;
  if (const CAIObject* puck = AI_GetPuck()) {
    const CFVector3 at = puck->Position();
    // Float addition rounds at each step, so the order z, y, x is part of the result; another
    // order can change the last bit and with it the sum.
    const float total = at.z + at.y + at.x;
    uint32_t bits = 0;
    std::memcpy(&bits, &total, sizeof bits);
    sum += bits;
  }
  sum += static_cast<uint32_t>(static_cast<int32_t>(g_AD.tickCountdown));
  for (int handle = 0; handle < SKATER_PLAYERS; ++handle) {
    const CAIObject* player = AI_GetObject(handle);
    if (!player) continue;
    const CFVector3 at = player->Position();
    // A negative coordinate wraps when made unsigned: -3 adds 0xFFFFFFFD, which takes 3 off the
    // sum.
    sum += static_cast<uint32_t>(FloatToInt(at.x));
    sum += static_cast<uint32_t>(FloatToInt(at.z));
  }
  int32_t value;
  std::memcpy(&value, &sum, sizeof value);
  return value;
}
