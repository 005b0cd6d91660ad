// Least crowd: set up for the match, recorded into replays by name, and
// records the excitement, wave and hold asked of it; no crowd is drawn or
// animated yet.
#include "cmn/render_qxgl/crowd.h"

#include "replay/replay_manager.h"

namespace {
bool initialised = false;
float excitement = 0.0f;
bool wave = false;
int holdFrames = 0;
}  // namespace

void CrowdControl::Init() {
  initialised = true;
  excitement = 0.0f;
  wave = false;
  holdFrames = 0;
}

void CrowdControl::Shutdown() {
  Init();
  initialised = false;
}

bool CrowdControl::IsInitialised() { return initialised; }

bool CrowdControl::RegisterReplayProvider() { return ReplayManager::RegisterDataProvider("Crowd"); }

void CrowdControl::SetExcitement(float value) {
  if (initialised) excitement = value;
}

void CrowdControl::SetWave(bool on) {
  if (initialised) wave = on;
}

void CrowdControl::Hold(int frames) {
  if (initialised) holdFrames = frames;
}

float CrowdControl::Excitement() { return excitement; }

bool CrowdControl::WaveOn() { return wave; }

int CrowdControl::HoldFrames() { return holdFrames; }
