// Any bytes as played records of the six arena-effect providers: the first
// byte picks the provider, the second the record's instance count and the
// third a replay mode sent after playback; the rest is the payload. Playback
// must check every size and count against its layout, and the effects must
// record again whatever state the bytes left.
#include <cstddef>
#include <cstdint>

#include "cmn/render_qxgl/arena_effects.h"
#include "cmn/render_qxgl/hr_interface.h"
#include "cmn/render_qxgl/render_scene.h"
#include "cmn/render_qxgl/render_tune.h"
#include "platform/events/event_dispatcher.h"
#include "platform/files/fileloc.h"
#include "platform/memory/memory.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/print.h"
#include "replay/data_provider.h"

namespace {

void ignore(const char*, ...) {}

CValueClock frameClock, effects, cameraClock;
int32_t words[ENGINE_PREFS_WORDS] = {};

bool StartWorld() {
  if (!CNSMem::Init()) return false;
  CNSMem::Get(0);
  FILELOC_start();
  EVInit();
  DataProviderManager::Init();
  if (!TUNER_CreateRegistry()) return false;
  frameClock.rateB = 1000;
  effects.rateB = 1000;
  RENDER_SetFrameClock(&frameClock);
  const RenderSetup setup{words, &effects, &cameraClock};
  RENDER_PreInit(setup);
  RENDER_Init(setup);
  return CHRInterface::Instance() != nullptr;
}

const char* const kProviders[] = {"Goal Lamps", "Ice", "Doors", "Soft Nets", "Glass", "GlassBreak"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PRINT_seterroroutput(ignore);
  static const bool ready = StartWorld();
  if (!ready || size < 3) return 0;
  const DataProvider* provider = DataProviderManager::Find(kProviders[data[0] % 6]);
  if (!provider) return 0;
  ReplayPlaybackInfo info;
  info.payload = size > 3 ? data + 3 : nullptr;
  info.size = static_cast<int32_t>(size - 3);
  info.instance = static_cast<int8_t>(data[1]);
  effects.Advance(data[2]);
  provider->playback(&info);
  for (int i = 0; i < ARENA_DOORS; ++i) RENDER_AdvanceDoor(RENDER_GetDoorEffect(i), effects.Now());
  RENDER_UpdateGlassImpacts();
  provider->mode(data[2] % 6);
  DataProviderManager::EndFrame();
  return 0;
}
