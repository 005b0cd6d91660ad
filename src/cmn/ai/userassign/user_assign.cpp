/*
 * Decides which player each controller steers. A pairing is held twice, as the object in the
 * controller record and as the controller number in objectController, and USERASS_Bind and
 * USERASS_Release change both together. USERASS_UpdateSlots turns the input frame into teams and
 * options; USERASS_Update then moves the controllers according to fight, faceoff, stopped clock,
 * shootout or open play, and records the indicators. USERASS_Init must run first, since a zeroed
 * table would give every object to controller 0, and assignment stays off until
 * USERASS_SetAutoUpdate turns it on.
 */
#include "cmn/ai/userassign/user_assign.h"

#include <algorithm>
#include <cstring>

#include "anim/player/player_part.h"
#include "cmn/ai/actors/actor.h"
#include "cmn/ai/ai_objects.h"
#include "cmn/ai/coach.h"
#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/fights/fight.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/shots/shot_machine.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/sliders/sliders.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/usercontrols/user_controls.h"
#include "cmn/ai/usercontrols/user_input.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "platform/app/ctrl.h"
#include "platform/input/input_frame.h"
#include "platform/runtime/print.h"

namespace {
// The on-ice slot a controller with a fixed position steers, by its index
// within the team; the faceoff takes the team's players in the same order.
constexpr int kPositionOrder[USERASS_TEAM_CONTROLLERS] = {4, 3, 5, 1, 2, 0};
// A controller with this option stays with one on-ice slot and is left out of switching and
// hand-overs.
constexpr uint8_t kFixedPositionOption = 0x02;
// The switch button switches players.
constexpr uint8_t kSwitchOption = 0x01;
// The object number that the position source answers with the puck's trajectory instead of a
// player's.
constexpr int kPuckObject = 41;
constexpr int kSwitchCountdownSlot = 0;
constexpr int kInPosition = 2;

// The last two players offered for a switch, -1 for none, which are passed over until the
// countdown runs out. Repeated switches therefore move on through the team instead of going back
// and forth between two players.
struct TeamSwitch {
  int last[2] = {-1, -1};
  int countdown = 0;
};

// The controller number steering each object, -1 when free. It must agree with the object field of
// that controller's record.
int8_t objectController[USERASS_OBJECTS];
bool goalieControl[USERASS_OBJECTS];
TeamSwitch switches[2];
// Bit i stands for controller i.
uint16_t deviceMask = 0;
uint8_t deviceOptions[USERASS_CONTROLLERS] = {};

uint8_t lastCommand[USERASS_COMMAND_BYTES];
int lastSize = 0;
int commands = 0;

bool validObject(int object) { return object >= 0 && object < USERASS_OBJECTS; }
bool validTeam(int team) { return team == 0 || team == 1; }

// Uses the first key of the trajectory. On failure x and z are left as the caller set them, which
// USERASS_ControlledCentroid relies on.
bool trajectoryPosition(int object, float* x, float* z) {
  const CTrajectory* trajectory = object == kPuckObject ? AI_GetPuckTrajectory() : ANIM_GetPlayerTrajectory(object);
  if (!trajectory) return false;
  *x = trajectory->keys[0].x;
  *z = trajectory->keys[0].z;
  return true;
}
UserassGroundPosition positionSource = trajectoryPosition;

// On the ice and in position.
bool present(int object) {
  // Object numbers from SKATER_PLAYERS up have no skater record and count as not present.
  const Skater* record = object < SKATER_PLAYERS ? SKATER_Get(object) : nullptr;
  return record && record->presence == kInPosition;
}

// The player object's controller byte: the user's index, -1 the computer.
void setPlayerController(int object, int controller) {
  if (tPlayer* player = AI_GetPlayer(object)) player->canSkate.controller = int8_t(controller);
}

// A user takes the player over: his locomotion starts afresh for the user,
// and a skater without a solver move gives up any shot under way.
void takeControl(int object) {
  if (CLocomotion* loco = LOCO_Get(object)) loco->ResetForUser();
  const tPlayer* player = AI_GetPlayer(object);
  if (player && player->Kind() == AI_KIND_SKATER && !player->actionRecord)
    if (ShotMachine* machine = SHOTM_Get(object)) machine->Abort();
}

// Ignores an invalid number, so callers can pass a controller's object even when it is -1. The
// player's own controller byte is reset only if this table had him steered.
void freeObject(int object) {
  if (!validObject(object)) return;
  if (objectController[object] >= 0) setPlayerController(object, -1);
  objectController[object] = -1;
  goalieControl[object] = false;
}

// For a controller without a device or a team: with team -1 it is left out of every team's list
// until USERASS_AssignDevices gives it one again.
void releaseAndClear(UserController& controller) {
  USERASS_Release(&controller);
  controller.team = -1;
  std::memset(controller.words, 0, sizeof controller.words);
}

// Whom the controller steers when nothing else binds it.
void unbind(UserController& controller) {
  // The object must be freed before its number is forgotten, or it would stay marked as steered
  // with no controller pointing to it.
  freeObject(controller.object);
  controller.object = -1;
}

bool isFighter(int object) {
  int a = -1, b = -1;
  return FIGHT_GetFighters(&a, &b) && (object == a || object == b);
}

// The fighter belonging to the team, or -1 when there is no fight or neither man is of that team.
int teamFighter(int team) {
  int a = -1, b = -1;
  if (!FIGHT_GetFighters(&a, &b)) return -1;
  if (SKATER_TeamOf(a) == team) return a;
  return SKATER_TeamOf(b) == team ? b : -1;
}

// Both teams' slots lie in one row, team 1's starting at ACTOR_TEAM_SLOTS.
int slotPlayer(int team, int position) { return ACTOR_GetSlot(team * ACTOR_TEAM_SLOTS + position); }

// The team is used as an index here, so it must already be known to be 0 or 1.
bool ownsInput(const UserController& controller) {
  return g_AD.controllerScratch[controller.team] == controller.number;
}

// True only if the controller steers the object afterwards; a negative object, meaning nobody was
// found, is simply false.
bool bindIf(int object, UserController& controller) {
  return object >= 0 && USERASS_Bind(object, &controller) == 1;
}

bool stepFixed(UserController& controller) {
  const int team = controller.team;
  int player = slotPlayer(team, controller.fixedPosition);
  // Slot 0 may be empty; its controller then gets the extra attacker.
  if (player < 0 && controller.fixedPosition == 0) player = MATCH_GetOnIce(team).slots[ROLE_EXTRA_ATTACKER];
  return bindIf(player, controller);
}

// The first controller to step gets the player in slot 4 if he is present and free, the next one
// slot 3, and so on. The order in which controllers step therefore decides who takes which man.
bool stepFaceoff(UserController& controller) {
  for (int position : kPositionOrder) {
    const int player = slotPlayer(controller.team, position);
    if (player >= 0 && present(player) && objectController[player] < 0 && bindIf(player, controller)) return true;
  }
  return false;
}

// Outside a shootout only the team's input owner is served, and only when the shooter is on his
// team. In a shootout any controller may take the shooter, and the other team's controller takes
// its goalie. Bind refuses a player already taken, so a second controller of the team gets nobody.
bool stepClockStopped(UserController& controller) {
  const bool shootout = GAME_IsShootout();
  if (!shootout && !ownsInput(controller)) return false;
  // The match keeps the shooter as his handle.
  const Skater* shooter = SKATER_Get(int(GAME_GetShooter()));
  if (shooter && shooter->team == controller.team) return bindIf(shooter->handle, controller);
  return shootout && bindIf(MATCH_GetOnIce(controller.team).slots[ROLE_GOALIE], controller);
}

// The controllers of a team in number order.
int teamControllers(int team, UserController* list[USERASS_CONTROLLERS]) {
  int count = 0;
  for (int i = 0; i < USERASS_CONTROLLERS; ++i) {
    UserController* controller = USERASS_Controller(i);
    if (controller->team == team) list[count++] = controller;
  }
  return count;
}

// A controller without a valid team is released and cleared here instead of being stepped.
void stepOrRelease() {
  for (int i = 0; i < USERASS_CONTROLLERS; ++i) {
    UserController* controller = USERASS_Controller(i);
    if (validTeam(controller->team)) USERASS_StepController(controller);
    else releaseAndClear(*controller);
  }
}

// Each team's controllers from the counter's turn onward step first, so the
// turn decides who takes the faceoff man or the shooter.
void distributeByOrder(int counter, bool byPairs) {
  // With three controllers and a counter of 4 the turn is 4 % 3 = 1, so the second and third step
  // first. By pairs the counter is halved, so 2 and 3 both give turn 1.
  for (int team = 0; team < 2; ++team) {
    UserController* list[USERASS_CONTROLLERS];
    const int count = teamControllers(team, list);
    if (count == 0) continue;
    const int turn = (byPairs ? counter / 2 : counter) % count;
    // A negative counter can leave a negative remainder; it starts from the first controller.
    for (int m = std::max(turn, 0); m < count; ++m) USERASS_StepController(list[m]);
  }
  // The controllers before the turn now take what is left. Those just placed keep their players,
  // because a step changes nothing for a free controller whose player is present.
  stepOrRelease();
}

// The role and object records must exist before their fields are read. Goalies, steered players,
// players not in position and the last two offered are all passed over.
bool eligibleForSwitch(int handle, const TeamSwitch& memory) {
  const Skater* record = SKATER_Get(handle);
  if (!record || !record->role || !record->object) return false;
  const int state = record->object->state;
  return record->role->role != ROLE_GOALIE && objectController[handle] < 0 && state != 6 && state != 9 &&
         state != 10 && record->presence == kInPosition && handle != memory.last[0] && handle != memory.last[1];
}

// Left squared because it serves only to compare distances. An unknown position gives 0, which
// counts as nearest.
float squaredDistance(int a, int b) {
  float ax = 0, az = 0, bx = 0, bz = 0;
  if (!positionSource(a, &ax, &az) || !positionSource(b, &bx, &bz)) return 0.0f;
  return (ax - bx) * (ax - bx) + (az - bz) * (az - bz);
}
}  // namespace

