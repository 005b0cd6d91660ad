/*
 * Plays keyed float and three-float tracks, stored as 16-bit block keys with 8-bit deltas, into a
 * pose. Check tests a raw block; SetData tests nothing itself, relies on that result and keeps
 * pointers into the block. Prepare allocates the scaled constants and two key buffers on the first
 * sample. Sample picks the one- or three-component SampleWith, which finds the key, reuses or
 * decodes it and its successor, blends the two and then writes the constant tracks. The cursor
 * carries the decoded keys from one sample to the next.
 */
#include "anim/channels/quantised_stream.h"

#include "qxgl/core/library_hooks.h"

namespace QXGLAnim {
namespace {

constexpr uint32_t kHeaderBytes = 20;

// Check is static and has no object to ask, so the component count comes from the block's type;
// anything but a vector stream counts as scalar.
int ComponentsOf(const uint8_t* block) { return Read16(block) == kVectorStream ? 3 : 1; }

// Track constants per component: base, value step, delta minimum, delta step.
template <int kComponents>
struct StreamCodec {
  // Floats between tracks in the key buffers: a vector takes four although three are used. Prepare
  // sizes the buffers with the same widths, so change both together.
  static constexpr int kWidth = kComponents == 1 ? 1 : 4;
  const float* constants;
  const uint8_t* indexes;

