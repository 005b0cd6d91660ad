// The disk cache's "cache.dat" check on any bytes: an accepted index holds its
// entries whole, each name terminated inside its field and in order.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/files/fcache.h"
#include "platform/files/rawfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!FCACHE_checkindex(data, size)) return 0;
  int32_t count = 0;
  std::memcpy(&count, data + 12, sizeof count);
  if (count < 0 || size_t(FCACHE_HEADER) + size_t(count) * FCACHE_ENTRY > size) __builtin_trap();
  const char* previous = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    const char* name = reinterpret_cast<const char*>(data + FCACHE_HEADER + size_t(FCACHE_ENTRY) * size_t(i));
    if (strnlen(name, FCACHE_NAME) == size_t(FCACHE_NAME)) __builtin_trap();
    if (previous && FILE_namecompare(previous, name) >= 0) __builtin_trap();
    previous = name;
  }
  return 0;
}
