/*
 * Hands out equal-sized elements from malloc blocks through a list threaded through the free
 * elements themselves, whose first bytes point to the next free one. Create makes the first block,
 * Alloc pops the head and Free pushes an element back. Blocks are released only in Destroy, so
 * element addresses stay fixed until then.
 */
#include "lib/cmn/render_qxgl/object_pool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/runtime/print.h"

struct ObjectPool::Block {
  Block* next;
};

ObjectPool* ObjectPool::Create(size_t elementSize, uint32_t count, const char* name, uint32_t flags) {
  if (elementSize == 0 || count == 0) return nullptr;
  void* memory = std::malloc(sizeof(ObjectPool));
  if (!memory) return nullptr;
  auto* pool = new (memory) ObjectPool;
  // Every element can hold the free-list link.
  pool->elementSize = std::max<size_t>((elementSize + 3) & ~size_t{3}, sizeof(void*));
  pool->count = count;
  pool->flags = flags;
  if (name) std::strncpy(pool->name, name, kNameBytes - 1);
  if (!pool->AddBlock(count)) {
    Destroy(pool);
    return nullptr;
  }
  return pool;
}

void ObjectPool::Destroy(ObjectPool* pool) {
  if (!pool) return;
  for (Block* block = pool->blocks; block;) {
    Block* next = block->next;
    std::free(block);
    block = next;
  }
  pool->~ObjectPool();
  std::free(pool);
}

bool ObjectPool::AddBlock(uint32_t elements) {
  const size_t header = (sizeof(Block) + 15) & ~size_t{15};
  auto* block = static_cast<Block*>(std::malloc(header + elementSize * elements));
  if (!block) {
    PRINT_print(PRINT_GRAPHICS, "ObjectPool - no memory for %u elements of '%s'\n", elements, name);
    return false;
  }
  block->next = blocks;
  blocks = block;
  auto* bytes = reinterpret_cast<uint8_t*>(block) + header;
  // Threading from the last element down leaves the lowest address at the head, so a new block is
  // handed out in ascending order.
  for (uint32_t i = elements; i-- > 0;) {
    void* element = bytes + i * elementSize;
    *static_cast<void**>(element) = freeList;
    freeList = element;
  }
  capacity += elements;
  return true;
}

void* ObjectPool::Alloc() {
  // With a count of 100, growth adds 100 / 4 + 1 = 26 elements; the plus one covers counts below
  // 4.
  if (!freeList && (!(flags & kGrow) || !AddBlock(count / 4 + 1))) return nullptr;
  void* element = freeList;
  freeList = *static_cast<void**>(element);
  // The clear must follow the pop, because it wipes the link too.
  if (flags & kClear) std::memset(element, 0, elementSize);
  if (++used > highest) highest = used;
  return element;
}

void ObjectPool::Free(void* element) {
  if (!element) return;
  *static_cast<void**>(element) = freeList;
  freeList = element;
  --used;
}
