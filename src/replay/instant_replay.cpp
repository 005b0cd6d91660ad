/*
 * Moves the main view on behalf of a menu and keeps chosen stretches of the ring from being
 * recorded over. The player owns no view: each call fetches the current one from ReplayManager, so
 * it stays valid when the manager builds a new view. Pinning goes through a fixed set of slots,
 * each with its own bit in the frames' pin masks. A slot is taken by Pin, may grow by a frame per
 * recorded step through Extend, and is given back by Release, which tells the owner.
 */
#include "replay/instant_replay.h"

#include <algorithm>
#include <iterator>

#include "platform/runtime/game_timer.h"

#include "platform/runtime/print.h"
#include "replay/replay_manager.h"

namespace {

// The ring's current frame is the one still being recorded, so when it is also the oldest there is
// nothing closed to show.
bool holdsClosedFrames(const DataManager* ring) {
  return ring && ring->currentFrame != ring->oldestFrame && ring->Entry(ring->lastClosed);
}

}  // namespace

MainReplayInterface* InstantReplayPlayer::view() {
  return holdsClosedFrames(ReplayManager::Ring()) ? ReplayManager::MainView() : nullptr;
}

void InstantReplayPlayer::remember() {
  if (const MainReplayInterface* v = view()) lastMove = v->currentFrame;
}

void InstantReplayPlayer::MoveToNewest() {
  // A negative time makes SetEnd take the last closed frame as both end and current frame.
  if (MainReplayInterface* v = view()) v->SetEnd(-1);
  remember();
}

void InstantReplayPlayer::MoveToTime(int32_t time) {
  if (MainReplayInterface* v = view()) v->SetStart(time);
  remember();
}

void InstantReplayPlayer::MoveTo(int frame) {
  MainReplayInterface* v = view();
  const ReplayFrame* entry = v ? v->Entry(frame) : nullptr;
  if (!entry || !entry->closed()) {
    PRINT_print(PRINT_GENERAL, "InstantReplayPlayer::MoveTo - frame %d is not a recorded frame\n", frame);
    return;
  }
  v->currentFrame = frame;
  // FrameAfter returns the frame itself when the following one is still open, so blending does not
  // reach into unfinished data.
  v->nextFrame = v->FrameAfter(frame);
}

void InstantReplayPlayer::MoveToOldestThenForward(int32_t n) {
  // GoTo ignores a negative count, so clamping to 0 makes such a call land on the oldest frame.
  if (MainReplayInterface* v = view()) v->GoTo(std::max(n, 0));
}

void InstantReplayPlayer::StepForward(int32_t n) {
  // A count of 0 returns early in the view, so a negative n neither moves nor shows anything.
  if (MainReplayInterface* v = view()) v->StepForward(std::max(n, 0));
}

void InstantReplayPlayer::StepBack(int32_t n) {
  if (MainReplayInterface* v = view()) v->StepBack(std::max(n, 0));
}

void InstantReplayPlayer::ShowCurrent() {
  if (MainReplayInterface* v = view()) v->ShowCurrent();
}

void InstantReplayPlayer::RestartTimer() {
  // AdvanceAmount measures from the timer's last reading; without a restart, time spent paused
  // would count as playing time.
  if (MainReplayInterface* v = view()) v->timer.Restart();
}

int32_t InstantReplayPlayer::TotalFrames() {
  const DataManager* ring = ReplayManager::Ring();
  return holdsClosedFrames(ring) ? ring->CountFrames() : 0;
}

int32_t InstantReplayPlayer::FramesToNewest() const {
  MainReplayInterface* v = view();
  // With 10 closed frames and the view 3 links from the oldest, 10 - 1 - 3 leaves 6.
  return v ? std::max(TotalFrames() - 1 - v->PositionFromOldest(), 0) : 0;
}

int InstantReplayPlayer::CurrentFrame() const {
  const MainReplayInterface* v = ReplayManager::MainView();
  return v ? v->currentFrame : REPLAY_NO_FRAME;
}

float InstantReplayPlayer::Speed() const {
  const MainReplayInterface* v = ReplayManager::MainView();
  return v ? v->speed : 0.0f;
}

void InstantReplayPlayer::SetSpeed(float percent) {
  if (MainReplayInterface* v = ReplayManager::MainView()) v->speed = percent;
}

void InstantReplayPlayer::ClearSpeedCurve() {
  if (MainReplayInterface* v = ReplayManager::MainView()) v->speedCurve = nullptr;
}

// ---- pinned replays ----

PinnedReplay::PinnedReplay() : MainReplayInterface(&gReplay, &g_ZYVTimer.realTimeClock) {}

bool PinnedReplay::Pin(int32_t from, int32_t to, PinnedReplayRelease callback, int32_t code, int32_t extension) {
  DataManager* ring = owner ? owner->ring : nullptr;
  // InUse is tested first because SetRange moves the view, which would disturb a stretch already
  // pinned.
  if (InUse() || !ring || !SetRange(from, to, 100.0f)) return false;
  // Pins by the times of the frames found, not by the times asked for, so the pinned stretch
  // matches the view's start and end.
  ring->PinRange(pinMask, TimeOf(startFrame), TimeOf(endFrame));
  release = callback;
  // Code 5 with 3 extensions packs to 1 + 10 + 6144 = 6155. Higher bits are cut off: code 1024
  // reads back as 0, and 256 extensions as none.
  flags = 1u | (static_cast<uint32_t>(code) & 0x3FFu) << 1 | (static_cast<uint32_t>(extension) & 0xFFu) << 11;
  return true;
}

