/*
 * Turns one step of a user's decoded pad input into actions for the player he steers.
 * USERCTL_Update stores the input under the player's handle and USERCTL_Dispatch picks handlers by
 * situation: a fight first, then a faceoff, then normal play, which ends with stick movement or
 * deke steering. The handlers share the controller's UserController record, whose flag bits tell
 * which press, charge or deke is under way and whose PressTime and ChargeStart tell since when.
 * The actions themselves go out through the USERCTL_Actions table and the USERAIM functions.
 */
#include "cmn/ai/usercontrols/user_controls.h"

#include <algorithm>
#include <cstdint>

#include "cmn/ai/ai_objects.h"
#include "cmn/ai/events/event_broadcaster.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/dekes/deke.h"
#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/goalie/goalie_pose.h"
#include "cmn/ai/goalie/goalie_save.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/puck/puck.h"
#include "cmn/ai/shots/shooting.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/tactician/action_state.h"
#include "cmn/ai/usercontrols/user_actions.h"
#include "cmn/ai/usercontrols/user_aim.h"
#include "cmn/ai/usercontrols/user_input.h"
#include "cmn/ai/userassign/user_assign.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/goalie.h"
#include "cmn/ai/world/sim_time.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kHandles = USERASS_OBJECTS;
// Clock units in one simulation step: at 9900 units a second, 330 is a thirtieth of a second.
constexpr int32_t kStep = 330;
// Hold time handed on for a goalie's clear in place of the measured one: 15 steps, or half a
// second.
constexpr int32_t kClearHold = 4950;
constexpr int32_t kFreezeStance = 9;
constexpr int32_t kFrozenFlags = 0x44;
constexpr int kCentrePosition = 4;
constexpr int32_t kDekeSideEvent = 10;
constexpr int32_t kDekeStopMove = 110;

// Indexed by player handle. USERCTL_Dispatch zeroes the player's entry and a handler sets it again
// in the same step, so a charge that is not renewed drops to 0 without further code.
float burstCharge[kHandles];
float passCharge[kHandles];
// 0 stands for not taken, so the first press after USERCTL_Reset fixes a team's stamp and later
// presses leave it alone.
int32_t teamStamp[2];
// The player each controller last passed with (-1 none).
int32_t lastPasser[USERASS_CONTROLLERS];

int32_t now() { return g_ZYVTimer.simClock.Now(); }
uint32_t button(int action) { return USERCTL_Button(action); }
const UserInput& inputOf(const CAIObject* player) { return USERCTL_PlayerInput(player->Handle()); }
bool pressed(const UserInput& in, int action) { return (in.pressed & button(action)) != 0; }
bool held(const UserInput& in, int action) { return (in.held & button(action)) != 0; }
bool released(const UserInput& in, int action) { return (in.released & button(action)) != 0; }

uint32_t actionFlags(const CAIObject* player) {
  const ActionState* action = player->Action();
  return action ? action->flags : 0;
}

int controllerOf(const CAIObject* player) {
  const auto* skating = dynamic_cast<const tCanSkate*>(player);
  return skating ? skating->canSkate.controller : -1;
}

void takeTeamStamp(const CAIObject* player) {
  const int team = SKATER_TeamOf(player->Handle());
  if ((team == 0 || team == 1) && teamStamp[team] == 0) teamStamp[team] = now();
}

void setBurst(int handle, float value) {
  if (handle >= 0 && handle < kHandles) burstCharge[handle] = value;
}
void setPass(int handle, float value) {
  if (handle >= 0 && handle < kHandles) passCharge[handle] = value;
}

// The speed burst charges a second; readings below 0.001 count as none.
float burstFrom(int32_t start) {
  // Half a second (4950 units) gives 0.5, and from 9900 units on the charge stays at 1. The
  // cut-off below drops readings under 10 units, including the 0 of the step in which the button
  // goes down.
  const float charge = std::min(1.0f, float(SIMTIME_Since(start)) / USERCTL_CLOCK_SECOND);
  return charge < 0.001f ? 0.0f : charge;
}

void oneTimer(CAIObject* player, const char* function) {
  const int octant = SHOT_GetAimOctant(player);
  PRINT_print(PRINT_INPUT, "%s - player %d asks for a one-timer, aim octant %d\n", function, player->Handle(), octant);
  USERCTL_Actions().oneTimer(player, octant);
}

