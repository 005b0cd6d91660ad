#pragma once

#include <cstdint>
// The auto-replay manager: the automatic replays of the match (goals, saves,
// hits) and the elapsed timer they are timed with.

class CClock;
class CElapsedTimer;
struct ReplayShot;

class CAutoReplayManager {
 public:
  // Creates the manager (once; a second call keeps it).
  static void Init();
  static CAutoReplayManager* Get();
  // Frees the manager and its timer; nothing when there is none.
  static void Destroy();

  // Creates the elapsed timer (heap tag "CElapsedTimer") on the clock and
  // starts it; a timer made before is replaced. False when it cannot be allocated.
  bool CreateElapsedTimer(CClock* clock);
  CElapsedTimer* ElapsedTimer() const { return elapsedTimer; }
  // True while an automatic replay plays.
  bool HoldsReplay() const { return playing != 0; }
  // Starts an automatic replay of the shot (the caller keeps it until the
  // replay ends) and puts the replay manager in its replay-start mode; false
  // for a null shot or while another replay plays.
  bool Start(const ReplayShot* shot);
  // Ends the replay: the shot let go, the replay manager back in live mode.
  void EndReplay();
  const ReplayShot* Shot() const { return shot; }

 private:
  CAutoReplayManager() = default;
  ~CAutoReplayManager();
  void freeTimer();

  CElapsedTimer* elapsedTimer = nullptr;
  int32_t playing = 0;
  const ReplayShot* shot = nullptr;
};

// The overlays' and stories' name for the manager (null before Init).
inline CAutoReplayManager* CAutoReplayManager_Get() { return CAutoReplayManager::Get(); }
