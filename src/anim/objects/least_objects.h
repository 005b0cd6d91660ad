#pragma once
// Least animation objects: the container, locomotion, delta and
// 16-bit key types carry only the base's fields and operations (no events
// fired, no children, no decoding) until their own services land.

#include "anim/pool/anim_object.h"

namespace QXGLAnim {

class LeastAnim : public AnimObject {
 public:
  explicit LeastAnim(uint32_t type) : AnimObject(type) {}
};

// The types that are least objects for now.
inline bool IsLeastType(uint32_t type) {
  return (type >= kTimeWrapAnim && type <= kDeltaKeyQuat) || type == kCompositeAnim ||
         type == kShortQuatAnim || type == kShortVecTrack;
}

}  // namespace QXGLAnim
