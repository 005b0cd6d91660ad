/*
 * Takes pool memory from the host up front, so later allocations only relink nodes or move an
 * offset. A block pool starts with its nodes on the free list; Allocate and Free move them to and
 * from the used list, and Destroy walks both. The ring hands out consecutive bytes with no free
 * call, so a value lasts only until the offset comes round to it again.
 */
#include "behaviour/memory_pool.h"

#include <new>

#include "behaviour/engine_host.h"

namespace {
void ReleaseList(CMemoryPoolObject* object) {
  while (object) {
    // Read before the node that holds it is freed.
    CMemoryPoolObject* next = object->next;
    EngineFree(object->block);
    EngineFree(object);
    object = next;
  }
}
}  // namespace

CMemoryPool* CMemoryPool::Create(int32_t blockSize, int32_t count, const char* name) {
  void* memory = EngineAllocate(sizeof(CMemoryPool), "CMemoryPool");
  if (!memory) {
    EnginePrint("CMemoryPool::Create - no memory for the pool %s\n", name);
    return nullptr;
  }
  auto* pool = new (memory) CMemoryPool;
  pool->blockSize = blockSize;
  // Only the pointer is kept, so the string must outlive the pool.
  pool->name = name;
  for (int32_t i = 0; i < count; ++i) {
    void* objectMemory = EngineAllocate(sizeof(CMemoryPoolObject), "CMemoryPoolObject");
    void* block = objectMemory ? EngineAllocate(blockSize + kBackPointerBytes, "CMemoryPool object") : nullptr;
    // A shortfall still returns a usable pool with the blocks made so far, perhaps none; only the
    // half-made pair is given back.
    if (!block) {
      EngineFree(objectMemory);
      EnginePrint("CMemoryPool::Create - %s holds %d of %d blocks\n", name, i, count);
      break;
    }
    auto* object = new (objectMemory) CMemoryPoolObject{static_cast<uint8_t*>(block), pool->freeList, nullptr};
    *reinterpret_cast<CMemoryPoolObject**>(block) = object;
    if (pool->freeList) pool->freeList->prev = object;
    pool->freeList = object;
    ++pool->count;
  }
  return pool;
}

void CMemoryPool::Destroy(CMemoryPool* pool) {
  if (!pool) return;
  ReleaseList(pool->freeList);
  // Blocks still in use go too, so no pointer from Allocate may be used afterwards.
  ReleaseList(pool->usedList);
  pool->~CMemoryPool();
  EngineFree(pool);
}

void* CMemoryPool::Exhausted() {
  if (!exhaustionReported) EnginePrint("CMemoryPool::Allocate - the %s pool is exhausted\n", name);
  exhaustionReported = true;
  return nullptr;
}

int32_t CMemoryPool::FreeCount() const {
  int32_t n = 0;
  for (const CMemoryPoolObject* object = freeList; object; object = object->next) ++n;
  return n;
}

CCircularMemoryPool* CCircularMemoryPool::Create(int32_t size) {
  void* memory = EngineAllocate(sizeof(CCircularMemoryPool), "CCircularMemoryPool");
  void* data = memory && size > 0 ? EngineAllocate(size, "CCircularMemoryPool data") : nullptr;
  if (!data) {
    EngineFree(memory);
    EnginePrint("CCircularMemoryPool::Create - no memory for a ring of %d bytes\n", size);
    return nullptr;
  }
  auto* pool = new (memory) CCircularMemoryPool;
  pool->data = static_cast<uint8_t*>(data);
  pool->size = size;
  return pool;
}

void CCircularMemoryPool::Destroy(CCircularMemoryPool* pool) {
  if (!pool) return;
  EngineFree(pool->data);
  pool->~CCircularMemoryPool();
  EngineFree(pool);
}

void* CCircularMemoryPool::Allocate(int32_t n) {
  if (n < 0 || n > size) {
    EnginePrint("CCircularMemoryPool::Allocate - %d bytes do not fit a ring of %d\n", n, size);
    return nullptr;
  }
  // With size 100 and offset 96, 8 bytes do not fit in the last 4, so they start at 0 over older
  // values.
  if (size - offset < n) offset = 0;
  void* result = data + offset;
  offset += (n + 3) & ~3;
  // Rounding to 4 can pass the end: 9 bytes in a ring of 10 give 12, cut to 10 so that size -
  // offset stays non-negative.
  if (offset > size) offset = size;
  return result;
}

void* CCircularMemoryPool::AllocateInPass(int32_t n) {
  // Offset 12 gives start 16. The start itself can pass the end, and a refusal leaves the offset
  // unmoved.
  const int32_t start = (offset + 7) & ~7;
  if (n < 0 || start > size || size - start < n) return nullptr;
  offset = start + n;
  return data + start;
}

CMemoryPool* DataPoolFor(int32_t size) {
  if (size <= 0 || size > kLargeDataSize) return nullptr;
  if (size <= kSmallDataSize) return Pools().small;
  if (size <= kMediumDataSize) return Pools().medium;
  return Pools().large;
}
