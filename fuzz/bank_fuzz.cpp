// Bank registration on any bytes, on a running library over a silent output:
// the whole check, the relocation, a call of the bank's function, 50 runner
// frames with a variable changing, and the unregistration. A refused image
// is left as it was; the library heap and the store's calls return to where
// they were.
#include <cstdint>
#include <cstring>

#include "fake_audio.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "platform/text/name_hash.h"
#include "sound/banks/banks.h"
#include "sound/core/sound.h"
#include "sound/programs/programs.h"
#include "sound/tovi/tovi.h"

namespace {

void ignore(const char*, ...) {}

int live = 0;
void* allocate(int32_t size, int32_t, int32_t) {
  ++live;
  return MEM_alloc("fuzz call", size, 0);
}
void release(void* block) {
  --live;
  MEM_free(block);
}
const ToviAllocator allocator{allocate, release};

void* inPlace(void* image, uint32_t, uint32_t) { return image; }

// Module 9: function Go, variables Pitch and Out, event Hit.
ToviHandle go, pitch;

void start() {
  static bool started = false;
  if (started) return;
  started = true;
  NSMEM_ensureinit();
  static FakeAudioSystem audio;
  static const int32_t heapBytes = 0x5F000;
  SND_setheap(0, MEM_alloc("fuzz sound heap", heapBytes, 0), heapBytes);
  SND_setlockfunctions(Tovi::Lock, Tovi::Unlock);
  SND_init(0);
  Tovi::Create();
  Tovi::SetAllocator(&allocator);
  static const char* names[] = {"Hit", "Go", "Pitch", "Out"};
  auto* image = static_cast<uint8_t*>(MEM_alloc("fuzz module", 256, 0));
  std::memset(image, 0, 256);
  image[10] = 1, image[12] = 1, image[14] = 2, image[16] = 9;
  uint32_t text = 40 + 12 * 2 + 16 * 2;
  const uint32_t places[] = {40 + 4, 52 + 4, 64 + 8, 80 + 8};
  for (int i = 0; i < 4; ++i) {
    std::memcpy(image + places[i], &text, 4);
    const uint16_t key = static_cast<uint16_t>(NameHash(names[i]));
    std::memcpy(image + places[i] + 4, &key, 2);
    std::memcpy(image + text, names[i], std::strlen(names[i]) + 1);
    text += static_cast<uint32_t>(std::strlen(names[i])) + 1;
  }
  Tovi::Lock();
  Tovi::RegisterModule(image, 256);
  Tovi::Unlock();
  Tovi::BindFunction(&go, {"Go", 9, static_cast<uint16_t>(NameHash("Go"))});
  Tovi::BindVariable(&pitch, {"Pitch", 9, static_cast<uint16_t>(NameHash("Pitch"))});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PRINT_seterroroutput(ignore);
  start();
  auto* image = static_cast<uint8_t*>(MEM_alloc("fuzz bank", static_cast<int32_t>(size + 1), 0));
  if (!image) return 0;
  std::memcpy(image, data, size);
  const int key = SND_bankregister(image, static_cast<uint32_t>(size), "FUZZ.ABK", 0, inPlace);
  if (key < 0) {
    if (std::memcmp(image, data, size) != 0) __builtin_trap();
  } else {
    ToviCall* call = nullptr;
    const int32_t values[4] = {1, 2, 3, 4};
    Tovi::CallFunction(&go, values, &call);
    for (int frame = 0; frame < 50; ++frame) {
      Tovi::SetVariable(&pitch, frame % 3);
      if (call && frame == 10) Tovi::PostToInstance(call, values);
      SND_runprograms();
    }
    if (call) Tovi::ReleaseInstance(call);
    SND_runprograms();
    if (SND_bankunregister(key) != 0) __builtin_trap();
    if (SND_liveinstances() != 0 || live != 0) __builtin_trap();
    SND_stopallvoices();
  }
  MEM_free(image);
  return 0;
}
