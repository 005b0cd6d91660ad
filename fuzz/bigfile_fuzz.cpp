// The archive directory reader over arbitrary bytes: every lookup stays within
// the image, by name and by index.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/bigfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint32_t offset;
  uint32_t length;
  BIGF_type(data, size);
  BIGF_headersize(data, size);
  BIGF_count(data, size);
  for (int index = 0; index < 64; ++index) {
    const char* name = BIGF_find(data, size, nullptr, index, &offset, &length);
    if (!name) break;
    // The name returned lies inside the image and ends there.
    const uint8_t* at = reinterpret_cast<const uint8_t*>(name);
    if (at < data || at >= data + size || !std::memchr(name, 0, static_cast<size_t>(data + size - at)))
      __builtin_trap();
    BIGF_find(data, size, name, 0, &offset, &length);
  }
  BIGF_find(data, size, "member.dat", 0, &offset, &length);
  return 0;
}
