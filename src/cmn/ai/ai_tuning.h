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
  // The two-player animations: steps looked ahead when two players' situation
  // is described, and the distance from the boards (in feet) within which a
  // receiver counts as near them.
  float twoPlayerLookAhead;
  float twoPlayerBoardMargin;
  // The computer carrier's decisions: the pass range behind which a team-mate
  // behind him costs the play's penalty; the frames a fresh receiver waits
  // before he may pass and before he may hold or skate; the frames within
  // which a solver move's key frame holds back a pass; the deke chance in
  // 100 and the rating 8 a computer carrier must beat for either deke gate
  // (the goalie's hold limit is the goalie record's).
  float passRange;
  int32_t passWaitFrames;
  int32_t actWaitFrames;
  float passDelay;
  int32_t dekePercent;
  int32_t dekeLimitA;
  int32_t dekeLimitB;
  // The goalie record: 23 consecutive values (indexes 11, 20 and 21 whole
  // numbers). The stance and pose code reads the named ones; the others are
  // kept for the record's layout and read by no routine yet.
  float goalieRecoveryReach;      // 0: reach of a down goalie's recovery
  float goalieIdleTurnLimit;      // 1: turn limit of the idle stances, degrees
  float goalieValue2;
  float goalieMoveLateral;        // 3: lateral target of the stance moves (x 4)
  float goalieValue4;
  float goalieSlideThreshold;     // 5: a down goalie slides toward a target this far (x 4)
  float goaliePuckReach;          // 6: puck reach used by shooting
  float goalieValue7;
  float goalieValue8;
  float goalieValue9;
  float goalieValue10;
  int32_t goalieValue11;
  float goalieTargetOffset;       // 12: largest sideways offset of the positioning target
  float goaliePost8X;             // 13, 14: post target of stance 8 (x 4)
  float goaliePost8Z;
  float goaliePost7X;             // 15, 16: post target of stance 7 (x 4)
  float goaliePost7Z;
  float goalieValue17;
  float goalieDropPrediction;     // 18: prediction time of the going-down move
  float goalieLateralTolerance;   // 19: sideways drift a goalie tolerates before a lateral move
  int32_t goalieHoldLimit;        // 20: frames a goalie may hold the puck
  int32_t goalieValue21;
  float goalieValue22;
  // The goalie's shot reading: the weights of the shot's speed, distance,
  // shooter, angle and condition scores at the difficulty level (they add up
  // to 1), the outcome bias of the slider in bits 20-23 of the second slider
  // word, the outcome range, the off-zone and post percentages, and the two
  // noise divisors of the save test.
  float shotSpeedWeight;
  float shotDistanceWeight;
  float shotShooterWeight;
  float shotAngleWeight;
  float shotConditionWeight;
  int32_t shotOutcomeBias;
  int32_t shotOutcomeRange;
  int32_t shotOffZonePercent;
  int32_t shotPostPercent;
  int32_t shotNoiseDivisor1;
  int32_t shotNoiseDivisor2;
  // The defensive coverage, in feet: the close-cover radius without and with
  // a puck carrier, the net guard, the threat offset and the tight cover; the
  // threat weight of the carrier or his team's puck chaser.
  float coverCloseFeet;
  float coverCloseCarrierFeet;
  float netGuardFeet;
  float threatOffsetFeet;
  float tightCoverFeet;
  float carrierThreatWeight;
  // The offensive coach: frames of the zone-entry play after an entry.
  int32_t zoneEntryFrames;
  // The zone strategies: the key player reaches a route point once his
  // squared distance to it falls below this.
  float routeArrival;
  // Fouls and puck control: the foul threshold's base and step per penalty
  // setting; the holder's receive base, control maximum, recovery per frame,
  // the pressure range and floor in rink units, the pressure factor and the
  // frames the holder waits after losing the puck.
  float foulThresholdBase;
  float foulThresholdStep;
  float receiveBase;
  float controlMaximum;
  float controlRecovery;
  float pressureRange;
  float pressureFloor;
  float pressureFactor;
  int32_t controlLossCountdown;
  // The fights: the goalie-fight and instigator chances (per cent), the
  // puck-holding frames an instigator call needs, the punch keys' cooldown.
  int32_t goalieFightChance;
  int32_t instigatorChance;
  int32_t instigatorPuckFrames;
  int32_t fightActionCooldown;
  // A loose helmet's bounce: restitution and the ice's and boards' friction.
  float helmetRestitution;
  float helmetIceFriction;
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
