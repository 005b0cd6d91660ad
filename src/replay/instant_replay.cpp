// Least instant-replay player and pinned recorder: frame numbers and span
// records only; no frame is shown and nothing is kept from being overwritten yet.
#include "replay/instant_replay.h"

#include <algorithm>
#include <iterator>

#include "platform/runtime/print.h"
#include "replay/replay_manager.h"

int32_t InstantReplayPlayer::TotalFrames() { return ReplayManager::RecordedFrames(); }

void InstantReplayPlayer::moveTo(int32_t frame, bool remember) {
  const int32_t newest = std::max(TotalFrames() - 1, 0);
  current = std::clamp(frame, 0, newest);
  if (remember) lastMove = current;
}

void InstantReplayPlayer::MoveToNewest() { moveTo(TotalFrames() - 1, true); }

void InstantReplayPlayer::MoveTo(int32_t frame) { moveTo(frame, true); }

void InstantReplayPlayer::MoveToOldestThenForward(int32_t n) { moveTo(std::max(n, 0), false); }

void InstantReplayPlayer::StepForward(int32_t n) { moveTo(current + std::max(n, 0), false); }

void InstantReplayPlayer::StepBack(int32_t n) { moveTo(current - std::max(n, 0), false); }

int32_t InstantReplayPlayer::FramesToNewest() const { return std::max(TotalFrames() - 1 - current, 0); }

namespace {

constexpr int32_t kMostPinnedSize = 30;

struct PinnedSpan {
  int32_t handle = 0;  // 0: a free place
  int32_t startTime = 0;
  int32_t endTime = 0;
  PinnedReplayRelease release = nullptr;
  int32_t slot = 0;
};

PinnedSpan pins[PINNED_REPLAY_SPANS];
int32_t nextHandle = 1;

}  // namespace

int32_t PinnedReplayManager::Pin(int32_t startTime, int32_t endTime, PinnedReplayRelease release, int32_t slot,
                                 int32_t size) {
  if (endTime < startTime || size < 1 || size > kMostPinnedSize) {
    PRINT_print(PRINT_GENERAL, "PinnedReplayManager::Pin - span %d to %d of size %d refused\n", startTime, endTime, size);
    return 0;
  }
  for (PinnedSpan& pin : pins) {
    if (pin.handle != 0) continue;
    pin = {nextHandle, startTime, endTime, release, slot};
    nextHandle = nextHandle == INT32_MAX ? 1 : nextHandle + 1;
    return pin.handle;
  }
  PRINT_print(PRINT_GENERAL, "PinnedReplayManager::Pin - every place is taken\n");
  return 0;
}

bool PinnedReplayManager::Unpin(int32_t handle) {
  if (handle == 0) return false;
  for (PinnedSpan& pin : pins) {
    if (pin.handle != handle) continue;
    const PinnedSpan released = pin;
    pin = PinnedSpan();
    if (released.release) released.release(released.slot);
    return true;
  }
  PRINT_print(PRINT_GENERAL, "PinnedReplayManager::Unpin - handle %d is not pinned\n", handle);
  return false;
}

int PinnedReplayManager::Count() {
  return static_cast<int>(std::count_if(std::begin(pins), std::end(pins), [](const PinnedSpan& p) { return p.handle != 0; }));
}

void PinnedReplayManager::Reset() {
  for (PinnedSpan& pin : pins) pin = PinnedSpan();
}
