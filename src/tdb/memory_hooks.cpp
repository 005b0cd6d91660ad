#include "tdb/memory_hooks.h"

#include <cstdlib>
#include <cstring>

#include "platform/runtime/print.h"
#include "tdb/engine.h"
#include "tdb/status.h"

namespace {

void closeNoContext(void*) {}

TdbMemoryHooks installed = TDB_DefaultMemoryHooks();

}  // namespace

int TdbNullHook(int32_t, uint32_t, void** context) {
  *context = nullptr;
  return TDB_OK;
}

int TdbAllocHook(void*, size_t size, void** block) {
  *block = std::malloc(size ? size : 1);
  return *block ? TDB_OK : TDB_NO_ROOM;
}

int TdbReallocHook(void*, void* block, size_t, size_t newSize, void** resized) {
  void* moved = std::realloc(block, newSize ? newSize : 1);
  if (!moved) return TDB_NO_ROOM;
  *resized = moved;
  return TDB_OK;
}

void TdbFreeHook(void*, void* block, size_t) { std::free(block); }

TdbMemoryHooks TDB_DefaultMemoryHooks() {
  return {TdbNullHook, closeNoContext, TdbAllocHook, TdbReallocHook, TdbFreeHook};
}

int TDB_SetMemoryHooks(const TdbMemoryHooks& hooks) {
  if (TDB_IsRunning() || !hooks.openContext || !hooks.closeContext || !hooks.allocate ||
      !hooks.resize || !hooks.release) {
    PRINT_print(PRINT_GENERAL, "TDB_SetMemoryHooks - hooks missing or engine running\n");
    return TDB_BAD_ARGUMENT;
  }
  installed = hooks;
  return TDB_OK;
}

const TdbMemoryHooks& TDB_GetMemoryHooks() { return installed; }

int TDB_Allocate(void* context, size_t size, void** block, const char* caller) {
  *block = nullptr;
  void* fresh = nullptr;
  const int status = installed.allocate(context, size, &fresh);
  if (status != TDB_OK || !fresh) {
    PRINT_print(PRINT_GENERAL, "%s - no room for %zu bytes\n", caller, size);
    return status != TDB_OK ? status : TDB_NO_ROOM;
  }
  std::memset(fresh, 0, size);
  *block = fresh;
  return TDB_OK;
}

int TDB_Resize(void* context, void* block, size_t oldSize, size_t newSize, void** resized,
               const char* caller) {
  if (!block) return TDB_Allocate(context, newSize, resized, caller);
  void* moved = nullptr;
  const int status = installed.resize(context, block, oldSize, newSize, &moved);
  if (status != TDB_OK || !moved) {
    PRINT_print(PRINT_GENERAL, "%s - no room for %zu bytes\n", caller, newSize);
    return status != TDB_OK ? status : TDB_NO_ROOM;
  }
  if (newSize > oldSize) std::memset(static_cast<char*>(moved) + oldSize, 0, newSize - oldSize);
  *resized = moved;
  return TDB_OK;
}

void TDB_Release(void* context, void* block, size_t size) {
  if (block) installed.release(context, block, size);
}
