// Any bytes as a highlight file (header plain, body packed): the loader
// checks and installs it in gReplay, the providers register again and the
// whole loaded ring plays back. Nothing is read outside the image, the ring's
// buffers or the records.
#include <cstddef>
#include <cstdint>

#include "platform/memory/memory.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/print.h"
#include "replay/highlight_file.h"
#include "replay/replay_manager.h"

namespace {

void ignore(const char*, ...) {}

int32_t played = 0;
void countPlay(const ReplayPlaybackInfo* info) { played += info->size + info->nextSize; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PRINT_seterroroutput(ignore);
  static const bool ready = NSMEM_ensureinit();
  if (!ready || size > static_cast<size_t>(HLT_MOST_IMAGE_BYTES)) return 0;
  g_ZYVTimer.Init();
  if (ReplayManager::LoadHighlightImage(data, static_cast<int32_t>(size))) {
    _InitLoop_Replay(2097152, 0, 0.75f);
    for (const char* name : {"Clock", "Choreo", "Crowd", "Arena"})
      DataProviderManager::Register(nullptr, countPlay, nullptr, name);
    ReplayManager::Ready();
    const DataManager& ring = *ReplayManager::Ring();
    ReplayManager::PlayRange(ring.TimeOf(ring.oldestFrame), ring.TimeOf(ring.lastClosed), 100.0f);
    if (MainReplayInterface* view = ReplayManager::CurrentView()) {
      CValueClock fake;
      view->timer.clock = &fake;
      view->timer.Restart();
      for (int tick = 0; tick < 20000 && ReplayManager::State() == 5; ++tick) {
        fake.Advance(100);
        view->Tick();
      }
      view->timer.clock = &g_ZYVTimer.realTimeClock;
    }
  }
  ReplayManager::Shutdown();
  return 0;
}
