#pragma once
// The parts of all figures that share one skeleton. The list installs itself
// as the skeleton's pose source: a pose query first lets the pose handler
// (the request manager) advance or evaluate the animation into the part, then
// asks the part for the matrices wanted.

#include <cstdint>

class CAnimPart;
class CSkeleton;

class CAnimPartList {
 public:
  using PoseHandler = int (*)(void* user, int index, int kind, int argument);

  CAnimPartList() = default;
  virtual ~CAnimPartList();
  CAnimPartList(const CAnimPartList&) = delete;
  CAnimPartList& operator=(const CAnimPartList&) = delete;

  // The factory of the list's parts (subclasses make their own kind).
  virtual CAnimPart* NewPart();

  // Makes count parts over the skeleton and installs the list's callbacks in it.
  void Create(CSkeleton* skeleton, int count);
  // Destroys every part.
  void Clear();

  // The part of that index, null outside 0 to count - 1 or without a list.
  static CAnimPart* GetPart(const CAnimPartList* list, int index);
  CAnimPart* GetPart(int index) const { return GetPart(this, index); }

  void SetPoseHandler(void* user, PoseHandler handler);
  // The handler's result, 0 without one.
  int CallPoseHandler(int index, int kind, int argument);

  // The skeleton's callbacks, with the list as user.
  static float* OnPose(void* list, int index, int kind, int argument);
  static int OnGetFlag(void* list, int index, int kind);
  static void OnSetFlag(void* list, int index, int kind, int value);

  CSkeleton* skeleton = nullptr;
  PoseHandler poseHandler = nullptr;
  void* poseHandlerUser = nullptr;
  int32_t count = 0;
  CAnimPart** parts = nullptr;
};

// A list of parts with attachments (CAnimAttachedPart).
class CAnimAttachedPartList : public CAnimPartList {
 public:
  CAnimPart* NewPart() override;
};

// The global animation part list (null until the animation start makes it).
extern CAnimPartList* g_AnimPartList;
