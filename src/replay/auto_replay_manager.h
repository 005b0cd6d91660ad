#pragma once
// The auto-replay manager: the automatic replays of the match (goals, saves,
// hits) and the elapsed timer they are timed with.

class CClock;
class CElapsedTimer;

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
  // True while an automatic replay is held (never, until replays are recorded).
  bool HoldsReplay() const { return false; }

 private:
  CAutoReplayManager() = default;
  ~CAutoReplayManager();
  void freeTimer();

  CElapsedTimer* elapsedTimer = nullptr;
};
