/*
 * Routes the engine's memory through one installed set of five hooks. The wrappers at the end call
 * that set and add the failure message and the clearing of new bytes. Two sets are built here: one
 * over the C library, in place at start, and one over the game heap, which is started before its
 * hooks go in. A block must go back through the set that gave it, so the set can change only while
 * the engine is not running.
 */
#include "tdb/memory_hooks.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "tdb/engine.h"
#include "tdb/status.h"

namespace {

constexpr const char* TDB_MEMORY_TAG = "Morvik Database";

void closeNoContext(void*) {}

// A size of 0 asks for one byte, because malloc(0) may return null, which would read as no room.
int libraryAllocate(void*, size_t size, void** block) {
  *block = std::malloc(size ? size : 1);
  return *block ? TDB_OK : TDB_NO_ROOM;
}

int libraryResize(void*, void* block, size_t, size_t newSize, void** resized) {
  // At least one byte is asked for, since realloc to size 0 may free the block and return null. On
  // failure the old block stays valid and resized is not written.
  void* moved = std::realloc(block, newSize ? newSize : 1);
  if (!moved) return TDB_NO_ROOM;
  *resized = moved;
  return TDB_OK;
}

void libraryRelease(void*, void* block, size_t) { std::free(block); }

TdbMemoryHooks installed = TDB_DefaultMemoryHooks();

}  // namespace

int TdbNullHook(int32_t, uint32_t, void** context) {
  *context = nullptr;
  return TDB_OK;
}

// MEM_alloc takes a signed 32-bit size, so anything above INT32_MAX is refused before the cast
// could turn it negative.
int TdbAllocHook(void*, size_t size, void** block) {
  *block = size > size_t(INT32_MAX) ? nullptr : MEM_alloc(TDB_MEMORY_TAG, int32_t(size ? size : 1), 0);
  return *block ? TDB_OK : TDB_NO_ROOM;
}

// The game heap resizes only in place; a block that must move is copied into a
// new one, and the old block stays when there is no room for it.
int TdbReallocHook(void* context, void* block, size_t oldSize, size_t newSize, void** resized) {
  void* moved = nullptr;
  const int status = TdbAllocHook(context, newSize, &moved);
  if (status != TDB_OK) return status;
  // Growing from 100 to 200 bytes and shrinking from 200 to 100 both copy 100, so neither block is
  // overrun.
  if (block) std::memcpy(moved, block, std::min(oldSize, newSize));
  MEM_free(block);
  *resized = moved;
  return TDB_OK;
}

void TdbFreeHook(void*, void* block, size_t) { MEM_free(block); }

TdbMemoryHooks TDB_GameHeapMemoryHooks() {
  return {TdbNullHook, closeNoContext, TdbAllocHook, TdbReallocHook, TdbFreeHook};
}

int TDB_UseGameHeap() {
  if (!NSMEM_ensureinit()) {
    PRINT_print(PRINT_GENERAL, "TDB_UseGameHeap - the game heap cannot be started\n");
    return TDB_NO_ROOM;
  }
  return TDB_SetMemoryHooks(TDB_GameHeapMemoryHooks());
}

TdbMemoryHooks TDB_DefaultMemoryHooks() {
  return {TdbNullHook, closeNoContext, libraryAllocate, libraryResize, libraryRelease};
}

int TDB_SetMemoryHooks(const TdbMemoryHooks& hooks) {
  // All five hooks are required because the wrappers below call them without a null check.
  if (TDB_IsRunning() || !hooks.openContext || !hooks.closeContext || !hooks.allocate ||
      !hooks.resize || !hooks.release) {
    PRINT_print(PRINT_GENERAL, "TDB_SetMemoryHooks - hooks missing or engine running\n");
    return TDB_BAD_ARGUMENT;
  }
  installed = hooks;
  return TDB_OK;
}

const TdbMemoryHooks& TDB_GetMemoryHooks() { return installed; }

int TDB_AllocateUncleared(void* context, size_t size, void** block, const char* caller) {
  *block = nullptr;
  void* fresh = nullptr;
  const int status = installed.allocate(context, size, &fresh);
  // A hook that reports success but hands back no block counts as no room.
  if (status != TDB_OK || !fresh) {
    PRINT_print(PRINT_GENERAL, "%s - no room for %zu bytes\n", caller, size);
    return status != TDB_OK ? status : TDB_NO_ROOM;
  }
  *block = fresh;
  return TDB_OK;
}

int TDB_Allocate(void* context, size_t size, void** block, const char* caller) {
  const int status = TDB_AllocateUncleared(context, size, block, caller);
  if (status == TDB_OK) std::memset(*block, 0, size);
  return status;
}

// The result goes through a local, so on a failed resize the caller still holds its old block and
// its old pointer.
int TDB_Resize(void* context, void* block, size_t oldSize, size_t newSize, void** resized,
               const char* caller) {
  if (!block) return TDB_Allocate(context, newSize, resized, caller);
  void* moved = nullptr;
  const int status = installed.resize(context, block, oldSize, newSize, &moved);
  if (status != TDB_OK || !moved) {
    PRINT_print(PRINT_GENERAL, "%s - no room for %zu bytes\n", caller, newSize);
    return status != TDB_OK ? status : TDB_NO_ROOM;
  }
  // Growing from 64 to 100 bytes clears bytes 64 to 99, so oldSize must be the block's true size
  // or old contents are lost or new bytes stay uncleared.
  if (newSize > oldSize) std::memset(static_cast<char*>(moved) + oldSize, 0, newSize - oldSize);
  *resized = moved;
  return TDB_OK;
}

void TDB_Release(void* context, void* block, size_t size) {
  if (block) installed.release(context, block, size);
}
