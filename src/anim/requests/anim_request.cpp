/*
 * Keeps a queue of items for each figure part and turns it into the part's pose. The manager,
 * installed as the part list's pose handler, routes a query to the request of the same index:
 * advancing settles items on the first clock, and matrix queries evaluate them into sqtPose. Init
 * binds pool and part, Set or Play records what to play, and Start then passes it to an item from
 * the shared pool. The blend request puts the new item in front of the running ones and mixes
 * their samples, skipping the work while a checksum of the queue and the part's stamp both stand.
 */
#include "anim/requests/anim_request.h"

#include <cstring>

#include "anim/parts/anim_part.h"
#include "anim/parts/anim_part_list.h"
#include "anim/pose/pose_math.h"
#include "anim/pose/skeleton.h"
#include "anim/skeleton/anim_buffer.h"
#include "anim/skeleton/skeleton.h"
#include "cmn/ai/state/state_stream.h"
#include "platform/runtime/print.h"

namespace {

using QXGLAnim::kFloatsPerBone;

// The player skeleton and its bones whose translations cross-fade.
constexpr const char* kBlendBoneNames[] = {"hips", "puck", "stickHeel", "stick_rot"};
constexpr int kBlendBones = 4;
struct BlendBones {
  const CSkeleton* skeleton = nullptr;
  int bones[kBlendBones] = {-1, -1, -1, -1};
};
// Shared by all blend requests. BlendInto compares the skeleton by pointer, so other skeletons
// take its general path.
BlendBones blendBones;

float FrameFor(CAnimQueueItem* item, int evaluationFlag) {
  return evaluationFlag == 0 ? item->lastFrame : item->CurrentFrame(evaluationFlag);
}

}  // namespace

// ---- request ----

CAnimRequest::~CAnimRequest() = default;

float CAnimRequest::UsableRate(float wanted) {
  // NaN fails the first comparison and infinity the second, so both end up as 1.0.
  if (wanted > 0.0f && wanted < 1e6f) return wanted;
  PRINT_print(PRINT_GENERAL, "CAnimRequest - rate %g cannot move time forward, 1.0 used\n", static_cast<double>(wanted));
  return 1.0f;
}

void CAnimRequest::Init(int requestIndex, CAnimPoseSet* itemPool, CAnimPart* forPart) {
  singleAnimation = nullptr;
  animationList = nullptr;
  animationCount = 1;
  userValue = userValue2 = 0;
  flags = 0;
  startFrame = 0.0f;
  callback = nullptr;
  figureScale = 0.0f;
  clock = clock2 = nullptr;
  rate = 1.0f;
  head = nullptr;
  index = requestIndex;
  pool = itemPool;
  part = forPart;
}

void CAnimRequest::Set(const void* animation, int32_t user, uint32_t itemFlags, float playRate, float fromFrame,
                       CAnimQueueItem::Callback onItem) {
  singleAnimation = animation;
  // Points at the request's own member, so a single animation reads as a list of one.
  animationList = &singleAnimation;
  animationCount = 1;
  userValue = user;
  flags = itemFlags;
  rate = UsableRate(playRate);
  startFrame = fromFrame;
  callback = onItem;
}

void CAnimRequest::Play(const void* const* list, int count, int32_t user, uint32_t itemFlags, float playRate,
                        float fromFrame, float, CAnimQueueItem::Callback onItem) {
  // Set is virtual, so for a blend request this runs the override, which zeroes blendLength.
  Set(nullptr, user, itemFlags, playRate, fromFrame, onItem);
  // Only the pointer is kept; the caller's list must stay valid until Start has read its first
  // entry.
  animationList = list;
  animationCount = count;
}

void CAnimRequest::SetCallbacks(CClock* first, CClock* second) {
  clock = first;
  clock2 = second;
}

void CAnimRequest::TakeMirrorFlag() { part->SetFlag(2, (flags & kItemMirrored) != 0); }

int CAnimRequest::Start() {
  if (!pool || !part) {
    PRINT_print(PRINT_GENERAL, "CAnimRequest::Start - request %d has no pool or part\n", index);
    return 0;
  }
  // An item already at the head is restarted in place, so the pool is asked only when the queue is
  // empty.
  if (!head) head = pool->Take();
  if (!head) return 0;
  head->Start(this);
  TakeMirrorFlag();
  return 0;
}

