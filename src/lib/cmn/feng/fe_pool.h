#pragma once
// The engine's memory: tagged allocations, the slot pools of property blocks
// (one pool per block size, chunks of 32 slots) and the block pools of
// scripts, keys and responses (blocks of a fixed number of records). Loading
// and unloading packages reuses these records in place instead of
// fragmenting the heap. Main thread only, like the engine.

#include <cstddef>
#include <cstdint>

// Memory tagged "FEng" from the game heap (allocation flags 8); null when
// there is none. FEngFree takes null.
void* FEngAlloc(uint32_t size);
void FEngFree(void* block);

constexpr uint32_t FESLOT_CHUNK_SLOTS = 32;

// A zeroed block of `size` bytes (rounded up to 4) from the pool of that
// size; null for size 0.
void* FESlotPool_Alloc(uint32_t size);
void FESlotPool_Free(void* block, uint32_t size);
// How many chunks the pool of that size holds now (0: no pool).
uint32_t FESlotPool_ChunkCount(uint32_t size);

class FEBlockPool {
 public:
  constexpr FEBlockPool(size_t recordSize, uint32_t perBlock) : recordSize(recordSize), perBlock(perBlock) {}
  FEBlockPool(const FEBlockPool&) = delete;
  FEBlockPool& operator=(const FEBlockPool&) = delete;

  void* Alloc();
  void Free(void* record);
  uint32_t BlockCount() const { return blockCount; }
  uint32_t UsedCount() const { return used; }

 private:
  struct Block;
  const size_t recordSize;
  const uint32_t perBlock;
  Block* blocks = nullptr;
  uint32_t blockCount = 0;
  uint32_t used = 0;
};
