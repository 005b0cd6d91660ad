#pragma once
// User-to-player assignment: up to twelve user controllers take part in a
// match, each on one team. Each controller record binds its controller to
// the player it steers: a fixed on-ice position when the controller was set
// up that way, else the player the situation picks (the puck receiver, the
// switch candidate, the fighter, the faceoff man, the shootout shooter). Once
// a frame the controlled players and their indicators are recorded for the
// replays (data provider "Userass"); after a restore the short restart
// sequence makes both lines ready before play goes on.
//
// AI object indices: the players' skater handles 0 to 39, the referee 40.

#include <cstddef>
#include <cstdint>

constexpr int USERASS_CONTROLLERS = 12;
constexpr int USERASS_TEAM_CONTROLLERS = 6;
constexpr int USERASS_OBJECTS = 47;
// Button-flag bits of a controller record's seventh word.
constexpr uint32_t USERASS_NEXT_RECEIVER = 1u << 9;
constexpr uint32_t USERASS_BURST = 1u << 11;
constexpr uint8_t USERASS_NO_OWNER = 255;

// One controller record; the twelve fill the play record's controller
// assignment place.
struct UserController {
  int8_t team;           // 0 or 1, -1 when the controller takes no part
  uint8_t number;        // its own index 0 to 11
  int8_t object;         // the AI object it steers, -1 none
  int8_t fixedPosition;  // the team's on-ice slot 0 to 5 it always steers, -1 free
  uint32_t words[8];     // the input record's words, named below
  uint8_t spare[16];     // spare[0]: the switch mode

  // The user controls' input record: buttons of the step before, presses
  // latched while held, the charge start, press and right-stick deke times
  // (simulation clock), the flags and the aim sector.
  uint32_t& PreviousButtons() { return words[0]; }
  uint32_t& Latched() { return words[1]; }
  int32_t& ChargeStart() { return reinterpret_cast<int32_t&>(words[2]); }
  int32_t& PressTime() { return reinterpret_cast<int32_t&>(words[3]); }
  int32_t& DekeTime() { return reinterpret_cast<int32_t&>(words[4]); }
  uint32_t& Buttons() { return words[6]; }
  uint32_t& Flags() { return words[6]; }
  int32_t& AimSector() { return reinterpret_cast<int32_t&>(words[7]); }
  // Negative: the switch button switches players; else it calls for a pass.
  int8_t& SwitchMode() { return reinterpret_cast<int8_t&>(spare[0]); }
};
static_assert(sizeof(UserController) == 52 && offsetof(UserController, words) == 4);
static_assert(USERASS_CONTROLLERS * sizeof(UserController) == 624);

UserController* USERASS_Controller(int number);

// Match start: the "Userass" replay provider registered, every record reset
// (number = index, team, object and position -1, words 0), no object steered,
// both team input slots unowned, auto-update off, the restart sequence idle.
void USERASS_Init();
// Clears the eight words of every record.
void USERASS_ClearControllerWords();

// The input frame's view the frame step fills: the controller mask (bit i:
// controller i has a device this step) and each controller's option byte
// (bit 1: fixed position).
void USERASS_SetDevices(uint16_t mask, const uint8_t options[USERASS_CONTROLLERS]);
// Controllers of the current input frame join their team (i div 6), with
// the fixed position of the table when their option asks for it; the others
// are released and cleared. Only bits 0 to 11 of the mask name controllers.
void USERASS_AssignDevices();
// The controller slot bookkeeping of an AI frame: the devices of the current
// input frame (its controller mask and each slot's options), then their teams.
void USERASS_UpdateSlots();

