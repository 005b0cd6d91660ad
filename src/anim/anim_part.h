#pragma once
// The animation parts of one skeleton instance.

class CAnimPart;

class CAnimPartList {
 public:
  // The part of that index, null outside 0 to count - 1 or without a list.
  static CAnimPart* GetPart(const CAnimPartList* list, int index);

  int count = 0;
  CAnimPart** parts = nullptr;
};

// The global animation part list (null until the animation library makes it).
extern CAnimPartList* g_AnimPartList;
