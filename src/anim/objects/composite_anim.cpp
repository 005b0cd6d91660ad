/*
 * Plays an animation made of several channels by handing each operation to child objects built
 * from the addresses in a module's data block. SetData only stores the block; the first operation
 * that needs the children makes them, and they stay until the block is replaced or the object is
 * destroyed. Times pass through the frame rate before they reach the children, and a time that
 * comes back is converted in turn.
 */
#include "anim/objects/composite_anim.h"

#include <cstring>

#include "anim/objects/factory.h"
#include "qxgl/core/library_hooks.h"

namespace QXGLAnim {
namespace {

constexpr uint32_t kHeaderBytes = 12;

}  // namespace

bool CompositeAnim::CheckHeader(const uint8_t* block, const DataBounds& bounds) {
  const uint32_t available = bounds.BytesAt(block);
  // The count is read only when the 12 header bytes are there, and the size test below stops early
  // so that its subtraction cannot wrap. With 20 bytes, (20 - 12) / 4 leaves room for 2 children,
  // and a count of 3 is refused.
  const uint32_t count = available < kHeaderBytes ? 0 : ChildCount(block);
  if (available < kHeaderBytes || (available - kHeaderBytes) / 4 < count) {
    QXGL::Print(0, "CompositeAnim::Check - %u children do not fit in the %u bytes of the block\n", count, available);
    return false;
  }
  if (count > kMaxCompositeChildren) {
    QXGL::Print(0, "CompositeAnim::Check - %u children, at most %u are served\n", count, kMaxCompositeChildren);
    return false;
  }
  if (!CheckPropertyTable(ReadPointer(block + 4), bounds)) {
    QXGL::Print(0, "CompositeAnim::Check - the property table lies outside the data\n");
    return false;
  }
  return true;
}

AnimObject* CompositeAnim::ChildObject(uint32_t i) const {
  AnimObject* child;
  std::memcpy(&child, children + i * sizeof child, sizeof child);
  return child;
}

// All or nothing: the member is set only once the whole array is filled, so a failure leaves it
// null and the next operation tries again.
bool CompositeAnim::CreateChildren() const {
  if (children) return true;
  if (!data) return false;
  const uint32_t count = ChildCount(data);
  uint8_t* made = static_cast<uint8_t*>(pool->Alloc(static_cast<int32_t>(count * sizeof(AnimObject*))));
  if (!made) return false;
  for (uint32_t i = count; i-- > 0;) {
    AnimObject* child = CreateCheckedObject(pool, ReadPointer(data + kHeaderBytes + 4 * i));
    if (!child) {
      QXGL::Print(0, "CompositeAnim::CreateChildren - child %u could not be made\n", i);
      // The outer loop runs downwards, so only slots above i hold objects. With 5 children and a
      // failure at 2, objects 3 and 4 are destroyed before the array is freed.
      for (uint32_t j = i + 1; j < count; ++j) {
        std::memcpy(&child, made + j * sizeof child, sizeof child);
        pool->DestroyObject(child);
      }
      pool->Free(made);
      return false;
    }
    std::memcpy(made + i * sizeof child, &child, sizeof child);
  }
  children = made;
  return true;
}

// The number of children is read from the block, so the block must still be readable when they are
// destroyed.
void CompositeAnim::DestroyChildren() {
  if (!children) return;
  for (uint32_t i = 0; i < ChildCount(data); ++i) pool->DestroyObject(ChildObject(i));
  pool->Free(children);
  children = nullptr;
}

template <typename Call>
bool CompositeAnim::AnyChild(Call call) {
  if (!CreateChildren()) return false;
  bool any = false;
  // The call stands left of the ||, so a child is still called after another has answered true.
  // Child 0 comes last, and what it writes to a shared output replaces what later children wrote.
  for (uint32_t i = ChildCount(data); i-- > 0;) any = call(ChildObject(i)) || any;
  return any;
}

void CompositeAnim::SetData(const uint8_t* block) {
  // Must come before the new block is stored, because the old block tells how many objects to
  // destroy.
  DestroyChildren();
  data = block;
}

void CompositeAnim::Evaluate(float previous, float time, const Target& target) {
  const float from = frameRate.Time(previous), to = frameRate.Time(time);
  AnyChild([&](AnimObject* child) {
    child->Evaluate(from, to, target);
    return false;
  });
}

bool CompositeAnim::GetDuration(float* frames) const {
  if (!data) return false;
  *frames = frameRate.Length(static_cast<float>(Read16(data + 10)));
  return true;
}

bool CompositeAnim::Sample(float time, const Pose& pose, const BoneMask* mask) {
  const float t = frameRate.Time(time);
  return AnyChild([&](AnimObject* child) { return child->Sample(t, pose, mask); });
}

bool CompositeAnim::ValueAt(float time, float* value) {
  const float t = frameRate.Time(time);
  return AnyChild([&](AnimObject* child) { return child->ValueAt(t, value); });
}

bool CompositeAnim::EvaluateAt(float time, const Pose& pose) {
  const float t = frameRate.Time(time);
  return AnyChild([&](AnimObject* child) { return child->EvaluateAt(t, pose); });
}

bool CompositeAnim::GetDirection(float time, float* x, float* z) {
  const float t = frameRate.Time(time);
  return AnyChild([&](AnimObject* child) { return child->GetDirection(t, x, z); });
}

bool CompositeAnim::FireEvents(float previous, float time, void* const* handlers, void* context) {
  const float from = frameRate.Time(previous), to = frameRate.Time(time);
  return AnyChild([&](AnimObject* child) { return child->FireEvents(from, to, handlers, context); });
}

bool CompositeAnim::SampleRecord(float time, const Target& record) {
  const float t = frameRate.Time(time);
  return AnyChild([&](AnimObject* child) { return child->SampleRecord(t, record); });
}

bool CompositeAnim::FindRecordTime(RecordTest test, void* context, float time, float* out) {
  if (!CreateChildren()) return false;
  const float t = frameRate.Time(time);
  for (uint32_t i = ChildCount(data); i-- > 0;) {
    // The search ends at the first child that answers true; its result is in the children's time
    // and is converted for the caller.
    if (ChildObject(i)->FindRecordTime(test, context, t, out)) {
      *out = frameRate.Length(*out);
      return true;
    }
  }
  return false;
}

const void* CompositeAnim::CheckData() const {
  if (!CreateChildren()) return nullptr;
  for (uint32_t i = ChildCount(data); i-- > 0;) {
    if (const void* answer = ChildObject(i)->CheckData()) return answer;
  }
  return nullptr;
}

}  // namespace QXGLAnim
