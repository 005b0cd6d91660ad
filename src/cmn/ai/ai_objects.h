#pragma once
// The match world's life at the director's steps: the 47 objects built at
// the match set-up, cleared and bound at the period-0 start, released at the
// match end; the trajectories the render scene follows.

#include "anim/trajectory/trajectory.h"

constexpr int AI_OBJECTS = 47;

// Builds the 47 objects and their tables and makes the puck the last part of
// the match-state snapshots; a failed allocation leaves no world and reports it.
void AI_InitObjects();
bool AI_ObjectsExist();
// Null without a world.
CTrajectory* AI_GetPuckTrajectory();
// Net 0 (handle 44) or 1 (handle 45); null outside or without a world.
CTrajectory* AI_GetNetTrajectory(int net);
// The period-0 start: every object cleared, then bound, and the world listed
// on the general channel.
void AI_ResetObjects();
// The referee takes part again (a restored match past period 0).
void AI_SetRefereeActive();
bool AI_IsRefereeActive();
// The objects are released at the match end.
void AI_ShutdownObjects();
