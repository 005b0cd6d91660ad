#pragma once
// The skeleton of a held object that has no module: a name and one bone's
// room in the shared animation buffer, for a rigid prop part.

#include "anim/skeleton/skeleton.h"

class CPropSkeleton : public CSkeleton {
 public:
  CPropSkeleton() = default;
  // Drops the buffer reference Bind took.
  ~CPropSkeleton() override;

  // Names the prop and takes one reference on the buffer for one bone.
  void Bind(const char* name);
  const char* PropName() const { return propName; }

 private:
  const char* propName = nullptr;
  bool holdsPropReference = false;
};
