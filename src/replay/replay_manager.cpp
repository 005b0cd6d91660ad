// Least replay manager: its parts are a record of the budget, the data
// providers and the ready flag; nothing is recorded or played yet, so play is
// always live.
#include "replay/replay_manager.h"

#include <cstring>

#include "platform/runtime/print.h"
#include "replay/auto_replay_manager.h"
#include "replay/data_provider.h"

namespace {

constexpr int kLiveState = 1;
constexpr int kProviderNameBytes = 32;

struct ReplayParts {
  bool exist = false;
  bool ready = false;
  int32_t budget = 0;
  int providerCount = 0;
  int32_t frameTime = 0;
  char providers[REPLAY_DATA_PROVIDERS][kProviderNameBytes] = {};
};

ReplayParts parts;

}  // namespace

void _InitLoop_Replay(int32_t budget, int32_t, float) {
  parts = ReplayParts();
  parts.exist = true;
  parts.budget = budget;
  // The providers register during the match initialisation, after this step.
  DataProviderManager::Init();
}

void ReplayManager::Shutdown() {
  parts = ReplayParts();
  DataProviderManager::Init();
  CAutoReplayManager::Destroy();
}

int ReplayManager::State() { return kLiveState; }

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
  DataProviderManager::EndFrame();
}

int32_t ReplayManager::FrameTime() { return parts.frameTime; }
