#pragma once
// Queued animation items and their pool. An item holds one playing animation
// object with its own time base on two clocks of one time base: the first is
// advanced by simulation steps and settles the item's frame; the second runs
// ahead between steps for evaluation at render time. A frame is the clock's
// elapsed ticks over the ticks of one animation frame (30 a second at rate
// 1). Items come from a fixed pool shared by the requests of one manager:
// taken from the front of its free list, returned to the back, never
// allocated while playing.

#include <cstdint>

#include "anim/pool/anim_object.h"

class CAnimPoseSet;
class CAnimRequest;
class CClock;
class CDesyncChecker;
namespace QXGLAnim {
class Pool;
}

// Item flags.
constexpr uint32_t kItemPerFrameCallback = 0x001;
constexpr uint32_t kItemFinishCallback = 0x002;
constexpr uint32_t kItemHoldCallback = 0x004;
constexpr uint32_t kItemMirrored = 0x008;
constexpr uint32_t kItemLoop = 0x010;
constexpr uint32_t kItemFrozen = 0x020;
constexpr uint32_t kItemHold = 0x080;
constexpr uint32_t kItemFinished = 0x200;

// The clock's time in ticks, 0 without a clock.
int32_t ANIM_ClockNow(CClock* clock);
// Ticks of one animation frame on the clock at a rate: ticks per second over
// 30·rate when the clock's two rates are equal, else ticks per frame over the
// rate. 1 where that gives no positive number (no clock, no rates).
float ANIM_TicksPerFrame(const CClock* clock, float rate);
// A tick count from a float: truncated, saturated to the 32-bit range, NaN as 0.
int32_t ANIM_ToTicks(double ticks);

class CAnimQueueItem {
 public:
  using Callback = void (*)(CAnimQueueItem* item);

  CAnimQueueItem() { Reset(); }
  virtual ~CAnimQueueItem() = default;
  CAnimQueueItem(const CAnimQueueItem&) = delete;
  CAnimQueueItem& operator=(const CAnimQueueItem&) = delete;

  // Writes the item's desync record (the player item's); nothing here.
  virtual void DumpState(CDesyncChecker*) {}
  // Samples the item's pose at a frame into target, a pose of the part's
  // bones (the part's default pose without an animation object).
  virtual void Evaluate(float frame, float* target);
  virtual void Reset();
  // Destroys the animation object.
  virtual void Release();
  virtual void Start(CAnimRequest* request);
  // Advances by the first clock; may call the callback.
  virtual void Advance();
  virtual void SetFrame(float frame);

  void SetRate(float newRate);
  // The last frame for a frozen item or flag 0, else the frame by the second clock.
  float CurrentFrame(int evaluationFlag);
  // 0 when not blending in, else how far the blend is, 0 to 1.
  float BlendProgress(int evaluationFlag);
  // Puts the item the fraction of the way into a blend of that many frames.
  void SetBlendWindow(float fraction, float lengthInFrames);
  // The check value of the queue from head: the flag, then each item's user
  // value, its current frame in 1/65536 frames and, while it blends in, its
  // blend progress in 1/65536 (at most 64 values).
  static uint32_t QueueChecksum(CAnimQueueItem* head, int evaluationFlag);

  bool Finished() const { return (flags & kItemFinished) != 0; }
  float TicksPerFrame() const { return ANIM_TicksPerFrame(clock, rate); }

  QXGLAnim::AnimObject* animObject;
  CAnimRequest* request;
  uint32_t flags;
  Callback callback;
  CAnimQueueItem* next;
  CAnimQueueItem* previous;
  int32_t userValue;
  int32_t userValue2;
  float frame;
  float endFrame;
  int32_t startTick;
  CClock* clock;
  CClock* clock2;
  float rate;
  float frameCount;
  float lastFrame;
  uint8_t active;
  int32_t blendStartTick;
  int32_t blendEndTick;
  float blendLength;
  // The pool the item belongs to (set when the pool makes it).
  CAnimPoseSet* set = nullptr;

 private:
  // Counts starts, so that an advance notices a callback that restarted the item.
  uint32_t starts = 0;
};

class CAnimPoseSet {
 public:
  CAnimPoseSet() = default;
  virtual ~CAnimPoseSet();
  CAnimPoseSet(const CAnimPoseSet&) = delete;
  CAnimPoseSet& operator=(const CAnimPoseSet&) = delete;

  // The factory of the pool's items.
  virtual CAnimQueueItem* NewItem();
  // The animation object of an animation's data block: from the library's
  // pool (the one set here, else the library's own), checked against the
  // data bounds set here. Null (reported) when refused.
  virtual QXGLAnim::AnimObject* CreateObject(const void* animation);
  virtual void DestroyObject(QXGLAnim::AnimObject* object);

  void Create(int itemCount, CClock* clock, CClock* secondClock);
  void Clear();
  CAnimQueueItem* GetItem(int i) const;
  void SetClocks(CClock* clock, CClock* secondClock);
  // Where the items' animation data lie (a loaded module's sections), and
  // the library pool to use (null: the library's own).
  void SetObjectSource(QXGLAnim::Pool* pool, const QXGLAnim::DataBounds* bounds);

  // The first free item, reset and active; null (reported) when none is free.
  CAnimQueueItem* Take();
  // Takes an item and links it in front of the given one.
  CAnimQueueItem* TakeBefore(CAnimQueueItem* item);
  // Back to the free list; the item that followed it in its queue.
  CAnimQueueItem* Return(CAnimQueueItem* item);

  int32_t itemCount = 0;
  int32_t freeCount = 0;
  int32_t lowestFreeCount = 0;
  CAnimQueueItem** items = nullptr;
  CAnimQueueItem* firstFree = nullptr;
  CAnimQueueItem* lastFree = nullptr;
  CClock* defaultClock = nullptr;
  CClock* defaultSecondClock = nullptr;

 private:
  void AppendFree(CAnimQueueItem* item);

  QXGLAnim::Pool* library = nullptr;
  const QXGLAnim::DataBounds* dataBounds = nullptr;
};
