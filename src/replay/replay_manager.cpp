/*
 * Records the match into a ring of frames and plays stretches of it back through the registered
 * data providers. gReplay holds the shared state: ring, providers, the views and a mode that
 * decides whether steps are recorded or played. Views walk the ring by frame index and turn clock
 * time into frame steps; their Tick hands each pair of frames to the providers. The set-up creates
 * the parts, Ready puts the manager into recording mode 1, and modes 4 and 5 freeze the game clock
 * until leavePlayback thaws it. Playback needs a view with its range set first.
 */
#include "replay/replay_manager.h"

#include <algorithm>
#include <cstring>

#include "camera/camera_manager.h"
#include "platform/memory/memory.h"
#include "platform/runtime/exit_handlers.h"
#include "platform/runtime/print.h"
#include "replay/auto_replay_manager.h"
#include "replay/highlight_file.h"
#include "replay/instant_replay.h"

ReplayManager gReplay;

namespace {

constexpr int32_t kFrozenState = 2;
// Limits one tick to ten frames, at 100 units a frame, however long the gap since the last one.
constexpr int32_t kMaxAdvance = 1000;
// Playback counts in hundredths of a frame, so 3000 a second is 30 frames a second at 100 percent
// speed.
constexpr int32_t kHundredthsPerSecond = 3000;
constexpr float kCurveTicksPerSecond = 120.0f;
constexpr int32_t kUnitsPerMinute = 60 * CGameTimer::kUnitsPerSecond;

bool knownMode(int mode) { return mode >= 0 && mode <= 5; }

}  // namespace

// ---- views ----

MainReplayInterface::MainReplayInterface(ReplayManager* owner, CClock* clock) : owner(owner), timer(clock) {
  timer.Restart();
}

DataManager* MainReplayInterface::ring() const { return owner ? owner->ring : nullptr; }

int MainReplayInterface::openFrame() const { return ring() ? ring()->currentFrame : REPLAY_NO_FRAME; }

int32_t MainReplayInterface::TimeOf(int index) const { return ring() ? ring()->TimeOf(index) : 0; }

const ReplayFrame* MainReplayInterface::Entry(int index) const { return ring() ? ring()->Entry(index) : nullptr; }

int MainReplayInterface::Previous(int index) const { return ring() ? ring()->Previous(index) : index; }

int MainReplayInterface::Next(int index) const { return ring() ? ring()->Next(index) : index; }

// Keeps the open frame out of a view: at the last closed frame it returns the same index, and the
// pair to be blended is then one frame twice.
int MainReplayInterface::FrameAfter(int index) const {
  const int next = Next(index);
  return next == openFrame() ? index : next;
}

bool MainReplayInterface::ResetFraction() {
  fraction = 0;
  return true;
}

void MainReplayInterface::SetStart(int32_t time) {
  if (!ring()) return;
  startFrame = currentFrame = time < 0 ? ring()->lastClosed : ring()->Find(time, false);
  nextFrame = Next(currentFrame);
  // The open frame is not complete enough to blend towards, so the start frame stands in as its
  // own successor.
  if (nextFrame == openFrame()) nextFrame = startFrame;
}

void MainReplayInterface::SetEnd(int32_t time) {
  if (!ring()) return;
  if (time < 0) {
    endFrame = currentFrame = ring()->lastClosed;
  } else {
    // Only the negative form moves the current frame; an end set by time leaves the view where it
    // is.
    endFrame = ring()->Find(time, false);
  }
}

bool MainReplayInterface::SetRange(int32_t from, int32_t to, float newSpeed) {
  if (!ring() || from >= to) return false;
  startFrame = currentFrame = ring()->Find(from, false);
  nextFrame = Next(currentFrame);
  endFrame = ring()->Find(to, false);
  // Two different times can fall in the same frame; a range without length is refused here, with
  // speed, fraction and timer left alone.
  if (TimeOf(startFrame) >= TimeOf(endFrame)) return false;
  speed = newSpeed;
  speedCurve = nullptr;
  fraction = 0;
  timer.Restart();
  return true;
}

void MainReplayInterface::GoTo(int32_t n) {
  if (n < 0 || !ring()) return;
  startFrame = currentFrame = ring()->oldestFrame;
  // The frameCount bound ends the walk even if the links form a loop.
  for (int32_t i = 0; i < n && i < ring()->frameCount; ++i) {
    const int next = Next(currentFrame);
    if (next == currentFrame) break;
    currentFrame = next;
  }
  // The walk may run onto the frame being recorded, so it steps back to the last closed one.
  if (currentFrame == openFrame()) currentFrame = Previous(currentFrame);
  nextFrame = FrameAfter(currentFrame);
}

