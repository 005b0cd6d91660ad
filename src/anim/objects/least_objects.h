#pragma once
// Least animation objects: the locomotion types (8 and 9) carry only the
// base's fields and operations (no cycles blended, no direction) until their
// own service lands.

#include "anim/pool/anim_object.h"

namespace QXGLAnim {

class LeastAnim : public AnimObject {
 public:
  explicit LeastAnim(uint32_t type) : AnimObject(type) {}
};

}  // namespace QXGLAnim
