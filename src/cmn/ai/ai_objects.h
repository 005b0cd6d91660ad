#pragma once
// The match world's life at the director's steps: the 47 objects built at
// the match set-up, cleared and bound at the period-0 start, released at the
// match end; the trajectories the render scene follows.

#include "anim/trajectory/trajectory.h"
#include "cmn/ai/locomotion/locomotion.h"

class CAIObject;
class CLocomotion;
class CTactician;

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

// The object's tactician and locomotion record (null without their pools).
CTactician* AI_GetTactician(const CAIObject* object);
CLocomotion* AI_GetLocomotion(const CAIObject* object);
// An action's animation: the object's locomotion switches to the animation
// state and starts it; SetLocomotionStateTimed takes the blend of the tuning record.
void AI_SetLocomotionState(CAIObject* object, int animation, int mode, float rate, float offset, float blend,
                           LocoEndCallback endCallback, LocoUpdateCallback updateCallback);
void AI_SetLocomotionStateTimed(CAIObject* object, int animation, int mode, LocoEndCallback endCallback,
                                LocoUpdateCallback updateCallback, float rate, float offset);
