#pragma once
// The rink-line rules: offside at the attacking blue line (delayed, with a
// pending signal), the two-line pass across the centre line, icing (touch,
// no-touch and the hybrid), the goalie holding the puck, the end of a
// shootout attempt and the delayed whistle; and goals with their record.
// The rules state lives in the play record (PLAY_GLOB::rules).
//
// The rules see the match world through RulesWorld: the puck, the players on
// the ice with their body and skate positions, the goalies in net, the
// shared shot record (cmn/ai/shots). The match world fills it each simulation step.

#include <cstdint>

#include "cmn/ai/world/vector3.h"

constexpr int RULES_PLAYERS = 41;  // skater handles 0 to 40 (40 the referee)
constexpr int RULES_NO_PLAYER = -1;

struct RulesPlayer {
  uint8_t onIce = 0;
  uint8_t goalie = 0;
  uint8_t role = 1;      // 0 goalie
  uint8_t roleSlot = 0;  // bit of the two-line receivers byte, 0 to 7
  int32_t goalieState = 0;
  CFVector3 body{};
  CFVector3 skate[2]{};  // bones 5 and 6 of the skeleton, world positions
  float heading = 0.0f;      // radians, 0 along +z, π/2 along +x
  uint32_t controlWord = 0;  // the player object's control word
};

struct RulesPuck {
  CFVector3 position{};  // y is the height
  float speed = 0.0f;
  uint8_t breakaway = 0;
  // The loose-puck hold: non-zero while a loose puck may not be picked up.
  uint8_t looseHold = 0;
  int32_t holdCounter = 0;
};

struct RulesWorld {
  RulesPuck puck;
  RulesPlayer players[RULES_PLAYERS];
  int32_t carrier = RULES_NO_PLAYER;
  int32_t previousCarrier = RULES_NO_PLAYER;
  int32_t goalieInNet[2] = {RULES_NO_PLAYER, RULES_NO_PLAYER};  // position 0 of each team's table
  int32_t positionFour[2] = {RULES_NO_PLAYER, RULES_NO_PLAYER};
  int32_t assists[2][2] = {{RULES_NO_PLAYER, RULES_NO_PLAYER}, {RULES_NO_PLAYER, RULES_NO_PLAYER}};
  int32_t holdDeadline = 0;  // AI frame after which a goalie holding the puck is whistled
  float netZ[2] = {4176.0f, -4176.0f};
  uint8_t refereeSignal = 0;
  // The pending stoppage's count of possession changes (a penalty shot or shootout attempt).
  int32_t possessionChanges = 0;
  bool modifierNoOffside = false;
};

// The world the rules read (one per match, reset by RULES_ResetWorld).
RulesWorld& RULES_World();
void RULES_ResetWorld();

// The team (0 or 1) of a skater handle, -1 for the referee or none.
int RULES_TeamOf(int player);

void RULES_Update();
void RULES_OnPuckTouched(int player);
void RULES_OnPuckReleased();
void RULES_OnPuckShotOrPassed(int player);
// The match world's names for the release, and for the touch of a puck nobody owns.
inline void RULES_OnPuckRelease() { RULES_OnPuckReleased(); }
inline void RULES_NotePuckTouch(int player) { RULES_OnPuckShotOrPassed(player); }
void RULES_OnGoal(int net);
void RULES_ResetForFaceoff();
bool RULES_IsIcingAgainst(int team);
bool RULES_IsWhistlePending();
// A player of the attacking team stands past the blue line ahead of the
// puck, the offside call held until the puck enters the zone.
bool RULES_IsOffsideDelayed();
// The match world's name for the same test (the pending-stoppage byte is not 0).
inline bool GAMEFLOW_IsStoppagePending() { return RULES_IsWhistlePending(); }
bool RULES_IsPuckInEndZone();
bool RULES_IsPlayerPastLine(int player, float line, bool entering);
// Zone 1 to 8 of a player seen by the team attacking the defending team
// (-1: the current attacking team); -1 on a zone border.
int RULES_GetZone(int player, int defendingTeam);
int RULES_CountOpponentsAhead(int player, int team);
void RULES_SignalOffside(bool on);
void RULES_SignalIcing(bool on);
