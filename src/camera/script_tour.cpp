/*
 * Steps through the director's scripts as the three callbacks of a reserved game-flow state.
 * Entering resets the shared tour record, stops slots 0 and 1 and turns the director switches on.
 * Each update then starts the playing script's next step or, once its last step is over or no slot
 * is held, sends a request for a script. Leaving gives the slot back and turns the switches off.
 */
#include "camera/script_tour.h"

#include "cmn/ai/director/director_scripts.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/lineups/lineup.h"
#include "platform/runtime/print.h"
#include "scripts/script_bank.h"
#include "scripts/script_engine.h"

namespace {

ScriptTourState tour;

void SetSwitches(bool on) {
  DIR_SetAIHold(on);
  DIR_SetScriptUpdate(on);
  DIR_SetScriptPanelShown(on);
}

void StopHeldSlot() {
  if (tour.slot < 0) return;
  DIR_UpdateScript();
  CDirScriptSlot::Stop(tour.slot);
  tour.slot = -1;
}

// The entry value counts the steps: 3 gives a last step of 2, while 0 gives -1, which step 0 has
// already passed, so such a script still plays once.
int32_t LastStep(int index) { return static_cast<int32_t>(DIR_GetScriptValue(index)) - 1; }

void PrintStart() {
  CBankFileScriptDataManager* bank = DIR_GetScriptBank();
  const DSCRIPT_HEADER* script = bank ? bank->GetDirScript(tour.index, 0) : nullptr;
  if (!script) {
    PRINT_print(PRINT_GENERAL, "GF11_Update - the bank holds no script %d\n", tour.index);
    return;
  }
  ScriptEngine& engine = SCRIPTENGINE_Get();
  int number = 0, count = 0;
  const char* variant = engine.VariationName(&number, &count);
  const char* entry = engine.SubScriptName();
  PRINT_print(PRINT_GENERAL, "GF11_Update - script %d \"%.*s\" entry \"%s\" variant \"%s\" (%d/%d), slot %d\n",
              tour.index, SCRIPTBANK_NAME_CHARS, script->name, entry ? entry : "", variant ? variant : "",
              number + 1, count, tour.slot);
}

// A request for the script with its value's parameter words, its line-up,
// a slot loading it, started at the current step.
void StartRequest() {
  DirScriptRequest request;
  request.id = tour.index;
  request.index = 0;
  const uint32_t words = DIR_GetScriptValue(tour.index);
  for (uint32_t i = 0; i < words && i < SCRIPT_BUFFER_PARAMETERS; ++i) request.parameters[i] = tour.parameter;
  LINEUP_Build(0, 0, tour.index);
  tour.slot = CDirScriptSlot::Find(request);
  CDirScriptSlot::Start(tour.slot);
  DIR_StartScript(tour.step);
  PrintStart();
  // A number the bank does not hold is passed over at the next update.
  if (tour.slot < 0)
    ++tour.index;
  else
    ++tour.started;
}

const GameFlowStateSteps kSteps = {GF11_Enter, GF11_Update, GF11_Exit};

}  // namespace

void GF11_Enter() {
  DIR_UpdateScript();
  tour = ScriptTourState{};
  for (int slot = 0; slot < 2; ++slot) CDirScriptSlot::Stop(slot);
  SetSwitches(true);
}

bool GF11_Update() {
  if (!DIR_HasScriptBank()) return true;
  const bool idle = DIR_IsScriptIdle();
  const bool done = idle && tour.step >= LastStep(tour.index);
  // A negative slot means a fresh entry or a request that found no slot. StartRequest has already
  // stepped past that number, so the index moves on below only for a script that held a slot.
  if (done || tour.slot < 0) {
    // A script that played its last step makes way for the next number.
    if (done && tour.slot >= 0) ++tour.index;
    // Wrapped here, just before the request, because both places that advance the index can leave
    // it at 97.
    if (tour.index > GF11_SCRIPTS - 1) tour.index = 0;
    if (tour.index < 0) tour.index = GF11_SCRIPTS - 1;
    if (tour.parameter < 0) tour.parameter = 0;
    // The old slot is let go first, since StartRequest overwrites tour.slot.
    StopHeldSlot();
    tour.step = 0;
    StartRequest();
  } else if (idle) {
    // The step ended: the script's next step.
    ++tour.step;
    DIR_StartScript(tour.step);
  }
  return true;
}

void GF11_Exit() {
  StopHeldSlot();
  SetSwitches(false);
}

const ScriptTourState& GF11_GetState() { return tour; }

void GF11_Install() { GAMEFLOW_SetReservedStateSteps(&kSteps); }

void GF11_Uninstall() { GAMEFLOW_SetReservedStateSteps(nullptr); }