void MainReplayInterface::StepForward(int32_t n) {
  if (n == 0 || !ring()) return;
  for (int32_t i = 0; i < n && i < ring()->frameCount; ++i) {
    const int next = Next(currentFrame);
    // Tested on every step, so a count larger than what remains simply stops at the newest closed
    // frame.
    if (next != openFrame()) currentFrame = next;
  }
  nextFrame = FrameAfter(currentFrame);
  ShowCurrent();
}

void MainReplayInterface::StepBack(int32_t n) {
  if (n == 0 || !ring()) return;
  for (int32_t i = 0; i < n && i < ring()->frameCount; ++i) {
    const bool atStart = currentFrame == startFrame;
    currentFrame = Previous(currentFrame);
    // Stepping back from the start takes the start along, so the view can move beyond its range
    // towards the oldest frame.
    if (atStart) startFrame = currentFrame;
  }
  nextFrame = currentFrame == endFrame ? currentFrame : FrameAfter(currentFrame);
  ShowCurrent();
}

void MainReplayInterface::ShowCurrent() {
  if (owner && owner->providers) owner->providers->Play(currentFrame, nextFrame, 1, 1, fraction, 1);
  // Time spent standing on this frame must not count as playing time once ticking goes on.
  timer.Restart();
}

void MainReplayInterface::Seek(int32_t time) {
  if (!ring()) return;
  if (time <= TimeOf(startFrame)) {
    currentFrame = startFrame;
    nextFrame = Next(startFrame);
    return;
  }
  if (time >= TimeOf(endFrame)) {
    currentFrame = nextFrame = endFrame;
    return;
  }
  // Finds the last frame at or before the time by walking from the start. With frames at 0, 33, 66
  // and an end at 100, time 50 gives the frame at 33, with 66 as the next.
  currentFrame = startFrame;
  for (int32_t i = 0; i < ring()->frameCount; ++i) {
    const int next = Next(currentFrame);
    if (next == currentFrame || next == endFrame || TimeOf(next) > time) break;
    currentFrame = next;
  }
  nextFrame = Next(currentFrame);
}

int32_t MainReplayInterface::PositionFromOldest() {
  DataManager* r = ring();
  if (!r) return 0;
  // The open frame is part of the key because the distance is measured from the oldest frame,
  // which may change as recording goes on.
  if (cachedCurrent == currentFrame && cachedOpen == r->currentFrame) return cachedPosition;
  int32_t links = 0;
  for (int i = r->oldestFrame; i != currentFrame && i != r->currentFrame && links < r->frameCount; ++links) {
    const int next = Next(i);
    if (next == i) break;
    i = next;
  }
  cachedPosition = links;
  cachedCurrent = currentFrame;
  cachedOpen = r->currentFrame;
  return links;
}

float MainReplayInterface::Speed() const {
  if (!speedCurve) return speed;
  // The curve is a cubic in ticks since the timer's start, 120 a second: after 500 ms s is 60. The
  // result is a percentage, like speed.
  const float s = static_cast<float>(timer.clock->Now() - timer.startTime) / 1000.0f * kCurveTicksPerSecond;
  return speedCurve[0] + speedCurve[1] * s + speedCurve[2] * s * s + speedCurve[3] * s * s * s;
}

// Each call consumes the time since the previous one. At 100 percent, 33 ms gives 99 units, just
// under one frame; at 50 percent it gives 49, the half being cut off.
int32_t MainReplayInterface::AdvanceAmount() {
  const int32_t now = timer.clock->Now();
  const int64_t elapsed = static_cast<int64_t>(now) - timer.lastTime;
  timer.lastTime = now;
  const uint32_t units = static_cast<uint32_t>(elapsed * kHundredthsPerSecond / 1000);
  const double n = static_cast<double>(Speed()) * units * 0.01;
  // Converting a double outside the int32 range is undefined, so it is clamped before the cast.
  return static_cast<int32_t>(std::clamp(n, -2147483648.0, 2147483647.0));
}

