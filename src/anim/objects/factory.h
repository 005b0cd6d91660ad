#pragma once
// The checks of every data block type, by the type number in its first word,
// and the making of objects from blocks already checked.

#include "anim/pool/pool.h"

namespace QXGLAnim {

// True when the block is of a type module data may hold (0 to 2, 10 to 23)
// and its type's checker accepts it within bounds; otherwise false with a
// message. A composite's children are checked with it, nested at most
// kMaxNesting deep and kMaxNestedBlocks in all, so a block that lists itself
// is refused.
bool CheckBlock(const uint8_t* block, const DataBounds& bounds);
constexpr int kMaxNesting = 8;
constexpr int kMaxNestedBlocks = 4096;

// The object of a block that passed CheckBlock (a composite's child), or null
// when the pool has no room.
AnimObject* CreateCheckedObject(Pool* pool, const uint8_t* block);

}  // namespace QXGLAnim
