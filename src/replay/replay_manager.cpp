// Least replay manager: it has no parts yet, so the shut-down has nothing to
// free, and play is always live.
#include "replay/replay_manager.h"

void ReplayManager::Shutdown() {}

int ReplayManager::State() { return 1; }
