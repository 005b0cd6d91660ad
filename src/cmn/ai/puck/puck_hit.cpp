// Least puck-control losses: a hit is only counted until the control value comes with the fouls.
#include "cmn/ai/puck/puck.h"
#include "cmn/ai/puck/puck_hit.h"

#include "cmn/ai/skaters/skaters.h"

namespace {
int32_t hits = 0;
int32_t lastHitType = -1;
}  // namespace

void CPuckReceive::OnHit(int type) {
  const Skater* holder = Holder();
  if (!holder || SKATER_IsGoalie(holder->handle)) return;
  ++hits;
  lastHitType = type;
}

int32_t PUCK_GetHitCount() { return hits; }

int32_t PUCK_GetLastHitType() { return lastHitType; }
