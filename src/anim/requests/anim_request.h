#pragma once
// Animation requests: what gameplay asks of one figure (play an animation
// from a frame at a rate, looping or holding, with a callback), one request
// per part of a part list, kept by a manager installed as the list's pose
// handler. A request keeps a short queue of items, the newest at the head.
// The blend request cross-fades: a new animation goes in front of the
// running ones and is blended in over a number of frames while the older
// ones keep playing; a queue never holds more than four items.

#include <cstdint>

#include "anim/requests/anim_queue_item.h"

class CAnimPart;
class CAnimPartList;
class CSkeleton;
struct CStateBlock;

class CAnimRequest {
 public:
  CAnimRequest() = default;
  // Leaves its items to the pool, which destroys them all when it is cleared.
  virtual ~CAnimRequest();
  CAnimRequest(const CAnimRequest&) = delete;
  CAnimRequest& operator=(const CAnimRequest&) = delete;

  virtual void Clear() {}
  virtual void DumpState(CDesyncChecker*) {}
  // Clears the play fields and binds the request to its pool and part.
  virtual void Init(int requestIndex, CAnimPoseSet* itemPool, CAnimPart* forPart);
  // Sets up a list of animations (only the first plays); Start follows.
  virtual void Play(const void* const* list, int count, int32_t user, uint32_t itemFlags, float playRate,
                    float fromFrame, float blendFrames, CAnimQueueItem::Callback onItem);
  virtual void Set(const void* animation, int32_t user, uint32_t itemFlags, float playRate, float fromFrame,
                   CAnimQueueItem::Callback onItem);
  // 1 when a blend began, else 0.
  virtual int Start();
  virtual void Advance();
  // Evaluates the animation into the part's pose: at the last settled frame
  // (flag 0) or at the frame by the second clock (flag not 0).
  virtual void EvalSQT(int evaluationFlag);
  virtual void SetRate(float newRate);

  void SetCallbacks(CClock* first, CClock* second);
  bool IsIdle() const;
  CAnimQueueItem* SetHeadFlags(uint32_t bits);
  void FreezeHead();
  void ClearHeadFlag();
  void ClearQueue();
  // Returns every item behind the given one (behind the head when null).
  void ReturnAfter(CAnimQueueItem* item);
  // How many items the queue holds.
  int QueueLength() const;

  const void* singleAnimation = nullptr;
  const void* const* animationList = nullptr;
  int32_t animationCount = 1;
  int32_t userValue = 0;
  int32_t userValue2 = 0;
  uint32_t flags = 0;
  float startFrame = 0.0f;
  float rate = 1.0f;
  CAnimQueueItem::Callback callback = nullptr;
  float figureScale = 0.0f;
  CClock* clock = nullptr;
  CClock* clock2 = nullptr;
  int32_t index = 0;
  CAnimQueueItem* head = nullptr;
  CAnimPoseSet* pool = nullptr;
  CAnimPart* part = nullptr;

 protected:
  // A rate that moves time forward: anything else is taken as 1.0 (reported).
  static float UsableRate(float wanted);
  // Mirrors the evaluated pose when the part is mirrored and marks it changed.
  void PoseEvaluated();
  void TakeMirrorFlag();
};

class CBlendAnimRequest : public CAnimRequest {
 public:
  // Queued items beyond this many go back to the pool.
  static constexpr int kMaxQueue = 4;

  ~CBlendAnimRequest() override;
  void Clear() override;
  void DumpState(CDesyncChecker* checker) override;
  void Play(const void* const* list, int count, int32_t user, uint32_t itemFlags, float playRate, float fromFrame,
            float blendFrames, CAnimQueueItem::Callback onItem) override;
  void Set(const void* animation, int32_t user, uint32_t itemFlags, float playRate, float fromFrame,
           CAnimQueueItem::Callback onItem) override;
  int Start() override;
  void Advance() override;
  void EvalSQT(int evaluationFlag) override;
  void SetRate(float newRate) override;

  // Keeps the player skeleton and its bones whose translations blend.
  static void FindBlendBones(CSkeleton* skeleton);

  // The request's desync record fields (owned; made by the player request).
  CStateBlock* stateBlock = nullptr;
  float blendLength = 0.0f;
  uint32_t checksum = 0;

 private:
  void BlendInto(float* older, float weight);
};

class CAnimRequestManager {
 public:
  CAnimRequestManager() = default;
  virtual ~CAnimRequestManager();
  CAnimRequestManager(const CAnimRequestManager&) = delete;
  CAnimRequestManager& operator=(const CAnimRequestManager&) = delete;

  // The factory of the manager's requests.
  virtual CAnimRequest* NewRequest();
  // 1 when a request took the query, else 0.
  virtual int PoseHandler(int requestIndex, int kind, int argument);

  // One request per part; installs the manager as the list's pose handler
  // unless the list has one.
  void Create(int requestCount, CAnimPoseSet* itemPool, CAnimPartList* partList);
  // Installs the manager as the list's pose handler whatever was installed.
  void AttachToPartList(CAnimPartList* partList);
  CAnimRequest* GetRequest(int i) const;
  void Clear();

  static int HandlePose(void* manager, int requestIndex, int kind, int argument);

  int32_t count = 0;
  CAnimRequest** requests = nullptr;
  CAnimPoseSet* pool = nullptr;
  CAnimPartList* list = nullptr;
};