void userPass(CAIObject* player, int32_t holdTime, int passType, const char* function) {
  PRINT_print(PRINT_INPUT, "%s - player %d passes, type %d after %d\n", function, player->Handle(), passType, holdTime);
  const int controller = controllerOf(player);
  // Noted before the pass is made, because the user may be moved to another player afterwards and
  // USERCTL_PassMaker must still find who passed.
  if (controller >= 0 && controller < USERASS_CONTROLLERS) lastPasser[controller] = player->Handle();
  USERAIM_UserPass(player, holdTime, passType);
}

// Ends a pass charge on the release of its button; true when one ended.
bool releaseCharge(CAIObject* player, UserController* record, const UserInput& in, bool goalie, const char* function) {
  // Runs on every step of a charge, not just the last: it refreshes the visible pass charge first,
  // then looks for a release. A hold of 3300 units shows as 0.5 and one of 6600 or more as 1,
  // while the pass itself gets the unscaled time.
  const int32_t t = static_cast<int32_t>(std::clamp<int64_t>(SIMTIME_Since(record->PressTime()), INT32_MIN, INT32_MAX));
  setPass(player->Handle(), std::min(1.0f, float(t) / USERCTL_PASS_CHARGE_TIME));
  // One release ends the charge, and the ground pass wins if several buttons come up in the same
  // step. The goalie's shoot button sends the fixed kClearHold, so the length of his hold does not
  // affect the clear.
  if (released(in, UA_GROUND_PASS)) userPass(player, t, 0, function);
  else if (released(in, UA_SAUCER_PASS)) userPass(player, t, 1, function);
  else if (goalie && released(in, UA_SHOOT)) userPass(player, kClearHold, 1, function);
  else return false;
  record->Flags() &= ~USERCTL_CHARGING;
  return true;
}

// The user's switch on the release of the switch button: a hold takes the
// marked player, a tap the next one (when asked); a user who left this
// player starts afresh.
void switchOnRelease(CAIObject* player, UserController* record, bool tapSwitches, const char* function) {
  // Strictly longer than 1980 units counts as a hold, so a release after exactly 6 steps is still
  // a tap.
  const bool hold = SIMTIME_Since(record->PressTime()) > USERCTL_TAP_TIME;
  record->Flags() &= ~USERCTL_SWITCH_PRESSED;
  if (hold) {
    PRINT_print(PRINT_INPUT, "%s - controller %d switches to the marked player\n", function, record->number);
    USERCTL_Actions().switchToMarked(record);
  } else if (tapSwitches) {
    PRINT_print(PRINT_INPUT, "%s - controller %d switches to the next player\n", function, record->number);
    USERCTL_Actions().switchNext(record);
  }
  // Read after the switch calls, which may have changed record->object. The flags belong to the
  // situation of the player just left, so clearing them keeps a charge or burst from passing to
  // the new one. A tap that moves nobody keeps the other flags.
  if (hold || record->object != player->Handle()) {
    record->Flags() = 0;
    record->Latched() &= ~button(UA_SWITCH_PLAYER);
  }
}

void chargeBurst(CAIObject* player, UserController* record, const UserInput& in) {
  // The flag makes one press start one charge. A caller that zeroes ChargeStart but leaves the
  // flag set therefore silences the charge until the flag is cleared and the button is pressed
  // anew.
  if (pressed(in, UA_SPEED_BURST) && !(record->Flags() & USERCTL_BURST)) {
    record->Flags() |= USERCTL_BURST;
    record->ChargeStart() = now();
    record->Latched() &= ~button(UA_SPEED_BURST);
  }
  // A ChargeStart of 0 means no charge is running, and a body check under way hides the charge
  // without stopping its clock.
  if ((record->Flags() & USERCTL_BURST) && !(actionFlags(player) & ACTION_BODY_CHECK) && record->ChargeStart() != 0)
    setBurst(player->Handle(), burstFrom(record->ChargeStart()));
}

// The aim is taken relative to the player's heading, so the same pad direction gives another
// octant once he turns. Handedness 1 uses the octant as it is and other players get
// AI_OppositeOctant of it; -1 reports that there is no aim.
int sweepOctant(CAIObject* player, const UserInput& in) {
  if (in.aimMode == 0) return -1;
  const int octant = AI_DirectionOctant(USERAIM_DirectionAngle(in.aimDirection) - player->Heading());
  const auto* p = dynamic_cast<const tPlayer*>(player);
  return p && p->Handedness() == 1 ? octant : AI_OppositeOctant(octant);
}

