#pragma once
// The choreography: its set-up at the match start (the replay choreography
// manager of cmn/ai/choreo, then the locomotion pool), and the short scripted
// steps other modules give a player or the referee through three bytes of the
// object: the choreography flag, its phase and the hold flags.

#include "platform/math/angle.h"

class CAIObject;

// The set-up step: the replay choreography manager, then the locomotion pool.
void CHOREO_initialize();
bool CHOREO_isinitialized();

// The runner, each frame while the object's choreography flag is set: the
// hold flags must allow the object's controller, then the phase's step runs.
void AI_RunChoreography(CAIObject* object);
// The referee's phase-1 step begins (flag 1, phase 1, both controllers allowed).
void CHOREO_StartRefereeToSideline();
// Phase 1: the referee skates to the side boards at centre ice.
void CHOREO_RefereeToSideline(CAIObject* referee);
// Phase 2: a player skates to his bench door and steps off the ice.
void CHOREO_SkateToBench(CAIObject* player);
// A player changed off while on the ice skates to his bench door, where the
// phase-2 step takes over; true while this handles his frame (never while
// play is stopped, nor for the carrier or a player playing an action).
bool CHOREO_LeaveIce(CAIObject* player);
// Every active player on the ice who holds no desired slot leaves it.
void CHOREO_SendChangedPlayersOff();
// The follower skates to a point ahead of the leader (half their distance, at most 960).
void CHOREO_SendAhead(CAIObject* leader, CAIObject* follower, int speedClass);
