/*
 * Keeps match-wide puck state in file-level variables: the ice friction, the possession counter
 * and the receive record of the present holder. Per-frame calls advance the counters, while a new
 * receive or a reset restarts them. The friction is also written into the match trajectory when
 * there is one.
 */
#include "cmn/ai/puck/puck.h"

#include "cmn/ai/fouls/puck_control.h"
#include "cmn/ai/puck/puck_pickup.h"
#include "cmn/ai/puck/puck_trajectory.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"

namespace {
float frictionTerm = CPuckTrajectory::kStartFriction;
int32_t possessionFrames = 0;
Skater* receiveHolder = nullptr;
int32_t receiveFrames = 0;
int32_t runFrames = 0;
int lastHolderTeam = -1;
}  // namespace

void CPuckReceive::Reset() {
  receiveHolder = nullptr;
  receiveFrames = 0;
  runFrames = 0;
  lastHolderTeam = -1;
}

void CPuckReceive::OnReceive(Skater* holder) {
  receiveHolder = holder;
  receiveFrames = 0;
  const int team = holder ? holder->team : -1;
  // Nobody receiving ends the run as well, so the next holder starts from 0 even if his team had
  // the puck before.
  if (team < 0 || team != lastHolderTeam) runFrames = 0;
  lastHolderTeam = team;
  PUCKCTL_SetReceived(holder);
}

void CPuckReceive::DoFrame() {
  if (!receiveHolder) return;
  ++receiveFrames;
  ++runFrames;
  PUCKCTL_Recover(receiveHolder);
}

Skater* CPuckReceive::Holder() { return receiveHolder; }

int32_t CPuckReceive::FrameCount() { return receiveFrames; }

int32_t CPuckReceive::RunCount() { return runFrames; }

void PUCK_SetIceFriction(float secondsLeft, float periodSeconds) {
  frictionTerm = CPuckTrajectory::IceFrictionAt(secondsLeft, periodSeconds);
  if (CPuckTrajectory* trajectory = PUCKTRJ_Get()) trajectory->puck.iceFriction = frictionTerm;
}

float PUCK_GetFrictionTerm() { return frictionTerm; }

void PUCK_CountPossession(bool playLive, bool carried) {
  if (!playLive) {
    possessionFrames = 0;
  } else if (carried) {
    // A change of state jumps straight to 1 or -1: after 12 carried frames the first loose frame
    // gives -1, not 11.
    possessionFrames = possessionFrames > 0 ? possessionFrames + 1 : 1;
  } else {
    possessionFrames = possessionFrames < 0 ? possessionFrames - 1 : -1;
  }
}

int32_t PUCK_GetPossessionFrames() { return possessionFrames; }

void PUCK_ResetPossession() {
  possessionFrames = 0;
  PUCK_ResetPickupFrames();
}

int32_t PUCK_GetPickupDelay() {
  const tPuck* puck = AI_GetPuck();
  // 0 means either that no wait is left or that there is no puck.
  return puck ? puck->fields.frameCountdown : 0;
}