// A computer-controlled carrier of the player's team who may pass to him.
CAIObject* passingCarrier(const CAIObject* player) {
  tPuck* puck = AI_GetPuck();
  CAIObject* carrier = puck ? AI_GetObject(puck->puck.owner) : nullptr;
  if (!carrier || carrier == player || SKATER_TeamOf(carrier->Handle()) != SKATER_TeamOf(player->Handle())) return nullptr;
  if (!AI_IsComputerControlled(carrier)) return nullptr;
  // A computer skater qualifies at once, but a goalie must not be in the freeze stance, so a call
  // cannot pull out a puck he is freezing.
  if (carrier->Kind() == AI_KIND_SKATER) return carrier;
  const auto* goalie = dynamic_cast<const tGoalie*>(carrier);
  return goalie && goalie->goalie.stance != kFreezeStance ? carrier : nullptr;
}

// Ends the goalie's play of the puck. The freeze stance stops USERCTL_GoalieWithPuck from starting
// a new charge, and clearing the record's flags drops any press still being timed.
void freezePuck(tGoalie* goalie, UserController* record) {
  if (ActionState* action = goalie->Action()) action->flags &= ~ACTION_ANIMATING;
  goalie->goalie.stance = kFreezeStance;
  goalie->goalie.stateFlags |= GOALIE_ANIM_OWNED;
  record->Flags() = 0;
  setPass(goalie->Handle(), 0.0f);
  const LocoAnimNode* node = LOCO_GetAnimNode(goalie->Handle());
  // A goalie already in animation 220 goes on to 221 with 17 as the next argument; from any other
  // animation, or with no node, he starts 220 with 1.
  const bool covering = node && node->animation == 220;
  PRINT_print(PRINT_INPUT, "USERCTL_GoalieWithPuck - goalie %d freezes the puck\n", goalie->Handle());
  AI_SetLocomotionState(goalie, covering ? 221 : 220, covering ? 17 : 1, 1.0f, 0.0f, 3.0f, GOALIEPOSE_OnPoseStep,
                        nullptr);
}

}  // namespace

float USERCTL_BurstCharge(int handle) { return handle >= 0 && handle < kHandles ? burstCharge[handle] : 0.0f; }

float USERCTL_PassCharge(int handle) { return handle >= 0 && handle < kHandles ? passCharge[handle] : 0.0f; }

int32_t USERCTL_TeamTimeStamp(int team) { return team == 0 || team == 1 ? teamStamp[team] : 0; }

void USERCTL_Reset() {
  std::fill(std::begin(burstCharge), std::end(burstCharge), 0.0f);
  std::fill(std::begin(passCharge), std::end(passCharge), 0.0f);
  teamStamp[0] = teamStamp[1] = 0;
  // Handle 0 is a real player, so the empty value has to be -1. The array holds zeros until this
  // runs, which is why the reset must come before the first USERCTL_PassMaker query.
  std::fill(std::begin(lastPasser), std::end(lastPasser), -1);
  USERCTL_ClearInputs();
}

int USERCTL_LastPasser(int controller) {
  return controller >= 0 && controller < USERASS_CONTROLLERS ? lastPasser[controller] : -1;
}

int USERCTL_PassMaker(int passer) {
  if (passer < 0) return -1;
  const int steering = USERASS_ObjectController(passer);
  if (steering >= 0) return steering;
  // Several controllers can have the same last passer, since entries are replaced just by their
  // own controller's next pass or a reset. The scan runs downward, so the highest number wins:
  // with controllers 2 and 5 both holding the passer, the result is 5.
  for (int controller = USERASS_CONTROLLERS - 1; controller >= 0; --controller)
    if (lastPasser[controller] == passer) return controller;
  return -1;
}

void USERCTL_Update(CAIObject* player) {
  if (!player) return;
  const int controller = controllerOf(player);
  if (controller < 0) {
    // Stores an empty input so that buttons from a time when a user steered this player are not
    // read again.
    USERCTL_SetPlayerInput(player->Handle(), UserInput{});
    return;
  }
  // The input must be stored before the dispatch, because the handlers fetch it by handle instead
  // of taking it as an argument.
  USERCTL_SetPlayerInput(player->Handle(), USERCTL_ReadPad(controller));
  USERCTL_Dispatch(player);
}

