// Least match world: the objects exist with their trajectory records; nothing
// moves them yet.
#include "cmn/ai/ai_objects.h"

namespace {

constexpr int kPuckObject = 0;
constexpr int kFirstNetObject = 1;

bool created = false;
bool refereeActive = false;
CTrajectory trajectories[AI_OBJECTS];

}  // namespace

void AI_InitObjects() {
  for (CTrajectory& trajectory : trajectories) trajectory.Reset();
  created = true;
}

bool AI_ObjectsExist() { return created; }

CTrajectory* AI_GetPuckTrajectory() { return created ? &trajectories[kPuckObject] : nullptr; }

CTrajectory* AI_GetNetTrajectory(int net) {
  if (!created || (net != 0 && net != 1)) return nullptr;
  return &trajectories[kFirstNetObject + net];
}

void AI_ResetObjects() {
  for (CTrajectory& trajectory : trajectories) trajectory.Reset();
  refereeActive = false;
}

void AI_SetRefereeActive() { refereeActive = true; }

bool AI_IsRefereeActive() { return refereeActive; }

void AI_ShutdownObjects() {
  created = false;
  refereeActive = false;
}