void CAnimRequest::Advance() {
  if (!head) return;
  head->Advance();
  // Tests head again because a callback inside Advance may have cleared the queue.
  if (head && head->Finished()) head = pool->Return(head);
}

void CAnimRequest::PoseEvaluated() {
  if (part->IsMirrored()) part->MirrorPose();
  part->PoseChanged();
}

void CAnimRequest::EvalSQT(int evaluationFlag) {
  if (!part || !part->sqtPose) return;
  if (!head || head->Finished()) {
    part->sqtStamp = 0.0f;
    return;
  }
  const float before = part->sqtStamp;
  head->Evaluate(FrameFor(head, evaluationFlag), part->sqtPose);
  // Mirroring works on the stored pose, so it must follow a fresh sample only. With an unchanged
  // stamp the pose is already mirrored, and a second pass would mirror it twice.
  if (part->sqtStamp != before) PoseEvaluated();
}

void CAnimRequest::SetRate(float newRate) {
  if (!head) return;
  rate = UsableRate(newRate);
  head->SetRate(rate);
}

bool CAnimRequest::IsIdle() const { return !head || head->Finished(); }

CAnimQueueItem* CAnimRequest::SetHeadFlags(uint32_t bits) {
  if (head) head->flags |= bits;
  return head;
}

void CAnimRequest::FreezeHead() { SetHeadFlags(kItemFrozen); }

void CAnimRequest::ClearHeadFlag() {
  if (head) head->flags &= ~kItemFrozen;
}

void CAnimRequest::ClearQueue() {
  while (head) head = pool->Return(head);
}

void CAnimRequest::ReturnAfter(CAnimQueueItem* item) {
  // Null stands for the head, so the newest item always survives this call.
  CAnimQueueItem* keep = item ? item : head;
  if (!keep || !keep->next) return;
  while (keep->next) pool->Return(keep->next);
  // The part's pose was a blend with the items just returned, not a sample of
  // the queue that is left: the next evaluation samples again.
  if (part) part->sqtStamp = -1.0f;
}

int CAnimRequest::QueueLength() const {
  int length = 0;
  for (const CAnimQueueItem* item = head; item; item = item->next) ++length;
  return length;
}

// ---- blend request ----

CBlendAnimRequest::~CBlendAnimRequest() { delete stateBlock; }

void CBlendAnimRequest::Clear() {
  blendLength = 0.0f;
  checksum = 0;
  ClearQueue();
}

void CBlendAnimRequest::DumpState(CDesyncChecker* checker) {
  checker->BeginObject("CBlendAnimRequest", this);
  if (stateBlock) checker->ProcessBlock(stateBlock);
  checker->EndObject();
}

void CBlendAnimRequest::Set(const void* animation, int32_t user, uint32_t itemFlags, float playRate,
                            float fromFrame, CAnimQueueItem::Callback onItem) {
  CAnimRequest::Set(animation, user, itemFlags, playRate, fromFrame, onItem);
  blendLength = 0.0f;
}

void CBlendAnimRequest::Play(const void* const* list, int count, int32_t user, uint32_t itemFlags, float playRate,
                             float fromFrame, float blendFrames, CAnimQueueItem::Callback onItem) {
  CAnimRequest::Play(list, count, user, itemFlags, playRate, fromFrame, blendFrames, onItem);
  // Must come after the base call, which resets blendLength through the virtual Set.
  blendLength = blendFrames;
}

void CBlendAnimRequest::FindBlendBones(CSkeleton* skeleton) {
  blendBones.skeleton = skeleton;
  for (int i = 0; i < kBlendBones; ++i) blendBones.bones[i] = skeleton ? skeleton->FindBone(kBlendBoneNames[i]) : -1;
}