// Moves at most one frame per call, and Tick repeats it until it returns true. With n = 250 from
// fraction 0, the first call adds 250, steps and keeps 150; the second adds nothing, as the
// fraction is already 100 or more, steps again and leaves 50. So n counts once per tick although
// it is passed each time.
bool MainReplayInterface::Advance(int32_t n) {
  if (fraction < 100) fraction += n;
  if (fraction >= 100) {
    const int next = Next(currentFrame);
    if (next == currentFrame) {
      // A broken chain ends the play here.
      fraction = 0;
      nextFrame = currentFrame;
      return true;
    }
    fraction -= 100;
    currentFrame = next;
    nextFrame = currentFrame == endFrame ? currentFrame : Next(currentFrame);
  }
  return fraction < 100 || currentFrame == endFrame;
}

void MainReplayInterface::Tick() {
  // The end is noticed on the tick after it was reached; mode 2 then holds the view there.
  if (currentFrame == endFrame) {
    ReplayManager::SetMode(2);
    return;
  }
  // Paused ticks return before the clock is read, so the timer's last reading grows old until
  // something restarts it.
  if (!owner || owner->mode == 2) return;
  const int32_t n = std::min(AdvanceAmount(), kMaxAdvance);
  if (n < 0) return;
  bool done = false;
  while (!done) {
    done = Advance(n);
    const int32_t time = TimeOf(currentFrame);
    // Several ticks can fall within one recorded frame; the providers are told of entering it only
    // on the first. Resetting lastPlayedTime to -1 makes the next play count as entering again.
    const bool entering = time != lastPlayedTime;
    if (entering) lastPlayedTime = time;
    if (currentFrame != endFrame && owner->providers)
      owner->providers->Play(currentFrame, nextFrame, done ? 1 : 0, entering ? 1 : 0, fraction, 0);
  }
}

// ---- the manager ----

void REPLAY_SetClockFrozen(bool frozen) {
  // A second freeze would remember a replayed time in place of the live one.
  if (frozen && g_ZYVTimer.hold != kFrozenState) {
    g_ZYVTimer.Mark();
    g_ZYVTimer.hold = kFrozenState;
  } else if (!frozen && g_ZYVTimer.hold == kFrozenState) {
    // A hold with another value is left alone, so thawing a clock that was not frozen here does
    // nothing.
    g_ZYVTimer.hold = 0;
    g_ZYVTimer.Restore();
  }
}

uint32_t ReplayManager::PoolFlags() {
  // The pool number sits in bits 1 to 4. The set-up sets 0x0E and clears 0x10, which gives pool 7.
  const uint32_t pool = (gReplay.flags >> 1) & 0xFu;
  return CNSMem::IsCategoryActive(static_cast<int>(pool)) ? pool : 0u;  // heap 0 while the categories are not set up (tests)
}

void _InitLoop_Replay(int32_t budget, int32_t holdSize, float maxPinnedShare) {
  gReplay.flags = (gReplay.flags & ~0x10u) | 0x0Eu;
  const uint32_t pool = ReplayManager::PoolFlags();
  // An existing ring is kept, so a highlight loaded before the set-up survives it.
  if (!gReplay.ring) {
    gReplay.ring = new DataManager();
    if (!gReplay.ring->Init(pool, holdSize, budget, maxPinnedShare)) {
      delete gReplay.ring;
      // Without a ring no providers are made either, so HasParts stays false and Ready refuses.
      gReplay.ring = nullptr;
    }
  }
  if (!gReplay.providers && gReplay.ring) {
    gReplay.providers = new DataProviderManager();
    gReplay.providers->Init(pool, REPLAY_PROVIDER_CAPACITY, gReplay.ring, false);
  }
  delete gReplay.mainView;
  gReplay.mainView = new MainReplayInterface(&gReplay, &g_ZYVTimer.realTimeClock);
  if (!gReplay.pinned) gReplay.pinned = new PinnedReplayManager();
  gReplay.pinned->ReleaseAll();
  // The old main view was deleted above, so the current view must be pointed at the new one.
  gReplay.currentView = gReplay.mainView;
  gReplay.savedView = nullptr;
  gReplay.mode = 0;
  gReplay.recordedFrames = 0;
  addexithandler(REPLAY_ExitHandler);
}

// Undoes what entering playback did but leaves the mode itself to the caller. It decides by the
// old mode, so it must run before the new one is stored.
void ReplayManager::leavePlayback() {
  if (gReplay.mode == 0 || gReplay.mode == 1) return;
  if (gReplay.savedView) {
    gReplay.currentView = gReplay.savedView;
    gReplay.savedView = nullptr;
  }
  REPLAY_SetClockFrozen(false);
  if (gReplay.providers) gReplay.providers->Broadcast(1);
  if (gReplay.currentView) gReplay.currentView->lastPlayedTime = -1;
}

