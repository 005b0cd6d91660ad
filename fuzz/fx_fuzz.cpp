// The effect description reader and the graph built from it on any bytes:
// whatever is accepted builds, runs a few blocks and frees without faults,
// no graph holds more delay line than the cap, whatever it asks for, and
// what a graph adds to the channels is always a finite number.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/runtime/print.h"
#include "sound/fx/description.h"
#include "sound/fx/graph.h"
#include "sound/units/units.h"

namespace {

void ignore(const char*, ...) {}

// The DSP allocator on malloc, counting the bytes held.
size_t held = 0;
void* countedAlloc(uint32_t bytes) {
  auto* block = static_cast<size_t*>(std::malloc(bytes + sizeof(max_align_t)));
  if (!block) return nullptr;
  *block = bytes;
  held += bytes;
  return reinterpret_cast<uint8_t*>(block) + sizeof(max_align_t);
}
void countedFree(void* memory) {
  if (!memory) return;
  auto* block = reinterpret_cast<size_t*>(static_cast<uint8_t*>(memory) - sizeof(max_align_t));
  held -= *block;
  std::free(block);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PRINT_seterroroutput(ignore);
  SND_dspsetalloc(countedAlloc);
  SND_dspsetfree(countedFree);
  FxDescription description;
  const bool read = FX_read(data, size, &description);
  if (read) {
    // What was read writes back to bytes the reader accepts again.
    const std::vector<uint8_t> again = FX_write(description);
    FxDescription second;
    if (!FX_read(again.data(), again.size(), &second)) __builtin_trap();
  }
  const int channels = size > 0 ? 1 + data[0] % 6 : 2;
  // Refused bytes never build (a read description may still be refused for a loop).
  if (FX_graphbuild(22050, channels, data, size) && !read) __builtin_trap();
  std::vector<std::vector<float>> planes(6, std::vector<float>(SND_BLOCKFRAMES, 0.0f));
  float* pointers[6];
  for (int i = 0; i < 6; ++i) pointers[i] = planes[i].data();
  std::vector<float> send(SND_BLOCKFRAMES, 100.0f);
  uint32_t idle = 0;
  for (int block = 0; block < 3; ++block) {
    std::fill(send.begin(), send.end(), block == 1 ? -30000.0f : 100.0f);
    FX_graphprocess(SND_BLOCKFRAMES - block, send.data(), pointers, &idle);
  }
  for (const std::vector<float>& plane : planes)
    for (float sample : plane)
      if (!std::isfinite(sample)) __builtin_trap();
  // Delay lines within the cap, units (at most 1024, under 100 bytes each) and their work buffers.
  if (held > FX_MAXDELAYBYTES + (1u << 20)) __builtin_trap();
  FX_graphfree();
  if (held != 0) __builtin_trap();
  return 0;
}
