/*
 * Passes the layer's blocks to and from the game heap under one mutex, and keeps the three
 * counters in step with them.
 */
#include "net/nil/nil_alloc.h"

#include <mutex>

#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"

std::atomic<int32_t> NILAllocCount{0};
std::atomic<int32_t> NILAllocBytes{0};
std::atomic<int32_t> NILAllocPeakBytes{0};

namespace {

// The network category's heap has no lock of its own, and the transport's
// idle thread frees socket records: every block of the layer passes here.
std::mutex allocLock;

}  // namespace

uint32_t NILPoolFlags() { return CNSMem::IsCategoryActive(MEMCAT_NETWORK) ? MEMCAT_NETWORK : MEMCAT_SYSTEM; }

void* NILAlloc(const char* tag, int32_t size, uint32_t flags) {
  // Only the heap bits are replaced; the caller's other flags are kept.
  if (!CNSMem::IsCategoryActive(MEMCAT_NETWORK)) flags = (flags & ~MEM_HEAP_MASK) | MEMCAT_SYSTEM;
  std::lock_guard<std::mutex> hold(allocLock);
  void* block = NSMEM_alloc(tag, size, flags);
  if (!block) {
    PRINT_print(PRINT_MEMORY, "NILAlloc - no room for %d bytes of %s\n", size, tag ? tag : "?");
    return nullptr;
  }
  NILAllocCount.fetch_add(1, std::memory_order_relaxed);
  int32_t bytes = NILAllocBytes.fetch_add(size, std::memory_order_relaxed) + size;
  // The load and the store are two separate steps; allocLock, held here, keeps another allocation
  // from storing a lower peak in between.
  if (bytes > NILAllocPeakBytes.load(std::memory_order_relaxed)) NILAllocPeakBytes.store(bytes, std::memory_order_relaxed);
  return block;
}

void NILFree(void* block) {
  if (!block) return;
  std::lock_guard<std::mutex> hold(allocLock);
  NILAllocCount.fetch_sub(1, std::memory_order_relaxed);
  // The size has to be read before MEM_free gives the block back.
  NILAllocBytes.fetch_sub(MEM_size(block), std::memory_order_relaxed);
  MEM_free(block);
}
