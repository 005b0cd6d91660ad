/*
 * Reads two byte areas of the play record as the shot record and the release record, and turns the
 * end of a pass into a game event. A pass is closed either by SHOT_EndPass, whose caller already
 * knows the outcome, or by SHOT_OnPuckGained, which judges it by who took the puck. Both read the
 * passer and the target first, send their event and blank the record last, so the reports can
 * still use its contents. The shot record is kept up by SHOT_UpdateRecord and can be dropped by
 * SHOT_Clear.
 */
#include "cmn/ai/shots/shot_records.h"

#include <cstring>

#include "cmn/ai/events/game_events.h"
#include "cmn/ai/puck/puck_physics.h"
#include "cmn/ai/puck/puck_trajectory.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/teams/team_on_ice.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "platform/math/mathf.h"
#include "platform/runtime/print.h"

// The accessors below cast raw bytes to these structs, so a change to either struct or to its area
// in PLAY_GLOB has to keep size and alignment in step.
static_assert(sizeof(g_PlayGlob.shot) == sizeof(ShotRecord));
static_assert(sizeof(g_PlayGlob.puckRelease) == sizeof(ReleaseRecord));
static_assert(offsetof(PLAY_GLOB, shot) % alignof(ShotRecord) == 0);
static_assert(offsetof(PLAY_GLOB, puckRelease) % alignof(ReleaseRecord) == 0);

ShotRecord& SHOT_Record() { return *reinterpret_cast<ShotRecord*>(g_PlayGlob.shot); }

ReleaseRecord& SHOT_ReleaseRecord() { return *reinterpret_cast<ReleaseRecord*>(g_PlayGlob.puckRelease); }

uint32_t SHOT_ObjectWord(const CAIObject* object) { return object ? static_cast<uint32_t>(object->Handle()) + 1 : 0; }

CAIObject* SHOT_WordObject(uint32_t word) {
  return word == 0 ? nullptr : AI_GetObject(static_cast<int>(word) - 1);
}

bool SHOT_IsInFlight() { return (SHOT_Record().flags & SHOT_FLAG_IN_FLIGHT) != 0; }

CAIObject* SHOT_GetShooter() { return SHOT_IsInFlight() ? SHOT_WordObject(SHOT_Record().shooter) : nullptr; }

// The in-flight test is needed because SHOT_Clear leaves the one-timer bit as it was.
bool SHOT_IsOneTimer() { return SHOT_IsInFlight() && (SHOT_Record().flags & SHOT_FLAG_ONE_TIMER) != 0; }

// A zero-filled record has no passer: its target 0 is not a pass.
bool SHOT_HasTargetPlayer() { return SHOT_ReleaseRecord().target >= 0 && SHOT_ReleaseRecord().passer != 0; }

CAIObject* SHOT_GetTargetPlayer() { return SHOT_HasTargetPlayer() ? AI_GetObject(SHOT_ReleaseRecord().target) : nullptr; }

int SHOT_PuckMph() {
  const CPuckTrajectory* path = PUCKTRJ_Get();
  return path ? static_cast<int>(path->Speed() * PUCK_MPH_PER_UNIT) : 0;
}

// Takes away bits 0x1 and 0x2 only: flags of 7 become 4. SHOT_UpdateRecord, in contrast, zeroes
// the whole flag word.
void SHOT_Clear() {
  SHOT_Record().flags &= static_cast<uint16_t>(~(SHOT_FLAG_IN_FLIGHT | SHOT_FLAG_RELEASED));
  SHOT_Record().shooter = 0;
}

void SHOT_UpdateRecord() {
  ShotRecord& shot = SHOT_Record();
  const uint16_t both = SHOT_FLAG_IN_FLIGHT | SHOT_FLAG_RELEASED;
  // Both bits must be set to take this path; a shot with only one of them is still judged by the
  // ownership test further down.
  if ((shot.flags & both) == both) {
    if (SKATER_GetCarrier()) {
      shot.flags = 0;
      shot.shooter = 0;
    }
    // A released puck no longer belongs to the shooter, so without this return the ownership test
    // would wipe the shot while it is still travelling.
    return;
  }
  if (shot.shooter == 0) return;
  const tPuck* puck = AI_GetPuck();
  // The owner is a plain handle and the shooter a handle + 1, so owner 7 matches shooter word 8.
  if (!puck || puck->puck.owner + 1 != static_cast<int32_t>(shot.shooter)) {
    shot.flags = 0;
    shot.shooter = 0;
  }
}

