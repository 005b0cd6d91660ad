#pragma once
// The user controls' input: each step a controller's two input words are
// decoded into what the player's handlers read (buttons held, pressed and
// released, the aim, the second direction and the right stick), with the
// press timing kept in the controller's input record. The action table names
// the button of each use.

#include <cstdint>

class CAIObject;
struct UserController;

// Input-record flags.
constexpr uint32_t USERCTL_CHARGING = 0x1;       // charging a pass or a clear
constexpr uint32_t USERCTL_BUTTON_DEKE = 0x80;
constexpr uint32_t USERCTL_STICK_DEKE = 0x100;
constexpr uint32_t USERCTL_DEKE = USERCTL_BUTTON_DEKE | USERCTL_STICK_DEKE;
constexpr uint32_t USERCTL_SWITCH_PRESSED = 0x400;
constexpr uint32_t USERCTL_BURST = 0x800;
constexpr uint32_t USERCTL_STICK_MOVE = 0x1000;

// A tap is a press released within 6 steps of the simulation clock.
constexpr int32_t USERCTL_TAP_TIME = 6 * 330;
constexpr float USERCTL_CLOCK_SECOND = 9900.0f;
constexpr float USERCTL_PASS_CHARGE_TIME = 6600.0f;
// Game modifier 9 turns every aim half a turn.
constexpr int USERCTL_REVERSE_AIM_MODIFIER = 9;

// One step's decoded input of a controller (all 0 for the computer's players).
struct UserInput {
  uint32_t held = 0;
  uint32_t pressed = 0;
  uint32_t released = 0;
  int32_t aimDirection = 0;  // 1/256 of a turn
  int32_t aimMode = 0;       // 0 no aim input
  int32_t aimModeCopy = 0;   // 3 while the aim override is held with aim input
  int32_t secondDirection = 0;
  int32_t stickDirection = 0;
  int32_t stickDeflection = 0;
};

// The action table's uses, in its order.
enum UserAction {
  UA_FIGHT1_FIRST,
  UA_SPEED_BURST,
  UA_CARRIER_ONE_TIMER,
  UA_BRACE,
  UA_MODIFIER,
  UA_SWEEP,
  UA_BODY_CHECK,
  UA_GOALIE_SWITCH,
  UA_POKE,
  UA_SIDE_DEKE,
  UA_BUTTON_DEKE,
  UA_TIME_STAMP,
  UA_AIM_OVERRIDE,
  UA_STICK_CHECK,
  UA_SKIP,
  UA_FIGHT2_FIRST,
  UA_FIGHT1_SECOND,
  UA_GOALIE_POKE,
  UA_SHOOT,
  UA_FIGHT2_SECOND,
  UA_CALL_FOR_PASS,
  UA_SWITCH_PLAYER,
  UA_FACEOFF_DRAW,
  UA_SAUCER_PASS,
  UA_GROUND_PASS,
  UA_COUNT
};
static_assert(UA_COUNT == 25);

// Fills the action table, then the deke sectors (USERAIM_InitSectors).
void USERCTL_InitButtons();
// The button bits of a use; 0 for a use outside the table.
uint32_t USERCTL_Button(int action);

// Decodes the controller's words of the current input frame into the
// controller's step input and updates its record's previous buttons and
// latched presses. A controller outside 0-11 or without a record reads as
// nothing (reported).
UserInput USERCTL_ReadPad(int controller);
// The same from two given words, for the record given.
UserInput USERCTL_DecodeWords(uint32_t word0, uint32_t word1, UserController* record);

// The step input of a player handle (0-46), as the handlers and the aim
// helpers read it; a handle outside reads as nothing.
const UserInput& USERCTL_PlayerInput(int handle);
void USERCTL_SetPlayerInput(int handle, const UserInput& input);
// The input record of the controller steering the player; none for the
// computer's players and for a controller byte outside the slots.
UserController* USERCTL_RecordOf(const CAIObject* player);
// Every player's step input cleared (match start, tests).
void USERCTL_ClearInputs();