void USERCTL_Dispatch(CAIObject* player) {
  // Leaves before the charges are zeroed, so a blocked step keeps the values of the step before.
  if (SHOT_ShootBlocked(player)) return;
  setBurst(player->Handle(), 0.0f);
  setPass(player->Handle(), 0.0f);
  UserController* record = USERCTL_RecordOf(player);
  if (!record || record->object < 0) return;
  const UserInput& in = inputOf(player);
  // A stick move counts once per push: the flag blocks the next one until the stick is back at 0.
  // Easing off from 2 to 1 is not enough. During a deke the flag is kept even at 0.
  if (!(record->Flags() & USERCTL_DEKE) && in.stickDeflection == 0 && (record->Flags() & USERCTL_STICK_MOVE))
    record->Flags() &= ~USERCTL_STICK_MOVE;
  const auto* asPlayer = dynamic_cast<const tPlayer*>(player);
  if (asPlayer && asPlayer->player.fighting) {
    USERCTL_FightControls(player, record);
    return;
  }
  // In these faceoff states the man at position 4 has controls and the rest of the users' players
  // get none. The return also skips the movement calls at the end.
  if (FACEOFF_GetState() > 1) {
    const RoleRecord* role = SKATER_GetRole(player->Handle());
    if (role && role->faceoffPosition == kCentrePosition) USERCTL_FaceoffControls(player, record);
    return;
  }
  if (player->Kind() == AI_KIND_GOALIE) {
    USERCTL_GoalieControls(player, record);
    if (player->HasPuck()) USERCTL_GoalieWithPuck(player, record);
    else USERCTL_GoalieWithoutPuck(player, record);
  } else {
    USERCTL_SkaterControls(player, record);
    if (record->Flags() & USERCTL_DEKE) {
      // Read now because USERCTL_ClearDekeFlags wipes the bit, while the check after the branch
      // still needs to know how the deke was begun.
      const bool stickDeke = (record->Flags() & USERCTL_STICK_DEKE) != 0;
      // A deke lasts while its action can be interrupted, the player has the puck and the modifier
      // is up. When one of these fails, both the record's flags and the action are ended here.
      if (held(in, UA_MODIFIER) || !(actionFlags(player) & ACTION_INTERRUPTIBLE) || !player->HasPuck()) {
        PRINT_print(PRINT_INPUT, "USERCTL_Dispatch - player %d ends his deke\n", player->Handle());
        USERCTL_ClearDekeFlags(player);
        USERCTL_Actions().interruptDeke(player);
      } else {
        USERCTL_DekeControls(player, record);
      }
      // A stick still pushed after a committed stick deke is marked as used, so it does not set
      // off another move before it returns to 0.
      if (stickDeke && in.stickDeflection > 1 && DEKE_Record().committed) record->Flags() |= USERCTL_STICK_MOVE;
    } else if (player->HasPuck()) {
      USERCTL_CarrierControls(player, record);
    } else {
      USERCTL_FreeSkaterControls(player, record);
    }
  }
  const bool passHeld = (in.held & (button(UA_GROUND_PASS) | button(UA_SAUCER_PASS))) != 0;
  // The flags are read again after the handlers, so a deke begun in this step is steered at once.
  // A button deke follows the aim and a stick deke follows the right stick; both replace the
  // normal stick movement.
  if (record->Flags() & USERCTL_BUTTON_DEKE) {
    USERAIM_StickDeke(player, in.aimDirection, in.aimMode, 0, passHeld);
    USERAIM_MoveAfterDeke(player);
  } else if (record->Flags() & USERCTL_STICK_DEKE) {
    USERAIM_StickDeke(player, in.stickDirection, in.stickDeflection, 1, passHeld);
    USERAIM_MoveAfterDeke(player);
  } else {
    USERAIM_MoveByStick(player);
  }
}

