// Least animation parts: the list and its lookup; nothing creates parts yet.
#include "anim/anim_part.h"

CAnimPartList* g_AnimPartList = nullptr;

CAnimPart* CAnimPartList::GetPart(const CAnimPartList* list, int index) {
  if (!list || index < 0 || index >= list->count) return nullptr;
  return list->parts[index];
}
