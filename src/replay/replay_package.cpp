// STAND-IN: the overlays' replay package is not drawn yet; its banner and message text are kept as a state and printed.
#include "replay/replay_package.h"

#include "platform/runtime/print.h"

namespace {
bool messageShown = false;
}

void REPLAYPKG_ExpireBanner() { PRINT_print(PRINT_GENERAL, "replay package: banner expired\n"); }

void REPLAYPKG_ShowMessageText() {
  messageShown = true;
  PRINT_print(PRINT_GENERAL, "replay package: message text shown\n");
}

void REPLAYPKG_HideMessageText() {
  messageShown = false;
  PRINT_print(PRINT_GENERAL, "replay package: message text hidden\n");
}

bool REPLAYPKG_MessageShown() { return messageShown; }
