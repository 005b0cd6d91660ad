#pragma once
// The objects of the match world (players, puck, nets) and the trajectories
// the render scene follows.

#include "anim/trajectory/trajectory.h"

constexpr int AI_OBJECTS = 47;

// Creates the objects of the match world.
void AI_InitObjects();
bool AI_ObjectsExist();
// Null before AI_InitObjects.
CTrajectory* AI_GetPuckTrajectory();
// Net 0 or 1; null outside or before AI_InitObjects.
CTrajectory* AI_GetNetTrajectory(int net);
// Every object cleared, then bound again to its records (the world reset).
void AI_ResetObjects();
// The referee takes part again (a restored match past period 0).
void AI_SetRefereeActive();
bool AI_IsRefereeActive();
// The objects are released at the match end.
void AI_ShutdownObjects();
