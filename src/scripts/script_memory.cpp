/*
 * Routes script memory through replaceable hooks, or malloc and free without them; a block must be
 * freed by the counterpart of what allocated it.
 */
#include "scripts/script_memory.h"

#include <cstdlib>

namespace {

ScriptAllocHook allocHook = nullptr;
ScriptFreeHook freeHook = nullptr;

}  // namespace

void SCRIPT_SetMemoryHooks(ScriptAllocHook alloc, ScriptFreeHook release) {
  allocHook = alloc;
  freeHook = release;
}

void* SCRIPT_Alloc(const char* tag, size_t size, uint32_t flags) {
  if (allocHook) return allocHook(tag, size, flags);
  // malloc(0) may return null, which would look like a failure.
  return std::malloc(size ? size : 1);
}

void SCRIPT_Free(void* block) {
  if (!block) return;
  if (freeHook)
    freeHook(block);
  else
    std::free(block);
}
