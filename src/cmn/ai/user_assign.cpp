// Least user assignment: no controller records or player bindings exist yet;
// command records are kept as they came.
#include "cmn/ai/user_assign.h"

#include <cstring>

#include "platform/runtime/print.h"

namespace {
uint8_t lastCommand[USERASS_COMMAND_BYTES];
int lastSize = 0;
int commands = 0;
}  // namespace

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

void USERASS_Reset() {
  lastSize = 0;
  commands = 0;
}