void USERCTL_SkaterControls(CAIObject* player, UserController* record) {
  const UserInput& in = inputOf(player);
  // With the button table in user_input.cpp these five uses make up 0x896. The shoot button, 0x8,
  // is not among them, so holding it alone does not abort the shot.
  const uint32_t abortSet = button(UA_GROUND_PASS) | button(UA_SAUCER_PASS) | button(UA_BUTTON_DEKE) |
                            button(UA_STICK_CHECK) | button(UA_MODIFIER);
  const bool aborted = ((in.pressed | in.held) & abortSet) != 0;
  if (aborted) USERCTL_Actions().abortShot(player);
  if (player->Kind() != AI_KIND_GOALIE && (record->Flags() & USERCTL_CHARGING) && pressed(in, UA_MODIFIER))
    record->Flags() &= ~USERCTL_CHARGING;
  if (!aborted) {
    // Called on each step the button is down until the action becomes interruptible; the log line
    // is tied to the press to avoid repeating it.
    if ((pressed(in, UA_SHOOT) || held(in, UA_SHOOT)) && !(actionFlags(player) & ACTION_INTERRUPTIBLE)) {
      if (pressed(in, UA_SHOOT))
        PRINT_print(PRINT_INPUT, "USERCTL_SkaterControls - player %d winds up\n", player->Handle());
      USERCTL_Actions().machineShot(player);
    }
    if (released(in, UA_SHOOT)) oneTimer(player, "USERCTL_SkaterControls");
  }
  // Stops the burst clock. For a fresh burst press chargeBurst sets it again later in the step,
  // but a held shoot button keeps the charge at 0, since the burst flag is still set and blocks a
  // restart.
  if (held(in, UA_SHOOT) || pressed(in, UA_SPEED_BURST)) record->ChargeStart() = 0;
  if (pressed(in, UA_TIME_STAMP)) takeTeamStamp(player);
}

void USERCTL_CarrierControls(CAIObject* player, UserController* record) {
  const UserInput& in = inputOf(player);
  const UserActionTable& act = USERCTL_Actions();
  record->AimSector() = SHOT_GetAimSector(player);
  // A burst begun without the puck ends when he gets it, and no carrier code starts a new one.
  if (record->Flags() & USERCTL_BURST) {
    record->Flags() &= ~USERCTL_BURST;
    record->ChargeStart() = 0;
  }
  const bool modifier = held(in, UA_MODIFIER);
  if (modifier) {
    if (pressed(in, UA_SIDE_DEKE)) {
      const int side = player->Position().x >= 0.0f ? 1 : 0;
      PRINT_print(PRINT_INPUT, "USERCTL_CarrierControls - player %d side deke %d\n", player->Handle(), side);
      if (act.sideDeke(player, side)) USERCTL_BroadcastDekeSide(player->Handle(), side);
    }
  } else {
    const auto* asPlayer = dynamic_cast<const tPlayer*>(player);
    const bool passHeld = held(in, UA_GROUND_PASS) || held(in, UA_SAUCER_PASS);
    if (passHeld && !(record->Flags() & USERCTL_CHARGING) && !(asPlayer && asPlayer->actionRecord)) {
      record->Flags() |= USERCTL_CHARGING;
      // PressTime is one field shared by the pass charge and the switch buttons, so it has meaning
      // just for the press started last.
      record->PressTime() = now();
      record->Latched() &= ~button(UA_GROUND_PASS);
    } else if (pressed(in, UA_CARRIER_ONE_TIMER)) {
      oneTimer(player, "USERCTL_CarrierControls");
    }
    if (record->Flags() & USERCTL_CHARGING) {
      // A busy player loses the charge without passing, even if the button comes up in this same
      // step.
      if (player->IsPlayerStateBusy()) record->Flags() &= ~USERCTL_CHARGING;
      else releaseCharge(player, record, in, false, "USERCTL_CarrierControls");
    }
    if (player->HasPuck() && pressed(in, UA_BUTTON_DEKE) && !held(in, UA_SHOOT)) {
      record->Flags() &= ~(USERCTL_BURST | USERCTL_CHARGING);
      // The action is asked for when the flag is first set; further presses during the same deke
      // do not ask again.
      if (!(record->Flags() & USERCTL_BUTTON_DEKE)) {
        record->Flags() |= USERCTL_BUTTON_DEKE;
        PRINT_print(PRINT_INPUT, "USERCTL_CarrierControls - player %d starts a deke\n", player->Handle());
        act.shootOrDeke(player);
      }
    }
  }
  // 0xC0 contains USERCTL_BUTTON_DEKE (0x80), so a button deke started a few lines above keeps the
  // stick from starting a second one.
  const uint32_t busy = USERCTL_CHARGING | USERCTL_STICK_DEKE | USERCTL_STICK_MOVE | 0xC0;
  if (in.stickDeflection >= 2 && !held(in, UA_SHOOT) && !(record->Flags() & busy)) {
    record->Flags() &= ~(USERCTL_BURST | USERCTL_CHARGING);
    PRINT_print(PRINT_INPUT, "USERCTL_CarrierControls - player %d stick deke\n", player->Handle());
    // The flags are set only on success, so after a refusal a stick that stays pushed tries again
    // on the next step.
    if (act.stickDeke(player)) record->Flags() |= USERCTL_STICK_DEKE | USERCTL_STICK_MOVE;
  }
}

