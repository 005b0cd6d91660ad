#pragma once
// What the quantised streams share (vector and scalar streams, the three
// rotation streams): the key search over optional frame numbers, and the
// incremental decoder over blocks of 2^s keys, each block holding the
// absolute values of its first key and then one row of small deltas per
// following key. A stream type supplies a codec that reads one track's
// absolute key, adds or subtracts one track's delta row, and (for the signed
// rotation stream) finishes a key.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "anim/pool/anim_object.h"
#include "anim/pool/pool.h"

namespace QXGLAnim {

// Cleared by the game when the match is networked: decoders then never step
// backwards through deltas, so every peer decodes a key the same way.
extern uint8_t BackwardDeltaStepping;

// The keys of a stream: key 0 at frame 0, key k at frames[k - 1] (or frame k without them).
struct StreamKeys {
  int32_t count = 0;
  const uint8_t* frames = nullptr;

  int32_t FrameOf(int32_t key) const { return key == 0 ? 0 : (frames ? Read16(frames + 2 * (key - 1)) : key); }
  float Duration() const { return frames ? static_cast<float>(FrameOf(count - 1) + 1) : static_cast<float>(count); }
  // The key at or before the time's whole frame, searched from current, and the fraction toward the next key.
  int32_t Find(float time, int32_t current, float* fraction) const;
  // Frame numbers (when present) lie in bounds and rise strictly from above 0.
  static bool Check(const uint8_t* frames, int32_t count, const DataBounds& bounds, const char* who);
};

// Blocks of 2^shift keys; block b at base + b·blockBytes: tracks absolute keys
// of absBytes each, then rows of tracks deltas of rowBytes each.
struct StreamLayout {
  const uint8_t* base = nullptr;
  int32_t shift = 0;
  int32_t tracks = 0;
  uint32_t absBytes = 0;
  uint32_t rowBytes = 0;
  uint64_t blockBytes = 0;

  int32_t Position(int32_t key) const { return key & ((1 << shift) - 1); }
  const uint8_t* Block(int32_t key) const { return base + static_cast<size_t>(key >> shift) * blockBytes; }
  const uint8_t* Absolute(int32_t key, int32_t track) const { return Block(key) + track * absBytes; }
  const uint8_t* Row(int32_t key, int32_t row, int32_t track) const {
    return Block(key) + tracks * absBytes + (static_cast<size_t>(row) * tracks + track) * rowBytes;
  }
  // True when decoding key k from the current key steps through rows rather than reloading the block.
  bool Steps(int32_t key, int32_t current) const {
    return current >= 0 && (key >> shift) == (current >> shift) && Position(key) != 0 &&
           (key >= current || BackwardDeltaStepping);
  }
  // The bytes of keys blocks: whole blocks rounded to even, the last partial
  // block rounded when roundLast is set. Zero-sized layouts never overflow:
  // counts are 16-bit and shifts at most 15.
  static uint64_t Bytes(int32_t keys, int32_t shift, uint64_t absBytesAll, uint64_t rowBytesAll, bool roundLast);
};

// Decodes key k of every selected track into values (width floats a track),
// from the current key's values when it can step, else from the block's
// absolute key; current becomes k.
template <typename Codec>
void DecodeKey(const Codec& codec, const StreamLayout& layout, int32_t key, int32_t* current, float* values,
               const BoneMask* mask) {
  const int32_t position = layout.Position(key);
  int32_t from = 0;
  if (layout.Steps(key, *current)) {
    from = layout.Position(*current);
  } else {
    for (int32_t track = 0; track < layout.tracks; ++track) {
      if (codec.Selected(track, mask)) codec.Load(track, layout.Absolute(key, track), values + track * Codec::kWidth);
    }
  }
  for (int32_t track = 0; track < layout.tracks; ++track) {
    if (!codec.Selected(track, mask)) continue;
    float* v = values + track * Codec::kWidth;
    for (int32_t row = from; row < position; ++row) codec.Step(track, layout.Row(key, row, track), v, 1.0f);
    for (int32_t row = from - 1; row >= position; --row) codec.Step(track, layout.Row(key, row, track), v, -1.0f);
    if (position != from || position == 0) codec.Finish(track, key, layout, v);
  }
  *current = key;
}

// Key k + 1's values of one track from key k's.
template <typename Codec>
void NextKey(const Codec& codec, const StreamLayout& layout, int32_t key, int32_t track, const float* current,
             float* next) {
  const int32_t following = key + 1;
  if (layout.Position(following) == 0) {
    codec.Load(track, layout.Absolute(following, track), next);
  } else {
    for (int i = 0; i < Codec::kWidth; ++i) next[i] = current[i];
    codec.Step(track, layout.Row(key, layout.Position(key), track), next, 1.0f);
  }
  codec.Finish(track, following, layout, next);
}

// Takes every buffer (address and bytes) from the pool, or none: on a
// failure the ones taken go back, each is null, and who is named in a message.
bool AllocBuffers(Pool* pool, std::initializer_list<std::pair<float**, int32_t>> buffers, const char* who);

// The decode state of the streams that keep a next-key buffer and remember masks.
struct StreamCursor {
  int32_t current = -1;
  int32_t next = -1;
  float* currentValues = nullptr;
  float* nextValues = nullptr;
  bool masked = false;
  BoneMask lastMask{};

  void Invalidate() { current = next = -1; }
  // An unmasked sample after a masked one, or a masked sample with another
  // mask than the last, forgets every decoded key.
  void NoteMask(const BoneMask* mask);
  void Swap() { std::swap(currentValues, nextValues); }
};

}  // namespace QXGLAnim