int CBlendAnimRequest::Start() {
  if (!pool || !part) return CAnimRequest::Start();
  // A blend length of 0 is a hard cut: the older items go back to the pool and the base class
  // restarts the head in place.
  if (!head || blendLength == 0.0f) {
    if (head) ReturnAfter(head);
    return CAnimRequest::Start();
  }
  CAnimQueueItem* old = head;
  // The pool may be exhausted by other figures: make room from this queue first.
  CAnimQueueItem* fresh = pool->TakeBefore(old);
  if (!fresh) {
    ReturnAfter(old);
    fresh = pool->TakeBefore(old);
  }
  // Still nothing free even after emptying the queue behind the old head, so the old item itself
  // is restarted without a blend.
  if (!fresh) return CAnimRequest::Start();
  // The item being faded out loses its callbacks and holds at its end instead of finishing.
  // Clearing the finished flag lets one that has just ended still serve as the source of the
  // blend.
  old->flags = (old->flags & ~(kItemPerFrameCallback | kItemFinishCallback | kItemHoldCallback | kItemFinished)) |
               kItemHold;
  head = fresh;
  fresh->Start(this);
  const float ticks = fresh->TicksPerFrame();
  fresh->blendStartTick = ANIM_ClockNow(old->clock);
  // With both clocks at 1000, 2 ticks per frame and a blend of 10 frames, the window runs from
  // 1000 to 1020 and blendLength comes out as 10.
  fresh->blendEndTick = ANIM_ToTicks(static_cast<double>(ANIM_ClockNow(fresh->clock)) + static_cast<double>(blendLength) * ticks);
  fresh->blendLength = static_cast<float>(int64_t{fresh->blendEndTick} - fresh->blendStartTick) / ticks;
  TakeMirrorFlag();

  CAnimQueueItem* item = fresh->next;
  // Advance drops everything behind the new item once its blend ends, so an older blend must not
  // outlast it: with the new end at 1020, a window from 990 to 1030 is cut to 990 to 1020.
  for (int position = 2; item && position <= 3; ++position, item = item->next) {
    if (item->blendEndTick > 0 && item->blendEndTick > fresh->blendEndTick &&
        item->blendStartTick < fresh->blendEndTick) {
      item->blendEndTick = fresh->blendEndTick;
      item->blendLength =
          static_cast<float>(int64_t{item->blendEndTick} - item->blendStartTick) / item->TicksPerFrame();
    }
  }
  CAnimQueueItem* fourth = fresh;
  // Stops at the fourth item, or at null in a shorter queue; whatever follows the fourth goes back
  // to the pool.
  for (int position = 1; fourth && position < kMaxQueue; ++position) fourth = fourth->next;
  if (fourth) ReturnAfter(fourth);
  return 1;
}

void CBlendAnimRequest::Advance() {
  for (CAnimQueueItem* item = head; item; item = item->next) {
    item->Advance();
    // A callback may have cleared the queue: a returned item links into the free list.
    if (!item->active) return;
    // Once an item is fully blended in, the older ones no longer count. Returning them ends the
    // walk, since nothing is left behind this item.
    if (item->blendEndTick > 0 && ANIM_ClockNow(item->clock) >= item->blendEndTick) {
      ReturnAfter(item);
      item->blendEndTick = -1;
      item->blendLength = 0.0f;
      return;
    }
  }
}

void CBlendAnimRequest::BlendInto(float* older, float weight) {
  float* newer = part->sqtPose;
  const int bones = part->boneCount;
  if (part->skeleton && part->skeleton == blendBones.skeleton) {
    // Rotations start at bone 2, so bones 0 and 1 keep the rotation of the newer pose.
    for (int bone = 2; bone < bones; ++bone)
      QUAT_Nlerp(weight, older + bone * kFloatsPerBone + 4, newer + bone * kFloatsPerBone + 4,
                 newer + bone * kFloatsPerBone + 4);
    for (int bone : blendBones.bones) {
      // A bone name that was not found is stored as -1 and skipped.
      if (bone < 0 || bone >= bones) continue;
      VEC3_Lerp(weight, older + bone * kFloatsPerBone + 8, newer + bone * kFloatsPerBone + 8,
                newer + bone * kFloatsPerBone + 8);
    }
    return;
  }
  const int kept = bones < 2 ? bones : 2;
  // Copies the newer pose's first two bones over the older ones, so that blending equal values
  // leaves them as they are. This overwrites the older buffer, which the caller refills on each
  // pass.
  std::memcpy(older, newer, static_cast<size_t>(kept) * kFloatsPerBone * sizeof(float));
  ANIM_BlendPoses(bones, weight, older, newer, newer, nullptr);
}

