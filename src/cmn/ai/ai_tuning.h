#pragma once
// MatchTuning: the gameplay tuning record of the match AI by name, filled at
// match start by SLIDERS_ApplyMatchTuning. Every value comes from one table
// (ai_tuning.cpp): a constant, or a slot of the 405-slot slider record (whose
// slider picks one of eight entries). Each module of the match AI adds the
// values it reads to that table.

#include <cstdint>

struct MatchTuning {
  // The game flow's pauses after a whistle and after a goal, in AI frames.
  int32_t stoppagePause;
  int32_t goalPause;
  // Frames before an animation's end at which it counts as near its end.
  float animationMargin;
  // The speed model of the tacticians: maximum speed (rating 0 fraction x
  // speedRatingFactor + baseSpeed) x speedScale x the team's bias factor;
  // acceleration from baseAcceleration and the rating 1 fraction; both
  // blended with the energy down to minEnergyFactor.
  float baseSpeed;
  float speedRatingFactor;
  float speedScale;
  float minEnergyFactor;
  float baseAcceleration;
  float accelerationRatingFactor;
  float sprintAccelerationFactor;
  // A user player's steering turn, degrees a step.
  float turnRate;
  // Frames before an animation's end at which its default end callback releases it.
  float releaseLead;
  // The puck settles below the stick height at speeds up to settle
  // allowance + 2 x the hardest pickup speed.
  float settleAllowance;
  float hardestPickupSpeed;
  float stickHeight;
  // AI frames after a release before the puck can be picked up.
  int32_t postReleaseDelay;
  // A skater reaches the puck within 48 x this.
  float reachFactor;
  float goalieReach;
  float gravity;
  // Degrees off the defended net within which a skater skates backward.
  float backwardSkatingAngle;
  // By the PuckFriction and PuckElasticity sliders.
  float puckFrictionScale;
  float puckRestitution;
  // Proximity radii in feet: a goalie's near and far, a skater's near and far.
  float goalieNearFeet;
  float goalieFarFeet;
  float skaterNearFeet;
  float skaterFarFeet;
  // An off-play idle turns with its animation while the speed is within this
  // margin of the root speed, else it slows by the factor each step.
  float idleSpeedMargin;
  float idleSpeedFactor;
  // Frames a user's one-timer request stays open.
  int32_t oneTimerWindow;
  // A board bounce keeps boardFriction of the puck's speed along the board
  // and returns boardElasticity of its speed into it (board level slider).
  float boardElasticity;
  float boardFriction;
  // A puck launched faster than this stays flat unless it is made to tumble.
  float flatPuckSpeed;
  // The puck physics: the body's contact response and its speed caps.
  float contactResponse;
  float maxGroundSpeed;
  float maxRisingSpeed;
  // A puck at least this fast may fly into the crowd, with a chance of the
  // leave-rink level (0-7) in 100 per board contact.
  float leaveRinkSpeed;
  int32_t leaveRinkLevel;
  // Base of the cap on a launch's lift.
  float lobLift;
  // Times the player's body size factor: stick pickup and hand catch radii.
  float stickReachFactor;
  float handReachFactor;
  // A slower loose puck is always taken when reached.
  float freePickupSpeed;
  // Frames after a pickup animation's start during which the pickup may land.
  float pickupWindow;
  // The pickup chance: weight of the speed term for the same team, and the
  // base of the rating weight.
  float sameTeamWeight;
  float ratingWeightBase;
  float deflectionGain;
  float deflectionSpeedUp;
  // Players within this distance of a carried puck meet the goalie sweep.
  float goalieSweepReach;
  // The animation solver: frames looked ahead, the scale on the hand and
  // stick reach, the squared speed from which a player counts as moving, the
  // squared distance to the attacked net of the near-net conditions, the blend
  // added against an opponent's pass, and whether a pickup or shot move may
  // hand the player to a user of his team (1).
  float solverLookAhead;
  float solverReachScale;
  float solverMovingSpeedSq;
  float solverConditionDistanceSq;
  float solverInterceptionBlend;
  int32_t solverUserSwitch;
  // The defensive coverage, in feet: the close-cover radius without and with
  // a puck carrier, the net guard, the threat offset and the tight cover; the
  // threat weight of the carrier or his team's puck chaser.
  float coverCloseFeet;
  float coverCloseCarrierFeet;
  float netGuardFeet;
  float threatOffsetFeet;
  float tightCoverFeet;
  float carrierThreatWeight;
};

// The base pickup chance of a difficulty level 0-3 (the hardest beyond).
float MATCHTUNING_GetPickupChance(int level);
// What a team loses of the pickup chance when it picks off a pass (none until
// the user-side pickup sliders land).
float MATCHTUNING_GetPickupPenalty(int team);

// The constants of the table with every slot value 0.
MatchTuning MATCHTUNING_Constants();
// The whole record: the constants and the slot values of the filled slider record.
void MATCHTUNING_Fill(MatchTuning* record);

// The match's record.
extern MatchTuning g_MatchTuning;
// The game flow's name for it.
extern MatchTuning& AI_Tuning;
