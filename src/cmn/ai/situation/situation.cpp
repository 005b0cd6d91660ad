/*
 * Sends the match's situation events once per second of game clock while play is live.
 * SITUATION_Update is the gate and fixes the order: carrier, tick, clock report, period clock,
 * second, then the puck report. The puck report in turn runs the open-ice check and the
 * user-defender check, which measure the other team's players against the puck or the carrier. The
 * only state kept between reports is the energy memory, which lets the clock report tell a fall
 * past a mark from a level that was already low.
 */
#include "cmn/ai/situation/situation.h"

#include <cmath>

#include "cmn/ai/coach.h"
#include "cmn/ai/defence/coverage_geometry.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/lines/line_change.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/shots/shooting.h"
#include "cmn/ai/shots/shot_records.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/teams/team_on_ice.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/attack_frame.h"
#include "cmn/ai/world/play_queries.h"
#include "platform/settings/settings.h"

namespace {

constexpr int kCarrierEvent = 18;
constexpr int kPuckRecord = 3;
constexpr int kTickRecord = 82;
constexpr int kClockRecord = 83;
constexpr int kPeriodClockEvent = 81;
constexpr int kSecondEvent = 79;
constexpr uint8_t kNone = 255;
constexpr float kCentreHalfLength = 3312.0f;
constexpr float kPressureReach = 576.0f;
// The open-ice check splits the rink at 1604 (1316 + 288) and stops at 4512 (4800 - 288).
constexpr float kOpenIceLimit = 1316.0f + 288.0f;
constexpr float kOpenIceEnd = 4800.0f - 288.0f;
constexpr float kOpenIceLead = 480.0f;
constexpr float kDefenderReach = 960.0f;
constexpr float kDefenderAhead = 480.0f;
constexpr float kDefenderAcross = 480.0f;
constexpr float kDefenderGap = 576.0f;
constexpr int kNearestToPuck = 1;
constexpr int kRearmostFirst = 0;

// The energy memory: each team's average energy and current line at the
// previous report.
int32_t previousEnergy[2] = {SKATER_FULL_ENERGY, SKATER_FULL_ENERGY};
int32_t previousLine[2] = {0, 0};

// Above 3072 the answer is SITUATION_FRESH on every report, not just on a change. Otherwise the
// marks are tried from high to low and the first one passed wins: a fall from 3200 to 2000 passes
// two marks but returns 3072, and 2100 to 2000 returns 2048. A rise, or a fall between marks,
// returns 0.
int32_t crossing(int32_t previous, int32_t now) {
  if (now > SITUATION_TIRED) return SITUATION_FRESH;
  for (int32_t mark : {SITUATION_TIRED, SITUATION_WEARY, SITUATION_SPENT})
    if (previous > mark && now < mark) return mark;
  return 0;
}

const CAIObject* objectOf(const Skater* record) { return record ? AI_GetObject(record->handle) : nullptr; }

// The first player of the team's puck-distance list (goalies included).
const Skater* nearestToPuck(int team) { return SKATER_Get(MATCH_GetOnIce(team).lists[kNearestToPuck].head); }

int8_t controllerOf(const CAIObject* object) {
  // The kind is tested before the cast because the controller field is read through tCanSkate.
  // Other kinds get -1, which the search below takes as not user-controlled.
  if (!object || (object->Kind() != AI_KIND_SKATER && object->Kind() != AI_KIND_GOALIE)) return -1;
  return static_cast<const tCanSkate*>(object)->canSkate.controller;
}

// The first user-controlled player of the team's puck-distance list.
const Skater* firstUserNearPuck(int team) {
  // The head and the links must use the same list index, or the walk would jump into another
  // ordering.
  for (const Skater* s = nearestToPuck(team); s; s = SKATER_Get(s->sortLinks[kNearestToPuck].next))
    if (controllerOf(objectOf(s)) >= 0) return s;
  return nullptr;
}

// A world point in the attacking frame of the team.
AttackPoint inFrameOf(int team, const CFVector3& at) {
  return ATTACK_UsesFrameA(team) ? ATTACK_FrameA(at.x, at.z) : ATTACK_FrameB(at.x, at.z);
}

}  // namespace

// Without this, the next report would compare against energies left over from earlier play.
void SITUATION_ResetEnergyMemory() {
  for (int team = 0; team < 2; ++team) {
    previousEnergy[team] = SKATER_FULL_ENERGY;
    previousLine[team] = 0;
  }
}

void SITUATION_Update() {
  // Ticks of 0 pick out one point in each second; the other steps leave here.
  if (CLOCK_GetTicks() != 0 || !AI_IsPlayLive()) return;
  if (const Skater* carrier = SKATER_GetCarrier())
    ZYVBC_BroadcastEvent(kCarrierEvent, carrier->handle, GAME_IsShootout() ? 1 : 0, -1, -1);
  SITUATION_SendTick();
  SITUATION_SendClockReport();
  ZYVBC_BroadcastEvent(kPeriodClockEvent, g_AD.period, CLOCK_GetSeconds(), -1, -1);
  ZYVBC_BroadcastEvent(kSecondEvent, -1, -1, -1, -1);
  SITUATION_SendPuckReport();
}

void SITUATION_SendTick() { EVENTS_Send(kTickRecord, nullptr); }

void SITUATION_SendClockReport() {
  SituationClockRecord record{};
  record.shootout = GAME_IsShootout() ? 1 : 0;
  record.clockSeconds = static_cast<int16_t>(CLOCK_GetSeconds());
  record.colourCommentary = g_Settings.sound.colour;
  SITUATION_EnergyCrossings(record.energyCrossing);
  EVENTS_Send(kClockRecord, &record);
}

