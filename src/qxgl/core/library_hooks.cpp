/*
 * Routes the library's allocations, frees and messages through replaceable function pointers,
 * falling back to the heap and standard output. A hook is looked up at each call, so a block still
 * held when the free hook changes goes to the new one; allocation and free hooks should change
 * together.
 */
#include "qxgl/core/library_hooks.h"

#include <cstdio>

#include "platform/memory/heap.h"
#include "platform/memory/memory.h"

namespace QXGL {
namespace {

// The game's hooks pick the library's memory category; until they are in
// place the blocks come from the heap on top of the pool stack.
void* HeapAlloc(int32_t size, const char* tag) { return NSMEM_alloc(tag, size, 0); }
void HeapFree(void* block, int32_t) { MEM_free(block); }

int printLevel = kDefaultPrintLevel;
AllocFunction allocFunction = nullptr;
FreeFunction freeFunction = nullptr;
PrintFunction printFunction = nullptr;

}  // namespace

void SetPrintLevel(int level) { printLevel = level; }
int GetPrintLevel() { return printLevel; }
void SetAllocFunction(AllocFunction function) { allocFunction = function; }
void SetFreeFunction(FreeFunction function) { freeFunction = function; }
void SetPrintFunction(PrintFunction function) { printFunction = function; }

int Print(int level, const char* format, ...) {
  // At the default level of 2, a level 2 message prints and a level 3 one is dropped.
  if (level > printLevel || !format) return 0;
  va_list arguments;
  va_start(arguments, format);
  const int result = printFunction ? printFunction(format, arguments) : std::vprintf(format, arguments);
  va_end(arguments);
  return result;
}

void* Alloc(std::size_t size, const char* tag) {
  if (size == 0) return nullptr;
  // The hook takes a signed 32-bit size, which a larger value would not fit.
  if (size > static_cast<std::size_t>(INT32_MAX)) {
    Print(0, "QXGL::Alloc - %zu bytes for %s exceed the allocator's reach\n", size, tag ? tag : "(untagged)");
    return nullptr;
  }
  return (allocFunction ? allocFunction : HeapAlloc)(static_cast<int32_t>(size), tag);
}

void Free(void* block, std::size_t size) {
  // The narrowing below loses nothing for blocks from Alloc, which refuses larger sizes.
  if (!block) return;
  (freeFunction ? freeFunction : HeapFree)(block, static_cast<int32_t>(size));
}

}  // namespace QXGL