void CBlendAnimRequest::EvalSQT(int evaluationFlag) {
  if (!part || !part->sqtPose) return;
  if (!head || head->Finished()) {
    part->sqtStamp = 0.0f;
    // A finished head is still evaluated at its settled frame for flag 0, but not at render time.
    if (evaluationFlag != 0 || !head) return;
  }
  const uint32_t sum = CAnimQueueItem::QueueChecksum(head, evaluationFlag);
  // Both conditions are needed: a negative stamp, as left by Start, Advance or ReturnAfter, forces
  // a new evaluation even when the checksum matches.
  if (part->sqtStamp >= 0.0f && sum == checksum) return;
  checksum = sum;

  // With older items the part's pose holds the last blend, not the head's sample.
  if (head->next) part->sqtStamp = -1.0f;
  head->Evaluate(FrameFor(head, evaluationFlag), part->sqtPose);
  if (head->next) {
    float* scratch = QXGLAnimationBuffer_State().defaultSQT;
    // Without a large enough scratch pose the head's sample stands alone, unblended.
    if (!scratch || QXGLAnimationBuffer_Capacity() < part->boneCount) {
      PRINT_print(PRINT_GENERAL, "CBlendAnimRequest::EvalSQT - no scratch pose for %d bones\n", part->boneCount);
    } else {
      // Folds from newest to oldest. With items A, B and C the part's pose starts as A, is mixed
      // with B by A's progress, and that result is mixed with C by B's progress.
      for (CAnimQueueItem* newer = head; newer->next; newer = newer->next) {
        CAnimQueueItem* older = newer->next;
        // The stamp was set by the previous sample. Left in place, an older item at the same frame
        // number would be skipped and the scratch pose would keep stale data.
        part->sqtStamp = -1.0f;
        older->Evaluate(FrameFor(older, evaluationFlag), scratch);
        BlendInto(scratch, newer->BlendProgress(evaluationFlag));
      }
    }
  }
  // Runs once, after the whole blend: the samples are mixed unmirrored and only the result is
  // mirrored.
  PoseEvaluated();
}

void CBlendAnimRequest::SetRate(float newRate) {
  rate = UsableRate(newRate);
  // Older items change speed too, unlike in the base class, which sets the head alone.
  for (CAnimQueueItem* item = head; item; item = item->next) item->SetRate(rate);
}

// ---- manager ----

CAnimRequestManager::~CAnimRequestManager() { Clear(); }

CAnimRequest* CAnimRequestManager::NewRequest() { return new CAnimRequest(); }

void CAnimRequestManager::Create(int requestCount, CAnimPoseSet* itemPool, CAnimPartList* partList) {
  Clear();
  pool = itemPool;
  list = partList;
  if (requestCount <= 0) return;
  requests = new CAnimRequest*[requestCount]();
  count = requestCount;
  // All requests exist before the handler is installed, so a query finds an object at each index;
  // Init then binds request i to part i.
  for (int i = 0; i < count; ++i) requests[i] = NewRequest();
  if (list && !list->poseHandlerUser) list->SetPoseHandler(this, HandlePose);
  for (int i = 0; i < count; ++i) requests[i]->Init(i, pool, CAnimPartList::GetPart(list, i));
}

void CAnimRequestManager::AttachToPartList(CAnimPartList* partList) {
  list = partList;
  if (list) list->SetPoseHandler(this, HandlePose);
}

CAnimRequest* CAnimRequestManager::GetRequest(int i) const {
  return i >= 0 && i < count ? requests[i] : nullptr;
}

int CAnimRequestManager::PoseHandler(int requestIndex, int kind, int argument) {
  CAnimRequest* request = GetRequest(requestIndex);
  if (!request) return 0;
  switch (kind) {
    case CSkeleton::kSkinMatrices:
    case CSkeleton::kGlobalMatrices: request->EvalSQT(argument); return 1;
    // A single bone is read at the settled frame whatever the argument says, while the two matrix
    // queries above pass their flag on.
    case CSkeleton::kBoneMatrix: request->EvalSQT(0); return 1;
    case CSkeleton::kAdvance: request->Advance(); return 1;
    default: return 0;
  }
}

int CAnimRequestManager::HandlePose(void* manager, int requestIndex, int kind, int argument) {
  // The pointer has to be the one given to SetPoseHandler, as the cast from void* checks nothing.
  return static_cast<CAnimRequestManager*>(manager)->PoseHandler(requestIndex, kind, argument);
}

void CAnimRequestManager::Clear() {
  // The list must not call back into a manager that is gone.
  if (list && list->poseHandlerUser == this) list->SetPoseHandler(nullptr, nullptr);
  for (int i = 0; i < count; ++i) delete requests[i];
  delete[] requests;
  requests = nullptr;
  count = 0;
  pool = nullptr;
  list = nullptr;
}