namespace {

int16_t handleOf(const CAIObject* object) { return object ? static_cast<int16_t>(object->Handle()) : -1; }

// The target needs -1 because 0 is a real handle, while 0 in the passer word means nobody. The
// other fields, pass type included, keep their last values.
void endPassRecord() {
  SHOT_ReleaseRecord().target = -1;
  SHOT_ReleaseRecord().passer = 0;
}

void sendGained(const CAIObject* player) {
  ZYVBC_BroadcastEvent(SHOT_EVENT_GAINED, handleOf(player), g_AD.clockStopped, g_AD.shootoutBegun, -1);
}

}  // namespace

void PASS_ReportPass(CAIObject* passer, CAIObject* receiver) {
  const tPuck* puck = AI_GetPuck();
  const CFVector3 at = puck ? puck->Position() : CFVector3{};
  // Coordinates are cut toward zero to whole units, so 12.9 is sent as 12.
  PassEvent record{handleOf(passer), handleOf(receiver), static_cast<int16_t>(at.x), static_cast<int16_t>(at.z)};
  EVENTS_Send(SHOT_EVENT_PASS, &record);
}

// Takes the pass type from the release record, so it has to run before endPassRecord. A null
// receiver leaves its three fields at 0; a null passer is sent as 255.
void PASS_ReportComplete(CAIObject* receiver, CAIObject* passer) {
  CompletedPassEvent record;
  std::memset(&record, 0, sizeof record);
  if (receiver) {
    record.receiverIsGoalie = receiver->Kind() == AI_KIND_GOALIE;
    record.receiverTeam = static_cast<uint8_t>(SKATER_TeamOf(receiver->Handle()));
    record.receiver = static_cast<uint8_t>(receiver->Handle());
  }
  record.saucer = SHOT_ReleaseRecord().passType == PASS_SAUCER;
  record.passer = passer ? static_cast<uint8_t>(passer->Handle()) : 0xFF;
  record.puckMph = SHOT_PuckMph();
  if (const tPuck* puck = AI_GetPuck()) record.puck = puck->Position();
  EVENTS_Send(SHOT_EVENT_COMPLETED_PASS, &record);
}

void PASS_ReportMissed(CAIObject* receiver, CAIObject* passer) {
  MissedPassEvent record;
  std::memset(&record, 0, sizeof record);
  record.receiverTeam = receiver ? static_cast<uint8_t>(SKATER_TeamOf(receiver->Handle())) : 0xFF;
  record.receiver = handleOf(receiver);
  record.passer = handleOf(passer);
  EVENTS_Send(SHOT_EVENT_MISSED_PASS, &record);
}

void SHOT_EndPass(int outcome, CAIObject* player) {
  CAIObject* passer = SHOT_WordObject(SHOT_ReleaseRecord().passer);
  if (passer)
    PRINT_print(PRINT_GENERAL, "SHOT_EndPass - the pass of %d to %d ends (outcome %d, player %d)\n", passer->Handle(),
                SHOT_ReleaseRecord().target, outcome, handleOf(player));
  // PASS_LOOSE and unknown outcomes send no event, but the record is still blanked below.
  switch (outcome) {
    case PASS_COMPLETED:
    case PASS_COMPLETED_1:
      PASS_ReportComplete(player, passer);
      break;
    case PASS_INTERCEPTED:
      ZYVBC_BroadcastEvent(SHOT_EVENT_INTERCEPTED, handleOf(player), handleOf(passer), -1, -1);
      break;
    case PASS_MISSED:
      // A miss without a named receiver has nobody to report, so it goes out as a plain puck gain
      // by the player.
      if (SHOT_HasTargetPlayer())
        PASS_ReportMissed(SHOT_GetTargetPlayer(), passer);
      else
        sendGained(player);
      break;
    default:
      break;
  }
  endPassRecord();
}

void SHOT_OnPuckGained(CAIObject* player) {
  if (SHOT_HasTargetPlayer()) {
    CAIObject* passer = SHOT_WordObject(SHOT_ReleaseRecord().passer);
    const int target = SHOT_ReleaseRecord().target;
    // A null player counts as an interception, sent with handle -1.
    const bool toTeam = player && (player->Handle() == target || SKATER_TeamOf(player->Handle()) == SKATER_TeamOf(target));
    PRINT_print(PRINT_GENERAL, "SHOT_OnPuckGained - %d takes the pass of %d to %d: %s\n", handleOf(player),
                handleOf(passer), target, toTeam ? "completed" : "intercepted");
    if (toTeam)
      PASS_ReportComplete(player, passer);
    else
      ZYVBC_BroadcastEvent(SHOT_EVENT_INTERCEPTED, handleOf(player), handleOf(passer), -1, -1);
  } else {
    sendGained(player);
  }
  // Blanking here means that a second call for the same pass sends event 34 instead of another
  // completion or interception.
  endPassRecord();
}