UserController* USERASS_Controller(int number) {
  return number >= 0 && number < USERASS_CONTROLLERS ? &g_PlayGlob.assignment[number] : nullptr;
}

void USERASS_ClearControllerWords() {
  for (UserController& controller : g_PlayGlob.assignment) std::memset(controller.words, 0, sizeof controller.words);
}

// Null options clear every option. The values take effect at the next USERASS_AssignDevices.
void USERASS_SetDevices(uint16_t mask, const uint8_t options[USERASS_CONTROLLERS]) {
  deviceMask = mask;
  if (options) std::memcpy(deviceOptions, options, sizeof deviceOptions);
  else std::memset(deviceOptions, 0, sizeof deviceOptions);
}

// Sets team and options but binds nobody; that is left to USERASS_Update. With six controllers to
// a team, number 8 belongs to team 8 / 6 = 1 and, if fixed, takes kPositionOrder[8 % 6], slot 5. A
// controller whose bit is missing loses its player and its team.
void USERASS_AssignDevices() {
  for (int i = 0; i < USERASS_CONTROLLERS; ++i) {
    UserController& controller = g_PlayGlob.assignment[i];
    if (deviceMask & (1u << i)) {
      controller.team = int8_t(i / USERASS_TEAM_CONTROLLERS);
      controller.fixedPosition = (deviceOptions[i] & kFixedPositionOption)
                                     ? int8_t(kPositionOrder[i % USERASS_TEAM_CONTROLLERS])
                                     : int8_t(-1);
      controller.SwitchMode() = (deviceOptions[i] & kSwitchOption) ? int8_t(-1) : int8_t(0);
    } else {
      releaseAndClear(controller);
    }
  }
}

