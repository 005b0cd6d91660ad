/*
 * Keeps shut-down functions in a fixed table of slots, run from the top down before the process
 * ends.
 */
#include "platform/runtime/exit_handlers.h"

#include "host/system/instance.h"
#include "host/system/system.h"
#include "platform/runtime/print.h"

namespace {

ExitHandler exitHandlers[EXIT_HANDLER_SLOTS];

}  // namespace

void addexithandler(ExitHandler function) {
  // The whole table is searched first, because a removal can leave a gap below an existing entry.
  for (ExitHandler handler : exitHandlers)
    if (handler == function) return;
  for (ExitHandler& slot : exitHandlers) {
    if (!slot) {
      slot = function;
      return;
    }
  }
}

void removeexithandler(ExitHandler function) {
  for (ExitHandler& slot : exitHandlers)
    if (slot == function) {
      slot = nullptr;
      return;
    }
}

void runexithandlers() {
  for (int i = EXIT_HANDLER_SLOTS - 1; i >= 0; --i) {
    ExitHandler handler = exitHandlers[i];
    // Emptied before the call, so a handler that itself calls exitprogram is not run twice.
    exitHandlers[i] = nullptr;
    if (handler) handler();
  }
}

void exitprogram(int code) {
  runexithandlers();
  host::exitProcess(code);
}

bool singleinstance(const char* name, bool exitWhenFound) {
  if (host::acquireInstanceLock(name)) return false;
  PRINT_alert("singleinstance - %s is already running\n", name);
  if (exitWhenFound) exitprogram(0);
  return true;
}
