#include "host/memory_map.h"

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define GELVARO_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define GELVARO_LSAN 1
#endif
#endif

namespace host {

void* mapLowMemory(size_t bytes) {
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  if (memory == MAP_FAILED) return nullptr;
#ifdef GELVARO_LSAN
  // Objects in the game heap hold pointers to C-library blocks; without this
  // root the leak checker would report those blocks as lost.
  __lsan_register_root_region(memory, bytes);
#endif
  return memory;
}

}  // namespace host
