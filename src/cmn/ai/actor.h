#pragma once
// The actors: the players' animated bodies as the match drives them.

constexpr int ACTOR_PLAYERS = 40;

// Sets up the players' collision shapes.
void Actor_InitCollision();
// Sets the actors up for the match.
void ACTOR_Initialise();
// The big-head switches: every player's big-head animation flag, and every
// player's animation request value.
void ACTOR_SetBigHeadMode(bool on);
void ACTOR_SetAnimRequest(float value);
bool ACTOR_IsBigHead(int player);
float ACTOR_AnimRequest(int player);
bool ACTOR_IsCollisionReady();
bool ACTOR_IsInitialised();
