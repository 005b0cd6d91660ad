/*
 * Turns whistle requests into a pending mark in the shared rules record and, when play stops,
 * picks the face-off dot and starts the stoppage. A request sets the cause, team and whistle value
 * in g_PlayGlob.rules; a foul with a known offender is also counted, broadcast and queued as a
 * penalty. GAMEFLOW_StopPlay takes its cause from the caller and does the stopping. A foul
 * stoppage with a crowd value leaves it in crowdValue for a periodic task that runs once.
 */
#include "cmn/ai/whistle/whistle.h"

#include <cstring>

#include "cmn/ai/penalties/penalty_pending.h"
#include "cmn/ai/events/event_copies.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/flow/stoppage.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/referee/referee.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/play_queries.h"
#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"

namespace {
constexpr int kStopNow = 1;
// pendingWhistle is 0 with nothing pending, 1 for stop now, and this base plus the team for a
// delayed whistle: 2 for team 0, 3 for team 1.
constexpr int kDelayedBase = 2;
constexpr uint32_t kGameMisconduct = 0x10;
constexpr int kQueuedOnly[] = {38, 39};
constexpr int kCrowdCommand = 0x8005;
constexpr int kCrowdTaskPeriod = 5;
constexpr float kBlueLine = 1316.0f;
// Dot indices.
constexpr int kLeft = 0, kCentreX = 1, kRight = 2;
constexpr int kCentreZ = 2;

struct CrowdValue {
  int cause;
  uint32_t value;
};
constexpr CrowdValue kCrowdValues[] = {{21, 0x2},  {22, 0x200}, {23, 0x100}, {24, 0x4},      {25, 0x40}, {26, 0x1000},
                                       {27, 0x80}, {28, 0x20},  {29, 0x8},   {30, 0x200000}, {31, 0x1},  {32, 0x10}};

uint32_t crowdValue = 0;

RulesBlock& pending() { return g_PlayGlob.rules; }

int teamOf(int player) { return player < 0 ? WHISTLE_NO_TEAM : SKATER_TeamOf(player); }

bool queuedOnly(int cause) { return cause == kQueuedOnly[0] || cause == kQueuedOnly[1]; }

// Sends the crowd's reaction one run of the periodic tasks after the stoppage.
int crowdTask(int, int) {
  PRINT_print(PRINT_GENERAL, "crowd command 0x%x value 0x%x\n", kCrowdCommand, crowdValue);
  crowdValue = 0;
  // Removing itself makes the periodic task run once per foul stoppage.
  SYNCTASK_remove(crowdTask);
  return 0;
}

int sideX(float x) { return x < 0.0f ? kLeft : kRight; }

CFVector3 puckPosition() {
  const CAIObject* puck = AI_GetObject(AI_PUCK);
  return puck ? puck->Position() : CFVector3{};
}

const CAIObject* objectOf(const Skater* record) { return record ? AI_GetObject(record->handle) : nullptr; }

int sideFlag(const CAIObject* object) {
  return object && object->Handle() < AI_REFEREE ? static_cast<const tThinkingBiped*>(object)->Side() : 0;
}

// Causes 10 and the others with a carrier: the zone of a player's position.
void spotFromPlayer(const CAIObject* player) {
  // A nonzero side flag means the player defends the -z end. Deep in the end he attacks he gives
  // index 1 or 3 instead of 0 or 4: at z = 2000 a flagged player gives 3, an unflagged one 4.
  const CFVector3 at = player->Position();
  const bool flagged = sideFlag(player) != 0;
  int z = 0;
  if (at.z > kBlueLine) z = flagged ? 3 : 4;
  else if (at.z > 0.0f) z = 3;
  else if (at.z > -kBlueLine) z = 1;
  else z = flagged ? 0 : 1;
  FACEOFF_SetSpot(sideX(at.x), z);
}

void spotFromPuck() {
  const CFVector3 at = puckPosition();
  int z = 4;
  if (at.z < -kBlueLine) z = 0;
  else if (at.z < 0.0f) z = 1;
  else if (at.z < kBlueLine) z = 3;
  FACEOFF_SetSpot(sideX(at.x), z);
}

int puckOwner() {
  const CAIObject* puck = AI_GetObject(AI_PUCK);
  return puck ? static_cast<const tPuck*>(puck)->puck.owner : -1;
}
}  // namespace