void USERCTL_FreeSkaterControls(CAIObject* player, UserController* record) {
  const UserInput& in = inputOf(player);
  const UserActionTable& act = USERCTL_Actions();
  record->AimSector() = SHOT_GetAimSector(player);
  // A pass charge cannot outlive the puck: if he loses it with the button down, the later release
  // passes nothing.
  record->Flags() &= ~USERCTL_CHARGING;
  const bool modifier = held(in, UA_MODIFIER);
  const bool switchMode = record->SwitchMode() < 0;
  if (modifier) {
    if (pressed(in, UA_GOALIE_SWITCH)) record->PressTime() = now();
    // The switch happens during the hold, once it exceeds 6 steps, without waiting for the
    // release. Clearing the flags then gives the new player a fresh start.
    if (held(in, UA_GOALIE_SWITCH) && SIMTIME_Since(record->PressTime()) > USERCTL_TAP_TIME) {
      PRINT_print(PRINT_INPUT, "USERCTL_FreeSkaterControls - controller %d switches to the first player\n",
                  record->number);
      act.switchToFirst(record);
      record->Flags() = 0;
      record->Latched() &= ~button(UA_GOALIE_SWITCH);
    }
    // The sweep is renewed on each step of the hold and takes precedence; the brace needs a new
    // press.
    if (held(in, UA_SWEEP)) act.sweep(player, sweepOctant(player, in));
    else if (pressed(in, UA_BRACE)) act.brace(player, USERAIM_FacingOctant(player));
  } else {
    if (switchMode) {
      if (pressed(in, UA_SWITCH_PLAYER)) {
        record->Flags() |= USERCTL_SWITCH_PRESSED;
        record->PressTime() = now();
      }
      // The switch button shares its bit with the ground pass. Requiring a press seen by the
      // switch code stops the release of a pass button, held since he had the puck, from switching
      // players.
      if ((record->Flags() & USERCTL_SWITCH_PRESSED) && released(in, UA_SWITCH_PLAYER))
        switchOnRelease(player, record, true, "USERCTL_FreeSkaterControls");
    } else {
      CAIObject* carrier = pressed(in, UA_CALL_FOR_PASS) ? passingCarrier(player) : nullptr;
      if (carrier) {
        PRINT_print(PRINT_INPUT, "USERCTL_FreeSkaterControls - player %d calls for a pass from %d\n", player->Handle(),
                    carrier->Handle());
        act.passTo(carrier, player);
        record->Latched() &= ~button(UA_CALL_FOR_PASS);
      }
      record->Latched() &= ~button(UA_SWITCH_PLAYER);
    }
    if (pressed(in, UA_BODY_CHECK)) {
      PRINT_print(PRINT_INPUT, "USERCTL_FreeSkaterControls - player %d body check\n", player->Handle());
      // A check that takes place uses up the press and the burst. If it is refused, the latched
      // press and the charge stay as they are.
      if (USERAIM_BodyCheckByAim(player)) {
        record->Latched() &= ~button(UA_BODY_CHECK);
        record->ChargeStart() = 0;
        record->Flags() &= ~USERCTL_BURST;
      }
    }
    if (pressed(in, UA_STICK_CHECK)) {
      PRINT_print(PRINT_INPUT, "USERCTL_FreeSkaterControls - player %d stick check\n", player->Handle());
      USERAIM_StickCheck(player);
    }
  }
  if (released(in, UA_SHOOT)) act.oneTimerReceiver(SKATER_TeamOf(player->Handle()), record->number);
  if (released(in, UA_SWEEP)) act.stickRelease(player);
  if (held(in, UA_POKE)) USERAIM_Poke(player, USERAIM_NO_DIRECTION);
  if (released(in, UA_POKE)) act.stickRelease(player);
  // Comes before the release test so that the final charge is set once more. A burst let go after
  // 4950 units still reads about 0.5 for the rest of this step, and the next dispatch zeroes it.
  chargeBurst(player, record, in);
  if (released(in, UA_SPEED_BURST)) {
    record->Flags() &= ~USERCTL_BURST;
    record->ChargeStart() = 0;
  }
  if (in.stickDeflection > 1 && !(record->Flags() & USERCTL_STICK_MOVE)) {
    if (!modifier) {
      // The check gets the time the burst has been charging plus 5, in clock units and not scaled
      // to 1: 3300 units give 3305, and no burst gives 5.
      const float value = (record->Flags() & USERCTL_BURST) ? float(SIMTIME_Since(record->ChargeStart()) + 5) : 5.0f;
      PRINT_print(PRINT_INPUT, "USERCTL_FreeSkaterControls - player %d body check by stick\n", player->Handle());
      USERAIM_BodyCheckByStick(player, value);
      record->Latched() &= ~button(UA_BODY_CHECK);
      record->Flags() = (record->Flags() & ~USERCTL_BURST) | USERCTL_STICK_MOVE;
      record->ChargeStart() = 0;
    } else {
      USERAIM_Poke(player, in.stickDirection);
      record->Flags() |= USERCTL_STICK_MOVE;
    }
  }
}