// The two low bits of each controller's word are the switch and fixed-position options; mask bits
// beyond the controllers are dropped.
void USERASS_UpdateSlots() {
  const uint8_t* frame = CTRL_currentframe();
  uint8_t options[USERASS_CONTROLLERS];
  for (int i = 0; i < USERASS_CONTROLLERS; ++i)
    options[i] = uint8_t(INPUTFRAME_Word(frame, i, 1) & 0x3);
  USERASS_SetDevices(INPUTFRAME_Mask(frame) & ((1u << USERASS_CONTROLLERS) - 1), options);
  USERASS_AssignDevices();
}

// Returns 1 if the controller steers the object afterwards. An object held by another controller
// is refused before anything changes. The controller's old player is let go before the fight
// check, so being refused a new player during a fight leaves it with nobody.
int USERASS_Bind(int object, UserController* controller) {
  if (!validObject(object) || !controller) return 0;
  if (objectController[object] >= 0 && objectController[object] != controller->number) return 0;
  if (controller->object >= 0 && controller->object != object) unbind(*controller);
  if (FIGHT_IsActive() && !isFighter(object)) return 0;
  // Must be worked out before the table is written. Binding the same pair again then returns 1
  // without restarting the player's movement or aborting his shot.
  const bool takeOver = objectController[object] != controller->number;
  objectController[object] = int8_t(controller->number);
  controller->object = int8_t(object);
  setPlayerController(object, controller->number);
  if (takeOver) takeControl(object);
  if (SKATER_IsGoalie(object)) goalieControl[object] = true;
  return 1;
}

