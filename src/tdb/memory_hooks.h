#pragma once
// The engine takes and gives back every block of memory through five hooks, so
// the program decides where database memory lives.

#include <cstddef>
#include <cstdint>

struct TdbMemoryHooks {
  // Opens a memory context for the engine (slot id 0) or for a slot.
  int (*openContext)(int32_t slotId, uint32_t argument, void** context);
  void (*closeContext)(void* context);
  // A block of size bytes, or status 2 when there is no room.
  int (*allocate)(void* context, size_t size, void** block);
  // A block of the new size holding the old contents up to the smaller size; the
  // old block is released. Status 2 when there is no room: the old block stays.
  int (*resize)(void* context, void* block, size_t oldSize, size_t newSize, void** resized);
  void (*release)(void* context, void* block, size_t size);
};

// The program's hooks: no memory contexts, and every block from the game heap
// under the tag "Morvik Database" with flags 0 (status 2 when it has no room).
int TdbNullHook(int32_t slotId, uint32_t argument, void** context);
int TdbAllocHook(void* context, size_t size, void** block);
int TdbReallocHook(void* context, void* block, size_t oldSize, size_t newSize, void** resized);
void TdbFreeHook(void* context, void* block, size_t size);
TdbMemoryHooks TDB_GameHeapMemoryHooks();
// Starts the game heap when it is not running yet and installs the game-heap
// hooks; called before TDB_Init. 0, 3 while the engine runs, 2 when the game
// heap cannot be started.
int TDB_UseGameHeap();

// Hooks over the C library, in place at start: for the tools and tests that
// run the engine without the game heap.
TdbMemoryHooks TDB_DefaultMemoryHooks();

// Installs hooks (the default ones are in place at start); only while the engine
// holds no memory (before TDB_Init or after TDB_Shutdown), else 3.
int TDB_SetMemoryHooks(const TdbMemoryHooks& hooks);
const TdbMemoryHooks& TDB_GetMemoryHooks();

// The engine's own calls of the hooks. Blocks come back zeroed; a failure prints
// the caller's name on the debug channel.
int TDB_Allocate(void* context, size_t size, void** block, const char* caller);
// TDB_Allocate for a block whose every byte the caller writes before reading it.
int TDB_AllocateUncleared(void* context, size_t size, void** block, const char* caller);
int TDB_Resize(void* context, void* block, size_t oldSize, size_t newSize, void** resized,
               const char* caller);
void TDB_Release(void* context, void* block, size_t size);

// Typed helper over TDB_Allocate.
template <typename T>
int TDB_AllocateArray(void* context, size_t count, T** block, const char* caller) {
  void* raw = nullptr;
  const int status = TDB_Allocate(context, count * sizeof(T), &raw, caller);
  *block = static_cast<T*>(raw);
  return status;
}
