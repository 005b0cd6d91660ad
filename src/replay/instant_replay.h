#pragma once
// The instant-replay player and the pinned replay recorder over the replay
// manager's recorded frames.
#include <cstdint>

#include "replay/replay_manager.h"

// The instant-replay player: the replay menu's hold on the replay manager's
// main view. Its frames are frame indices of the ring; the newest is the last
// closed frame. Every call acts on the main view of the moment and does
// nothing while there is none or the ring holds no closed frame. Playing
// itself is the manager's: in menu playback (mode 4) the frame step ticks the
// main view on at its speed up to its end (the newest frame when the player
// last moved there) and pauses there.
class InstantReplayPlayer {
 public:
  // The newest frame becomes the end and the current frame; or the frame the
  // time gives (the ring's lookup; a negative time the newest) the start and
  // the current frame. Both remember the frame as the frame of the last move.
  void MoveToNewest();
  void MoveToTime(int32_t time);
  // Makes a frame index of the ring current; nothing for a frame the ring
  // does not hold.
  void MoveTo(int frame);
  // The oldest frame, then n frames on (stopping at the newest).
  void MoveToOldestThenForward(int32_t n);
  // n frames on (stopping at the newest) or back (stopping at the oldest), then shown.
  void StepForward(int32_t n);
  void StepBack(int32_t n);
  // Plays the current frame to the providers.
  void ShowCurrent();
  // Playing goes on from now.
  void RestartTimer();
  // Recorded frames after the current one up to the newest.
  int32_t FramesToNewest() const;
  // Closed frames the ring holds.
  static int32_t TotalFrames();
  // REPLAY_NO_FRAME without a main view.
  int CurrentFrame() const;
  int LastMoveFrame() const { return lastMove; }
  // Percent of real time; the speed curve is dropped with ClearSpeedCurve.
  float Speed() const;
  void SetSpeed(float percent);
  void ClearSpeedCurve();

 private:
  // The main view when the ring holds a closed frame, else null.
  static MainReplayInterface* view();
  void remember();

  int lastMove = REPLAY_NO_FRAME;
};

using PinnedReplayRelease = void (*)(int32_t code);

class DataManager;
class ReplayManager;

// A pinned replay: a view over a stretch of the ring whose frames carry its
// pin bit, so the live recording places its data around them. Flags: bit 0
// in use, bits 1-10 the owner's code, bits 11-18 the extension count.
class PinnedReplay : public MainReplayInterface {
 public:
  PinnedReplay();
  // Steps back only through frames that carry this replay's pin bit.
  void StepBack(int32_t n) override;

  // False when in use or when the range does not resolve to two frames with
  // increasing times; else the frames of the range are pinned.
  bool Pin(int32_t from, int32_t to, PinnedReplayRelease callback, int32_t code, int32_t extension);
  // The end moves to the frame (pinned too); one extension fewer.
  void Extend(int frame);
  // Unpins the frames and calls the release callback with the code, once.
  void Release();
  bool InUse() const { return (flags & 1u) != 0; }
  int32_t Code() const { return static_cast<int32_t>((flags >> 1) & 0x3FFu); }
  int32_t Extensions() const { return static_cast<int32_t>((flags >> 11) & 0xFFu); }

  PinnedReplayRelease release = nullptr;
  uint32_t pinMask = 0;
  uint32_t flags = 0;
};

// The eight pinned replays of the match's ring (masks 1 << i).
class PinnedReplayManager {
 public:
  static constexpr int kCount = 8;
  static constexpr float kMaxPinnedShare = 0.75f;

  // Refused (null): an empty or reversed range, a ring without allocated
  // bytes (none made, or loaded from a highlight), 75 % or more of the
  // allocated bytes pinned with this request, every replay in use.
  PinnedReplay* Pin(int32_t from, int32_t to, PinnedReplayRelease callback, int32_t code, int32_t extension);
  // Each replay in use with extensions left follows the frame.
  void Update(int frame);
  void ReleaseAll();
  // Releases the replays whose end frame's time is at or after the time.
  void ReleaseFrom(int32_t time);
  PinnedReplay* At(int slot) { return slot >= 0 && slot < kCount ? &replays[slot] : nullptr; }
  int Count() const;

  PinnedReplay replays[kCount];
};

// The story engine's calls: a handle (slot + 1) or 0 when refused; Unpin
// releases the handle's replay (false when it is not in use).
int32_t PINNED_Pin(int32_t from, int32_t to, PinnedReplayRelease release, int32_t code, int32_t extension);
bool PINNED_Unpin(int32_t handle);
