#pragma once
// Team momentum: a value per team, 0 to 1000, in the game state. Game events
// push it up or down through the momentum slider s (bits 2-5 of the rules
// word: a change d moves it by (20 - s) d / 20), a team that crosses the
// threshold upward jumps 360 more, and a team at or above it decays by one
// step a frame while play is live.

#include <cstdint>

struct GameEvent;

constexpr int MOMENTUM_MAX = 1000;
constexpr int MOMENTUM_EVENT_KINDS = 18;
constexpr int32_t MOMENTUM_CROSSING_BONUS = 360;

// Team 0 or 1 (any other team reads as team 0): the value clamped to 0-1000.
int32_t MOMENTUM_Get(int team);
void MOMENTUM_Add(int team, int32_t delta);
// MOMENTUM_Add with the threshold crossings.
void MOMENTUM_Apply(int team, int32_t delta);
void MOMENTUM_Reset(int team);
void MOMENTUM_ResetAll();
// An event of kind 0-17 for team and the other team, by the event table,
// the settings' event base and the strength divisor; nothing in the shootout,
// nor while play is stopped unless the kind is 15, 16 or 17.
void AI_AddEventMomentum(int kind, int team);
// The per-frame decay while play is live.
void MOMENTUM_Decay();

// The director's names for the reset and the per-frame step.
inline void MOMENTUM_Clear() { MOMENTUM_ResetAll(); }
inline void MOMENTUM_Update() { MOMENTUM_Decay(); }

// The momentum listeners of the game events. A goal (kind 22) lights the lamp
// of the net on the puck's side; a counted goal, with the team objects' goals
// as the statistics counted them, gives code 2 for the match's first goal,
// else 1, 3, 0 for a lead of 1, 2, more; 6 for a tie; 4, 5, 0 for a team
// still 1, 2, more behind; a team two skaters down scoring adds code 7.
void MOMENTUM_OnGoal(const GameEvent& event);
// The score code of a goal after which the scorers have s goals and the others o.
int MOMENTUM_GoalCode(int s, int o);
// Kind 32: from the second period on, code 17 for both teams.
void MOMENTUM_OnGameStart(const GameEvent& event);
// Kind 45: code 14 for the injured player's team when he is a star, else 13.
void MOMENTUM_OnInjury(const GameEvent& event);
// Kind 47: code 15 for the whistled player's team for a cause above 20.
void MOMENTUM_OnFoulWhistle(const GameEvent& event);
// Kind 69: code 16 for team 0 on result 2, for team 1 on result 3.
void MOMENTUM_OnFightResult(const GameEvent& event);
