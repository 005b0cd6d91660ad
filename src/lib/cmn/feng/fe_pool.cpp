/*
 * Backs the engine's memory with the game heap for tagged blocks and with arrays from new[] for
 * the two pools. Both pools work alike: an allocation takes the first chunk with room or pushes a
 * new one on the front of the list, and a free finds the owner by address range and releases it
 * once its last record is back. Slot pools hang off one global list keyed by rounded size, so a
 * slot must be freed with the size it was requested with. An FEBlockPool carries its own list and
 * record size.
 */
#include "lib/cmn/feng/fe_pool.h"

#include <cstring>
#include <new>

#include "platform/memory/heap.h"
#include "platform/memory/memory.h"

void* FEngAlloc(uint32_t size) { return NSMEM_alloc("FEng", static_cast<int32_t>(size), 8); }

void FEngFree(void* block) {
  if (block) MEM_free(block);
}

namespace {

struct SlotChunk {
  SlotChunk* next;
  // Bit n is set while slot n is taken, and used counts the set bits, so a chunk with used below
  // 32 has a clear bit to give.
  uint32_t bitmap;
  uint16_t used;
  uint8_t* slots;
};

struct SlotPool {
  SlotPool* next;
  uint32_t size;
  SlotChunk* chunks;
  uint32_t chunkCount;
};

SlotPool* g_slotPools = nullptr;

uint32_t roundUp4(uint32_t size) { return (size + 3u) & ~3u; }

SlotPool* findPool(uint32_t size) {
  for (SlotPool* pool = g_slotPools; pool; pool = pool->next)
    if (pool->size == size) return pool;
  return nullptr;
}

// Skips full bytes first, then tests single bits: 0x000001FF has byte 0 full, so the scan starts
// at bit 8 and returns 9. Returns -1 when all 32 are set.
int firstClearBit(uint32_t bitmap) {
  int byte = 0;
  while (byte < 3 && (bitmap >> (byte * 8) & 0xFF) == 0xFF) ++byte;
  for (int bit = byte * 8; bit < 32; ++bit)
    if (!(bitmap >> bit & 1u)) return bit;
  return -1;
}

}  // namespace

void* FESlotPool_Alloc(uint32_t size) {
  if (size == 0) return nullptr;
  size = roundUp4(size);
  SlotPool* pool = findPool(size);
  if (!pool) {
    pool = new SlotPool{g_slotPools, size, nullptr, 0};
    g_slotPools = pool;
  }
  SlotChunk* chunk = pool->chunks;
  while (chunk && chunk->used == FESLOT_CHUNK_SLOTS) chunk = chunk->next;
  if (!chunk) {
    chunk = new SlotChunk{pool->chunks, 0, 0, new uint8_t[size_t{size} * FESLOT_CHUNK_SLOTS]};
    pool->chunks = chunk;
    ++pool->chunkCount;
  }
  const int bit = firstClearBit(chunk->bitmap);
  chunk->bitmap |= 1u << bit;
  ++chunk->used;
  uint8_t* slot = chunk->slots + size_t{size} * static_cast<uint32_t>(bit);
  // A reused slot still holds its last owner's bytes, so zeroing happens on each allocation.
  std::memset(slot, 0, size);
  return slot;
}

void FESlotPool_Free(void* block, uint32_t size) {
  if (!block || size == 0) return;
  size = roundUp4(size);
  SlotPool** poolLink = &g_slotPools;
  while (*poolLink && (*poolLink)->size != size) poolLink = &(*poolLink)->next;
  SlotPool* pool = *poolLink;
  if (!pool) return;
  const uint8_t* at = static_cast<const uint8_t*>(block);
  for (SlotChunk** link = &pool->chunks; *link; link = &(*link)->next) {
    SlotChunk* chunk = *link;
    if (at < chunk->slots || at >= chunk->slots + size_t{size} * FESLOT_CHUNK_SLOTS) continue;
    // The slot index comes back from the address: in the 12-byte pool, an offset of 36 is slot 3.
    chunk->bitmap &= ~(1u << ((at - chunk->slots) / size));
    if (--chunk->used == 0) {
      *link = chunk->next;
      delete[] chunk->slots;
      delete chunk;
      if (--pool->chunkCount == 0) {
        *poolLink = pool->next;
        delete pool;
      }
    }
    return;
  }
}

uint32_t FESlotPool_ChunkCount(uint32_t size) {
  const SlotPool* pool = findPool(roundUp4(size));
  return pool ? pool->chunkCount : 0;
}

struct FEBlockPool::Block {
  Block* next;
  void* freeList;
  uint32_t used;
  uint8_t* records;
};

void* FEBlockPool::Alloc() {
  Block* block = blocks;
  while (block && !block->freeList) block = block->next;
  if (!block) {
    const size_t stride = (recordSize + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
    uint8_t* records = new uint8_t[stride * perBlock];
    block = new Block{blocks, nullptr, 0, records};
    // Counting down leaves record 0 at the head, so a new block hands out ascending addresses. The
    // links live in the first bytes of the free records, so Alloc returns memory that is not
    // zeroed.
    for (uint32_t i = perBlock; i-- > 0;) {
      void* record = records + stride * i;
      *static_cast<void**>(record) = block->freeList;
      block->freeList = record;
    }
    blocks = block;
    ++blockCount;
  }
  void* record = block->freeList;
  block->freeList = *static_cast<void**>(record);
  ++block->used;
  ++used;
  return record;
}

void FEBlockPool::Free(void* record) {
  if (!record) return;
  const size_t stride = (recordSize + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
  const uint8_t* at = static_cast<const uint8_t*>(record);
  for (Block** link = &blocks; *link; link = &(*link)->next) {
    Block* block = *link;
    if (at < block->records || at >= block->records + stride * perBlock) continue;
    *static_cast<void**>(record) = block->freeList;
    block->freeList = record;
    --used;
    if (--block->used == 0) {
      *link = block->next;
      delete[] block->records;
      delete block;
      --blockCount;
    }
    return;
  }
}
