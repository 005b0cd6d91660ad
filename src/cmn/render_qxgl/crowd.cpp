// Least crowd: set up for the match and recorded into replays by name; no
// crowd is drawn or animated yet.
#include "cmn/render_qxgl/crowd.h"

#include "replay/replay_manager.h"

namespace {
bool initialised = false;
}

void CrowdControl::Init() { initialised = true; }

bool CrowdControl::IsInitialised() { return initialised; }

bool CrowdControl::RegisterReplayProvider() { return ReplayManager::RegisterDataProvider("Crowd"); }
