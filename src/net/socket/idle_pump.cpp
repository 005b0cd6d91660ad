/*
 * Keeps a fixed table of function and argument pairs, where a null function marks a free slot, and
 * calls them in slot order without any locking.
 */
#include "net/socket/idle_pump.h"

#include "platform/runtime/print.h"

namespace sootwire {

namespace {

struct PumpEntry {
  PumpFunction function;
  void* argument;
};
PumpEntry table[kPumpEntries];

}  // namespace

bool PumpAdd(PumpFunction function, void* argument) {
  for (PumpEntry& entry : table) {
    if (entry.function) continue;
    entry = {function, argument};
    return true;
  }
  PRINT_print(PRINT_CONNECTION, "PumpAdd - the pump table is full\n");
  return false;
}

void PumpRemove(PumpFunction function, void* argument) {
  for (PumpEntry& entry : table)
    if (entry.function == function && entry.argument == argument) entry = {};
}

void IdlePump() {
  for (PumpEntry& entry : table) {
    // The copy keeps the call intact when the function clears its own slot.
    PumpEntry call = entry;
    if (call.function) call.function(call.argument);
  }
}

}  // namespace sootwire
