/*
 * Unpacks a controller's two input words into held, pressed and released buttons and stick values,
 * and keeps the result per player handle for the handlers to read. Presses and releases come from
 * comparing with the buttons saved in the controller's record, so each record must be decoded once
 * a step. USERCTL_InitButtons has to run first, since until then every use maps to no button.
 */
#include "cmn/ai/usercontrols/user_input.h"

#include "cmn/ai/director/director_init.h"
#include "cmn/ai/usercontrols/user_aim.h"
#include "cmn/ai/userassign/user_assign.h"
#include "cmn/ai/world/ai_object.h"
#include "platform/app/ctrl.h"
#include "platform/input/input_frame.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kHandles = USERASS_OBJECTS;
constexpr uint32_t kButtonShift = 18;
constexpr uint32_t kButtonMask = 0x3FFF;

uint32_t actionTable[UA_COUNT] = {};
UserInput playerInput[kHandles];
const UserInput kNoInput{};

}  // namespace

void USERCTL_InitButtons() {
  // Uses share bits, and the situation decides which applies: 0x10 is a body check without the
  // puck and a button deke with it. The 0x6 entry accepts either of two buttons.
  static constexpr uint32_t kTable[UA_COUNT] = {
      0x10, 0x2000, 0x2000, 0x4, 0x800, 0x10, 0x10, 0x2, 0x4, 0x10, 0x10, 0x40, 0x400,
      0x80, 0x2,    0x4,    0x8, 0x8,   0x8,  0x2,  0x6, 0x2, 0x2,  0x4,  0x2};
  for (int i = 0; i < UA_COUNT; ++i) actionTable[i] = kTable[i];
  USERAIM_InitSectors();
}

uint32_t USERCTL_Button(int action) { return action >= 0 && action < UA_COUNT ? actionTable[action] : 0; }

UserInput USERCTL_DecodeWords(uint32_t word0, uint32_t word1, UserController* record) {
  UserInput in;
  in.held = (word0 >> kButtonShift) & kButtonMask;
  in.aimDirection = int32_t(word0 & 0xFF);
  // Adds half a turn and wraps within 0 to 255, so 200 becomes 72. The other two directions are
  // not turned.
  if (DIR_IsModifierOn(USERCTL_REVERSE_AIM_MODIFIER)) in.aimDirection = (in.aimDirection + 128) & 0xFF;
  in.secondDirection = int32_t((word0 >> 8) & 0xFF);
  in.aimMode = int32_t((word0 >> 16) & 0x3);
  in.aimModeCopy = in.aimMode != 0 && (in.held & USERCTL_Button(UA_AIM_OVERRIDE)) ? 3 : in.aimMode;
  in.stickDirection = int32_t((word1 >> 2) & 0xFF);
  in.stickDeflection = int32_t((word1 >> 18) & 0xFF);
  // Without a record there is nothing to compare with, so pressed and released stay 0.
  if (record) {
    const uint32_t previous = record->PreviousButtons();
    in.pressed = in.held & ~previous;
    in.released = previous & ~in.held;
    record->PreviousButtons() = in.held;
    // A press stays latched until a handler clears it or the button comes up; clearing it during a
    // hold does not bring it back.
    record->Latched() = (record->Latched() | in.pressed) & in.held;
  }
  if (in.pressed) PRINT_print(PRINT_INPUT, "USERCTL_ReadPad - buttons %04X pressed, %04X held\n", in.pressed, in.held);
  return in;
}

UserInput USERCTL_ReadPad(int controller) {
  UserController* record = USERASS_Controller(controller);
  if (!INPUTFRAME_ValidSlot(controller) || !record) {
    PRINT_print(PRINT_INPUT, "USERCTL_ReadPad - controller %d dropped\n", controller);
    return UserInput{};
  }
  const uint8_t* frame = CTRL_currentframe();
  return USERCTL_DecodeWords(INPUTFRAME_Word(frame, controller, 0), INPUTFRAME_Word(frame, controller, 1), record);
}

const UserInput& USERCTL_PlayerInput(int handle) {
  return handle >= 0 && handle < kHandles ? playerInput[handle] : kNoInput;
}

void USERCTL_SetPlayerInput(int handle, const UserInput& input) {
  if (handle >= 0 && handle < kHandles) playerInput[handle] = input;
}

UserController* USERCTL_RecordOf(const CAIObject* player) {
  const auto* skating = dynamic_cast<const tCanSkate*>(player);
  return skating ? USERASS_Controller(skating->canSkate.controller) : nullptr;
}

void USERCTL_ClearInputs() {
  for (UserInput& input : playerInput) input = UserInput{};
}