void SITUATION_EnergyCrossings(int32_t out[2]) {
  int32_t energy[2];
  int32_t line[2];
  for (int team = 0; team < 2; ++team) {
    // The return value of this call is what serves as the team's energy.
    energy[team] = LINECHG_ListEligiblePlayers(team, LINECHG_ON_ICE);
    line[team] = MATCH_GetCoach(team).currentLine;
    if (line[team] != previousLine[team]) previousEnergy[team] = energy[team];
    out[team] = crossing(previousEnergy[team], energy[team]);
  }
  // The memory moves on with each call, so a second call in the same second would find no fall and
  // the crossing would be lost to its caller.
  for (int team = 0; team < 2; ++team) {
    previousEnergy[team] = energy[team];
    previousLine[team] = line[team];
  }
}

void SITUATION_SendPuckReport() {
  if (CLOCK_IsStopped()) return;
  const Skater* carrier = SKATER_GetCarrier();
  const CAIObject* tracked = objectOf(carrier);
  // During a pass the receiver stands for the play, and failing him the puck. This affects
  // nearCentre alone; the carrier fields stay at 255 while nobody carries the puck.
  if (!tracked && SHOT_HasTargetPlayer()) tracked = SHOT_GetTargetPlayer();
  if (!tracked) tracked = AI_GetPuck();
  SituationPuckRecord record{};
  record.nearCentre = tracked && std::fabs(tracked->Position().z) < kCentreHalfLength ? 1 : 0;
  record.carrierTeam = carrier ? static_cast<uint8_t>(carrier->team) : kNone;
  record.carrierHandle = carrier ? static_cast<uint8_t>(carrier->handle) : kNone;
  EVENTS_Send(kPuckRecord, &record);
  SITUATION_CheckCarrierSpace();
  SITUATION_CheckUserDefender();
}

void SITUATION_CheckCarrierSpace() {
  const Skater* carrier = SKATER_GetCarrier();
  const CAIObject* puck = AI_GetPuck();
  // The other team's number indexes the on-ice lists, so anything but 0 or 1 must stop here.
  if (!carrier || !carrier->role || !puck || (carrier->otherTeam != 0 && carrier->otherTeam != 1)) return;
  const CAIObject* pressing = objectOf(nearestToPuck(carrier->otherTeam));
  // An opponent nearer than 576 to the puck means pressure and no report. An empty list counts as
  // no pressure.
  if (pressing && AI_Dist(*pressing, *puck) < kPressureReach) return;
  const float along = carrier->role->ownZ;
  if (along < kOpenIceLimit) {
    const Skater* rearmost = defence::FirstOfList(carrier->otherTeam, kRearmostFirst);
    // The rearmost opponent must be more than 480 beyond the carrier: from 1000, one at 1600 gives
    // the report and one at 1480 does not.
    if (rearmost && rearmost->role && along + kOpenIceLead < rearmost->role->opponentZ)
      SITUATION_SendPlayerReport(SITUATION_OPEN_ICE_AHEAD, carrier->handle);
  } else if (along < kOpenIceEnd) {
    // From 1604 up to 4512 the absence of pressure is enough, and no rearmost player is consulted.
    SITUATION_SendPlayerReport(SITUATION_OPEN_ICE, carrier->handle);
  }
}

void SITUATION_CheckUserDefender() {
  const Skater* carrier = SKATER_GetCarrier();
  const CAIObject* puck = AI_GetPuck();
  if (!carrier || !puck || (carrier->otherTeam != 0 && carrier->otherTeam != 1)) return;
  const Skater* nearest = nearestToPuck(carrier->otherTeam);
  const Skater* user = firstUserNearPuck(carrier->otherTeam);
  const CAIObject* y = objectOf(nearest);
  const CAIObject* s = objectOf(user);
  if (!y || !s || AI_Dist(*y, *puck) > kDefenderReach) return;
  if (y != s) {
    // Somebody else is closest, so the user's player is reported only if he is at most 576 farther
    // from the puck: 300 against 800 reports, 300 against 900 does not.
    if (std::fabs(AI_Dist(*puck, *s) - AI_Dist(*puck, *y)) <= kDefenderGap)
      SITUATION_SendPlayerReport(SITUATION_USER_DEFENDER_NEAR, user->handle);
    return;
  }
  // Both points use the carrier's attacking frame, since a difference between points of two frames
  // would mean nothing.
  const AttackPoint defender = inFrameOf(carrier->team, s->Position());
  const AttackPoint puckAt = inFrameOf(carrier->team, puck->Position());
  const float dz = defender.z - puckAt.z;
  const float dx = defender.x - puckAt.x;
  // The angle between where the defender faces and where the puck lies; the magnitude makes left
  // and right turns count alike.
  const CAngle turn = CAngle::Magnitude(defence::FacingOf(s) - s->HeadingTo(puck->Position()));
  if (dz > kDefenderAhead && dx < kDefenderAcross && turn.Value() < g_Angle45.Value())
    SITUATION_SendPlayerReport(SITUATION_USER_DEFENDER_AHEAD, user->handle);
  else
    SITUATION_SendPlayerReport(SITUATION_USER_DEFENDER_CLOSEST, user->handle);
}

void SITUATION_SendPlayerReport(int kind, int player) {
  const uint8_t handle = static_cast<uint8_t>(player);
  EVENTS_Send(kind, &handle);
}
