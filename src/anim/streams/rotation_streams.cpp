/*
 * Decodes three packed formats of bone rotations and writes quaternions into a pose. A block goes
 * through Check, then SetData, which locates its sections, then Sample or Evaluate with a time.
 * Sampling finds a key and a fraction, brings the decoded values to that key, blends towards the
 * following key and stores the result per bone. The codec structs hold just the unpacking of one
 * format, and DecodeKey and NextKey call them. Decoded values stay in the stream between samples
 * with the number of their key, so the two must change together.
 */
#include "anim/streams/rotation_streams.h"

#include <cmath>

#include "anim/pose/pose_math.h"
#include "platform/math/math_constants.h"
#include "qxgl/core/library_hooks.h"

namespace QXGLAnim {
namespace {

// Maps 0 to -1 and 65535 to 1. No code gives exactly 0: 32767 falls just below it and 32768 just
// above.
float Unit16(uint32_t value) { return static_cast<float>(value) * 2.0f / 65535.0f - 1.0f; }
float Span16(uint32_t value) { return static_cast<float>(value) * 2.0f / 65535.0f; }

// Sizes of the 6, 8 or 7 16-bit words per record that the decoding of track constants reads. Check
// and Locate both rely on them.
uint32_t RecordBytes(uint32_t type) { return type == kQuatXyzStream ? 12 : type == kQuatStream ? 16 : 14; }
uint32_t HeaderBytes(uint32_t type) { return type == kAxisRotStream ? 16 : 18; }
int32_t TracksOf(const uint8_t* block) { return block[6]; }
// Byte 7 is the shift in axis streams and the constant track count in the others.
int32_t ConstantsOf(const uint8_t* block) { return Read16(block) == kAxisRotStream ? 0 : block[7]; }
int32_t ShiftOf(const uint8_t* block) { return Read16(block) == kAxisRotStream ? block[7] : block[16]; }

float* Rotation(const Pose& pose, int32_t bone) { return pose.sqt + bone * kFloatsPerBone + 4; }

// x, y, z of a 15/16/16-bit key; w follows from them and the sign bit.
void RebuildW(float* q, bool negative) {
  // With x = 0.6 and y = z = 0, n is 0.36 and w is 0.8, or -0.8 if negative. Rounding and summed
  // deltas can push n above 1, where the root would be NaN; then x, y, z are scaled to unit length
  // and w is 0.
  const float n = q[0] * q[0] + q[1] * q[1] + q[2] * q[2];
  if (n > 1.0f) {
    const float length = std::sqrt(n);
    q[0] /= length;
    q[1] /= length;
    q[2] /= length;
    q[3] = 0.0f;
  } else {
    q[3] = std::sqrt(1.0f - n);
    if (negative) q[3] = -q[3];
  }
}

// Each track writes the rotation of its bone.
struct BoneTracks {
  static constexpr int kWidth = 4;
  const uint8_t* bones;

  bool Selected(int32_t track, const BoneMask* mask) const { return BoneMask_Test(mask, bones[track]); }
  void Finish(int32_t, int32_t, const StreamLayout&, float*) const {}
};

// Decoded track records: per track the minimums x, y, z and the steps x, y, z (4 floats each).
struct XyzCodec : BoneTracks {
  const float* minimums;
  const float* steps;

  static void LoadKey(const uint8_t* key, float* v) {
    v[0] = static_cast<float>(Read16(key) >> 1) * 2.0f / 32767.0f - 1.0f;
    v[1] = Unit16(Read16(key + 2));
    v[2] = Unit16(Read16(key + 4));
  }
  void Load(int32_t, const uint8_t* key, float* v) const { LoadKey(key, v); }
  // A delta is minimum + code * step, so code 0 still moves the value by the minimum. A negative
  // sign takes the same row back. x has only 7 bits, as the lowest bit of its byte is the sign of
  // w.
  void Step(int32_t track, const uint8_t* row, float* v, float sign) const {
    const float* minimum = minimums + 4 * track;
    const float* step = steps + 4 * track;
    v[0] += sign * (static_cast<float>(row[0] >> 1) * step[0] + minimum[0]);
    v[1] += sign * (static_cast<float>(row[1]) * step[1] + minimum[1]);
    v[2] += sign * (static_cast<float>(row[2]) * step[2] + minimum[2]);
  }
  // w is worked out anew instead of being summed. Its sign comes from the absolute key at position
  // 0 of a block, otherwise from the row that led to the key: position 3 uses row 2.
  void Finish(int32_t track, int32_t key, const StreamLayout& layout, float* v) const {
    const int32_t position = layout.Position(key);
    const uint8_t* source = position ? layout.Row(key, position - 1, track) : layout.Absolute(key, track);
    RebuildW(v, source[0] & 1);
  }
};

// Decoded track records: minimum x, y, z, w, then step (range / 63) x, y, z, w.
struct QuatCodec : BoneTracks {
  const float* constants;

