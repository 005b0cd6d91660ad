// Least replay manager: it has no parts yet, so the shut-down has nothing to free.
#include "replay/replay_manager.h"

void ReplayManager::Shutdown() {}