void ReplayManager::enterPlayback(int mode) {
  // Going on from mode 2 changes only the number: no second broadcast, and the view keeps
  // lastPlayedTime.
  if (gReplay.mode == 2) {
    gReplay.mode = mode;
    return;
  }
  REPLAY_SetClockFrozen(true);
  if (gReplay.providers) gReplay.providers->Broadcast(mode);
  if (gReplay.currentView) gReplay.currentView->lastPlayedTime = -1;
  gReplay.mode = mode;
}

bool ReplayManager::Ready() {
  if (!HasParts()) {
    PRINT_print(PRINT_GENERAL, "ReplayManager::Ready - no replay parts\n");
    return false;
  }
  leavePlayback();
  gReplay.mode = 1;
  gReplay.ring->AllocateBuffers();
  return true;
}

void ReplayManager::Reset() {
  if (!HasParts()) return;
  leavePlayback();
  gReplay.mode = 1;
  // Pins are released before the ring is reset, because Release clears its bits in the ring's
  // frames.
  if (gReplay.pinned) gReplay.pinned->ReleaseAll();
  gReplay.ring->Reset();
  gReplay.providers->Restart();
  gReplay.savedView = nullptr;
}

void ReplayManager::Shutdown() {
  // Releasing calls the owners back and unpins through the ring, so it must come before either is
  // deleted.
  if (gReplay.pinned) gReplay.pinned->ReleaseAll();
  delete gReplay.pinned;
  gReplay.pinned = nullptr;
  delete gReplay.ring;
  delete gReplay.providers;
  delete gReplay.mainView;
  gReplay.ring = nullptr;
  gReplay.providers = nullptr;
  gReplay.mainView = nullptr;
  gReplay.savedView = nullptr;
  gReplay.currentView = nullptr;
  gReplay.mode = 0;
  gReplay.flags &= ~REPLAY_HIGHLIGHT_LOADED;
  gReplay.recordedFrames = 0;
  CAutoReplayManager::Destroy();
  // Registrations made before the next match's recorder exists start afresh.
  DataProviderManager::Init();
}

void REPLAY_ExitHandler() {
  ReplayManager::Shutdown();
  gReplay.currentView = nullptr;
  gReplay.mode = 0;
}

int ReplayManager::State() { return gReplay.mode; }

bool ReplayManager::IsHighlight() { return (gReplay.flags & REPLAY_HIGHLIGHT_LOADED) != 0; }

bool ReplayManager::SetMode(int mode) {
  switch (mode) {
    case 0:
    case 2:
    case 3:
      // These modes drop whatever view was playing in favour of the main one, without touching the
      // clock or telling the providers.
      gReplay.currentView = gReplay.mainView;
      gReplay.mode = mode;
      break;
    case 1:
      leavePlayback();
      gReplay.mode = 1;
      break;
    case 4:
      if (gReplay.currentView != gReplay.mainView) {
        // Remembered so that leavePlayback can return to the view, such as a pinned replay, that
        // the menu interrupted.
        gReplay.savedView = gReplay.currentView;
        gReplay.currentView = gReplay.mainView;
      }
      CM_SetTint(false, 0, 0, 0);
      enterPlayback(4);
      break;
    case 5:
      enterPlayback(5);
      break;
    default:
      // An unknown mode is stored all the same; only the false result tells the caller.
      gReplay.mode = mode;
      break;
  }
  return knownMode(mode);
}

void ReplayManager::PlayRange(int32_t from, int32_t to, float speed) {
  if (from >= to || !gReplay.mainView) return;
  gReplay.mainView->SetRange(from, to, speed);
  gReplay.currentView = gReplay.mainView;
  if (gReplay.mode != 5) enterPlayback(5);
}

void ReplayManager::PlayView(MainReplayInterface* view) {
  if (!view) return;
  view->fraction = 0;
  gReplay.currentView = view;
  // When mode 5 is already running only the view changes, without another broadcast.
  if (gReplay.mode != 5) enterPlayback(5);
  // Comes last so that the first tick measures from now and not from the view's previous use.
  view->timer.Restart();
}

