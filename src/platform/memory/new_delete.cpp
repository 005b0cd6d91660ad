// The program's operator new and delete: objects come from the game heap with
// the flags on top of the pool stack. Before heap 0 exists and after it is
// gone the C library serves; delete tells the two kinds of block apart by
// address, and ignores game-heap blocks once the heap is gone.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "host/system/sanitizers.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"

#ifdef GELVARO_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// What new guarantees on x86-64 without an alignment argument.
constexpr size_t kNewAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

void* allocate(size_t size, size_t alignment, const char* tag) {
  if (NSMEM_ensureinit()) {
    if (size > static_cast<size_t>(INT32_MAX)) return nullptr;
    // Every heap the system makes aligns to 16 at least; its own alignment
    // also keeps the second alignment that pool flags may ask for.
    int32_t explicitAlignment = alignment <= kNewAlignment ? 0 : static_cast<int32_t>(alignment);
    return MEM_allocaligned(tag, static_cast<int32_t>(size), explicitAlignment, 0, NSMEM_toppool());
  }
  if (alignment <= kNewAlignment) return std::malloc(size ? size : 1);
  return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* allocateOrThrow(size_t size, size_t alignment, const char* tag) {
  void* block = allocate(size, alignment, tag);
  if (!block) throw std::bad_alloc();
  return block;
}

void deallocate(void* block) {
  if (!block) return;
  if (MEM_isheapmemory(block)) {
    if (MEM_heapexists(0)) MEM_free(block);
    return;
  }
  std::free(block);
}

// Sanitizer builds check a sized delete against the size the block was
// allocated with, as the sanitizer does for its own blocks.
void deallocateSized(void* block, size_t size) {
#ifdef GELVARO_ASAN
  if (block && MEM_heapexists(0) && MEM_isheapmemory(block) && static_cast<size_t>(MEM_size(block)) != size) {
    std::fprintf(stderr, "operator delete - new-delete-type-mismatch: %zu bytes deleted, %d allocated at %p\n",
                 size, MEM_size(block), block);
    __sanitizer_print_stack_trace();
    std::abort();
  }
#else
  (void)size;
#endif
  deallocate(block);
}

size_t alignmentOf(std::align_val_t alignment) { return static_cast<size_t>(alignment); }

}  // namespace

// Every executable's link asks for this symbol, which brings in this file.
extern "C" {
extern const int gelvaro_new_delete_linked;
const int gelvaro_new_delete_linked = 1;
}

void* operator new(size_t size) { return allocateOrThrow(size, kNewAlignment, "new"); }
void* operator new[](size_t size) { return allocateOrThrow(size, kNewAlignment, "new[]"); }
void* operator new(size_t size, std::align_val_t alignment) {
  return allocateOrThrow(size, alignmentOf(alignment), "new");
}
void* operator new[](size_t size, std::align_val_t alignment) {
  return allocateOrThrow(size, alignmentOf(alignment), "new[]");
}
void* operator new(size_t size, const std::nothrow_t&) noexcept { return allocate(size, kNewAlignment, "new"); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return allocate(size, kNewAlignment, "new[]"); }
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate(size, alignmentOf(alignment), "new");
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate(size, alignmentOf(alignment), "new[]");
}

void operator delete(void* block) noexcept { deallocate(block); }
void operator delete[](void* block) noexcept { deallocate(block); }
void operator delete(void* block, std::align_val_t) noexcept { deallocate(block); }
void operator delete[](void* block, std::align_val_t) noexcept { deallocate(block); }
void operator delete(void* block, size_t size) noexcept { deallocateSized(block, size); }
void operator delete[](void* block, size_t size) noexcept { deallocateSized(block, size); }
void operator delete(void* block, size_t size, std::align_val_t) noexcept { deallocateSized(block, size); }
void operator delete[](void* block, size_t size, std::align_val_t) noexcept { deallocateSized(block, size); }
void operator delete(void* block, const std::nothrow_t&) noexcept { deallocate(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { deallocate(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { deallocate(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { deallocate(block); }
