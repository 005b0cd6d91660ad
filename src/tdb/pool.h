#pragma once
// Fixed-size element pools: blocks of elements taken from the memory hooks and
// never given back before the pool is destroyed. Given-back elements form a free
// list through their first word.

#include <cstdint>
#include <cstring>

#include "tdb/status.h"

struct TdbPool {
  void* freeHead = nullptr;
  void* firstBlock = nullptr;
  unsigned char* nextFresh = nullptr;
  void* context = nullptr;
  uint32_t elementSize = 0;  // rounded up to a multiple of 8, pointers live in elements
  uint32_t freshLeft = 0;    // fresh elements left in the newest block
  uint32_t initialCount = 0;
  uint32_t growCount = 0;
};

// Creates the pool and its first block of initialCount elements (none when 0).
int TDB_PoolCreate(TdbPool* pool, void* context, uint32_t elementSize, uint32_t initialCount,
                   uint32_t growCount);
void TDB_PoolDestroy(TdbPool* pool);
// Destroys and creates again with the same parameters. Without room for the first
// block the pool stays empty and allocates on its next take.
void TDB_PoolReset(TdbPool* pool);
// A zeroed element; 2 when the pool is exhausted and cannot grow.
int TDB_PoolTake(TdbPool* pool, void** element);
void TDB_PoolGiveBack(TdbPool* pool, void* element);
// Adds the next block once the newest is used up; 2 when the pool cannot grow.
int TDB_PoolAddBlock(TdbPool* pool);

// An element with whatever bytes it holds, for a caller that writes every one
// of them; inline for loops that take thousands (index builds).
inline int TDB_PoolTakeUncleared(TdbPool* pool, void** element) {
  void* taken = pool->freeHead;
  if (taken) {
    std::memcpy(&pool->freeHead, taken, sizeof(void*));
  } else {
    if (pool->freshLeft == 0) {
      const int status = TDB_PoolAddBlock(pool);
      if (status != TDB_OK) {
        *element = nullptr;
        return status;
      }
    }
    taken = pool->nextFresh;
    pool->nextFresh += pool->elementSize;
    --pool->freshLeft;
  }
  *element = taken;
  return TDB_OK;
}

template <typename T>
int TDB_PoolTake(TdbPool* pool, T** element) {
  void* raw = nullptr;
  const int status = TDB_PoolTake(pool, &raw);
  *element = static_cast<T*>(raw);
  return status;
}

template <typename T>
int TDB_PoolTakeUncleared(TdbPool* pool, T** element) {
  void* raw = nullptr;
  const int status = TDB_PoolTakeUncleared(pool, &raw);
  *element = static_cast<T*>(raw);
  return status;
}
