// The packed-data unpackers on any bytes: they refuse what does not fit and
// never read or write outside the given buffers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/files/pack.h"
#include "platform/runtime/print.h"

namespace {

void ignore(const char*, ...) {}

constexpr uint32_t kLargestOutput = 1 << 24;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PRINT_seterroroutput(ignore);
  uint32_t declared = PACK_unpacksize(data, size);
  if (declared <= kLargestOutput) {
    std::vector<uint8_t> out(declared);
    PACK_unpack(data, size, out.data(), out.size());
  }
  size_t consumed = 0;
  uint32_t lzSize = LZPACK_sizeraw(data, size, &consumed);
  if (lzSize <= kLargestOutput) {
    std::vector<uint8_t> out(lzSize);
    LZPACK_unpack(data, size, &consumed, out.data(), out.size());
  }
  // A destination smaller than declared is refused, not overrun.
  std::vector<uint8_t> small(16);
  PACK_decode(small.data(), small.size(), data, size, &consumed);
  LZPACK_size(data, size);
  return 0;
}
