/*
 * Drives one replay shot at a time from a per-frame Update. StartShot resets the shot; Update then
 * feeds it elapsed seconds, from the timer or from a fixed pace, and calls its Begin whenever the
 * countdown has run out, until Begin returns a negative value and EndReplay restores recording.
 * Shots built by Start belong to the manager, while those given to StartShot directly stay the
 * caller's. A paced run lends the manager's own clock to the playing view, which has to be given
 * back before the manager goes away.
 */
#include "replay/auto_replay_manager.h"

#include <new>

#include "camera/camera_manager.h"
#include "platform/math/vecmath.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/print.h"
#include "replay/auto_replay_shot.h"
#include "replay/replay_manager.h"
#include "replay/replay_package.h"
#include "replay/replay_shot.h"

// A description's kind is switched on and passed to Create without translation, so both
// enumerations must agree.
static_assert(int32_t{REPLAYSHOT_PAIR} == int32_t{AUTOREPLAY_PAIR} && int32_t{REPLAYSHOT_SAVE} == int32_t{AUTOREPLAY_SAVE} &&
                  int32_t{REPLAYSHOT_STOPPAGE} == int32_t{AUTOREPLAY_STOPPAGE} &&
                  int32_t{REPLAYSHOT_HIT} == int32_t{AUTOREPLAY_HIT} && int32_t{REPLAYSHOT_SPAN} == int32_t{AUTOREPLAY_MULTI},
              "the descriptions are numbered as the shots' kinds");

namespace {

CAutoReplayManager* manager = nullptr;
constexpr int kRecordingMode = 1;
constexpr int32_t kMillisecondsPerSecond = 1000;

// The front end's shot descriptions as the kinds' parameters.
CAutoReplayShot* shotFromDescription(const ReplayShot& d) {
  const int32_t first = d.players[0];
  const int32_t second = d.players[1];
  // Pair, hit and save shots highlight both players without checking for a missing one, so the
  // first player stands in. Stoppage and multi shots test for it themselves and get the raw
  // number.
  const int32_t secondOrFirst = second >= 0 ? second : first;
  const Vector3 vectors[4] = {{d.position[0], d.position[1], d.position[2]}, {}, {}, {}};
  switch (d.kind) {
    case AUTOREPLAY_PAIR:
    case AUTOREPLAY_HIT:
      return CAutoReplayShot::Create(d.kind, d.startTime, first, secondOrFirst, -1, nullptr, vectors);
    case AUTOREPLAY_SAVE:
      // Here the first two parameters are times and the players follow, unlike the kinds whose
      // second parameter is already a player.
      return CAutoReplayShot::Create(d.kind, d.endTime, d.startTime, first, secondOrFirst, nullptr, vectors);
    case AUTOREPLAY_STOPPAGE:
      return CAutoReplayShot::Create(d.kind, d.startTime, first, second, -1, nullptr, vectors);
    case AUTOREPLAY_MULTI:
      return CAutoReplayShot::Create(d.kind, d.endTime, d.startTime, first, second, nullptr, vectors);
    default:
      return nullptr;
  }
}

}  // namespace

void CAutoReplayManager::Init() {
  if (manager) return;
  void* block = NSMEM_alloc("CAutoReplayManager", sizeof(CAutoReplayManager), kHeapFlags);
  if (!block) {
    PRINT_print(PRINT_GENERAL, "CAutoReplayManager::Init - no memory\n");
    return;
  }
  manager = new (block) CAutoReplayManager();
}

CAutoReplayManager* CAutoReplayManager::Get() { return manager; }

void CAutoReplayManager::Destroy() {
  if (!manager) return;
  manager->~CAutoReplayManager();
  MEM_free(manager);
  manager = nullptr;
}

CAutoReplayManager::~CAutoReplayManager() {
  givePacedViewBack();
  freeTimer();
  freeOwnedShot();
}

void CAutoReplayManager::givePacedViewBack() {
  // The view outlives the manager: it must not keep reading the manager's clock.
  if (pacedView && pacedView == ReplayManager::CurrentView() && pacedView->timer.clock == &pacedClock) {
    // Done only while the view is still current and still on the paced clock, so an outdated
    // pointer is compared but not followed. The restart is needed because the last reading came
    // from a different clock.
    pacedView->timer.clock = viewClock;
    pacedView->timer.Restart();
  }
  pacedView = nullptr;
  viewClock = nullptr;
}

void CAutoReplayManager::freeTimer() {
  if (!timer) return;
  timer->~CElapsedTimer();
  MEM_free(timer);
  timer = nullptr;
  clock = nullptr;
}

void CAutoReplayManager::freeOwnedShot() {
  // Cleared before the delete, so that shot is not left pointing at freed memory.
  if (ownedShot && shot == ownedShot) shot = nullptr;
  delete ownedShot;
  ownedShot = nullptr;
}