  static void LoadKey(const uint8_t* key, float* v) {
    const uint32_t u0 = Read16(key), u1 = Read16(key + 2), u2 = Read16(key + 4);
    v[0] = static_cast<float>(u0 >> 4) * 2.0f / 4095.0f - 1.0f;
    v[1] = static_cast<float>(u1 >> 4) * 2.0f / 4095.0f - 1.0f;
    v[2] = static_cast<float>(u2 >> 4) * 2.0f / 4095.0f - 1.0f;
    // w is spread over the low four bits of the three words, highest part first: A, B and C give
    // 0xABC = 2748, about 0.342.
    v[3] = static_cast<float>((u0 & 15) << 8 | (u1 & 15) << 4 | (u2 & 15)) * 2.0f / 4095.0f - 1.0f;
  }
  void Load(int32_t, const uint8_t* key, float* v) const { LoadKey(key, v); }
  void Step(int32_t track, const uint8_t* row, float* v, float sign) const {
    const float* c = constants + 8 * track;
    for (int i = 0; i < 3; ++i) v[i] += sign * (static_cast<float>(row[i] >> 2) * c[4 + i] + c[i]);
    // The low two bits of the three bytes form the 6-bit code of w: 3, 1 and 2 give 48 + 4 + 2 =
    // 54.
    const uint32_t w = (row[0] & 3u) << 4 | (row[1] & 3u) << 2 | (row[2] & 3u);
    v[3] += sign * (static_cast<float>(w) * c[7] + c[3]);
  }
};

// The animated axis component and w of one track; decoded track records:
// delta lows L0, L1, then steps D0/15, D1/15.
struct AxisCodec : BoneTracks {
  const float* constants;

