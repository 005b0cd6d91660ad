#pragma once
// A pool of fixed-size elements with a free list: made with a count of
// elements (sizes rounded up to 4 bytes); flag 1 lets an empty pool grow by a
// quarter of its count plus one, flag 2 clears every element it hands out.
// The pool's memory is the process's own, not the game heap's, so that a pool
// outlives heap restarts. Main thread only.

#include <cstddef>
#include <cstdint>

class ObjectPool {
 public:
  static constexpr uint32_t kGrow = 1;
  static constexpr uint32_t kClear = 2;
  static constexpr size_t kNameBytes = 32;

  // Null when there is no memory or elementSize or count is 0.
  static ObjectPool* Create(size_t elementSize, uint32_t count, const char* name, uint32_t flags);
  static void Destroy(ObjectPool* pool);

  // An element from the free list, null when it is empty and may not grow.
  void* Alloc();
  // Returns an element of this pool; nothing for null.
  void Free(void* element);

  uint32_t UsedCount() const { return used; }
  uint32_t HighestUsedCount() const { return highest; }
  uint32_t Capacity() const { return capacity; }
  size_t ElementSize() const { return elementSize; }
  const char* Name() const { return name; }

 private:
  struct Block;
  ObjectPool() = default;
  bool AddBlock(uint32_t count);

  char name[kNameBytes] = {};
  uint32_t flags = 0;
  size_t elementSize = 0;
  uint32_t count = 0;
  uint32_t capacity = 0;
  uint32_t used = 0;
  uint32_t highest = 0;
  void* freeList = nullptr;
  Block* blocks = nullptr;
};
