// The effect description reader and the graph built from it on any bytes:
// whatever is accepted builds, runs a few blocks and frees without faults.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/runtime/print.h"
#include "sound/fx/description.h"
#include "sound/fx/graph.h"
#include "sound/units/units.h"

namespace {

void ignore(const char*, ...) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PRINT_seterroroutput(ignore);
  SND_dspsetalloc([](uint32_t bytes) { return std::malloc(bytes); });
  SND_dspsetfree([](void* memory) { std::free(memory); });
  FxDescription description;
  const bool read = FX_read(data, size, &description);
  if (read) {
    // What was read writes back to bytes the reader accepts again.
    const std::vector<uint8_t> again = FX_write(description);
    FxDescription second;
    if (!FX_read(again.data(), again.size(), &second)) __builtin_trap();
  }
  // Delay lines run to megabytes each: descriptions with many stay unbuilt.
  if (read)
    for (const FxSection& section : description.sections) {
      int delays = 0;
      for (const FxUnitRecord& unit : section.units) delays += unit.kind == FXKIND_ALLPASS;
      if (delays > 32) return 0;
    }
  const int channels = size > 0 ? 1 + data[0] % 6 : 2;
  // Refused bytes never build (a read description may still be refused for a loop).
  if (FX_graphbuild(22050, channels, data, size) && !read) __builtin_trap();
  std::vector<std::vector<float>> planes(6, std::vector<float>(SND_BLOCKFRAMES, 0.0f));
  float* pointers[6];
  for (int i = 0; i < 6; ++i) pointers[i] = planes[i].data();
  std::vector<float> send(SND_BLOCKFRAMES, 100.0f);
  uint32_t idle = 0;
  for (int block = 0; block < 3; ++block) FX_graphprocess(SND_BLOCKFRAMES - block, send.data(), pointers, &idle);
  FX_graphfree();
  return 0;
}
