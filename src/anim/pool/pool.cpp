/*
 * Serves allocations from one reserved block by carving at a bump pointer and recycling freed
 * blocks through linked lists. Both allocators look at their list first and carve when it is
 * empty; a freed block goes back to the list of its type or size class and is not split or merged.
 * Create must succeed before anything can be carved. Reset drops the lists together with the bump
 * position, so blocks handed out earlier must no longer be used.
 */
#include "anim/pool/pool.h"

#include "qxgl/core/library_hooks.h"

namespace QXGLAnim {
namespace {

// Free blocks are linked through their first bytes; sized blocks are only 4-byte aligned.
void* NextOf(const void* block) {
  void* next;
  std::memcpy(&next, block, sizeof next);
  return next;
}
void SetNext(void* block, void* next) { std::memcpy(block, &next, sizeof next); }

}  // namespace

bool Pool::Create(int32_t bytes) {
  Destroy();
  if (bytes <= 0) return false;
  start = static_cast<uint8_t*>(QXGL::Alloc(static_cast<size_t>(bytes), "QXGLAnim Memory Pool"));
  if (!start) {
    QXGL::Print(0, "QXGLAnim::Pool::Create - no room for %d bytes\n", bytes);
    return false;
  }
  size = bytes;
  unused = 0;
  Reset();
  return true;
}

void Pool::Destroy() {
  if (start) QXGL::Free(start, static_cast<size_t>(size));
  start = bump = nullptr;
  size = 0;
}

void Pool::Reset() {
  bump = start;
  for (void*& list : objectLists) list = nullptr;
  for (void*& list : sizedLists) list = nullptr;
}

uint8_t* Pool::Carve(uint32_t bytes) {
  if (!start || bytes > static_cast<uint32_t>(BytesFree())) {
    QXGL::Print(0, "QXGLAnim::Pool - %u bytes do not fit in the %d left\n", bytes, start ? BytesFree() : 0);
    return nullptr;
  }
  uint8_t* block = bump;
  bump += bytes;
  return block;
}

void* Pool::Alloc(int32_t bytes) {
  if (bytes < 0 || bytes > kLargestAlloc) {
    QXGL::Print(0, "QXGLAnim::Pool::Alloc - %d bytes are outside the size classes\n", bytes);
    return nullptr;
  }
  const uint32_t sizeClass = static_cast<uint32_t>(bytes) >> 4;
  if (void* block = sizedLists[sizeClass]) {
    sizedLists[sizeClass] = NextOf(block);
    return block;
  }
  // Four bytes of class word plus (class + 1) * 16 usable bytes: a request of 100 is class 6,
  // carves 116 and can use 112.
  uint8_t* carved = Carve(sizeClass * 16 + 20);
  if (!carved) return nullptr;
  std::memcpy(carved, &sizeClass, 4);
  return carved + 4;
}

void Pool::Free(void* block) {
  if (!block) return;
  uint32_t sizeClass;
  std::memcpy(&sizeClass, static_cast<uint8_t*>(block) - 4, 4);
  // The link overwrites the block's first bytes; the class word in front of them survives for the
  // next Free.
  SetNext(block, sizedLists[sizeClass % kSizeClasses]);
  sizedLists[sizeClass % kSizeClasses] = block;
}

void* Pool::AllocObject(uint32_t type) {
  if (type >= kTypeCount) return nullptr;
  if (!objectLists[type]) {
    // Objects hold native pointers: the carve starts on an 8-byte boundary.
    const uint32_t padding = static_cast<uint32_t>(-reinterpret_cast<uintptr_t>(bump) & 7);
    if (padding && !Carve(padding)) return nullptr;
    uint8_t* carved = Carve(kObjectSizes[type]);
    if (!carved) return nullptr;
    SetNext(carved, nullptr);
    objectLists[type] = carved;
  }
  void* block = objectLists[type];
  objectLists[type] = NextOf(block);
  return block;
}

// The block does not record its type, so the caller must pass the one it was allocated with.
void Pool::FreeObject(uint32_t type, void* block) {
  if (!block || type >= kTypeCount) return;
  SetNext(block, objectLists[type]);
  objectLists[type] = block;
}

}  // namespace QXGLAnim
