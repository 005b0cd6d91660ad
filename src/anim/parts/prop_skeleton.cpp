#include "anim/parts/prop_skeleton.h"

#include "anim/skeleton/anim_buffer.h"

CPropSkeleton::~CPropSkeleton() {
  if (holdsPropReference) QXGLAnimationBuffer_Unreference();
}

void CPropSkeleton::Bind(const char* name) {
  // A second bind keeps one reference, not two.
  if (holdsPropReference) QXGLAnimationBuffer_Unreference();
  propName = name;
  QXGLAnimationBuffer_Reserve(1);
  holdsPropReference = true;
}
