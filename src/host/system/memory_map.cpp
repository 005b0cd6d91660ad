#include "host/system/memory_map.h"

#include <sys/mman.h>

#include "host/system/sanitizers.h"

#ifdef GELVARO_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace host {

void* mapLowMemory(size_t bytes) {
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  if (memory == MAP_FAILED) return nullptr;
#ifdef GELVARO_ASAN
  // Objects in the game heap hold pointers to C-library blocks; without this
  // root the leak checker would report those blocks as lost.
  __lsan_register_root_region(memory, bytes);
#endif
  return memory;
}

void unmapLowMemory(void* memory, size_t bytes) {
  if (!memory) return;
#ifdef GELVARO_ASAN
  __lsan_unregister_root_region(memory, bytes);
#endif
  munmap(memory, bytes);
}

}  // namespace host