void GAMEFLOW_RequestWhistle(int player, int cause, int flags) {
  RulesBlock& record = pending();
  const int team = teamOf(player);
  record.pendingCause = uint8_t(cause);
  record.pendingTeam = team;
  // This cause is above WHISTLE_LAST_STOPPAGE, so it must be tested first or it would be handled
  // as a foul.
  if (cause == WHISTLE_CAUSE_PENALTY_SHOT) {
    record.pendingWhistle = kStopNow;
    return;
  }
  if (cause <= WHISTLE_LAST_STOPPAGE) {
    const int delayed = kDelayedBase + (team < 0 ? 0 : team);
    // The whistle stays delayed only while nothing, or the same team's delayed whistle, is
    // pending; a request without a team counts as team 0 here.
    if (cause == WHISTLE_CAUSE_DELAYED && (record.pendingWhistle == 0 || record.pendingWhistle == delayed))
      record.pendingWhistle = uint8_t(delayed);
    else record.pendingWhistle = kStopNow;
    return;
  }
  Skater* offender = SKATER_Get(player);
  if (!offender || team < 0) {
    PRINT_print(PRINT_GENERAL, "GAMEFLOW_RequestWhistle - foul %d without a player: play stops\n", cause);
    record.pendingWhistle = kStopNow;
    return;
  }
  ++offender->penaltyCount;
  ZYVBC_BroadcastEvent(WHISTLE_FOUL_EVENT, player, cause, flags, -1);
  const int delayed = kDelayedBase + team;
  // With team 1's delayed whistle (3) pending, a foul by team 0 asks for 2; the two differ, so the
  // value becomes 1, stop now. A value that is already 1 stays 1.
  record.pendingWhistle = uint8_t(record.pendingWhistle != 0 && record.pendingWhistle != delayed ? kStopNow : delayed);
  // This bit is queued as a penalty of its own: flags 0x12 give one entry with 0x2 and one with
  // 0x10.
  if (flags & kGameMisconduct) {
    PENALTY_AddPending(player, cause, int(flags & ~kGameMisconduct));
    PENALTY_AddPending(player, cause, int(kGameMisconduct));
  } else {
    PENALTY_AddPending(player, cause, flags);
  }
  if (queuedOnly(cause)) return;
  REF_RaiseArm(flags);
  int delayedFlag = 0;
  if (record.pendingWhistle != kStopNow && AI_IsPlayLive()) {
    const int owner = puckOwner();
    // The flag is 1 while the puck is loose or the other team has it: for a foul by team 1
    // (pending value 3), owner 5 gives 1 and owner 25 gives 0.
    delayedFlag = owner < 0 ? 1 : int((owner < 20) != (record.pendingWhistle == kDelayedBase));
  }
  PENALTY_AnnounceCall(delayedFlag, player, cause, flags);
}

void PENALTY_AnnounceCall(int delayed, int player, int cause, int flags) {
  CalledPenalty call{};
  const int team = teamOf(player);
  // Player 5 with the delayed flag packs to 11; player -1 fills the six handle bits with ones.
  call.word = (delayed & 1) | ((player & 0x3F) << 1);
  call.team = team;
  call.otherGoalie = team < 0 ? -1 : MATCH_GetOnIce(1 - team).slots[0];
  call.cause = cause;
  call.flags = flags;
  std::memcpy(call.lastHit, EVENTS_GetLastCheck()->bytes, sizeof call.lastHit);
  EVENTS_Send(WHISTLE_CALL_EVENT, &call);
}

void GAMEFLOW_StopPlay(int, int cause, int) {
  // The dot is chosen from the puck and the carriers as they stand at the whistle, before the
  // stoppage is started.
  FACEOFF_ChooseSpot(cause);
  GAMEFLOW_Stoppage(cause);
  if (cause <= WHISTLE_LAST_STOPPAGE) return;
  ZYVBC_BroadcastEvent(WHISTLE_FOUL_STOP_EVENT, cause, -1, -1, -1);
  if (const uint32_t value = WHISTLE_CrowdValue(cause)) {
    crowdValue = value;
    SYNCTASK_add(crowdTask, kCrowdTaskPeriod, kCrowdTaskPeriod);
  }
}

