#pragma once
// The instant-replay player and the pinned replay recorder over the replay
// manager's recorded frames.
//
// Least forms: the frames are the replay manager's recorded frame numbers
// (0 the oldest, TotalFrames() - 1 the newest); the player moves over them
// and reports its place but shows nothing, and a pinned span is kept only as
// a record of its times.

#include <cstdint>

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

using PinnedReplayRelease = void (*)(int32_t slot);

constexpr int PINNED_REPLAY_SPANS = 16;

class PinnedReplayManager {
 public:
  // Keeps the span [start, end] of the recording from being overwritten;
  // its handle, 0 when it cannot be kept (a span that ends before it
  // starts, a size outside 1 to 30, or every place taken).
  static int32_t Pin(int32_t startTime, int32_t endTime, PinnedReplayRelease release, int32_t slot, int32_t size);
  // Releases a handle and calls its release callback with its slot; false
  // for a handle that is not pinned.
  static bool Unpin(int32_t handle);
  static int Count();
  // Every pin released without its callback (the replay manager's set-up and shut-down).
  static void Reset();
};