// Also drops the fixed position and all held buttons, but keeps the team, so the controller can be
// bound again at once.
void USERASS_Release(UserController* controller) {
  if (!controller) return;
  unbind(*controller);
  controller->fixedPosition = -1;
  controller->Buttons() = 0;
}

// A snapshot restore brings back the controller records and the players'
// controller bytes of its moment, not this table of who steers whom: every
// object is freed, so no player stays bound to a user who no longer steers him.
void USERASS_ReleaseAll() {
  for (int object = 0; object < USERASS_OBJECTS; ++object) {
    // Written for every object, because freeObject resets the byte only where this table shows a
    // user, and a restored byte may be set on an object the table holds as free.
    setPlayerController(object, -1);
    freeObject(object);
  }
  // The fixed positions come back with the next USERASS_AssignDevices.
  for (UserController& controller : g_PlayGlob.assignment) {
    controller.object = -1;
    controller.fixedPosition = -1;
  }
}

namespace {

// A user of the object's team who is free to switch takes the object over:
// the one who asked to be the next receiver (his request used up), else the
// one whose player lies farthest (nearest when asked).
void handOver(int object, bool nearest) {
  const int team = SKATER_TeamOf(object);
  if (!validTeam(team) || objectController[object] >= 0) return;
  UserController* winner = nullptr;
  float best = -1.0f;
  for (UserController& controller : g_PlayGlob.assignment) {
    // A controller without a player has no position to measure from, and one with a fixed position
    // does not move.
    if (controller.team != team || controller.object < 0 || controller.fixedPosition >= 0) continue;
    // The first such controller in number order wins, whatever the distances; requests from later
    // ones stay pending.
    if (controller.Buttons() & USERASS_NEXT_RECEIVER) {
      controller.Buttons() &= ~USERASS_NEXT_RECEIVER;
      winner = &controller;
      break;
    }
    const float distance = squaredDistance(controller.object, object);
    // A negative best means nobody has been measured yet, so the first controller is taken in
    // either mode.
    if (best < 0.0f || (nearest ? distance < best : distance > best)) {
      best = distance;
      winner = &controller;
    }
  }
  if (!winner) return;
  // Releasing first frees the winner's old player and clears his buttons before the new pairing is
  // made.
  USERASS_Release(winner);
  USERASS_Bind(object, winner);
}

}  // namespace

// Of two users whose players are 10 and 30 away from the object, the one at 30 takes it over.
void USERASS_AutoAssign(int object) { handOver(object, false); }

// Of two users whose players are 10 and 30 away, the one at 10 takes it over.
void USERASS_HandOverToMover(int object) { handOver(object, true); }

// Picks the first eligible player in the team's chain, or -1. It binds nobody, yet each successful
// call changes the memory: the player becomes the latest offered, the one before him moves back a
// place and the countdown starts again. Call it only when a switch is really wanted.
int USERASS_SwitchCandidate(int team) {
  if (!validTeam(team)) return -1;
  TeamSwitch& memory = switches[team];
  int handle = SKATER_FirstInPosition(team);
  for (int guard = 0; handle >= 0 && guard < SKATER_PLAYERS; ++guard) {
    if (eligibleForSwitch(handle, memory)) {
      memory.last[1] = memory.last[0];
      memory.last[0] = handle;
      memory.countdown = SLIDERS_GetInt(kSwitchCountdownSlot);
      return handle;
    }
    handle = SKATER_Get(handle)->next;
  }
  return -1;
}

