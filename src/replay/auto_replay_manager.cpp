// Least auto-replay manager: it exists with its elapsed timer; it chooses and
// runs no replay yet.
#include "replay/auto_replay_manager.h"

#include <new>

#include "platform/runtime/game_timer.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"

namespace {
CAutoReplayManager* manager = nullptr;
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
