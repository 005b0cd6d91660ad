#pragma once
// The puck services the director steps: the pass-receive records, the ice
// friction of the puck's glide and its possession counter.

#include <cstdint>

struct Skater;

// The puck-control record of the match: who holds the puck, the frames since
// he received it and the frames of the team's possession run. The control
// value lives in the holder's Skater record (its upkeep is in the fouls).
class CPuckReceive {
 public:
  // No holder, both counts 0.
  static void Reset();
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
  // Takes control from the holder; below 0 he loses the puck.
  static void Lose(float amount);
  // The holder's control, 0 without a holder.
  static float GetControl();
};

// The ice friction of the puck's glide by the period clock (the director
// sets it each AI frame): kept here and given to the match puck's trajectory.
void PUCK_SetIceFriction(float secondsLeft, float periodSeconds);
float PUCK_GetFrictionTerm();

// The possession counter: up while the puck is carried, down while it is
// loose, 0 while play is stopped. Counted once per AI frame.
void PUCK_CountPossession(bool playLive, bool carried);
int32_t PUCK_GetPossessionFrames();
// Also forgets the players' pickup frames (match set-up).
void PUCK_ResetPossession();

// The frames left before the loose puck may be picked up (1000 after it left play).
int32_t PUCK_GetPickupDelay();
