// Module descriptors on any bytes: a refused one is left as it was; an
// accepted one listens to its module's functions, turns their calls into
// events and unbinds with every call and glue freed.
#include <cstdint>
#include <cstring>

#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "platform/text/name_hash.h"
#include "sound/programs/programs.h"
#include "sound/tovi/tovi.h"

namespace {

void ignore(const char*, ...) {}

// Blocks handed out through the allocator below and not yet released; it carries over between
// inputs, so each run has to bring it back to zero.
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

// Module 4: events CrowdBegin, CrowdLevel, CrowdEnd, functions Crowd, Quiet, keyed by their NameHash.
uint8_t* moduleImage() {
  // Built and registered on the first call only; later inputs get the same image back. It comes
  // straight from MEM_alloc, so it never counts in live.
  static uint8_t* image = nullptr;
  if (image) return image;
  static const char* names[] = {"CrowdBegin", "CrowdLevel", "CrowdEnd", "Crowd", "Quiet"};
  image = static_cast<uint8_t*>(MEM_alloc("fuzz module", 256, 0));
  std::memset(image, 0, 256);
  image[10] = 3, image[12] = 2, image[16] = 4;
  // Names start after the 40-byte header and five 12-byte entries, at 100; "CrowdBegin" takes 11
  // bytes with its terminator, so the next name starts at 111 and the last ends at 143, inside the
  // 256.
  uint32_t text = 40 + 12 * 5;
  for (int i = 0; i < 5; ++i) {
    std::memcpy(image + 40 + 12 * i + 4, &text, 4);
    const uint16_t key = static_cast<uint16_t>(NameHash(names[i]));
    std::memcpy(image + 40 + 12 * i + 8, &key, 2);
    std::memcpy(image + text, names[i], std::strlen(names[i]) + 1);
    text += static_cast<uint32_t>(std::strlen(names[i])) + 1;
  }
  Tovi::Lock();
  Tovi::RegisterModule(image, 256);
  Tovi::Unlock();
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PRINT_seterroroutput(ignore);
  NSMEM_ensureinit();
  Tovi::SetAllocator(&allocator);
  uint8_t* module = moduleImage();
  // The extra byte keeps the request above zero for an empty input.
  auto* image = static_cast<uint8_t*>(MEM_alloc("fuzz a1c", static_cast<int32_t>(size + 1), 0));
  if (!image) return 0;
  std::memcpy(image, data, size);
  if (SND_bindmodule(image, static_cast<uint32_t>(size)) != 0) {
    // A nonzero result is a refusal; data still holds the original bytes to compare the copy with.
    if (std::memcmp(image, data, size) != 0) __builtin_trap();
  } else {
    const auto* tables = reinterpret_cast<const ToviModule*>(module);
    for (int f = 0; f < 2; ++f) {
      ToviHandle handle;
      const ToviEntry& entry = tables->functions[f];
      Tovi::BindFunction(&handle, {entry.name.get(), 4, entry.key});
      const int32_t values[4] = {5, 6, 7, 8};
      ToviCall* call = nullptr;
      if (Tovi::CallFunction(&handle, values, &call) == 0) {
        Tovi::PostToInstance(call, values);
        Tovi::ReleaseInstance(call);
      }
    }
    // Unbinding comes before the image is freed and before live is checked, so calls still held by
    // the binding would show there.
    if (SND_unbindmodule() != 0) __builtin_trap();
  }
  MEM_free(image);
  if (live != 0) __builtin_trap();
  return 0;
}
