#pragma once
// The puck services the director steps: the predictor fed each AI frame, the
// pass-receive records, the friction term of the puck's glide and its
// possession counter.

#include <cstdint>

#include "cmn/ai/world/vector3.h"

class CPuckPredictor {
 public:
  // Takes the puck's position and velocity (per step) and the look-ahead in steps.
  static void Update(const CFVector3& position, const CFVector3& velocity, float horizon);
  // Where the puck will be after the look-ahead, moving as it does now.
  static CFVector3 PredictedPosition();
};

struct Skater;

// The puck-control record of the match: who holds the puck, the frames since
// he received it and the frames of the team's possession run. The control
// value and its losses come with the fouls.
class CPuckReceive {
 public:
  // No holder, both counts 0; no pass is on its way to a receiver.
  static void Reset();
  static int32_t PendingCount();
  // The holder received the puck: his count restarts, and the run too when
  // the puck comes from the other team (or from nobody).
  static void OnReceive(Skater* holder);
  // Once per AI frame while someone holds the puck.
  static void DoFrame();
  static Skater* Holder();
  static int32_t FrameCount();
  static int32_t RunCount();
  // A hit or action of the type costs the holder control (none for a goalie).
  static void OnHit(int type);
};

// The friction term of the puck's glide (set by the director each AI frame).
void PUCK_SetFrictionTerm(float term);
float PUCK_GetFrictionTerm();

// The possession counter: up while the puck is carried, down while it is
// loose, 0 while play is stopped. Counted once per AI frame.
void PUCK_CountPossession(bool playLive, bool carried);
int32_t PUCK_GetPossessionFrames();
void PUCK_ResetPossession();

// The frames left before the loose puck may be picked up (1000 after it left play).
int32_t PUCK_GetPickupDelay();
