// The game's allocator for the store: calls and glue records from the game
// heap in the memory pool of the sound start that set it.
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "sound/tovi/tovi.h"

namespace {

uint32_t modulePool = MEMCAT_FRONTEND_AUDIO;
const ToviAllocator kModuleHandles{Tovi::ModuleHandleAlloc, Tovi::ModuleHandleFree};

}  // namespace

void* Tovi::ModuleHandleAlloc(int32_t size, int32_t, int32_t) {
  return NSMEM_alloc("Tovi module handle", size, modulePool);
}

void Tovi::ModuleHandleFree(void* block) {
  if (block) MEM_free(block);
}

void Tovi::SetModuleHandlePool(uint32_t pool) { modulePool = pool; }

const ToviAllocator* Tovi::ModuleHandleAllocator() { return &kModuleHandles; }
