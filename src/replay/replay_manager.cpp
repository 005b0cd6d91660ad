// Least replay manager: its parts are a record of the budget, the data
// providers, the ready flag, the mode and the count of recorded frames;
// nothing is recorded or played yet.
#include "replay/replay_manager.h"

#include <cstring>

#include "platform/runtime/print.h"
#include "replay/auto_replay_manager.h"
#include "replay/data_provider.h"
#include "replay/instant_replay.h"

namespace {

constexpr int kLiveState = 1;
constexpr int kLastMode = 5;
constexpr int kProviderNameBytes = 32;

struct ReplayParts {
  bool exist = false;
  bool ready = false;
  int32_t budget = 0;
  int providerCount = 0;
  int32_t frameTime = 0;
  int32_t frames = 0;
  int mode = kLiveState;
  char providers[REPLAY_DATA_PROVIDERS][kProviderNameBytes] = {};
};

ReplayParts parts;

}  // namespace

void _InitLoop_Replay(int32_t budget, int32_t, float) {
  parts = ReplayParts();
  parts.exist = true;
  parts.budget = budget;
  PinnedReplayManager::Reset();
  // The providers register during the match initialisation, after this step.
  DataProviderManager::Init();
}

void ReplayManager::Shutdown() {
  parts = ReplayParts();
  DataProviderManager::Init();
  PinnedReplayManager::Reset();
  CAutoReplayManager::Destroy();
}

int ReplayManager::State() { return parts.mode; }

bool ReplayManager::SetMode(int mode) {
  if (mode < kLiveState || mode > kLastMode) {
    PRINT_print(PRINT_GENERAL, "ReplayManager::SetMode - no mode %d\n", mode);
    return false;
  }
  parts.mode = mode;
  return true;
}

bool ReplayManager::Ready() {
  if (!parts.exist) {
    PRINT_print(PRINT_GENERAL, "ReplayManager::Ready - no replay parts\n");
    return false;
  }
  parts.ready = true;
  return true;
}

bool ReplayManager::IsReady() { return parts.ready; }

bool ReplayManager::HasParts() { return parts.exist; }

int32_t ReplayManager::Budget() { return parts.exist ? parts.budget : 0; }

bool ReplayManager::RegisterDataProvider(const char* name) {
  if (!name || std::strlen(name) >= kProviderNameBytes) {
    PRINT_print(PRINT_GENERAL, "ReplayManager::RegisterDataProvider - bad provider name\n");
    return false;
  }
  if (!parts.exist || parts.providerCount == REPLAY_DATA_PROVIDERS || HasDataProvider(name)) {
    PRINT_print(PRINT_GENERAL, "ReplayManager::RegisterDataProvider - %s not registered\n", name);
    return false;
  }
  std::strcpy(parts.providers[parts.providerCount++], name);
  return true;
}

bool ReplayManager::HasDataProvider(const char* name) {
  if (!name) return false;
  for (int i = 0; i < parts.providerCount; ++i)
    if (std::strcmp(parts.providers[i], name) == 0) return true;
  return false;
}

void ReplayManager::RecordFrame(int32_t frameTime) {
  parts.frameTime = frameTime;
  ++parts.frames;
  DataProviderManager::EndFrame();
}

int32_t ReplayManager::FrameTime() { return parts.frameTime; }

int32_t ReplayManager::RecordedFrames() { return parts.frames; }