// One step each USERASS_Update. With a slider value of 3 the third step forgets both players, and
// they can be offered again.
void USERASS_CountDownSwitches() {
  for (TeamSwitch& memory : switches)
    if (memory.countdown > 0 && --memory.countdown == 0) memory.last[0] = memory.last[1] = -1;
}

// When no candidate is found the controller keeps the player it has.
void USERASS_SwitchPlayer(UserController* controller) {
  if (controller && validTeam(controller->team)) bindIf(USERASS_SwitchCandidate(controller->team), *controller);
}

void USERASS_SwitchNext(UserController* controller) { USERASS_SwitchPlayer(controller); }

// Does nothing if the first player is already steered, be it by this controller or another.
void USERASS_SwitchToFirst(UserController* controller) {
  if (!controller || !validTeam(controller->team)) return;
  const int first = SKATER_FirstInPosition(controller->team);
  if (first >= 0 && objectController[first] < 0) bindIf(first, *controller);
}

// Takes the first free player whose role carries the mark, without looking at or changing the
// switch memory.
void USERASS_SwitchToMarked(UserController* controller) {
  if (!controller || !validTeam(controller->team)) return;
  int handle = SKATER_FirstInPosition(controller->team);
  for (int guard = 0; handle >= 0 && guard < SKATER_PLAYERS; ++guard) {
    const Skater* record = SKATER_Get(handle);
    if (objectController[handle] < 0 && record->role && record->role->switchMark) {
      bindIf(handle, *controller);
      return;
    }
    handle = record->next;
  }
}

// Switches the user who steers this object to another player; a user with a fixed position stays.
void USERASS_SwitchForObject(int object) {
  if (!validObject(object) || objectController[object] < 0) return;
  UserController* controller = USERASS_Controller(objectController[object]);
  if (controller->fixedPosition < 0) USERASS_SwitchPlayer(controller);
}

// The order of the tests is the order of precedence: a fixed position, then a present player who
// is kept, then fight, faceoff, stopped clock and open play. A fight or faceoff thus places only
// the controllers that have no present player.
void USERASS_StepController(UserController* controller) {
  if (!controller || !validTeam(controller->team)) return;
  UserController& c = *controller;
  if (c.fixedPosition >= 0) {
    stepFixed(c);
    return;
  }
  if (c.object >= 0 && present(c.object)) return;
  bool bound = false;
  if (FIGHT_IsActive()) {
    // With no input owner any controller of the team may take the fighter, and the first to step
    // gets him.
    const uint8_t owner = g_AD.controllerScratch[c.team];
    bound = (owner == USERASS_NO_OWNER || owner == c.number) && bindIf(teamFighter(c.team), c);
  } else if (FACEOFF_GetState() != 0) {
    bound = stepFaceoff(c);
  } else if (CLOCK_IsStopped()) {
    bound = stepClockStopped(c);
  } else {
    bound = bindIf(USERASS_SwitchCandidate(c.team), c);
  }
  // Lets go of a player who is no longer in position when no other was found.
  if (!bound) unbind(c);
}

namespace {
void followSituation() {
  USERASS_CountDownSwitches();
  // While assignment is off, every controller is released again each frame, so a pairing made
  // elsewhere does not last.
  if (!g_AD.assignUpkeep) {
    for (UserController& controller : g_PlayGlob.assignment) USERASS_Release(&controller);
    return;
  }
  const bool shootout = GAME_IsShootout();
  // Fixed controllers go first so that they claim their players before a free controller can take
  // them.
  if (!shootout)
    for (UserController& controller : g_PlayGlob.assignment)
      if (controller.fixedPosition >= 0) USERASS_StepController(&controller);
  // A faceoff comes before the shootout test. The faceoff count and the shootout attempt move the
  // turn on, so the first choice passes between a team's users.
  if (FACEOFF_GetState() != 0) distributeByOrder(FACEOFF_Count(), false);
  else if (!shootout) stepOrRelease();
  else distributeByOrder(GAME_GetShootoutAttempt(), true);
}
}  // namespace

