#pragma once
// The animation library's memory pool: one block from the graphics library's
// allocation hook ("QXGLAnim Memory Pool") serving every animation object and
// its decode buffers in constant time.
//   objects: one free list per type; an empty list is fed one block of the
//     type's object size carved at the bump pointer (aligned to 8, the
//     objects being native C++ objects); blocks carry no header.
//   sized blocks: 256 classes of 16 bytes; class = size >> 4; a new block is
//     a 4-byte class word and class·16 + 16 usable bytes carved at the bump
//     pointer; freed blocks go on their class's list.
// Nothing returns to the bump pointer but Reset. An allocation that does not
// fit in the block, and a sized request of 4096 bytes or more (past the
// classes), is refused with null and a message, never served past the block.

#include <cstddef>
#include <cstdint>

#include "anim/pool/anim_object.h"

namespace QXGLAnim {

constexpr int kSizeClasses = 256;
// The largest request the size classes serve.
constexpr int32_t kLargestAlloc = kSizeClasses * 16 - 1;

// Bytes of the object block of each type (the factory's table).
extern const uint32_t kObjectSizes[kTypeCount];

class Pool {
 public:
  Pool() = default;
  ~Pool() { Destroy(); }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // Reserves the block; false (nothing reserved) when the hook has no room.
  bool Create(int32_t size);
  void Destroy();
  int32_t BytesUsed() const { return static_cast<int32_t>(bump - start); }
  int32_t BytesFree() const { return size - BytesUsed(); }

  void* Alloc(int32_t bytes);
  void Free(void* block);
  void* AllocObject(uint32_t type);
  void FreeObject(uint32_t type, void* block);

  // The object of a block that passed its type's checker against bounds
  // (bounds may be null for blocks already checked by FixUpData), or null
  // with a message.
  AnimObject* CreateFromData(const void* block, const DataBounds* bounds);
  // A new object of the type, constructed for types 0..23; null on a failed allocation.
  AnimObject* CreateByType(uint32_t type);
  void DestroyObject(AnimObject* object);
  // Checks the block against bounds and prepares it once; false (with a
  // message, the block untouched) for a block its type's checker refuses.
  bool FixUpData(void* block, const DataBounds& bounds);
  void Reset();

  uint8_t* Start() const { return start; }

 private:
  uint8_t* Carve(uint32_t bytes);

  int32_t size = 0;
  uint8_t* start = nullptr;
  uint8_t* bump = nullptr;
  void* objectLists[kTypeCount] = {};
  void* sizedLists[kSizeClasses] = {};
  uint16_t unused = 0;
};

}  // namespace QXGLAnim