// 1 when the controller now steers the object; 0 when another controller
// steers it, a fight forbids it, or either is unknown.
int USERASS_Bind(int object, UserController* controller);
void USERASS_Release(UserController* controller);
// Every object freed (its controller byte -1) and every record steering nothing.
void USERASS_ReleaseAll();
// A player of a team with user controllers received the puck.
void USERASS_AutoAssign(int object);
// A computer player of a team with user controllers starts a solver move:
// the user who asked to receive next, else the nearest, takes him over.
void USERASS_HandOverToMover(int object);
void USERASS_SwitchPlayer(UserController* controller);
// The user's switches: to the next eligible skater (USERASS_SwitchPlayer),
// to the first player of his team's in-position list while the computer
// steers him, to the first computer-steered player carrying the switch mark.
void USERASS_SwitchNext(UserController* controller);
void USERASS_SwitchToFirst(UserController* controller);
void USERASS_SwitchToMarked(UserController* controller);
void USERASS_SwitchForObject(int object);
// The per-controller step (the situation's player for one controller).
void USERASS_StepController(UserController* controller);
// Once per AI frame: the controllers follow the situation, then the frame's
// indicator record is made (USERASS_RecordFrame).
void USERASS_Update();
// Switching auto-update on renumbers the records (USERASS_Renumber).
void USERASS_SetAutoUpdate(bool on);
// Every record's number becomes its index again (after a restore).
void USERASS_Renumber();
bool USERASS_IsAutoUpdate();
void USERASS_SetTeamInputOwner(int controller, int team);
// The controller steering the object, -1 none.
int USERASS_ObjectController(int object);
// The team's switch candidate (first eligible player of its in-position
// list), remembered as its last switch; -1 none.
int USERASS_SwitchCandidate(int team);
// Once per step: the switch countdowns; at 0 the remembered players are forgotten.
void USERASS_CountDownSwitches();
// The number of user controllers on the team's side.
int USERASS_GetTeamController(int team);

// Where an object stands on the ground (x, z); false when it has no place.
// Tests install their own source, null puts the figures' trajectories back.
using UserassGroundPosition = bool (*)(int object, float* x, float* z);
void USERASS_SetPositionSource(UserassGroundPosition source);
// The mean ground position of the controlled players; the puck's when none.
void USERASS_ControlledCentroid(float point[3]);

// The indicator record of a frame and what the scene is handed to draw it.
constexpr int USERASS_MAX_LISTED = 15;
struct UserassEntry {
  int8_t controller;
  uint8_t object;
  uint8_t carrier;
  uint8_t strength;  // 0..1 times 127, truncated
};
struct UserassIndicator {
  int object;
  uint32_t flags;  // bit 0 carrier, 1/2/6/7 the player's state, 3 hero
  float strength;
  int nameStyle;
};
// The indicator scope (1: every player of a team with user controllers, 2:
// every player, else only steered players and the carrier) and name style.
void USERASS_SetIndicatorOptions(int scope, int nameStyle);
// Once per AI frame: the record of this frame, drawn and submitted.
void USERASS_RecordFrame();
// The provider's playback: the recorded entries drawn again.
void USERASS_PlayBack(const void* record, int size);
// What was last handed to the scene.
int USERASS_Indicators(const UserassIndicator** list);
// Strength of the puck carrier from the puck prediction's speed factor.
float USERASS_CarrierStrength(float speedFactor, int difficulty, int controller);

// The restart sequence after a restore: state 1 starts it.
void USERASS_BeginRestartSequence();
void USERASS_RestartSequence();
int USERASS_RestartState();
// The teams' readiness the restart sequence waits for, and its skip flag.
void USERASS_SetTeamReady(int team, bool ready);
void USERASS_SetRestartSkip();

// Controller commands of kind 26 (the user-assignment command chunk): the
// record is kept as it came.
constexpr int USERASS_COMMAND_BYTES = 204;
bool USERASS_HandleCommand(const uint8_t* record, int size);
const uint8_t* USERASS_LastCommand(int* size);
int USERASS_CommandCount();
void USERASS_Reset();

// Inside the assignment: the replay provider's and the restart sequence's
// match-start resets (USERASS_Init runs both).
void USERASS_InitRecording();
void USERASS_ResetRestartSequence();