// The frame is recorded after the assignment, so the indicators show this frame's pairings.
void USERASS_Update() {
  followSituation();
  USERASS_RecordFrame();
}

// Turning it off releases nobody here; the next USERASS_Update does that.
void USERASS_SetAutoUpdate(bool on) {
  g_AD.assignUpkeep = on ? 1 : 0;
  if (on) USERASS_Renumber();
}

// Each number must equal its index: objectController stores the number, and USERASS_Controller
// uses it to find the record again.
void USERASS_Renumber() {
  for (int i = 0; i < USERASS_CONTROLLERS; ++i) g_PlayGlob.assignment[i].number = uint8_t(i);
}

bool USERASS_IsAutoUpdate() { return g_AD.assignUpkeep != 0; }

// A controller that is out of range or not on the team leaves the team without an owner.
void USERASS_SetTeamInputOwner(int controller, int team) {
  if (!validTeam(team)) return;
  const UserController* record = USERASS_Controller(controller);
  g_AD.controllerScratch[team] = record && record->team == team ? uint8_t(controller) : USERASS_NO_OWNER;
}

// Gives -1 both for a free object and for an invalid number.
int USERASS_ObjectController(int object) { return validObject(object) ? objectController[object] : -1; }

int USERASS_GetTeamController(int team) { return CTRL_padside(team); }

// Null brings back the trajectory lookup.
void USERASS_SetPositionSource(UserassGroundPosition source) {
  positionSource = source ? source : trajectoryPosition;
}

// The mean ground position of the steered players, with height 0: x values of 10 and 30 give 20.
// Controllers without a player or a known position are not counted.
void USERASS_ControlledCentroid(float point[3]) {
  float sumX = 0, sumZ = 0;
  int count = 0;
  for (const UserController& controller : g_PlayGlob.assignment) {
    float x = 0, z = 0;
    if (controller.object < 0 || !positionSource(controller.object, &x, &z)) continue;
    sumX += x;
    sumZ += z;
    ++count;
  }
  point[1] = 0.0f;
  if (count > 0) {
    point[0] = sumX / float(count);
    point[2] = sumZ / float(count);
    return;
  }
  point[0] = point[2] = 0.0f;
  // With nobody steered the puck's position is used; if that is unknown too, the trajectory lookup
  // leaves the point at zero.
  positionSource(kPuckObject, &point[0], &point[2]);
}

void USERASS_Init() {
  USERASS_Reset();
  for (int i = 0; i < USERASS_CONTROLLERS; ++i) {
    UserController& controller = g_PlayGlob.assignment[i];
    std::memset(&controller, 0, sizeof controller);
    controller.number = uint8_t(i);
    // After the memset these would read as team 0, object 0 and slot 0, so they must be set to -1.
    controller.team = controller.object = controller.fixedPosition = -1;
  }
  std::fill(std::begin(objectController), std::end(objectController), int8_t(-1));
  std::fill(std::begin(goalieControl), std::end(goalieControl), false);
  for (TeamSwitch& memory : switches) memory = TeamSwitch{};
  g_AD.controllerScratch[0] = g_AD.controllerScratch[1] = USERASS_NO_OWNER;
  g_AD.assignUpkeep = 0;
  USERASS_InitRecording();
  USERASS_ResetRestartSequence();
  USERCTL_Reset();
  USERCTL_InitButtons();
}

// A refused record leaves the stored one and the count unchanged.
bool USERASS_HandleCommand(const uint8_t* record, int size) {
  if (!record || size <= 0 || size > USERASS_COMMAND_BYTES) {
    PRINT_print(PRINT_GENERAL, "USERASS_HandleCommand - record of %d bytes refused\n", size);
    return false;
  }
  std::memcpy(lastCommand, record, static_cast<size_t>(size));
  lastSize = size;
  ++commands;
  return true;
}

// Only the first *size bytes belong to the record; bytes after them may be left from a longer one.
const uint8_t* USERASS_LastCommand(int* size) {
  *size = lastSize;
  return lastCommand;
}

int USERASS_CommandCount() { return commands; }

// Clears the command bookkeeping only; pairings and controller records are untouched.
void USERASS_Reset() {
  lastSize = 0;
  commands = 0;
}
