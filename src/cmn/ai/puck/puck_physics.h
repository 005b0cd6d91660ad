#pragma once
// The puck's contacts and launches: its rigid body's contact step, the launch
// and ballistic helpers, bounces off the boards and glass, flights into the
// crowd and over the glass, the deflection chance off a player and the chance
// that a player takes a loose puck.

#include <cstdint>

#include "cmn/ai/world/vector3.h"
#include "platform/math/angle.h"

class tPuck;

// Every whistle raised by the puck keeps it out of play this many frames.
constexpr int32_t PUCK_OUT_OF_PLAY_FRAMES = 1000;
// One unit a step in miles per hour.
constexpr float PUCK_MPH_PER_UNIT = 0.42613637f;

// One contact step of the puck's body over the contacts a group reported:
// back to the first impact, bounced, capped. True when the body had sunk
// below the rest height (it is put back on the ice, still).
bool PUCK_StepBody();

// The puck trajectory's ground speed and heading, then its vertical velocity vy.
void PUCK_SetMotion(tPuck* puck, CAngle heading, float speed, float vy);
// Sends the puck toward target at the ground speed; a raised target gets a
// lift, capped by a random share (80 to 99 %) of the lob lift. Clears the
// body's touched flag; a speed of 0 does nothing else.
void PUCK_LaunchAt(tPuck* puck, const CFVector3& target, float speed);
// The velocity of ground speed `speed` from `from` that falls onto `to`. False
// when the lift needed is above vyMax (out takes vyMax), and false with out
// unchanged when the ground distance or the speed is 0.
bool PUCK_BallisticVelocity(const CFVector3& from, const CFVector3& to, float speed, float vyMax, CFVector3* out);
// a + b t + g t^2 / 2 with the puck's gravity.
float PUCK_PredictAxis(float a, float b, float t);

// The velocity after a board bounce off the inward normal n: the tangential
// part times friction k, the normal part reversed times elasticity e.
CFVector3 PUCK_BoardBounce(const CFVector3& v, const CFVector3& n, float e, float k);
// The puck against the boards and glass: over the top (flagged for the
// whistle), into the crowd, or pushed out and bounced.
void PUCK_CollideBoards(tPuck* puck);
// A fast puck may fly into the crowd (whistle cause 12); true when it did.
bool PUCK_TryLeaveRink(tPuck* puck);
// The puck went over the glass: whistle cause 10.
void PUCK_WhistleOverBoards();

// The puck's path runs into the goal mouth of side 1 (z = 4176) or side 0
// (z = -4176): within 144 of the middle and below the crossbar (192).
bool PUCK_IsHeadingIntoGoal(int side);

// The chance in 1000 (0 to 999) that a player contact is a plain bounce
// rather than a controlled deflection, by the puck's speed and the player's skill.
int32_t PUCK_DeflectionChance(float speed, int skill);
// One draw of AI_Random(1000): a plain bounce when it is at most the chance.
bool PUCK_IsPlainBounce(int32_t chance);

// What the pickup chance of a reached loose puck depends on.
struct PuckPickupChance {
  float speed;                 // the puck's speed
  bool inPickupAction;         // the player's pickup action is under way
  bool positionFlag;           // the flag byte of the player's position record
  bool fromOtherTeam;          // the previous carrier belongs to the other team
  bool passWithTarget;         // a pass with a target is under way
  float teamPenalty;           // the player's team pickup penalty
  int difficulty;              // 0-3
  int rating;                  // the player's rating 8, 0-100
};
// Whether a skater who reached the loose puck takes it: free below the free
// pickup speed, else by a chance (one AI_Random(100) draw when below 1).
bool PUCK_PickupAllowed(const PuckPickupChance& in);
