/*
 * Hands out equal-sized elements from large blocks, so that a take seldom needs an allocation. A
 * take uses the free list first, then the untouched rest of the newest block, and adds a block
 * when both are empty. Blocks are chained through their headers, which is how destroying the pool
 * finds them.
 */
#include "tdb/pool.h"

#include <cstddef>
#include <cstring>

#include "tdb/memory_hooks.h"
#include "tdb/status.h"

namespace {

// Each block starts with its link and its size, then the elements.
struct BlockHeader {
  void* next;
  size_t size;
};

// Moves nextFresh to the new block at once, so elements still fresh in an older block would no
// longer be handed out.
int addBlock(TdbPool* pool, uint32_t count) {
  const size_t size = sizeof(BlockHeader) + size_t(count) * pool->elementSize;
  void* raw = nullptr;
  // Elements are zeroed as they are taken.
  const int status = TDB_AllocateUncleared(pool->context, size, &raw, "TdbPool");
  if (status != TDB_OK) return status;
  auto* header = static_cast<BlockHeader*>(raw);
  header->next = pool->firstBlock;
  header->size = size;
  pool->firstBlock = header;
  pool->nextFresh = reinterpret_cast<unsigned char*>(header + 1);
  pool->freshLeft = count;
  return TDB_OK;
}

}  // namespace

int TDB_PoolCreate(TdbPool* pool, void* context, uint32_t elementSize, uint32_t initialCount,
                   uint32_t growCount) {
  *pool = TdbPool{};
  pool->context = context;
  const uint32_t minimum = elementSize < sizeof(void*) ? uint32_t(sizeof(void*)) : elementSize;
  // Each element can hold the free list link, and sizes round up to 8: 13 becomes 16, 24 stays 24.
  pool->elementSize = (minimum + 7u) & ~7u;
  pool->initialCount = initialCount;
  pool->growCount = growCount;
  return initialCount ? addBlock(pool, initialCount) : TDB_OK;
}

void TDB_PoolDestroy(TdbPool* pool) {
  void* block = pool->firstBlock;
  while (block) {
    auto* header = static_cast<BlockHeader*>(block);
    // Read before the release, as the link lies in the block itself.
    void* next = header->next;
    TDB_Release(pool->context, header, header->size);
    block = next;
  }
  pool->firstBlock = nullptr;
  pool->freeHead = nullptr;
  pool->nextFresh = nullptr;
  pool->freshLeft = 0;
}

void TDB_PoolReset(TdbPool* pool) {
  TDB_PoolDestroy(pool);
  TDB_PoolCreate(pool, pool->context, pool->elementSize, pool->initialCount, pool->growCount);
}

int TDB_PoolAddBlock(TdbPool* pool) {
  uint32_t count = pool->growCount;
  // A pool that has no block yet tries its initial size again. With growCount 0 it never gets a
  // second block.
  if (!pool->firstBlock && pool->initialCount) count = pool->initialCount;
  return count ? addBlock(pool, count) : TDB_NO_ROOM;
}

int TDB_PoolTake(TdbPool* pool, void** element) {
  const int status = TDB_PoolTakeUncleared(pool, element);
  if (status == TDB_OK) std::memset(*element, 0, pool->elementSize);
  return status;
}

// The last element given back is the next one taken. Giving one back twice would hand it to two
// owners.
void TDB_PoolGiveBack(TdbPool* pool, void* element) {
  if (!element) return;
  std::memcpy(element, &pool->freeHead, sizeof(void*));
  pool->freeHead = element;
}
