// Least game set-up: starts and stops the library with its heap, lock,
// service and speaker layout; no stream channel, bank, sound module, store
// allocator, effect or sound event is set up yet.
#include "sound/setup/sound_setup.h"

#include <cstdint>

#include "platform/app/sound_hooks.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "platform/settings/settings.h"
#include "sound/core/sound.h"
#include "sound/tovi/tovi.h"

namespace {

constexpr int32_t kHeapBytes = 0x5F000;
constexpr uint32_t kInitFlags = 0x80303;
constexpr int kStereo = 1;
constexpr int kFourSpeakers = 2;

void* heap = nullptr;

// The heap, the service, the store and the lock; then the layout of the
// "Speaker Mode" setting. False when there is no sound device.
bool prepare(uint32_t pool) {
  heap = NSMEM_alloc("SND LIB HEAP", kHeapBytes, pool);
  if (!heap) {
    PRINT_print(PRINT_SYSTEM, "SND_start - no sound heap\n");
    return false;
  }
  SND_startservice();
  SND_setheap(0, heap, kHeapBytes);
  Tovi::Create();
  SND_setlockhooks();
  int available = 0;
  if (g_Settings.sound.speakerMode == 1) {
    if (SND_drivercheck(kFourSpeakers, &available) < 0) return false;
    if (available) SND_driverselect(kFourSpeakers);
    return true;
  }
  if (SND_drivercheck(kStereo, &available) < 0) return false;
  SND_driverselect(available ? kStereo : 0);
  return true;
}

void release() {
  SND_shutdown();
  if (heap) MEM_free(heap);
  heap = nullptr;
}

}  // namespace

bool SND_startfrontend() {
  if (!prepare(MEMCAT_FRONTEND_AUDIO)) return false;
  return SND_init(kInitFlags) == 0;
}

void SND_stopfrontend() { release(); }

bool SND_startgame() {
  if (prepare(MEMCAT_AUDIO)) SND_init(kInitFlags);
  return true;
}

void SND_stopgame() { release(); }
