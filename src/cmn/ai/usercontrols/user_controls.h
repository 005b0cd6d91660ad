#pragma once
// The user player controls: each step every player a user steers turns his
// controller's decoded input into actions, by his situation (fighting, at a
// faceoff, a goalie with or without the puck, a carrier, a deke under way, a
// skater without the puck), with the press timing and charges kept in the
// controller's input record.

#include <cstdint>

class CAIObject;
struct UserController;

// Per step for every player: the computer's players get a cleared input;
// a user's player reads his controller and is dispatched.
void USERCTL_Update(CAIObject* player);
void USERCTL_Dispatch(CAIObject* player);

void USERCTL_SkaterControls(CAIObject* player, UserController* record);
void USERCTL_CarrierControls(CAIObject* player, UserController* record);
void USERCTL_FreeSkaterControls(CAIObject* player, UserController* record);
void USERCTL_DekeControls(CAIObject* player, UserController* record);
void USERCTL_GoalieControls(CAIObject* player, UserController* record);
void USERCTL_GoalieWithPuck(CAIObject* player, UserController* record);
void USERCTL_GoalieWithoutPuck(CAIObject* player, UserController* record);
void USERCTL_FaceoffControls(CAIObject* player, UserController* record);
void USERCTL_FightControls(CAIObject* player, UserController* record);

// Clears the deke flags of the record of the player's controller.
void USERCTL_ClearDekeFlags(CAIObject* player);
// Game event 10 with the handle and 1 - side.
void USERCTL_BroadcastDekeSide(int handle, int side);

// The charges the handlers set on the player: the speed burst and the pass
// (0 to 1); 0 for a handle outside 0-46.
float USERCTL_BurstCharge(int handle);
float USERCTL_PassCharge(int handle);
// The team's time stamp taken by the time-stamp button (0 unset).
int32_t USERCTL_TeamTimeStamp(int team);
// The player the controller last passed with through the pass buttons
// (-1 none or outside 0-11).
int USERCTL_LastPasser(int controller);
// The user who made a pass with this player: the controller steering him,
// else the controller whose last pass he made (the user may have been handed
// the pass's receiver as his move to take it began); -1 none.
int USERCTL_PassMaker(int passer);
// Charges, stamps and the step inputs cleared (match start, tests).
void USERCTL_Reset();
// The user's goalie freezes a puck he keeps this many receive frames.
constexpr int32_t USERCTL_GOALIE_FREEZE_FRAMES = 80 - 30;