bool CAutoReplayManager::SetClock(CClock* newClock) {
  // The old timer goes first: if the allocation fails the manager has none, and without a frame
  // pace Update then passes 0 seconds and a running countdown stands still.
  freeTimer();
  void* block = NSMEM_alloc("CElapsedTimer", sizeof(CElapsedTimer), kTimerHeapFlags);
  if (!block) {
    PRINT_print(PRINT_GENERAL, "CAutoReplayManager::SetClock - no memory\n");
    return false;
  }
  timer = new (block) CElapsedTimer(newClock);
  timer->Restart();
  clock = newClock;
  return true;
}

bool CAutoReplayManager::StartShot(CAutoReplayShot* replayShot) {
  if (!replayShot) {
    PRINT_print(PRINT_GENERAL, "CAutoReplayManager::StartShot - no shot\n");
    return false;
  }
  REPLAYPKG_ExpireBanner();
  REPLAYPKG_ShowMessageText();
  if (ownedShot && ownedShot != replayShot) freeOwnedShot();
  shot = replayShot;
  // Resets the step counter to -1; the returned phase is handed to Begin at every step.
  phase = shot->Reset();
  if (timer) timer->Restart();
  PRINT_print(PRINT_GENERAL, "CAutoReplayManager - shot kind %d at %d started\n", shot->kind, shot->EventTime());
  return true;
}

bool CAutoReplayManager::Start(const ReplayShot* description) {
  CAutoReplayShot* made = description ? shotFromDescription(*description) : nullptr;
  if (!made) {
    PRINT_print(PRINT_GENERAL, "CAutoReplayManager::Start - no shot of kind %d\n", description ? description->kind : 0);
    return false;
  }
  // The new shot already exists at this point, so a null or unknown description leaves the running
  // shot untouched.
  freeOwnedShot();
  ownedShot = made;
  return StartShot(made);
}

void CAutoReplayManager::SetFramePace(int32_t milliseconds) {
  framePace = milliseconds > 0 ? milliseconds : 0;
  // At 1000 counts a second the paced clock counts milliseconds, the unit of the pace.
  pacedClock.rateA = pacedClock.rateB = kMillisecondsPerSecond;
}

void CAutoReplayManager::Update() {
  if (!shot) return;
  float seconds = 0.0f;
  if (framePace > 0) {
    // With a pace of 16 an update is worth 0.016 s, so a 5 s countdown runs out on the 313th
    // update after it was set.
    pacedClock.Advance(framePace);
    seconds = static_cast<float>(framePace) / static_cast<float>(kMillisecondsPerSecond);
  } else if (timer && timer->clock) {
    const int32_t now = timer->clock->Now();
    const int32_t rate = timer->clock->rateA > 0 ? timer->clock->rateA : kMillisecondsPerSecond;
    // Widened to 64 bits so that the difference between two distant readings cannot overflow. At a
    // rate of 1000, readings of 5000 and 5033 give 0.033 s.
    seconds = static_cast<float>(static_cast<int64_t>(now) - timer->lastTime) / static_cast<float>(rate);
    timer->lastTime = now;
  }
  if (!shot->Advance(seconds)) return;
  // Begin sees the counter before it is raised: -1 on the first step, 0 on the second, 1 on the
  // third.
  const int32_t result = shot->Begin(phase);
  ++shot->stepCounter;
  // The view the shot plays moves on the same paced time.
  MainReplayInterface* view = ReplayManager::CurrentView();
  if (framePace > 0 && result >= 0 && view && view->timer.clock != &pacedClock) {
    // The view's own clock is remembered before it is replaced, and a view already on the paced
    // clock is skipped, so the paced clock is not saved as the one to restore.
    pacedView = view;
    viewClock = view->timer.clock;
    view->timer.clock = &pacedClock;
    view->timer.Restart();
  }
  if (result >= 0 && shot->stepCounter == 0)
    PRINT_print(PRINT_GENERAL, "CAutoReplayManager - shot kind %d, clip %d to %d, speed %.1f %%, camera mode %d\n",
                shot->kind, shot->clipStart, shot->clipEnd, static_cast<double>(shot->clipSpeed), shot->cameraMode);
  // Comes last because ending the replay may delete the shot.
  if (result < 0) EndReplay();
}

void CAutoReplayManager::EndReplay() {
  if (!shot) return;
  REPLAYPKG_HideMessageText();
  shot->NoOp4();
  if (MainReplayInterface* view = ReplayManager::CurrentView()) view->currentFrame = view->endFrame;
  // Must precede the mode change, as it acts only while the paced view is still the current one.
  givePacedViewBack();
  ReplayManager::SetMode(kRecordingMode);
  const CameraSlot* slot = CM_GetSlot(0);
  if (slot && slot->kind == CM_KIND_SHOT) CM_SetIdle(0);
  // A caller's shot is merely let go here; only a shot made by Start is deleted below.
  shot = nullptr;
  freeOwnedShot();
  PRINT_print(PRINT_GENERAL, "CAutoReplayManager - replay end, back to recording (replay mode %d)\n",
              ReplayManager::State());
}