  // A destination is a float index into the pose, so dividing by the floats per bone gives the
  // bone to look up. No mask selects every track.
  bool Selected(int32_t track, const BoneMask* mask) const {
    return !mask || BoneMask_Test(mask, Read16(indexes + 2 * track) / kFloatsPerBone);
  }
  const float* Of(int32_t track) const { return constants + track * 4 * kComponents; }
  void Load(int32_t track, const uint8_t* absolute, float* v) const {
    const float* c = Of(track);
    for (int i = 0; i < kComponents; ++i) v[i] = c[i] + static_cast<float>(Read16(absolute + 2 * i)) * c[kComponents + i];
  }
  // Moves a value by one row of deltas; a sign of 1 adds the row and -1 takes the same row away
  // again.
  void Step(int32_t track, const uint8_t* row, float* v, float sign) const {
    const float* c = Of(track);
    for (int i = 0; i < kComponents; ++i) {
      v[i] += sign * (c[2 * kComponents + i] + static_cast<float>(row[i]) * c[3 * kComponents + i]);
    }
  }
  void Finish(int32_t, int32_t, const StreamLayout&, float*) const {}
};

}  // namespace

QuantisedStream::QuantisedStream(uint32_t type, Pool* pool)
    : AnimObject(type), pool(pool), components(type == kVectorStream ? 3 : 1) {}

QuantisedStream::~QuantisedStream() {
  pool->Free(constants);
  pool->Free(buffers[0]);
  pool->Free(buffers[1]);
}

bool QuantisedStream::Check(const uint8_t* block, const DataBounds& bounds) {
  const uint32_t available = bounds.BytesAt(block);
  if (available < kHeaderBytes) {
    QXGL::Print(0, "QuantisedStream::Check - header does not fit\n");
    return false;
  }
  const int c = ComponentsOf(block);
  const int32_t keyCount = Read16(block + 12), tracks = Read16(block + 14), shift = block[16], constantCount = block[17];
  if (shift > 15) {
    QXGL::Print(0, "QuantisedStream::Check - 2^%d keys a block\n", shift);
    return false;
  }
  if (!StreamKeys::Check(ReadPointer(block + 8), keyCount, bounds, "QuantisedStream::Check")) return false;
  const uint8_t* indexes = ReadPointer(block + 4);
  // Without tracks the index address is never read, so it is not tested then.
  if (tracks && bounds.BytesAt(indexes) / 2 < static_cast<uint32_t>(tracks)) {
    QXGL::Print(0, "QuantisedStream::Check - %d float indexes lie outside the data\n", tracks);
    return false;
  }
  // Summed in 64 bits so that large counts cannot wrap past the size test. Each component's record
  // takes 12 bytes: ten scalar tracks put the blocks at 20 + 120 = 140.
  uint64_t end = kHeaderBytes + uint64_t{12} * c * tracks;
  end += StreamLayout::Bytes(keyCount, shift, 2ull * c * tracks, 1ull * c * tracks, true);
  end = (end + 1) & ~uint64_t{1};
  const uint64_t constantIndexes = end;
  end = (end + 2ull * constantCount + 3) & ~uint64_t{3};
  end += 4ull * c * constantCount;
  if (end > available) {
    QXGL::Print(0, "QuantisedStream::Check - %d keys of %d tracks need %llu bytes, %u are there\n", keyCount, tracks,
                static_cast<unsigned long long>(end), available);
    return false;
  }
  // Runs only after the size test, because the constant indexes are read from the block itself.
  // Adding the component count makes the last float of a vector fit too, not just its first.
  for (int32_t i = 0; i < tracks + constantCount; ++i) {
    const uint32_t index = i < tracks ? Read16(indexes + 2 * i) : Read16(block + constantIndexes + 2 * (i - tracks));
    if (index + c > static_cast<uint32_t>(kMaxBones * kFloatsPerBone)) {
      QXGL::Print(0, "QuantisedStream::Check - float index %u lies past 256 bones\n", index);
      return false;
    }
  }
  return true;
}

// The block is referenced, not copied, so it must outlive its use here. Its type must match the
// object's, since the component count comes from the constructor.
void QuantisedStream::SetData(const uint8_t* block) {
  // Buffers are sized by the track count: a new block gets its own on its first sample.
  pool->Free(constants);
  pool->Free(buffers[0]);
  pool->Free(buffers[1]);
  constants = buffers[0] = buffers[1] = nullptr;
  data = block;
  const int c = components;
  keys.count = Read16(block + 12);
  keys.frames = ReadPointer(block + 8);
  indexes = ReadPointer(block + 4);
  layout.tracks = Read16(block + 14);
  layout.shift = block[16];
  layout.absBytes = 2 * c;
  layout.rowBytes = c;
  layout.blockBytes = StreamLayout::Bytes(1 << layout.shift, layout.shift, 2ull * c * layout.tracks,
                                          1ull * c * layout.tracks, true);
  records = block + kHeaderBytes;
  layout.base = records + 12 * c * layout.tracks;
  constantCount = block[17];
  // Repeats the sum from Check, in 32 bits as it is known to fit; both must change together or the
  // constants are read from the wrong place.
  uint32_t end = static_cast<uint32_t>(layout.base - block) +
                 static_cast<uint32_t>(StreamLayout::Bytes(keys.count, layout.shift, 2 * c * layout.tracks,
                                                           c * layout.tracks, true));
  end = (end + 1) & ~1u;
  constantIndexes = block + end;
  constantValues = block + ((end + 2 * constantCount + 3) & ~3u);
  bonesWritten = 0;
  // Keeps the highest bone touched plus one, taken from the last float of each destination, for
  // Sample to compare with the pose.
  for (int32_t i = 0; i < layout.tracks + constantCount; ++i) {
    const int32_t index = i < layout.tracks ? Read16(indexes + 2 * i) : Read16(constantIndexes + 2 * (i - layout.tracks));
    bonesWritten = std::max(bonesWritten, (index + c - 1) / kFloatsPerBone + 1);
  }
  // Decoded keys belong to the old block and must not be reused.
  cursor.Invalidate();
}

// The constants pointer doubles as the flag that the buffers exist; SetData clears it to force a
// new allocation.
bool QuantisedStream::Prepare() {
  if (constants) return true;
  const int32_t width = components == 1 ? 1 : 4;
  // Keeps the requested sizes above zero for a block that has constant tracks only.
  const int32_t tracks = std::max(layout.tracks, 1);
  if (!AllocBuffers(pool, {{&constants, 16 * components * tracks}, {&buffers[0], 4 * width * tracks},
                           {&buffers[1], 4 * width * tracks}},
                    "QuantisedStream::Prepare"))
    return false;
  const int c = components;
  for (int32_t track = 0; track < layout.tracks; ++track) {
    const uint8_t* record = records + track * 12 * c;
    float* out = constants + track * 4 * c;
    for (int i = 0; i < c; ++i) {
      const float base = ReadFloat(record + 4 * i);
      const float range = ReadFloat(record + 4 * (c + i));
      const float low = static_cast<float>(Read16(record + 8 * c + 2 * i));
      const float span = static_cast<float>(Read16(record + 10 * c + 2 * i));
      out[i] = base;
      // Maps the 16-bit key onto base to base + range. Two such values differ by at most the range
      // either way, so deltas are scaled over -range to +range. With range 2, low 0 and span
      // 65535, the minimum is -2 and the step 4/255, so byte 255 gives +2.
      out[c + i] = range / 65535.0f;
      out[2 * c + i] = low * (2.0f * range) / 65535.0f - range;
      out[3 * c + i] = span * (2.0f * range) / 65535.0f / 255.0f;
    }
  }
  cursor.currentValues = buffers[0];
  cursor.nextValues = buffers[1];
  cursor.Invalidate();
  return true;
}

template <int kComponents>
bool QuantisedStream::SampleWith(float time, const Pose& pose, const BoneMask* mask) {
  using Codec = StreamCodec<kComponents>;
  const Codec codec{constants, indexes};
  // Tracks outside the mask are skipped when the next key is decoded, so the cursor must learn of
  // the mask before its buffers are reused.
  cursor.NoteMask(mask);
  float fraction;
  const int32_t key = keys.Find(time, cursor.current, &fraction);
  // Playing forward from key 4 into key 5 finds 5 already decoded as the next key, so swapping the
  // buffers is enough. The other buffer then holds an old key, hence the -1.
  if (key == cursor.next) {
    cursor.Swap();
    cursor.next = -1;
    cursor.current = key;
  } else {
    DecodeKey(codec, layout, key, &cursor.current, cursor.currentValues, mask);
  }
  const bool interpolate = fraction != 0.0f && key < keys.count - 1;
  // The next key is built from the current values, so those must be ready first. Later samples
  // between the same two keys skip this and only change the fraction.
  if (interpolate && cursor.next != key + 1) {
    for (int32_t track = 0; track < layout.tracks; ++track) {
      if (codec.Selected(track, mask)) {
        NextKey(codec, layout, key, track, cursor.currentValues + track * Codec::kWidth,
                cursor.nextValues + track * Codec::kWidth);
      }
    }
    cursor.next = key + 1;
  }
  for (int32_t track = 0; track < layout.tracks; ++track) {
    if (!codec.Selected(track, mask)) continue;
    float* out = pose.sqt + Read16(indexes + 2 * track);
    const float* a = cursor.currentValues + track * Codec::kWidth;
    const float* b = cursor.nextValues + track * Codec::kWidth;
    for (int i = 0; i < kComponents; ++i) out[i] = interpolate ? a[i] + (b[i] - a[i]) * fraction : a[i];
  }
  for (int32_t i = 0; i < constantCount; ++i) {
    const int32_t index = Read16(constantIndexes + 2 * i);
    if (mask && !BoneMask_Test(mask, index / kFloatsPerBone)) continue;
    for (int j = 0; j < kComponents; ++j) pose.sqt[index + j] = ReadFloat(constantValues + 4 * (kComponents * i + j));
  }
  return true;
}

// The bone count is compared before anything is written, so a pose that is too small stays
// untouched.
bool QuantisedStream::Sample(float time, const Pose& pose, const BoneMask* mask) {
  if (bonesWritten > pose.boneCount) {
    QXGL::Print(0, "QuantisedStream::Sample - the stream writes %d bones, the pose has %d\n", bonesWritten,
                pose.boneCount);
    return false;
  }
  if (!Prepare()) return false;
  return components == 1 ? SampleWith<1>(time, pose, mask) : SampleWith<3>(time, pose, mask);
}

void QuantisedStream::Evaluate(float, float time, const Target& target) {
  Sample(time, TargetPose(target), nullptr);
}

bool QuantisedStream::EvaluateAt(float time, const Pose& pose) {
  Evaluate(time, time, PoseTarget(pose));
  return true;
}

bool QuantisedStream::GetDuration(float* frames) const {
  *frames = keys.Duration();
  return true;
}

}  // namespace QXGLAnim
