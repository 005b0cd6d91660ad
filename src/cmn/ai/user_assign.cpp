// Least user assignment: no controller records or player bindings exist yet;
// command records are kept as they came.
#include "cmn/ai/user_assign.h"

#include <cstring>

#include "platform/runtime/print.h"

namespace {
// Only the first lastSize bytes belong to the last record; a shorter record leaves the tail of a
// longer one behind it.
uint8_t lastCommand[USERASS_COMMAND_BYTES];
int lastSize = 0;
int commands = 0;
int32_t controllerWords[USERASS_CONTROLLER_SLOTS];
}  // namespace

// A refused record changes neither the stored one nor the count.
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

const uint8_t* USERASS_LastCommand(int* size) {
  *size = lastSize;
  return lastCommand;
}

int USERASS_CommandCount() { return commands; }

// The stored bytes stay; a size of 0 marks them as no record.
void USERASS_Reset() {
  lastSize = 0;
  commands = 0;
}

void USERASS_Init() {
  USERASS_Reset();
  USERASS_ClearControllerWords();
}

void USERASS_UpdateSlots() {}

void USERASS_Update() {}

void USERASS_ClearControllerWords() {
  for (int32_t& word : controllerWords) word = 0;
}

// A slot out of range reads as 0, the same as a cleared word.
int32_t USERASS_ControllerWord(int slot) {
  return slot >= 0 && slot < USERASS_CONTROLLER_SLOTS ? controllerWords[slot] : 0;
}

// A slot out of range is ignored.
void USERASS_SetControllerWord(int slot, int32_t value) {
  if (slot >= 0 && slot < USERASS_CONTROLLER_SLOTS) controllerWords[slot] = value;
}