void PinnedReplay::Extend(int frame) {
  DataManager* ring = owner ? owner->ring : nullptr;
  ReplayFrame* entry = ring ? ring->Entry(frame) : nullptr;
  if (!entry) return;
  // Read before endFrame moves: a view resting on its end follows the new end, while one elsewhere
  // keeps its place.
  const bool atEnd = currentFrame == endFrame;
  flags = (flags & ~(0xFFu << 11)) | (static_cast<uint32_t>(std::max(Extensions() - 1, 0)) << 11);
  endFrame = frame;
  // Bytes are counted only for a frame's first pin, so a frame shared by two replays is not
  // counted twice.
  if (entry->pins() == 0) ring->pinnedBytes += entry->size();
  ReplayFrame::Pins::Set(*entry, entry->pins() | pinMask);
  if (atEnd) currentFrame = nextFrame = frame;
}

void PinnedReplay::Release() {
  // Makes a repeated release harmless to the owner: the callback runs only for a replay that was
  // in use.
  if (!InUse()) return;
  if (owner && owner->ring) owner->ring->Unpin(pinMask);
  // Free before the owner hears of it, so that the owner may pin again at once.
  flags &= ~1u;
  if (release) release(Code());
}

void PinnedReplay::StepBack(int32_t n) {
  DataManager* ring = owner ? owner->ring : nullptr;
  if (n == 0 || !ring) return;
  for (int32_t i = 0; i < n && currentFrame != startFrame; ++i) {
    const int previous = ring->Previous(currentFrame);
    const ReplayFrame* entry = ring->Entry(previous);
    // Also ends the walk when the ring has no earlier frame to give. Unlike the base view's step,
    // this one does not drag startFrame back.
    if (previous == currentFrame || !entry || (entry->pins() & pinMask) == 0) break;
    currentFrame = previous;
  }
  nextFrame = Next(currentFrame);
  ShowCurrent();
}

PinnedReplay* PinnedReplayManager::Pin(int32_t from, int32_t to, PinnedReplayRelease callback, int32_t code,
                                       int32_t extension) {
  const DataManager* ring = gReplay.ring;
  if (from >= to || !ring || ring->allocatedBytes <= 0) {
    PRINT_print(PRINT_GENERAL, "PinnedReplayManager::Pin - %d to %d refused: no range or no ring buffers\n", from, to);
    return nullptr;
  }
  // The extensions are charged in advance at the average frame size, as their real sizes are not
  // known yet.
  const int32_t needed = ring->BytesInRange(from, to) + ring->AverageFrameBytes(extension);
  // With 1000 bytes allocated and 500 pinned, a request for 250 gives exactly 0.75 and is refused;
  // 249 passes.
  if (static_cast<float>(ring->pinnedBytes + needed) / static_cast<float>(ring->allocatedBytes) >= kMaxPinnedShare) {
    PRINT_print(PRINT_GENERAL, "PinnedReplayManager::Pin - %d bytes more would pin too much of %d\n", needed,
                ring->allocatedBytes);
    return nullptr;
  }
  for (int i = 0; i < kCount; ++i) {
    PinnedReplay& replay = replays[i];
    // The mask must be set before Pin, which marks the frames with it. It depends only on the
    // slot, so setting it again on a busy slot changes nothing.
    replay.pinMask = 1u << i;
    if (!replay.InUse() && replay.Pin(from, to, callback, code, extension)) return &replay;
  }
  PRINT_print(PRINT_GENERAL, "PinnedReplayManager::Pin - %d to %d: no pinned replay took it\n", from, to);
  return nullptr;
}

void PinnedReplayManager::Update(int frame) {
  for (PinnedReplay& replay : replays)
    if (replay.InUse() && replay.Extensions() > 0) replay.Extend(frame);
}

void PinnedReplayManager::ReleaseAll() {
  for (PinnedReplay& replay : replays) replay.Release();
}

// Reads end times from the ring, so it has to run while those frames still exist.
void PinnedReplayManager::ReleaseFrom(int32_t time) {
  for (PinnedReplay& replay : replays)
    if (replay.InUse() && replay.TimeOf(replay.endFrame) >= time) replay.Release();
}

int PinnedReplayManager::Count() const {
  return static_cast<int>(std::count_if(std::begin(replays), std::end(replays), [](const PinnedReplay& r) { return r.InUse(); }));
}

int32_t PINNED_Pin(int32_t from, int32_t to, PinnedReplayRelease release, int32_t code, int32_t extension) {
  const PinnedReplay* replay = ReplayManager::Pin(from, to, release, code, extension);
  PinnedReplayManager* manager = ReplayManager::Pinned();
  // The slot number comes from the pointer's place in the array; adding 1 keeps 0 free to mean
  // refused.
  return replay && manager ? static_cast<int32_t>(replay - manager->replays) + 1 : 0;
}

bool PINNED_Unpin(int32_t handle) {
  PinnedReplayManager* manager = ReplayManager::Pinned();
  // Handle 0 becomes slot -1, for which At returns null, so a refused pin's handle ends in the
  // message below.
  PinnedReplay* replay = manager ? manager->At(handle - 1) : nullptr;
  if (!replay || !replay->InUse()) {
    PRINT_print(PRINT_GENERAL, "PINNED_Unpin - handle %d is not pinned\n", handle);
    return false;
  }
  replay->Release();
  return true;
}
