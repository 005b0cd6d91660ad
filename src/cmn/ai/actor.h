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

// On-ice slots: 0 to 5 team 0 (slot 0 the goalie position), 6 to 11 team 1,
// 12 spare. A desired slot names the player (handle, -1 none) and the role
// (255 none) that should take the slot.
constexpr int ACTOR_SLOTS = 13;
constexpr int ACTOR_TEAM_SLOTS = 6;
void ACTOR_SetDesiredSlot(int slot, int handle, int role);
void ACTOR_ClearDesiredSlots();
int ACTOR_GetDesiredSlot(int slot, int* role = nullptr);
// The slot's current player and role.
int ACTOR_GetSlot(int slot, int* role = nullptr);
// The per-step slot update: players take their desired slots; true when a
// slot changed (the on-ice lists must be rebuilt).
bool ACTOR_UpdateSlots();
void ACTOR_ResetSlots();
// The actors' collision groups, each AI frame.
void ACTOR_UpdateCollisionGroups();
