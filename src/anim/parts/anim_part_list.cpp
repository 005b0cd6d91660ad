/*
 * Owns one part per figure over a shared skeleton and answers that skeleton's pose and flag
 * queries. Create registers static callbacks with the list as their user pointer, and each
 * callback casts it back to find the part by index. Clear unhooks the skeleton before the parts
 * are deleted, so no query can reach a dead list.
 */
#include "anim/parts/anim_part_list.h"

#include "anim/parts/anim_part.h"
#include "anim/skeleton/skeleton.h"

CAnimPartList* g_AnimPartList = nullptr;

CAnimPartList::~CAnimPartList() { Clear(); }

CAnimPart* CAnimPartList::NewPart() { return new CAnimPart(); }

CAnimPart* CAnimAttachedPartList::NewPart() { return new CAnimAttachedPart(); }

// Clear also drops the pose handler, so SetPoseHandler has to follow Create, not precede it.
void CAnimPartList::Create(CSkeleton* skeletonToUse, int partCount) {
  Clear();
  if (partCount <= 0) return;
  parts = new CAnimPart*[partCount]();
  count = partCount;
  skeleton = skeletonToUse;
  if (skeleton) skeleton->SetCallbacks(this, OnPose, OnGetFlag, OnSetFlag);
  for (int i = 0; i < count; ++i) {
    parts[i] = NewPart();
    // A part that could not be made leaves a null slot, so the other indices still match their
    // figures.
    if (parts[i]) parts[i]->Init(skeleton, this, i);
  }
}

void CAnimPartList::Clear() {
  // The skeleton must not call back into a list that is gone.
  if (skeleton && skeleton->User() == this) skeleton->SetCallbacks(nullptr, nullptr, nullptr, nullptr);
  for (int i = 0; i < count; ++i) delete parts[i];
  delete[] parts;
  parts = nullptr;
  count = 0;
  skeleton = nullptr;
  poseHandler = nullptr;
  poseHandlerUser = nullptr;
}

CAnimPart* CAnimPartList::GetPart(const CAnimPartList* list, int index) {
  if (!list || index < 0 || index >= list->count) return nullptr;
  return list->parts[index];
}

void CAnimPartList::SetPoseHandler(void* user, PoseHandler handler) {
  poseHandlerUser = user;
  poseHandler = handler;
}

int CAnimPartList::CallPoseHandler(int index, int kind, int argument) {
  return poseHandler ? poseHandler(poseHandlerUser, index, kind, argument) : 0;
}

float* CAnimPartList::OnPose(void* user, int index, int kind, int argument) {
  CAnimPartList* list = static_cast<CAnimPartList*>(user);
  // A cached-skin query skips the handler and takes the part as it stands; an advance query runs
  // the handler and then returns null.
  if (kind != CSkeleton::kCachedSkin) list->CallPoseHandler(index, kind, argument);
  CAnimPart* part = list->GetPart(index);
  if (!part || kind == CSkeleton::kAdvance) return nullptr;
  return part->GetPose(kind, argument);
}

int CAnimPartList::OnGetFlag(void* user, int index, int kind) {
  CAnimPart* part = static_cast<CAnimPartList*>(user)->GetPart(index);
  return part ? part->GetFlag(kind) : -1;
}

void CAnimPartList::OnSetFlag(void* user, int index, int kind, int value) {
  CAnimPart* part = static_cast<CAnimPartList*>(user)->GetPart(index);
  if (part) part->SetFlag(kind, value);
}