void USERCTL_DekeControls(CAIObject* player, UserController* record) {
  const UserInput& in = inputOf(player);
  const UserActionTable& act = USERCTL_Actions();
  // Clears last step's choice first; the code below may then put in the stop move or a pass move.
  act.setDekeMove(player, 0);
  if (record->Flags() & USERCTL_STICK_DEKE) {
    // Letting the stick go starts a timer and touching it again cancels it. After 5 steps at rest
    // (1650 units), or 10 (3300) for a long deke, the deke is interrupted. The flags remain until
    // USERCTL_Dispatch sees that the action has ended.
    if (in.stickDeflection >= 1) {
      record->DekeTime() = 0;
    } else if (record->DekeTime() == 0) {
      record->DekeTime() = now();
    } else if (SIMTIME_Since(record->DekeTime()) >= (DEKE_Record().longDeke ? 10 : 5) * kStep) {
      act.interruptDeke(player);
      act.setDekeMove(player, kDekeStopMove);
    }
  }
  if (!player->HasPuck()) return;
  if (pressed(in, UA_SHOOT) || pressed(in, UA_CARRIER_ONE_TIMER)) {
    oneTimer(player, "USERCTL_DekeControls");
  } else if (pressed(in, UA_GROUND_PASS)) {
    PRINT_print(PRINT_INPUT, "USERCTL_DekeControls - player %d passes out of the deke\n", player->Handle());
    USERAIM_DekePassMove(player);
  }
}

void USERCTL_GoalieControls(CAIObject* player, UserController*) {
  const UserInput& in = inputOf(player);
  auto* goalie = dynamic_cast<tGoalie*>(player);
  if (goalie) {
    // The modifier always gives 1. Otherwise the word is 2, except for a goalie with the puck
    // outside the net zone, who also gets 1.
    int32_t word = 2;
    if (held(in, UA_MODIFIER)) word = 1;
    else if (player->HasPuck()) word = AI_IsInNetZone(player, 0.0f, 0.0f, 0.0f) ? 2 : 1;
    goalie->goalie.controlWord = word;
  }
  if (pressed(in, UA_TIME_STAMP)) takeTeamStamp(player);
}

