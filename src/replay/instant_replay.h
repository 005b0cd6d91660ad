#pragma once
// The instant-replay player and the pinned replay recorder over the replay
// manager's recorded frames.
//
// Least form of the player: the frames are the replay manager's recorded
// frame numbers (0 the oldest, TotalFrames() - 1 the newest); it moves over
// them and reports its place but shows nothing.

#include <cstdint>

#include "replay/replay_manager.h"

class InstantReplayPlayer {
 public:
  // The newest frame, or a frame index (clamped); both remember the frame of the move.
  void MoveToNewest();
  void MoveTo(int32_t frame);
  // The oldest frame, then n frames on (clamped at the newest).
  void MoveToOldestThenForward(int32_t n);
  // n frames on or back, stopping at the newest or the oldest.
  void StepForward(int32_t n);
  void StepBack(int32_t n);
  // Shows the current frame (nothing is drawn yet); the frame.
  int32_t ShowCurrent() const { return current; }
  int32_t FramesToNewest() const;
  static int32_t TotalFrames();
  int32_t CurrentFrame() const { return current; }
  int32_t LastMoveFrame() const { return lastMove; }

  float speedPercent = 100.0f;
  float speedCurve = 0.0f;

 private:
  void moveTo(int32_t frame, bool remember);

  int32_t current = 0;
  int32_t lastMove = 0;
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
