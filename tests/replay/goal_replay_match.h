#pragma once
// The default exhibition set up for a goal's automatic replay, as the match's
// start sets it up: the game clock and the choreography with their replay
// providers, the camera memory, and the automatic replay manager counting on
// a wall clock that stands still unless the test moves it.

#include "camera/camera_memory.h"
#include "cmn/ai/choreo/choreo_manager.h"
#include "exhibition_match.h"
#include "replay/auto_replay_manager.h"

// The manager, null when the match or the manager could not start. The wall
// clock must outlive the match.
inline CAutoReplayManager* GoalReplay_Start(CValueClock* wall) {
  if (!ExhibitionMatch_Start(EXHIBITION_GOLDEN_SEED, EXHIBITION_GOLDEN_TIE_BREAK, 0)) return nullptr;
  CLOCK_Init();
  CHOREO_Create();
  CAMTEST_OpenCameraCategories();  // the manager's category
  CAutoReplayManager::Init();
  CAutoReplayManager* manager = CAutoReplayManager::Get();
  wall->rateA = wall->rateB = 1000;
  return manager && manager->SetClock(wall) ? manager : nullptr;
}

inline void GoalReplay_End() {
  CAutoReplayManager::Destroy();
  CHOREO_Destroy();
  ExhibitionMatch_End();
}
