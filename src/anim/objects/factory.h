#pragma once
// The checks of every data block type, by the type number in its first word.

#include "anim/pool/anim_object.h"

namespace QXGLAnim {

// True when the block is of a type module data may hold (0 to 2, 10 to 23)
// and its type's checker accepts it within bounds; otherwise false with a message.
bool CheckBlock(const uint8_t* block, const DataBounds& bounds);

}  // namespace QXGLAnim
