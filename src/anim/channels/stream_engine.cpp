/*
 * Finds the key a time falls on, checks and sizes stream data, and looks after a decoder's buffers
 * and mask memory. Find reads the frame numbers without any bounds test, so StreamKeys::Check has
 * to pass first. StreamCursor::NoteMask has to run before decoded values are reused, because it
 * forgets keys decoded under a different mask.
 */
#include "anim/channels/stream_engine.h"

#include "platform/app/game_main.h"
#include "qxgl/core/library_hooks.h"

namespace QXGLAnim {

uint8_t BackwardDeltaStepping = 1;

int32_t StreamKeys::Find(float time, int32_t current, float* fraction) const {
  const int32_t frame = FloatToInt(time);
  int32_t key;
  if (!frames) {
    key = std::clamp(frame, 0, count - 1);
    *fraction = time - static_cast<float>(frame);
    return key;
  }
  if (count < 2 || frame < FrameOf(1)) {
    key = 0;
  } else {
    // Here c indexes frames, so the key is c + 1, and starting from current keeps the walk short
    // in steady playback. With keys at frames 0, 4 and 10, time 7 stops at c = 0: key 1, fraction
    // (7 − 4) / (10 − 4) = 0.5.
    int32_t c = std::clamp(current - 1, 0, count - 2);
    if (c > 0 && FrameOf(c + 1) > frame) {
      while (c > 0 && FrameOf(c + 1) > frame) --c;
    } else {
      while (c < count - 2 && FrameOf(c + 2) <= frame) ++c;
    }
    key = c + 1;
  }
  if (key >= count - 1) {
    *fraction = 0.0f;
  } else {
    const float start = static_cast<float>(FrameOf(key));
    *fraction = (time - start) / (static_cast<float>(FrameOf(key + 1)) - start);
  }
  return key;
}

bool StreamKeys::Check(const uint8_t* frames, int32_t count, const DataBounds& bounds, const char* who) {
  if (count < 1) {
    QXGL::Print(0, "%s - a stream without keys\n", who);
    return false;
  }
  if (!frames) return true;
  if (bounds.BytesAt(frames) / 2 < static_cast<uint32_t>(count - 1)) {
    QXGL::Print(0, "%s - %d frame numbers lie outside the data\n", who, count - 1);
    return false;
  }
  int32_t previous = 0;
  for (int32_t key = 1; key < count; ++key) {
    const int32_t frame = Read16(frames + 2 * (key - 1));
    // The strict rise keeps the divisor in Find above zero.
    if (frame <= previous) {
      QXGL::Print(0, "%s - frame %d of key %d does not follow %d\n", who, frame, key, previous);
      return false;
    }
    previous = frame;
  }
  return true;
}

uint64_t StreamLayout::Bytes(int32_t keys, int32_t shift, uint64_t absBytesAll, uint64_t rowBytesAll,
                             bool roundLast) {
  const uint64_t perBlock = uint64_t{1} << shift;
  // With 10 keys, shift 2, 6 absolute bytes and 3 row bytes, a whole block is 6 + 3 · 3 = 15,
  // rounded to 16. Two blocks make 32, and the 2 keys left add 9, or 10 when rounded.
  const uint64_t whole = (absBytesAll + rowBytesAll * (perBlock - 1) + 1) & ~uint64_t{1};
  uint64_t bytes = static_cast<uint64_t>(keys >> shift) * whole;
  const uint64_t rest = static_cast<uint64_t>(keys) & (perBlock - 1);
  if (rest) {
    const uint64_t last = absBytesAll + rowBytesAll * (rest - 1);
    bytes += roundLast ? (last + 1) & ~uint64_t{1} : last;
  }
  return bytes;
}

bool AllocBuffers(Pool* pool, std::initializer_list<std::pair<float**, int32_t>> buffers, const char* who) {
  bool all = true;
  for (const auto& [buffer, bytes] : buffers) {
    *buffer = static_cast<float*>(pool->Alloc(bytes));
    // The loop goes on after a failure so that each pointer is set before the cleanup below reads
    // it.
    all = all && *buffer;
  }
  if (all) return true;
  QXGL::Print(0, "%s - no room for the decode buffers\n", who);
  for (const auto& [buffer, bytes] : buffers) {
    pool->Free(*buffer);
    *buffer = nullptr;
  }
  return false;
}

void StreamCursor::NoteMask(const BoneMask* mask) {
  if (!mask) {
    // Tracks the mask left out still hold values of older keys.
    if (masked) Invalidate();
    masked = false;
    return;
  }
  if (!masked || std::memcmp(&lastMask, mask, sizeof lastMask) != 0) {
    Invalidate();
    lastMask = *mask;
  }
  masked = true;
}

}  // namespace QXGLAnim
