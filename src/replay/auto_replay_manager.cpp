// Least auto-replay manager: it exists with its elapsed timer and starts and
// ends the replays it is handed; it chooses none and moves no camera yet.
#include "replay/auto_replay_manager.h"

#include <new>

#include "platform/runtime/game_timer.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "replay/replay_manager.h"

namespace {
CAutoReplayManager* manager = nullptr;
constexpr int kLiveMode = 1;
constexpr int kReplayStartMode = 3;
}

void CAutoReplayManager::Init() {
  if (!manager) manager = new (std::nothrow) CAutoReplayManager();
}

CAutoReplayManager* CAutoReplayManager::Get() { return manager; }

void CAutoReplayManager::Destroy() {
  delete manager;
  manager = nullptr;
}

CAutoReplayManager::~CAutoReplayManager() { freeTimer(); }

void CAutoReplayManager::freeTimer() {
  if (!elapsedTimer) return;
  elapsedTimer->~CElapsedTimer();
  MEM_free(elapsedTimer);
  elapsedTimer = nullptr;
}

bool CAutoReplayManager::CreateElapsedTimer(CClock* clock) {
  freeTimer();
  void* block = NSMEM_alloc("CElapsedTimer", sizeof(CElapsedTimer), 0);
  if (!block) {
    PRINT_print(PRINT_GENERAL, "CAutoReplayManager::CreateElapsedTimer - no memory\n");
    return false;
  }
  elapsedTimer = new (block) CElapsedTimer(clock);
  elapsedTimer->Restart();
  return true;
}

bool CAutoReplayManager::Start(const ReplayShot* replayShot) {
  if (!replayShot || playing) {
    PRINT_print(PRINT_GENERAL, "CAutoReplayManager::Start - no shot, or a replay already plays\n");
    return false;
  }
  shot = replayShot;
  playing = 1;
  ReplayManager::SetMode(kReplayStartMode);
  return true;
}

void CAutoReplayManager::EndReplay() {
  if (!playing) return;
  shot = nullptr;
  playing = 0;
  ReplayManager::SetMode(kLiveMode);
}
