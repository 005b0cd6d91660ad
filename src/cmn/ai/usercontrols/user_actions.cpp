/*
 * Holds the one table of function pointers through which the user controls start actions. Callers
 * fetch it by reference and call an entry, so a replaced entry counts from the next call.
 */
#include "cmn/ai/usercontrols/user_actions.h"

#include "cmn/ai/checks/checks.h"
#include "cmn/ai/checks/stick_checks.h"
#include "cmn/ai/dekes/deke.h"
#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/fights/fight.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/offence/decision_scoring.h"
#include "cmn/ai/shots/shooting.h"
#include "cmn/ai/shots/shot_machine.h"
#include "cmn/ai/userassign/user_assign.h"
#include "cmn/ai/world/ai_object.h"

namespace {

void abortShot(CAIObject* player) {
  if (ShotMachine* machine = player ? SHOTM_Get(player->Handle()) : nullptr) machine->Abort();
}

// Entries match the struct by position alone: a field inserted or moved in UserActionTable needs
// the same change here, and neighbours of equal signature would swap without a compile error.
constexpr UserActionTable kDefaults = {
    SHOT_MachineShot,     abortShot,          SHOT_RequestOneTimer,  AI_SetOneTimerReceiver, SHOT_PassTo,
    SHOT_ReleasePuck,     DEKE_StartSideDeke, DEKE_StartStickDeke,   DEKE_SetMove,           DEKE_Interrupt,
    PCAI_ShootOrDeke,     STICKCHECK_StartSweep, STICKCHECK_Release, STICKCHECK_Request,     CHECK_Brace,
    CHECK_TryStart,       FACEOFF_TryDraw,    FIGHT_Input,           AI_RequestGoalieStep,   USERASS_SwitchNext,     USERASS_SwitchToFirst,
    USERASS_SwitchToMarked};

UserActionTable actions = kDefaults;

}  // namespace

UserActionTable& USERCTL_Actions() { return actions; }

// Copies in place, so references already handed out stay valid.
void USERCTL_ResetActions() { actions = kDefaults; }
