/*
 * Fills fixed-size records about the puck and sends them to the listeners: a carrier's entry into
 * the attacking zone and a shot stopped by a player. PUCK_CheckZoneEntry decides on each call
 * whether an entry or a rush goes out; a flag kept in the puck holds the entry to one per
 * possession, and PUCK_ReportZoneEntry builds its record. Both records are zeroed before they are
 * filled, so bytes that no line sets go out as 0.
 */
#include "cmn/ai/puck/puck_reports.h"

#include <cstring>

#include "cmn/ai/coach.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/listeners/stats_records.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/puck/puck_trajectory.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "platform/app/ctrl.h"
#include "platform/math/rand.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/print.h"
#include "replay/auto_replay_manager.h"

namespace {

constexpr float kBlueLine = 1316.0f;
constexpr float kEntryNear = 240.0f;
constexpr float kEntryFar = 720.0f;
constexpr int kEventZoneEntry = 94;
constexpr int kEventRush = 37;
constexpr int32_t kMostRush = 3;
constexpr uint16_t kControlBlocked = 3;
constexpr uint8_t kNoPlayer = 0xFF;

int TeamOf(const CAIObject* player) { return player->Handle() < 40 ? player->Handle() / 20 : -1; }

}  // namespace

void PUCK_CheckZoneEntry(CAIObject* carrier) {
  tPuck* puck = AI_GetPuck();
  const int team = carrier ? TeamOf(carrier) : -1;
  const RoleRecord* position = carrier ? SKATER_GetRole(carrier->Handle()) : nullptr;
  if (!puck || team < 0 || !position) return;
  const float along = position->ownZ;
  const Coach& coach = MATCH_GetCoach(team);
  // The window is open at both ends, from 1556 to 2036 (1316 + 240 and 1316 + 720): a carrier at
  // 1700 is inside, one at exactly 1556 is not.
  if (!(along > kBlueLine + kEntryNear && along < kBlueLine + kEntryFar) || coach.zoneEntryFrames == 0) return;
  // Only this branch is held by the flag; the rush event goes out on every call that passes the
  // tests. A 2 on 1 is sent, a 3 on 2 is not.
  if (coach.rushAttackers == 0 && coach.rushDefenders == 0) {
    if (puck->puck.zoneEntryReported) return;
    puck->puck.zoneEntryReported = 1;
    PUCK_ReportZoneEntry(carrier);
    ZYVBC_BroadcastEvent(kEventZoneEntry, team, g_AD.clockStopped, -1, -1);
  } else if (coach.rushAttackers < kMostRush && coach.rushDefenders < kMostRush) {
    ZYVBC_BroadcastEvent(kEventRush, coach.rushAttackers, coach.rushDefenders, team, -1);
  }
}

void PUCK_ReportZoneEntry(CAIObject* carrier) {
  const int team = carrier ? TeamOf(carrier) : -1;
  if (team < 0) return;
  ZoneEntryRecord record;
  std::memset(&record, 0, sizeof record);
  record.team = static_cast<uint8_t>(team);
  record.clockStopped = g_AD.clockStopped;
  const CAutoReplayManager* replays = CAutoReplayManager::Get();
  record.autoReplayActive = replays && replays->HoldsReplay() ? 1 : 0;
  record.carrierObject = 1;
  record.carrier = static_cast<uint8_t>(carrier->Handle());
  record.padSide = CTRL_padside(team);
  record.otherPadSide = CTRL_padside(1 - team);
  const CAITrajectory* path = AITRAJ_Get(carrier->Handle());
  const CFVector3 at = carrier->Position();
  // Without a trajectory the previous x equals the present one, which reads as no sideways
  // movement.
  record.previousX = path ? path->state.previousPosition.x : at.x;
  record.position[0] = at.x;
  record.position[1] = at.y;
  record.position[2] = at.z;
  PRINT_print(PRINT_GENERAL, "PUCK_ReportZoneEntry - object %d carries the puck into the zone\n", carrier->Handle());
  EVENTS_Send(PUCK_ZONE_ENTRY_KIND, &record);
}

// The limits are inclusive, so of the 100 rolls 11 give category 4, 20 give 2, 25 give 1 and the
// other 44 give 8.
int32_t PUCK_BlockedShotCategory(uint32_t roll) {
  if (roll <= 10) return 4;
  if (roll <= 30) return 2;
  if (roll <= 55) return 1;
  return 8;
}

void PUCK_ReportBlockedShot(int partKind, bool notCaught) {
  PUCK_SetControlState(kControlBlocked);
  // The block must already be recorded as a touch, because the blocker is taken from the last
  // toucher.
  const int blocker = GAME_GetLastPuckToucher();
  const int team = blocker >= 0 && blocker < 40 ? blocker / 20 : -1;
  BlockedShotRecord record;
  std::memset(&record, 0, sizeof record);
  record.time = static_cast<uint32_t>(g_ZYVTimer.simClock.Now());
  record.notCaught = notCaught ? 1 : 0;
  record.partKind = partKind;
  record.blocker = blocker >= 0 ? static_cast<uint8_t>(blocker) : kNoPlayer;
  const uint32_t shooter = GAME_GetShooter();
  // The value is unsigned, so a stored -1 is a huge number here and fails the same test as a
  // handle from 40 up.
  record.shooter = shooter < 40 ? static_cast<uint8_t>(shooter) : kNoPlayer;
  record.statsCounters = STATS_TeamWord(0, TEAMSTAT_SHOTS_ON_GOAL) + STATS_TeamWord(1, TEAMSTAT_SHOTS_ON_GOAL);
  // Stays 0 in a shootout or when the blocker has no team; a blocker's team with 4 skaters against
  // 5 gets -1.
  if (team >= 0 && !GAME_IsShootout())
    record.manpower = MATCH_GetCoach(team).skatersOnIce - MATCH_GetCoach(1 - team).skatersOnIce;
  record.category = PUCK_BlockedShotCategory(RAND_next() % 100);
  const CPuckTrajectory* path = PUCKTRJ_Get();
  if (path) {
    const CFVector3 p = path->Position();
    record.position[0] = p.x;
    record.position[1] = p.y;
    record.position[2] = p.z;
  }
  EVENTS_Send(PUCK_BLOCKED_SHOT_KIND, &record);
}