void USERCTL_GoalieWithPuck(CAIObject* player, UserController* record) {
  const UserInput& in = inputOf(player);
  auto* goalie = dynamic_cast<tGoalie*>(player);
  if (!goalie) return;
  record->AimSector() = SHOT_GetAimSector(player);
  const uint32_t charge = button(UA_GROUND_PASS) | button(UA_SAUCER_PASS) | button(UA_SHOOT);
  if ((in.held & charge) && !(record->Flags() & USERCTL_CHARGING) && goalie->goalie.stance != kFreezeStance) {
    record->Flags() |= USERCTL_CHARGING;
    record->PressTime() = now();
    record->Latched() &= ~button(UA_GROUND_PASS);
  }
  if (record->Flags() & USERCTL_CHARGING) {
    releaseCharge(player, record, in, true, "USERCTL_GoalieWithPuck");
    // Returning here means a goalie whose user is charging a pass or clear does not freeze the
    // puck, however many frames have gone by.
    return;
  }
  if (CPuckReceive::FrameCount() > USERCTL_GOALIE_FREEZE_FRAMES && !(goalie->goalie.stateFlags & kFrozenFlags))
    freezePuck(goalie, record);
}

void USERCTL_GoalieWithoutPuck(CAIObject* player, UserController* record) {
  if (!SKATER_GetRole(player->Handle())) return;
  const UserInput& in = inputOf(player);
  if (pressed(in, UA_SWITCH_PLAYER)) {
    record->Flags() |= USERCTL_SWITCH_PRESSED;
    record->PressTime() = now();
  }
  if ((record->Flags() & USERCTL_SWITCH_PRESSED) && released(in, UA_SWITCH_PLAYER))
    switchOnRelease(player, record, record->SwitchMode() < 0, "USERCTL_GoalieWithoutPuck");
  // Written on each step, so the poke ends as soon as the button is up.
  if (auto* goalie = dynamic_cast<tGoalie*>(player)) goalie->goalie.poke = held(in, UA_GOALIE_POKE) ? 1 : 0;
}

void USERCTL_FaceoffControls(CAIObject* player, UserController* record) {
  const UserInput& in = inputOf(player);
  if (pressed(in, UA_FACEOFF_DRAW)) {
    const auto* biped = dynamic_cast<const tThinkingBiped*>(player);
    // 256 directions divided by 32 give octants 0 to 7, so a direction of 200 becomes 6. Without
    // aim the player's side decides between 4 and 0.
    const int direction = in.aimMode != 0 ? in.aimDirection / 32 : (biped && biped->Side() ? 4 : 0);
    PRINT_print(PRINT_INPUT, "USERCTL_FaceoffControls - player %d draws toward %d\n", player->Handle(), direction);
    USERCTL_Actions().faceoffDraw(player, direction);
  }
  if (pressed(in, UA_SPEED_BURST) || held(in, UA_SPEED_BURST)) {
    // The flag and start time survive the end of the faceoff, so a burst held through the draw
    // keeps charging if he then skates without the puck.
    chargeBurst(player, record, in);
  } else {
    setBurst(player->Handle(), 0.0f);
    record->Flags() &= ~USERCTL_BURST;
    record->ChargeStart() = 0;
  }
}

void USERCTL_FightControls(CAIObject* player, UserController*) {
  const UserInput& in = inputOf(player);
  int stick = 0;
  if (in.aimMode != 0) {
    const float degrees = USERAIM_DirectionAngle(in.secondDirection).Value() * (180.0f / kPi);
    // Leaves gaps of 6 degrees around 90 and 270 where the stick counts as neutral: 80 gives 3, 90
    // gives 0 and 100 gives 4.
    if (degrees < 87.0f || degrees > 273.0f) stick = 3;
    else if (degrees > 93.0f && degrees < 267.0f) stick = 4;
  }
  int move = stick;
  // Buttons override the stick, and the second pair overrides the first. The result is sent on
  // every step, including 0 for no move.
  if (pressed(in, UA_FIGHT2_FIRST) || pressed(in, UA_FIGHT2_SECOND)) move = 2;
  else if (pressed(in, UA_FIGHT1_FIRST) || pressed(in, UA_FIGHT1_SECOND)) move = 1;
  USERCTL_Actions().fightInput(player, move);
}

void USERCTL_ClearDekeFlags(CAIObject* player) {
  if (UserController* record = player ? USERCTL_RecordOf(player) : nullptr) record->Flags() &= ~USERCTL_DEKE;
}

void USERCTL_BroadcastDekeSide(int handle, int side) {
  uint8_t payload[16] = {uint8_t(handle), uint8_t(1 - side)};
  if (EventBroadcaster* broadcaster = EVENTS_Broadcaster())
    broadcaster->Broadcast(GameEvent{kDekeSideEvent, 0, now(), payload});
}