void ReplayManager::RecordStep() {
  // A loaded highlight must keep its recorded frames, so nothing is added to its ring.
  if (!gReplay.providers || IsHighlight()) return;
  gReplay.providers->EndStep(gReplay.recordTime);
  if (!gReplay.ring) return;
  // Runs after EndStep so that lastClosed is the newest frame when pinned replays with extensions
  // left take it in.
  if (gReplay.pinned) gReplay.pinned->Update(gReplay.ring->lastClosed);
  if (gReplay.pinnedUpdate) gReplay.pinnedUpdate(gReplay.ring->lastClosed);
}

void ReplayManager::RecordFrame(int32_t frameTime) {
  if (gReplay.mode != 1 || !gReplay.providers) return;
  // Taken from the previous time before it is overwritten; comparing the two limits the report to
  // steps that enter another minute.
  const int32_t minute = gReplay.recordTime / kUnitsPerMinute;
  gReplay.recordTime = frameTime;
  ++gReplay.recordedFrames;
  RecordStep();
  HLT_SaveAtStep(gReplay.recordedFrames);
  const DataManager& r = *gReplay.ring;
  if (frameTime / kUnitsPerMinute != minute && r.currentFrame != r.oldestFrame)
    PRINT_print(PRINT_GENERAL, "Replay: %d frames stored, %.1f bytes a frame, held %d to %d\n", r.framesStored,
                static_cast<double>(r.averageFrameSize), r.TimeOf(r.oldestFrame), r.TimeOf(r.lastClosed));
}

int32_t ReplayManager::RecordTime() { return gReplay.recordTime; }

bool ReplayManager::RegisterDataProvider(const char* name) {
  if (!name || !gReplay.providers || HasDataProvider(name)) {
    PRINT_print(PRINT_GENERAL, "ReplayManager::RegisterDataProvider - %s not registered\n", name ? name : "(no name)");
    return false;
  }
  // Reserves a named entry without an owner or callbacks.
  return gReplay.providers->Add(nullptr, nullptr, nullptr, name) != nullptr;
}

bool ReplayManager::HasDataProvider(const char* name) {
  if (!name || !gReplay.providers) return false;
  // Only the first REPLAY_PROVIDER_NAME_CHARS characters count, so two longer names that agree up
  // to there are the same provider.
  for (int i = 0; i < gReplay.providers->registered; ++i)
    if (std::strncmp(gReplay.providers->table[i].name, name, REPLAY_PROVIDER_NAME_CHARS) == 0) return true;
  return false;
}

// HasParts comes first because it guarantees the ring that the last test reads.
bool ReplayManager::IsReady() { return HasParts() && gReplay.mode != 0 && gReplay.ring->bufferManager->count > 0; }

bool ReplayManager::HasParts() { return gReplay.ring && gReplay.providers && gReplay.mainView; }

int32_t ReplayManager::Budget() { return gReplay.ring ? gReplay.ring->budget : 0; }

int32_t ReplayManager::RecordedFrames() { return gReplay.recordedFrames; }

DataProviderManager* ReplayManager::Providers() { return gReplay.providers; }

void ReplayManager::RestartProviders() {
  if (!gReplay.providers) return;
  gReplay.providers->Init(PoolFlags(), REPLAY_PROVIDER_CAPACITY, gReplay.ring, false);
}

DataManager* ReplayManager::Ring() { return gReplay.ring; }

MainReplayInterface* ReplayManager::MainView() { return gReplay.mainView; }

MainReplayInterface* ReplayManager::CurrentView() { return gReplay.currentView; }

void ReplayManager::SetPinnedUpdate(ReplayPinnedUpdate update) { gReplay.pinnedUpdate = update; }

PinnedReplay* ReplayManager::Pin(int32_t from, int32_t to, void (*release)(int32_t), int32_t code, int32_t extension) {
  return gReplay.pinned ? gReplay.pinned->Pin(from, to, release, code, extension) : nullptr;
}

PinnedReplayManager* ReplayManager::Pinned() { return gReplay.pinned; }

// Takes recording back to an earlier time. Pinned replays ending at or after it go first, while
// their frames can still be read; then the ring drops the later frames and the providers start
// afresh. A highlight is left as loaded.
void ReplayManager::RestoreTo(int32_t time) {
  if (!gReplay.ring || IsHighlight()) return;
  if (gReplay.pinned) gReplay.pinned->ReleaseFrom(time);
  gReplay.ring->DiscardAfter(time);
  if (gReplay.providers) gReplay.providers->Restart();
}
