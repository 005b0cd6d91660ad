/*
 * Turns clock time into animation frames for queued items and hands those items out from a fixed
 * pool. Starting an item copies the request's settings, creates its animation object through the
 * pool and places startTick so that elapsed ticks over ticks per frame give the starting frame.
 * Advancing recomputes the frame from the first clock; render-time evaluation reads the second
 * clock against the same startTick, so a jump or a loop moves startTick. The next and previous
 * links serve both the free list and a queue, so an item can be in just one of them at a time.
 */
#include "anim/requests/anim_queue_item.h"

#include <algorithm>
#include <cmath>

#include "anim/objects/animation_bank.h"
#include "anim/parts/anim_part.h"
#include "anim/requests/anim_request.h"
#include "platform/runtime/crc32.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/print.h"

namespace {

constexpr float kAnimFramesPerSecond = 30.0f;
constexpr int kChecksumValues = 64;

// A looping frame brought below the end frame by whole cycles.
float Wrapped(float f, float endFrame) {
  // fmod by zero gives NaN, so an animation without length stays at frame 0. With endFrame 30,
  // frame 65 wraps to 5 and frame 30 to 0.
  if (endFrame <= 0.0f) return 0.0f;
  return f >= endFrame ? std::fmod(f, endFrame) : f;
}

}  // namespace

int32_t ANIM_ClockNow(CClock* clock) { return clock ? clock->Now() : 0; }

float ANIM_TicksPerFrame(const CClock* clock, float rate) {
  if (!clock || !(rate > 0.0f)) return 1.0f;
  // With both clock rates at 60 and rate 1, a frame lasts 60 / 30 = 2 ticks; rate 2 makes it 1
  // tick.
  const float ticks = clock->rateA == clock->rateB ? static_cast<float>(clock->rateB) / (kAnimFramesPerSecond * rate)
                                                   : static_cast<float>(clock->rateA) / rate;
  // Callers divide by this result, so zero, infinity and NaN must not leave here.
  return ticks > 0.0f && std::isfinite(ticks) ? ticks : 1.0f;
}

