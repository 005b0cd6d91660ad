/*
 * Calls the handlers of the keys an animation passes between two times. FireEvents first brings
 * the cursor kept from the last call in line with the previous time, then fires forward from it up
 * to the present time. Evaluate is the same path with the target's memory as handler table.
 */
#include "anim/objects/event_track.h"

#include "qxgl/core/library_hooks.h"

namespace QXGLAnim {

bool EventTrack::Check(const uint8_t* block, const DataBounds& bounds) {
  const uint32_t room = bounds.BytesAt(block);
  // Dividing the room avoids an overflow in count times 16: 40 bytes leave 32 after the header, so
  // at most 2 keys.
  if (room < 8 || Read32(block + 4) > (room - 8) / kEventKeyBytes) {
    QXGL::Print(0, "QXGLAnim::EventTrack::Check - the keys do not fit in the block\n");
    return false;
  }
  return true;
}

void EventTrack::SetData(const uint8_t* block) {
  AnimObject::SetData(block);
  cursor = 0;
  lastTime = 0.0f;
}

void EventTrack::Evaluate(float previous, float time, const Target& target) {
  FireEvents(previous, time, static_cast<void* const*>(target.memory), nullptr);
}

void EventTrack::Fire(uint32_t i, float now, void* const* handlers, void* context) const {
  const uint32_t id = Read32(Key(i));
  if (!handlers || id >= kEventHandlerSlots || !handlers[id]) return;
  static_cast<EventHandler*>(handlers[id])->Handle(now, Key(i), context);
}

bool EventTrack::FireEvents(float previous, float now, void* const* handlers, void* context) {
  const uint32_t count = KeyCount();
  if (count == 0) {
    lastTime = now;
    return true;
  }
  if (cursor > count) cursor = count;
  // Gone back: down to the first key above the previous time.
  if (previous < lastTime) {
    while (cursor > 0 && KeyTime(cursor - 1) > previous) --cursor;
  }
  // Keys at or before previous count as fired, so a forward step covers times above previous up to
  // and including now.
  uint32_t first = cursor;
  while (first < count && KeyTime(first) <= previous) ++first;
  cursor = first;
  if (now == previous) {
    // Standing still: the keys exactly at now fire on every call.
    cursor = cursor < count ? cursor : count - 1;
    while (cursor > 0 && KeyTime(cursor - 1) >= now) --cursor;
    while (cursor < count && KeyTime(cursor) < now) ++cursor;
  } else if (now < previous) {
    // Wrapped round: the keys after the previous time, to the end, first.
    for (uint32_t i = first; i < count; ++i) Fire(i, now, handlers, context);
    // With keys at 0, 10 and 20, going from 15 to 5 fires 20 here and then 0 below, both with now
    // as 5.
    cursor = 0;
  }
  while (cursor < count && KeyTime(cursor) <= now) {
    Fire(cursor, now, handlers, context);
    ++cursor;
  }
  // The cursor rests on the last key; the next call steps past it when its time is not above
  // previous.
  if (cursor >= count) cursor = count - 1;
  lastTime = now;
  return true;
}

}  // namespace QXGLAnim