  // Uses two of the track's four floats: the component on the animated axis, then w.
  void Load(int32_t, const uint8_t* key, float* v) const {
    v[0] = static_cast<float>(key[0]) * 2.0f / 255.0f - 1.0f;
    v[1] = static_cast<float>(key[1]) * 2.0f / 255.0f - 1.0f;
  }
  void Step(int32_t track, const uint8_t* row, float* v, float sign) const {
    const float* c = constants + 4 * track;
    v[0] += sign * (static_cast<float>(row[0] >> 4) * c[2] + c[0]);
    v[1] += sign * (static_cast<float>(row[0] & 15) * c[3] + c[1]);
  }
};

}  // namespace

RotationStream::~RotationStream() {
  pool->Free(values);
  for (float* buffer : extra) pool->Free(buffer);
}

// Tests that the sections fit into the data. Locate repeats none of this, so a block must pass
// here before SetData. Bone numbers are compared with the pose later, in Writable.
bool RotationStream::Check(const uint8_t* block, const DataBounds& bounds) {
  const uint32_t available = bounds.BytesAt(block);
  if (available < 18) {
    QXGL::Print(0, "RotationStream::Check - header does not fit\n");
    return false;
  }
  const uint32_t type = Read16(block);
  const int32_t keyCount = Read16(block + 4), tracks = TracksOf(block), shift = ShiftOf(block);
  const int32_t constants = ConstantsOf(block);
  if (shift > 15) {
    QXGL::Print(0, "RotationStream::Check - 2^%d keys a block\n", shift);
    return false;
  }
  if (!StreamKeys::Check(ReadPointer(block + 8), keyCount, bounds, "RotationStream::Check")) return false;
  const uint8_t* bones = ReadPointer(block + 12);
  if (tracks && bounds.BytesAt(bones) < static_cast<uint32_t>(tracks)) {
    QXGL::Print(0, "RotationStream::Check - %d bone bytes lie outside the data\n", tracks);
    return false;
  }
  const bool axis = type == kAxisRotStream;
  // Uses the same size formulas as Locate, so the extent tested is the one read later; a layout
  // change must be made in both.
  uint64_t end = HeaderBytes(type) + static_cast<uint64_t>(RecordBytes(type)) * tracks;
  end += StreamLayout::Bytes(keyCount, shift, (axis ? 2ull : 6ull) * tracks, (axis ? 1ull : 3ull) * tracks, axis);
  // Bone bytes, padding to an even offset, then the keys: with end = 101 and 2 constant tracks the
  // keys start at 104 and the total is 116.
  if (constants) end = ((end + constants + 1) & ~uint64_t{1}) + 6ull * constants;
  if (end > available) {
    QXGL::Print(0, "RotationStream::Check - %d keys of %d tracks need %llu bytes, %u are there\n", keyCount, tracks,
                static_cast<unsigned long long>(end), available);
    return false;
  }
  return true;
}

// Keeps pointers into the block, which must therefore outlive its use here. Clearing values makes
// Prepare decode the track constants again.
void RotationStream::Locate(const uint8_t* block) {
  // Buffers are sized by the track count: a new block gets its own.
  pool->Free(values);
  values = nullptr;
  for (float*& buffer : extra) {
    pool->Free(buffer);
    buffer = nullptr;
  }
  data = block;
  const uint32_t type = Read16(block);
  const bool axis = type == kAxisRotStream;
  keys.count = Read16(block + 4);
  keys.frames = ReadPointer(block + 8);
  bones = ReadPointer(block + 12);
  layout.tracks = TracksOf(block);
  layout.shift = ShiftOf(block);
  layout.absBytes = axis ? 2 : 6;
  layout.rowBytes = axis ? 1 : 3;
  // Distance between blocks. A quaternion type with s = 2 and one track has a 6-byte key and 3
  // rows of 3 bytes, 15 in all, rounded to 16.
  layout.blockBytes = StreamLayout::Bytes(1 << layout.shift, layout.shift, layout.absBytes * layout.tracks,
                                          layout.rowBytes * layout.tracks, true);
  records = block + HeaderBytes(type);
  layout.base = records + RecordBytes(type) * layout.tracks;
  constantCount = ConstantsOf(block);
  constantBones = layout.base + StreamLayout::Bytes(keys.count, layout.shift, layout.absBytes * layout.tracks,
                                                    layout.rowBytes * layout.tracks, axis);
  // Rounds the offset from the block, not the address, as Check does.
  constantKeys = block + ((constantBones + constantCount - block + 1) & ~1);
  bonesWritten = 0;
  // Highest bone number plus one: bones 3 and 17 give 18, so Writable needs a single comparison
  // per sample.
  for (int32_t i = 0; i < layout.tracks; ++i) bonesWritten = std::max(bonesWritten, bones[i] + 1);
  for (int32_t i = 0; i < constantCount; ++i) bonesWritten = std::max(bonesWritten, constantBones[i] + 1);
  // No key is decoded yet, so nothing can build on values of the previous block.
  current = -1;
}

void RotationStream::SetData(const uint8_t* block) { Locate(block); }

bool RotationStream::Writable(const Pose& pose) const {
  if (bonesWritten <= pose.boneCount) return true;
  QXGL::Print(0, "RotationStream::Sample - the stream writes %d bones, the pose has %d\n", bonesWritten,
              pose.boneCount);
  return false;
}

// Takes as many bones as whole records fit into the target, and uses no mask. The result of Sample
// is not passed on.
void RotationStream::Evaluate(float, float time, const Target& target) {
  Sample(time, Pose{static_cast<float*>(target.memory), static_cast<int32_t>(target.bytes / kBoneRecordBytes)}, nullptr);
}

bool RotationStream::GetDuration(float* frames) const {
  *frames = keys.Duration();
  return true;
}

bool QuatXyzStream::Sample(float time, const Pose& pose, const BoneMask* mask) {
  if (!Writable(pose) || !Prepare()) return false;
  const XyzCodec codec{{bones}, extra[0], extra[1]};
  float fraction;
  const int32_t key = keys.Find(time, current, &fraction);
  DecodeKey(codec, layout, key, &current, values, mask);
  // The last key has no successor to blend with, and at fraction 0 the key itself is the answer.
  const bool interpolate = fraction != 0.0f && key < keys.count - 1;
  for (int32_t track = 0; track < layout.tracks; ++track) {
    if (!codec.Selected(track, mask)) continue;
    float* out = Rotation(pose, bones[track]);
    const float* a = values + 4 * track;
    if (interpolate) {
      float next[4];
      NextKey(codec, layout, key, track, a, next);
      QUAT_NlerpPlain(fraction, a, next, out);
    } else {
      std::copy(a, a + 4, out);
    }
  }
  // Constant tracks have a single key, unpacked from the data at each sample without any decoding
  // state.
  for (int32_t i = 0; i < constantCount; ++i) {
    if (!BoneMask_Test(mask, constantBones[i])) continue;
    float* out = Rotation(pose, constantBones[i]);
    XyzCodec::LoadKey(constantKeys + 6 * i, out);
    RebuildW(out, constantKeys[6 * i] & 1);
  }
  // A masked decode brings just the selected tracks to the key. Forgetting the key keeps the next
  // sample from adding deltas to tracks left behind.
  if (mask) current = -1;
  return true;
}

// Works once per block, with values as the mark that it is done. Even without tracks it requests
// room for one, so the mark can be set.
bool QuatXyzStream::Prepare() {
  if (values) return true;
  const int32_t tracks = std::max(layout.tracks, 1);
  if (!AllocBuffers(pool, {{&values, 16 * tracks}, {&extra[0], 16 * tracks}, {&extra[1], 16 * tracks}},
                    "QuatXyzStream::Prepare"))
    return false;
  for (int32_t track = 0; track < layout.tracks; ++track) {
    const uint8_t* record = records + 12 * track;
    for (int i = 0; i < 3; ++i) {
      extra[0][4 * track + i] = Unit16(Read16(record + 2 * i));
      // x codes reach 127, y and z codes 255, so the largest code adds the full span to the
      // minimum.
      extra[1][4 * track + i] = Span16(Read16(record + 6 + 2 * i)) / (i == 0 ? 127.0f : 255.0f);
    }
  }
  current = -1;
  return true;
}

// Allocates at once, 16 floats a track: 8 constants, 4 current and 4 next values. With 10 tracks
// the current values start at float 80 and the next ones at 120. On failure values stays null and
// Sample returns false.
void QuatStream::SetData(const uint8_t* block) {
  Locate(block);
  cursor.Invalidate();
  values = static_cast<float*>(pool->Alloc(64 * std::max(layout.tracks, 1)));
  if (!values) {
    QXGL::Print(0, "QuatStream::SetData - no room for the decode buffers of %d tracks\n", layout.tracks);
    return;
  }
  float* constants = values;
  cursor.currentValues = values + 8 * layout.tracks;
  cursor.nextValues = values + 12 * layout.tracks;
  for (int32_t track = 0; track < layout.tracks; ++track) {
    const uint8_t* record = records + 16 * track;
    for (int i = 0; i < 4; ++i) {
      constants[8 * track + i] = Unit16(Read16(record + 2 * i));
      constants[8 * track + 4 + i] = Span16(Read16(record + 8 + 2 * i)) / 63.0f;
    }
  }
}

bool QuatStream::Sample(float time, const Pose& pose, const BoneMask* mask) {
  if (!Writable(pose) || !values) return false;
  const QuatCodec codec{{bones}, values};
  cursor.NoteMask(mask);
  float fraction;
  const int32_t key = keys.Find(time, cursor.current, &fraction);
  // Going from key 7 to 8, key 8 may already be decoded for blending; it then becomes the current
  // key without applying a delta.
  if (key == cursor.next) {
    cursor.Swap();
    std::swap(cursor.next, cursor.current);
  } else {
    // Going back from key 8 to 7, key 8 is saved as the next key before DecodeKey overwrites it,
    // so the blend finds key + 1 ready.
    if (key == cursor.current - 1 && layout.Steps(key, cursor.current)) {
      std::copy(cursor.currentValues, cursor.currentValues + 4 * layout.tracks, cursor.nextValues);
      cursor.next = cursor.current;
    }
    DecodeKey(codec, layout, key, &cursor.current, cursor.currentValues, mask);
  }
  const bool interpolate = fraction != 0.0f && key < keys.count - 1;
  if (interpolate && cursor.next != key + 1) {
    for (int32_t track = 0; track < layout.tracks; ++track) {
      if (codec.Selected(track, mask))
        NextKey(codec, layout, key, track, cursor.currentValues + 4 * track, cursor.nextValues + 4 * track);
    }
    cursor.next = key + 1;
  }
  for (int32_t track = 0; track < layout.tracks; ++track) {
    if (!codec.Selected(track, mask)) continue;
    float* out = Rotation(pose, bones[track]);
    const float* a = cursor.currentValues + 4 * track;
    const float* b = cursor.nextValues + 4 * track;
    for (int i = 0; i < 4; ++i) out[i] = interpolate ? a[i] + (b[i] - a[i]) * fraction : a[i];
  }
  for (int32_t i = 0; i < constantCount; ++i) {
    if (BoneMask_Test(mask, constantBones[i])) QuatCodec::LoadKey(constantKeys + 6 * i, Rotation(pose, constantBones[i]));
  }
  return true;
}

// Splits each rotation into fixed parts before and after the animated turn. The two stored angles
// fill the axes the mode leaves out, in x, y, z order: in mode 1, a0 turns about x before and a1
// about z after the turn about y. Being fixed, both are computed once per block.
bool AxisRotStream::Prepare() {
  if (values) return true;
  const int32_t tracks = std::max(layout.tracks, 1);
  if (!AllocBuffers(pool, {{&values, 16 * tracks}, {&extra[0], 16 * tracks}, {&extra[1], 16 * tracks},
                           {&extra[2], 16 * tracks}},
                    "AxisRotStream::Prepare"))
    return false;
  const float pi = kPi;
  const float twoPi = kTwoPi;
  for (int32_t track = 0; track < layout.tracks; ++track) {
    const uint8_t* record = records + 14 * track;
    const float a0 = static_cast<float>(Read16(record)) * twoPi / 65535.0f - pi;
    const float a1 = static_cast<float>(Read16(record + 2)) * twoPi / 65535.0f - pi;
    float* pre = extra[0] + 4 * track;
    float* post = extra[1] + 4 * track;
    float* constants = extra[2] + 4 * track;
    constants[0] = Unit16(Read16(record + 4));
    constants[1] = Unit16(Read16(record + 6));
    constants[2] = Span16(Read16(record + 8)) / 15.0f;
    constants[3] = Span16(Read16(record + 10)) / 15.0f;
    static constexpr float kIdentity[4] = {0, 0, 0, 1};
    // Values above 2 count as 2. Sample clamps the same way, and the two must agree.
    switch (std::min<uint32_t>(Read16(record + 12), 2)) {
      case 0:
        std::copy(kIdentity, kIdentity + 4, pre);
        EULER_ToQuatRadians(0.0f, a0, a1, post);
        break;
      case 1:
        EULER_ToQuatRadians(a0, 0.0f, 0.0f, pre);
        EULER_ToQuatRadians(0.0f, 0.0f, a1, post);
        break;
      default:
        EULER_ToQuatRadians(a0, a1, 0.0f, pre);
        std::copy(kIdentity, kIdentity + 4, post);
        break;
    }
  }
  current = -1;
  return true;
}

bool AxisRotStream::Sample(float time, const Pose& pose, const BoneMask* mask) {
  if (!Writable(pose) || !Prepare()) return false;
  const AxisCodec codec{{bones}, extra[2]};
  float fraction;
  const int32_t key = keys.Find(time, current, &fraction);
  DecodeKey(codec, layout, key, &current, values, mask);
  const bool interpolate = fraction != 0.0f && key < keys.count - 1;
  for (int32_t track = 0; track < layout.tracks; ++track) {
    if (!codec.Selected(track, mask)) continue;
    const int axis = static_cast<int>(std::min<uint32_t>(Read16(records + 14 * track + 12), 2));
    const float* a = values + 4 * track;
    // A turn about one axis has one vector component: a = (0.6, 0.8) in mode 1 gives q = (0, 0.6,
    // 0, 0.8).
    float q[4] = {0, 0, 0, a[1]};
    q[axis] = a[0];
    if (interpolate) {
      float next[4];
      NextKey(codec, layout, key, track, a, next);
      float b[4] = {0, 0, 0, next[1]};
      b[axis] = next[0];
      QUAT_NlerpPlain(fraction, q, b, q);
    }
    float* out = Rotation(pose, bones[track]);
    // Forms post * q * pre. The order matters, as quaternion products do not commute; the second
    // call has out as both operand and result.
    QUAT_Multiply(q, extra[0] + 4 * track, out);
    QUAT_Multiply(extra[1] + 4 * track, out, out);
  }
  return true;
}

}  // namespace QXGLAnim
