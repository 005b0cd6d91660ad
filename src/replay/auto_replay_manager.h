#pragma once
// The automatic replay manager: runs the replay shot the story engine hands
// it (after a goal, a save, a hit ...) on a countdown of real time, one shot
// step each time the countdown runs out, and ends the replay when the shot
// says so, handing the cameras back to play and the replay manager back to
// recording.

#include <cstdint>

#include "platform/runtime/game_timer.h"

class CAutoReplayShot;
struct ReplayShot;
class MainReplayInterface;

class CAutoReplayManager {
 public:
  static constexpr uint32_t kHeapFlags = 1036;
  static constexpr uint32_t kTimerHeapFlags = 256;

  // Creates the manager (once; a second call keeps it).
  static void Init();
  static CAutoReplayManager* Get();
  // Frees the manager and its timer; nothing when there is none.
  static void Destroy();

  // Creates the elapsed timer (heap tag "CElapsedTimer") on the clock and
  // starts it; a timer made before is replaced. False when it cannot be allocated.
  bool SetClock(CClock* clock);
  CElapsedTimer* ElapsedTimer() const { return timer; }
  // True while a shot runs.
  bool HoldsReplay() const { return shot != nullptr; }
  // Starts the shot (the caller keeps it and deletes it after the replay):
  // the banner ends, the replay message shows, the timer restarts and the
  // shot's first step runs at the next update. False for a null shot.
  bool StartShot(CAutoReplayShot* replayShot);
  // Once a frame.
  void Update();
  // 0 (the default): a replay runs on the clock's real time. More: every
  // update is that many milliseconds of the replay, for the manager's
  // countdown and for the view the shot plays, so that a run stepping as fast
  // as it computes ends each replay after a bounded number of frames.
  void SetFramePace(int32_t milliseconds);
  int32_t FramePace() const { return framePace; }
  // Ends the running shot: the replay view moved to its end, the replay
  // manager back to recording and slot 0 idle when it runs the replay-shot
  // camera. Nothing without a shot.
  void EndReplay();
  CAutoReplayShot* Shot() const { return shot; }
  int32_t Phase() const { return phase; }

  // The front end's shot description started as its kind's shot, held by the
  // manager until the replay ends; false for a null or unknown shot.
  bool Start(const ReplayShot* description);

 private:
  CAutoReplayManager() = default;
  ~CAutoReplayManager();
  void freeTimer();
  void freeOwnedShot();
  void givePacedViewBack();

  CAutoReplayShot* shot = nullptr;
  CElapsedTimer* timer = nullptr;
  CClock* clock = nullptr;
  int32_t phase = 0;
  // The shot Start made from a description (null for the story engine's shots).
  CAutoReplayShot* ownedShot = nullptr;
  int32_t framePace = 0;
  // The replay time of a paced run: advanced by the pace at every update.
  CValueClock pacedClock;
  // The view playing on the paced time, and the clock it had before.
  MainReplayInterface* pacedView = nullptr;
  CClock* viewClock = nullptr;
};

// The overlays' and stories' name for the manager (null before Init).
inline CAutoReplayManager* CAutoReplayManager_Get() { return CAutoReplayManager::Get(); }
