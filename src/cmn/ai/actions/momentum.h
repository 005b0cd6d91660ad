#pragma once
// Team momentum: a value per team, 0 to 1000, in the game state. Game events
// push it up or down through the momentum slider s (bits 2-5 of the rules
// word: a change d moves it by (20 - s) d / 20), a team that crosses the
// threshold upward jumps 360 more, and a team at or above it decays by one
// step a frame while play is live.

#include <cstdint>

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