int32_t ANIM_ToTicks(double ticks) {
  if (std::isnan(ticks)) return 0;
  // Casting a double outside the int32_t range is undefined, so the bounds are tested before the
  // cast.
  if (ticks >= 2147483647.0) return INT32_MAX;
  if (ticks <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(ticks);
}

// ---- item ----

void CAnimQueueItem::Reset() {
  // Drops the object pointer without destroying the object, so Release has to come first. The set
  // and starts members are left alone: the item stays bound to its pool and its start count keeps
  // rising across reuse.
  animObject = nullptr;
  request = nullptr;
  flags = 0;
  callback = nullptr;
  next = nullptr;
  previous = nullptr;
  userValue = 0;
  userValue2 = 0;
  frame = 0.0f;
  endFrame = 0.0f;
  startTick = 0;
  clock = nullptr;
  clock2 = nullptr;
  rate = 0.0f;
  frameCount = 0.0f;
  lastFrame = 0.0f;
  active = 0;
  blendStartTick = -1;
  blendEndTick = -1;
  blendLength = 0.0f;
}

void CAnimQueueItem::Release() {
  if (animObject && set) set->DestroyObject(animObject);
  animObject = nullptr;
}

void CAnimQueueItem::Evaluate(float atFrame, float* target) {
  CAnimPart* part = request ? request->part : nullptr;
  if (!part) return;
  if (!animObject) {
    part->SetDefaultPose(target);
    return;
  }
  // The stamp records the frame last sampled, but neither the item nor the target. Callers that
  // switch item or buffer must set it to -1 first, or an equal frame number skips the sampling.
  if (part->sqtStamp == atFrame) return;
  animObject->Sample(atFrame, QXGLAnim::Pose{target, part->boneCount}, nullptr);
  part->sqtStamp = atFrame;
}

float CAnimQueueItem::CurrentFrame(int evaluationFlag) {
  if ((flags & kItemFrozen) || evaluationFlag == 0) return lastFrame;
  // With startTick 100, the second clock at 115 and 2 ticks per frame this gives 7.5. Looping is
  // not wrapped here, so between advances the frame can pass endFrame, up to frameCount.
  const float f = static_cast<float>(ANIM_ClockNow(clock2) - startTick) / TicksPerFrame();
  return std::clamp(f, 0.0f, frameCount);
}

float CAnimQueueItem::BlendProgress(int evaluationFlag) {
  if (blendEndTick <= 0) return 0.0f;
  const int32_t now = ANIM_ClockNow(evaluationFlag ? clock2 : clock);
  // The 64-bit difference cannot overflow. A window from 100 to 120 read at 105 gives 0.25.
  const int64_t length = int64_t{blendEndTick} - blendStartTick;
  if (length <= 0) return 1.0f;
  return std::clamp(static_cast<float>(int64_t{now} - blendStartTick) / static_cast<float>(length), 0.0f, 1.0f);
}

void CAnimQueueItem::SetBlendWindow(float fraction, float lengthInFrames) {
  if (!(lengthInFrames > 0.0f)) {
    blendStartTick = -1;
    blendEndTick = -1;
    return;
  }
  const int32_t length = ANIM_ToTicks(static_cast<double>(TicksPerFrame()) * lengthInFrames);
  // Lays the window around the present: at clock 1000 with 2 ticks per frame, 10 frames and
  // fraction 0.25, it runs from 995 to 1015.
  blendStartTick = ANIM_ToTicks(static_cast<double>(ANIM_ClockNow(clock)) - ANIM_ToTicks(static_cast<double>(length) * fraction));
  blendEndTick = ANIM_ToTicks(static_cast<double>(blendStartTick) + length);
}

void CAnimQueueItem::SetFrame(float newFrame) {
  frame = std::min(newFrame, endFrame);
  // Backdates the start so that the next Advance arrives at this frame: at clock 1000 with 2 ticks
  // per frame, frame 30 gives startTick 940.
  startTick = ANIM_ToTicks(static_cast<double>(ANIM_ClockNow(clock)) - static_cast<double>(frame) * TicksPerFrame());
  lastFrame = frame;
}

void CAnimQueueItem::SetRate(float newRate) {
  rate = newRate;
  // startTick was laid out for the old rate. Setting the same frame again rebases it, so the speed
  // changes without a jump.
  SetFrame(frame);
}

void CAnimQueueItem::Start(CAnimRequest* by) {
  ++starts;
  CAnimPart* part = by->part;
  // The new animation may begin at the very frame the stamp holds, and Evaluate would then keep
  // the old pose.
  part->sqtStamp = -1.0f;
  Release();
  if (by->figureScale > 0.0f) part->scale = by->figureScale;
  request = by;
  flags = by->flags;
  callback = by->callback;
  userValue = by->userValue;
  userValue2 = by->userValue2;
  rate = by->rate;
  frame = by->startFrame > 0.0f ? by->startFrame : 0.0f;
  clock = by->clock ? by->clock : (set ? set->defaultClock : nullptr);
  clock2 = by->clock2 ? by->clock2 : (set ? set->defaultSecondClock : nullptr);
  startTick = ANIM_ClockNow(clock);
  const void* animation = by->animationCount > 0 && by->animationList ? by->animationList[0] : nullptr;
  if (animation && set) animObject = set->CreateObject(animation);
  // Without an object the item still runs over frames 0 to 10, so it can finish and call back,
  // while Evaluate supplies the default pose.
  if (!animObject) {
    frame = 0.0f;
    lastFrame = 0.0f;
    endFrame = 10.0f;
    frameCount = 11.0f;
    return;
  }
  if (!animObject->GetDuration(&frameCount) || !(frameCount >= 1.0f)) frameCount = 1.0f;
  endFrame = frameCount - 1.0f;
  // One or two frames count as a still pose. Being frozen, the item skips the end tests in
  // Advance; the minimum below brings frame 1 down to 0 for a single frame.
  if (endFrame <= 1.0f) {
    flags |= kItemLoop | kItemFrozen;
    frame = 1.0f;
  }
  frame = std::min(frame, endFrame);
  startTick = ANIM_ToTicks(static_cast<double>(startTick) - static_cast<double>(frame) * TicksPerFrame());
  lastFrame = frame;
}

void CAnimQueueItem::Advance() {
  if (flags & kItemFinished) return;
  const int32_t now = ANIM_ClockNow(clock);
  if (now < startTick) return;
  const float ticks = TicksPerFrame();
  float f = static_cast<float>(int64_t{now} - startTick) / ticks;
  bool holdReached = false;
  bool finishing = false;
  const bool looping = (flags & kItemLoop) != 0;
  if (!(flags & kItemFrozen)) {
    if (request && request->part) request->part->sqtStamp = -1.0f;
    f = std::max(f, 0.0f);
    if (!looping && f >= endFrame) {
      f = endFrame;
      if (flags & kItemHold) {
        flags |= kItemFrozen;
        holdReached = true;
      } else {
        finishing = true;
        // Stops the per-frame steps one short of the end, because the finishing block below
        // reports the end frame itself.
        f = endFrame - 1.0f;
      }
    } else if (looping && f >= endFrame) {
      // Moves the start on by one cycle: at tick 1000 with endFrame 30 and 2 ticks per frame, f =
      // 32 gives 996, which is frame 2. f stays 32 so that the per-frame loop still counts the
      // steps across the seam.
      startTick = ANIM_ToTicks(static_cast<double>(now) - (static_cast<double>(f) - endFrame) * ticks);
    }
  } else {
    // A frozen item drags its start along with the clock, so play resumes from the same frame when
    // the flag is cleared.
    startTick = ANIM_ToTicks(static_cast<double>(now) - static_cast<double>(frame) * ticks);
  }

  if (!(flags & kItemPerFrameCallback) || !callback) {
    if (!(flags & kItemFrozen)) {
      frame = looping ? Wrapped(f, endFrame) : std::min(f, endFrame);
      lastFrame = frame;
    } else if (holdReached && (flags & kItemHoldCallback) && callback && !previous) {
      callback(this);
    }
  } else {
    // A callback can return this item and take it again at once, which the active field alone
    // would not show.
    const uint32_t startedAs = starts;
    // Counted in whole steps: a float counter stops growing past 2^24.
    const float from = frame;
    // From frame 7 to f = 9.5 this makes three steps, to frame 10; the next advance counts on from
    // there.
    for (int64_t step = 0; from + static_cast<float>(step) < f; ++step) {
      if (!(flags & kItemFrozen)) {
        frame = looping ? Wrapped(frame + 1.0f, endFrame) : std::min(frame + 1.0f, endFrame);
        lastFrame = frame;
      }
      if (!previous) callback(this);
      // The callback may have stopped, returned or restarted the item.
      if ((flags & kItemFinished) || !active || starts != startedAs) return;
    }
  }

  if (finishing) {
    frame = endFrame;
    // Set before the callback, which may restart the item and so clear the flag again. Nothing
    // touches the item afterwards.
    flags |= kItemFinished;
    if ((flags & (kItemPerFrameCallback | kItemFinishCallback)) && callback && !previous) callback(this);
  }
}

uint32_t CAnimQueueItem::QueueChecksum(CAnimQueueItem* head, int evaluationFlag) {
  // An item writes at most three values, and the loop ends when fewer than three slots are left,
  // so the array cannot overflow.
  int32_t values[kChecksumValues];
  int count = 0;
  values[count++] = evaluationFlag;
  // A blending item's weight moves the pose even while every frame stands
  // still (held or one-frame poses): it is part of the value.
  for (CAnimQueueItem* item = head; item && count + 3 <= kChecksumValues; item = item->next) {
    values[count++] = item->userValue;
    values[count++] = ANIM_ToTicks(static_cast<double>(item->CurrentFrame(evaluationFlag)) * 65536.0);
    if (item->blendEndTick > 0)
      values[count++] = ANIM_ToTicks(static_cast<double>(item->BlendProgress(evaluationFlag)) * 65536.0);
  }
  return CRC32_compute(values, count * static_cast<int32_t>(sizeof(int32_t)));
}

// ---- pool ----

CAnimPoseSet::~CAnimPoseSet() { Clear(); }

CAnimQueueItem* CAnimPoseSet::NewItem() { return new CAnimQueueItem(); }

QXGLAnim::AnimObject* CAnimPoseSet::CreateObject(const void* animation) {
  QXGLAnim::Pool* pool = library ? library : QXGLAnim::ThePool();
  if (!pool) {
    PRINT_print(PRINT_GENERAL, "CAnimPoseSet::CreateObject - the animation library is not started\n");
    return nullptr;
  }
  return pool->CreateFromData(animation, dataBounds);
}

void CAnimPoseSet::DestroyObject(QXGLAnim::AnimObject* object) {
  QXGLAnim::Pool* pool = library ? library : QXGLAnim::ThePool();
  if (pool) pool->DestroyObject(object);
}

void CAnimPoseSet::SetObjectSource(QXGLAnim::Pool* pool, const QXGLAnim::DataBounds* bounds) {
  library = pool;
  dataBounds = bounds;
}

void CAnimPoseSet::Create(int count, CClock* clock, CClock* secondClock) {
  // Deletes the earlier items, so no request may still hold one of them.
  Clear();
  if (count > 0) {
    items = new CAnimQueueItem*[count]();
    itemCount = count;
    for (int i = 0; i < count; ++i) {
      CAnimQueueItem* item = NewItem();
      item->set = this;
      item->flags = kItemFinished;
      AppendFree(item);
      items[i] = item;
    }
  }
  freeCount = lowestFreeCount = itemCount;
  SetClocks(clock, secondClock);
}

void CAnimPoseSet::Clear() {
  for (int i = 0; i < itemCount; ++i) {
    // The item's destructor does not destroy the animation object, so it has to go here, before
    // Reset drops the pointer. The array also reaches items that are still queued.
    items[i]->Release();
    items[i]->Reset();
    delete items[i];
  }
  delete[] items;
  items = nullptr;
  itemCount = freeCount = lowestFreeCount = 0;
  firstFree = lastFree = nullptr;
}

CAnimQueueItem* CAnimPoseSet::GetItem(int i) const { return i >= 0 && i < itemCount ? items[i] : nullptr; }

void CAnimPoseSet::SetClocks(CClock* clock, CClock* secondClock) {
  defaultClock = clock;
  defaultSecondClock = secondClock;
}

void CAnimPoseSet::AppendFree(CAnimQueueItem* item) {
  item->next = nullptr;
  item->previous = lastFree;
  if (lastFree)
    lastFree->next = item;
  else
    firstFree = item;
  lastFree = item;
}

CAnimQueueItem* CAnimPoseSet::Take() {
  CAnimQueueItem* item = firstFree;
  if (!item) {
    PRINT_print(PRINT_GENERAL, "CAnimPoseSet::Take - all %d items are in use\n", itemCount);
    return nullptr;
  }
  firstFree = item->next;
  if (firstFree)
    firstFree->previous = nullptr;
  else
    lastFree = nullptr;
  lowestFreeCount = std::min(lowestFreeCount, --freeCount);
  // Clears the links too, so the free list had to move on to the next item first.
  item->Reset();
  item->active = 1;
  return item;
}

CAnimQueueItem* CAnimPoseSet::TakeBefore(CAnimQueueItem* item) {
  CAnimQueueItem* taken = Take();
  // The caller has to update its own head when the item was first in the queue.
  if (!taken || !item) return taken;
  taken->next = item;
  taken->previous = item->previous;
  if (item->previous) item->previous->next = taken;
  item->previous = taken;
  return taken;
}

CAnimQueueItem* CAnimPoseSet::Return(CAnimQueueItem* item) {
  if (!item || !item->active) return nullptr;  // already free: never linked twice
  item->Release();
  // Read before AppendFree, which overwrites both links. Returning it lets a caller write head =
  // pool->Return(head).
  CAnimQueueItem* follower = item->next;
  if (item->previous) item->previous->next = item->next;
  if (item->next) item->next->previous = item->previous;
  AppendFree(item);
  ++freeCount;
  item->flags |= kItemFinished;
  item->active = 0;
  return follower;
}