void GAME_BlowWhistle(int, int cause, int flags) { GAMEFLOW_StopPlay(-1, cause, flags); }

void FACEOFF_ChooseSpot(int cause) {
  const CFVector3 puck = puckPosition();
  const CAIObject* previous = objectOf(SKATER_GetPreviousCarrier());
  const CAIObject* carrier = objectOf(SKATER_GetCarrier());
  if (GAME_IsShootout() || cause == WHISTLE_CAUSE_CLOCK || cause == 9 || cause == WHISTLE_CAUSE_PENALTY_SHOT) {
    FACEOFF_SetSpot(kCentreX, kCentreZ);
  } else if (cause == 6) {
    // Cause 6 goes to the end away from the puck: puck z 3000 gives index 0, where causes 14 and
    // 15 give 4.
    FACEOFF_SetSpot(sideX(puck.x), puck.z > 0.0f ? 0 : 4);
  } else if (cause == 7) {
    const int team = previous ? previous->fields.teamIndex & 1 : 0;
    const uint8_t mark = pending().zoneMark[team];
    // The zone mark of the previous carrier's team counts only while nobody owns the puck;
    // otherwise the puck's half decides between 1 and 3.
    if (previous && mark != 0 && puckOwner() < 0) {
      const bool flagged = sideFlag(previous) != 0;
      FACEOFF_SetSpot(sideX(previous->Position().x), mark == 2 ? (flagged ? 0 : 4) : (flagged ? 1 : 3));
    } else {
      FACEOFF_SetSpot(sideX(puck.x), puck.z < 0.0f ? 1 : 3);
    }
  } else if (cause == 8 && previous) {
    FACEOFF_SetSpot(sideX(previous->Position().x), sideFlag(previous) ? 0 : 4);
  } else if (cause == 10 && previous) {
    spotFromPlayer(previous);
  } else if (cause == 14 || cause == 15) {
    FACEOFF_SetSpot(sideX(puck.x), puck.z < 0.0f ? 0 : 4);
  } else if (carrier) {
    spotFromPlayer(carrier);
  } else {
    spotFromPuck();
  }
  PRINT_print(PRINT_GENERAL, "FACEOFF_ChooseSpot - cause %d: dot (%d, %d) at (%.0f, %.0f)\n", cause,
              FACEOFF_GetSpotXIndex(), FACEOFF_GetSpotZIndex(), FACEOFF_GetSpotX(), FACEOFF_GetSpotZ());
}

bool REFCALL_AdjustForStoppage(int* kind, int* severity) {
  const int state = GAMEFLOW_GetState();
  // Outside these three states the answer is false and kind and severity stay untouched.
  if (state != GAMEFLOW_STOPPAGE && state != GAMEFLOW_FIGHT_WHISTLE && state != GAMEFLOW_FIGHT_OVER) return false;
  switch (*kind) {
    case 21:
    case 22: *severity = 2; return true;
    case 23:
    case 24:
    case 28:
    case 29:
    case 30:
    case 31:
    case 45:
      *severity = 2;
      *kind = 23;
      return true;
    // These three pass only with a severity the caller has already set.
    case 37:
    case 38:
    case 39: return *severity != 0;
    default: return false;
  }
}

uint32_t WHISTLE_CrowdValue(int cause) {
  for (const CrowdValue& entry : kCrowdValues)
    if (entry.cause == cause) return entry.value;
  return 0;
}

uint32_t WHISTLE_PendingCrowdValue() { return crowdValue; }

void GAMEFLOW_SetWhistlePlayer(int player) { pending().offsidePlayer = player; }

int GAMEFLOW_GetWhistlePlayer() { return pending().offsidePlayer; }

void WHISTLE_Reset() {
  crowdValue = 0;
  // A task still waiting from the last match would otherwise run in the new one.
  SYNCTASK_remove(crowdTask);
}
