#pragma once
// The engine's pools, filled once through the host at start-up: pools of
// equal blocks with free and used lists, and a ring of bytes for short-lived
// values. A pool block carries a pointer back to its pool object in front of
// the address handed out.

#include <cstdint>

struct CMemoryPoolObject {
  uint8_t* block;
  CMemoryPoolObject* next;
  CMemoryPoolObject* prev;
};

class CMemoryPool {
 public:
  // Makes `count` blocks through the host; the pool itself comes from the
  // host too (Create), tagged "CMemoryPool". Null when the host fails.
  static CMemoryPool* Create(int32_t blockSize, int32_t count, const char* name);
  // Releases every block, then the pool object.
  static void Destroy(CMemoryPool* pool);

  // The head of the free list, or null (reported once per pool). Both are
  // list-head operations, inline: a graph step takes and returns a block for
  // every event it runs.
  void* Allocate() {
    CMemoryPoolObject* object = freeList;
    if (!object) [[unlikely]]
      return Exhausted();
    freeList = object->next;
    if (freeList) freeList->prev = nullptr;
    object->prev = nullptr;
    object->next = usedList;
    if (usedList) usedList->prev = object;
    usedList = object;
    return object->block + kBackPointerBytes;
  }
  void Free(void* block) {
    if (!block) return;
    CMemoryPoolObject* object =
        *reinterpret_cast<CMemoryPoolObject**>(static_cast<uint8_t*>(block) - kBackPointerBytes);
    if (object->prev) object->prev->next = object->next;
    else usedList = object->next;
    if (object->next) object->next->prev = object->prev;
    object->prev = nullptr;
    object->next = freeList;
    if (freeList) freeList->prev = object;
    freeList = object;
  }

  int32_t BlockSize() const { return blockSize; }
  int32_t FreeCount() const;

 private:
  static constexpr int32_t kBackPointerBytes = sizeof(CMemoryPoolObject*);
  // Null, with the pool's one report of its exhaustion.
  void* Exhausted();

  int32_t count = 0;
  CMemoryPoolObject* freeList = nullptr;
  CMemoryPoolObject* usedList = nullptr;
  int32_t blockSize = 0;
  const char* name = "";
  bool exhaustionReported = false;
};

class CCircularMemoryPool {
 public:
  // Tagged "CCircularMemoryPool", its ring "CCircularMemoryPool data".
  static CCircularMemoryPool* Create(int32_t size);
  static void Destroy(CCircularMemoryPool* pool);

  // `n` bytes at the offset, wrapping to the start when they do not fit; null
  // for a request larger than the whole ring.
  void* Allocate(int32_t n);
  // n bytes at the next multiple of 8 (pointer arrays), without wrapping:
  // null when they do not fit before the end.
  void* AllocateInPass(int32_t n);
  void Restart() { offset = 0; }

  int32_t Size() const { return size; }
  int32_t Offset() const { return offset; }

 private:
  uint8_t* data = nullptr;
  int32_t size = 0;
  int32_t offset = 0;
};

// Private data by size: the requested size picks the pool (1-32 small, 33-160
// medium, 161-768 large); each block holds the 64-bit form of its contents.
constexpr int32_t kSmallDataSize = 32;
constexpr int32_t kMediumDataSize = 160;
constexpr int32_t kLargeDataSize = 768;
constexpr int32_t NativeDataBlock(int32_t size) { return 2 * size + 128; }

// The engine's pools, made by OXAENGINE_Init and OXAENGINE_InitRuntime.
struct EnginePools {
  CMemoryPool* activations = nullptr;
  CMemoryPool* entities = nullptr;
  CMemoryPool* small = nullptr;
  CMemoryPool* medium = nullptr;
  CMemoryPool* large = nullptr;
  CMemoryPool* queue = nullptr;
  CCircularMemoryPool* ring = nullptr;
};
// Inline: every queued event and activation reaches its pool through it.
inline EnginePools& Pools() {
  static EnginePools pools;
  return pools;
}

// The data pool that serves a private block of `size` (null for 0 or > 768).
CMemoryPool* DataPoolFor(int32_t size);
