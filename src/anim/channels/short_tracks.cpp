/*
 * Plays vector and rotation tracks whose keys are whole 16-bit values, reading them straight from
 * the block with no decoded buffers. The static checks test a block's tables, size and
 * destinations, and the sampling code relies on them. Sample compares the bones written with the
 * pose, lets Choose turn the time into a key and fraction, and then writes animated and constant
 * tracks. A rotation block may name a vector block, which is written with the rotation's own key
 * choice. The only state that sampling changes is the 16-bit cursor.
 */
#include "anim/channels/short_tracks.h"

#include <cstring>

#include "qxgl/core/library_hooks.h"

namespace QXGLAnim {
namespace {

constexpr uint32_t kHeaderBytes = 24;
constexpr uint32_t kVectorRecordBytes = 32;

// A block's shape: keys, animated and constant tracks.
struct Shape {
  int32_t keys, tracks, constants;
};
// The two block types keep their counts at different offsets, so each needs its own reader.
Shape VectorShape(const uint8_t* block) { return {Read16(block + 16), block[18], block[19]}; }
Shape QuatShape(const uint8_t* block) { return {Read16(block + 20), block[22], block[23]}; }

uint32_t VectorKeysAt(const Shape& s) { return kHeaderBytes + kVectorRecordBytes * s.tracks; }
// Keys take 6 bytes a track, so their end may need rounding up for the floats. One track with
// three keys: keys at 56, end at 74, constants at 76.
uint32_t VectorConstantsAt(const Shape& s) {
  return (VectorKeysAt(s) + 6 * static_cast<uint32_t>(s.keys * s.tracks) + 3) & ~3u;
}

bool HeaderFits(const uint8_t* block, const DataBounds& bounds, const char* who) {
  if (bounds.BytesAt(block) >= kHeaderBytes) return true;
  QXGL::Print(0, "%s - the header does not fit\n", who);
  return false;
}

// The common part of both checks once the header fits: property table, frame
// numbers and the T + C entries of the index table.
bool CheckCommon(const uint8_t* block, const DataBounds& bounds, const Shape& shape, uint32_t indexBytes,
                 const char* who) {
  if (!CheckPropertyTable(ReadPointer(block + 4), bounds)) {
    QXGL::Print(0, "%s - the property table lies outside the data\n", who);
    return false;
  }
  if (!StreamKeys::Check(ReadPointer(block + 8), shape.keys, bounds, who)) return false;
  // One table serves both kinds of track, animated entries first. An entry is a 2-byte float index
  // for vectors and a 1-byte bone for rotations.
  if (bounds.BytesAt(ReadPointer(block + 12)) / indexBytes < static_cast<uint32_t>(shape.tracks + shape.constants)) {
    QXGL::Print(0, "%s - the %d destinations lie outside the data\n", who, shape.tracks + shape.constants);
    return false;
  }
  return true;
}

}  // namespace

// Bit 30 of the float stays 0, which keeps magnitudes below 2, enough for rotation components. For
// example 0x7F00 shifted left by 15 is 0x3F800000, or 1.0, and 0xFF00 is -1.0.
float ShortFloatValue(uint16_t bits) {
  const uint32_t word = (static_cast<uint32_t>(bits & 0x8000) << 16) | (static_cast<uint32_t>(bits & 0x7FFF) << 15);
  float value;
  std::memcpy(&value, &word, 4);
  return value;
}

// The object occupies these bytes, so their address must suit its alignment. The 4 extra bytes
// make sure the start of the block itself is within the data.
bool CheckObjectRoom(const uint8_t* block, const DataBounds& bounds) {
  const uint8_t* room = block - kObjectRoomBytes;
  if (reinterpret_cast<uintptr_t>(room) % alignof(ShortTrack) || bounds.BytesAt(room) < kObjectRoomBytes + 4) {
    QXGL::Print(0, "CheckObjectRoom - no aligned object room in front of a type-%u block\n", Read16(block));
    return false;
  }
  return true;
}

// Copies the values out of the room. As the object fills the same 24 bytes, this must happen
// before one is constructed there.
ShortTrack::Kept ShortTrack::KeptIn(const uint8_t* room) {
  Kept kept;
  kept.cursor = Read16(room + 20);
  kept.frameRate.on = room[22];
  kept.frameRate.factor = room[23];
  return kept;
}

// The type decides where the key count is read; the length in frames then goes through the frame
// rate, as sample times do in Choose.
bool ShortTrack::GetDuration(float* frames) const {
  if (!data) return false;
  const Shape shape = type == kShortQuatAnim ? QuatShape(data) : VectorShape(data);
  const StreamKeys keys{shape.keys, ReadPointer(data + 8)};
  *frames = frameRate.Length(keys.Duration());
  return true;
}

void ShortTrack::Evaluate(float, float time, const Target& target) { Sample(time, TargetPose(target), nullptr); }

// Hands the last key to the search and remembers the new one. Key counts are 16-bit, so the key
// fits the cursor. On the last key nothing follows to blend with, so its value holds.
ShortTrack::KeyChoice ShortTrack::Choose(float time, int32_t keyCount, const uint8_t* frames) {
  const StreamKeys keys{keyCount, frames};
  KeyChoice choice;
  choice.key = keys.Find(frameRate.Time(time), cursor, &choice.fraction);
  choice.interpolate = choice.fraction != 0.0f && choice.key < keyCount - 1;
  cursor = static_cast<uint16_t>(choice.key);
  return choice;
}

bool ShortVecTrack::Check(const uint8_t* block, const DataBounds& bounds) {
  if (!HeaderFits(block, bounds, "ShortVecTrack::Check")) return false;
  const Shape shape = VectorShape(block);
  if (!CheckCommon(block, bounds, shape, 2, "ShortVecTrack::Check")) return false;
  const uint64_t end = VectorConstantsAt(shape) + 12ull * static_cast<uint64_t>(shape.constants);
  if (end > bounds.BytesAt(block)) {
    QXGL::Print(0, "ShortVecTrack::Check - %d keys of %d tracks need %llu bytes, %u are there\n", shape.keys,
                shape.tracks, static_cast<unsigned long long>(end), bounds.BytesAt(block));
    return false;
  }
  const uint8_t* indexes = ReadPointer(block + 12);
  // The index table was bounds-tested by CheckCommon, so it can be read here. Each vector writes
  // three floats, hence the + 3.
  for (int32_t i = 0; i < shape.tracks + shape.constants; ++i) {
    if (Read16(indexes + 2 * i) + 3 > kMaxBones * kFloatsPerBone) {
      QXGL::Print(0, "ShortVecTrack::Check - float index %u lies past 256 bones\n", Read16(indexes + 2 * i));
      return false;
    }
  }
  return true;
}

// The third float of a vector, at index + 2, decides the highest bone it reaches.
int32_t ShortVecTrack::BonesWritten(const uint8_t* block) {
  const Shape shape = VectorShape(block);
  const uint8_t* indexes = ReadPointer(block + 12);
  int32_t bones = 0;
  for (int32_t i = 0; i < shape.tracks + shape.constants; ++i)
    bones = std::max(bones, (Read16(indexes + 2 * i) + 2) / kFloatsPerBone + 1);
  return bones;
}

// Takes the block and key choice as arguments instead of using an object, so that ShortQuatAnim
// can write its vector block without moving that block's cursor.
void ShortVecTrack::Write(const uint8_t* block, const KeyChoice& choice, const Pose& pose, const BoneMask* mask) {
  const Shape shape = VectorShape(block);
  const uint8_t* indexes = ReadPointer(block + 12);
  const uint8_t* keys = block + VectorKeysAt(shape);
  for (int32_t track = 0; track < shape.tracks; ++track) {
    const int32_t index = Read16(indexes + 2 * track);
    if (!BoneMask_Test(mask, index / kFloatsPerBone)) continue;
    const uint8_t* scale = block + kHeaderBytes + kVectorRecordBytes * track + 16;
    // Keys are stored row by row, every track of key 0 first. With 3 tracks, key 2 of track 1 lies
    // 6 * (2 * 3 + 1) = 42 bytes in, and the same track's next key 18 bytes further.
    const uint8_t* at = keys + 6 * (choice.key * shape.tracks + track);
    for (int c = 0; c < 3; ++c) {
      const float factor = ReadFloat(scale + 4 * c);
      float value = static_cast<float>(static_cast<int16_t>(Read16(at + 2 * c))) * factor;
      // The following row is read only when interpolating, as after the last key there is none. A
      // raw -200 with scale 0.01 gives -2; blended a quarter of the way to 2 it becomes -1.
      if (choice.interpolate) {
        const float next = static_cast<float>(static_cast<int16_t>(Read16(at + 6 * shape.tracks + 2 * c))) * factor;
        value += choice.fraction * (next - value);
      }
      pose.sqt[index + c] = value;
    }
  }
  const uint8_t* constants = block + VectorConstantsAt(shape);
  for (int32_t i = 0; i < shape.constants; ++i) {
    // Destinations of constant tracks follow those of the animated ones in the same table.
    const int32_t index = Read16(indexes + 2 * (shape.tracks + i));
    if (!BoneMask_Test(mask, index / kFloatsPerBone)) continue;
    for (int c = 0; c < 3; ++c) pose.sqt[index + c] = ReadFloat(constants + 12 * i + 4 * c);
  }
}

bool ShortVecTrack::Sample(float time, const Pose& pose, const BoneMask* mask) {
  if (!data) return false;
  // Tested before Choose, so a refused sample leaves both pose and cursor as they were.
  if (BonesWritten(data) > pose.boneCount) {
    QXGL::Print(0, "ShortVecTrack::Sample - the track writes %d bones, the pose has %d\n", BonesWritten(data),
                pose.boneCount);
    return false;
  }
  Write(data, Choose(time, VectorShape(data).keys, ReadPointer(data + 8)), pose, mask);
  return true;
}

bool ShortQuatAnim::Check(const uint8_t* block, const DataBounds& bounds) {
  if (!HeaderFits(block, bounds, "ShortQuatAnim::Check")) return false;
  const Shape shape = QuatShape(block);
  if (!CheckCommon(block, bounds, shape, 1, "ShortQuatAnim::Check")) return false;
  // A rotation takes four 16-bit values, 8 bytes: 10 keys of 4 tracks and 2 constants end at 24 +
  // 8 * 42 = 360. Destinations need no range test, since a bone byte cannot exceed 255.
  const uint64_t end = kHeaderBytes + 8ull * static_cast<uint64_t>(shape.keys * shape.tracks + shape.constants);
  if (end > bounds.BytesAt(block)) {
    QXGL::Print(0, "ShortQuatAnim::Check - %d keys of %d rotations need %llu bytes, %u are there\n", shape.keys,
                shape.tracks, static_cast<unsigned long long>(end), bounds.BytesAt(block));
    return false;
  }
  const uint8_t* vectors = ReadPointer(block + 16);
  if (!vectors) return true;
  // The order matters: the type is read only once its bytes are known to be there, and the full
  // check runs only on a block of the right type.
  if (bounds.BytesAt(vectors) < 4 || Read16(vectors) != kShortVecTrack ||
      !CheckObjectRoom(vectors, bounds) || !ShortVecTrack::Check(vectors, bounds)) {
    QXGL::Print(0, "ShortQuatAnim::Check - the vector block is not a sound type-23 block\n");
    return false;
  }
  // Sample indexes the vector keys with the key found in this block, so fewer vector keys would be
  // read past their end. More are allowed.
  if (VectorShape(vectors).keys < shape.keys) {
    QXGL::Print(0, "ShortQuatAnim::Check - the vector block has %d keys for %d\n", VectorShape(vectors).keys,
                shape.keys);
    return false;
  }
  return true;
}

int32_t ShortQuatAnim::BonesWritten() const {
  const Shape shape = QuatShape(data);
  const uint8_t* bones = ReadPointer(data + 12);
  int32_t count = 0;
  for (int32_t i = 0; i < shape.tracks + shape.constants; ++i) count = std::max(count, bones[i] + 1);
  const uint8_t* vectors = ReadPointer(data + 16);
  return vectors ? std::max(count, ShortVecTrack::BonesWritten(vectors)) : count;
}

bool ShortQuatAnim::Sample(float time, const Pose& pose, const BoneMask* mask) {
  if (!data) return false;
  if (BonesWritten() > pose.boneCount) {
    QXGL::Print(0, "ShortQuatAnim::Sample - the track writes %d bones, the pose has %d\n", BonesWritten(),
                pose.boneCount);
    return false;
  }
  const Shape shape = QuatShape(data);
  const uint8_t* bones = ReadPointer(data + 12);
  // One choice serves rotations and vectors; the frame numbers of the vector block are not
  // consulted.
  const KeyChoice choice = Choose(time, shape.keys, ReadPointer(data + 8));
  const uint8_t* keys = data + kHeaderBytes;
  for (int32_t track = 0; track < shape.tracks; ++track) {
    if (!BoneMask_Test(mask, bones[track])) continue;
    const uint8_t* at = keys + 8 * (choice.key * shape.tracks + track);
    // A bone's rotation starts at its fifth float.
    float* out = pose.sqt + bones[track] * kFloatsPerBone + 4;
    for (int c = 0; c < 4; ++c) {
      float value = ShortFloatValue(Read16(at + 2 * c));
      // Components are blended one by one and stored without rescaling to unit length.
      if (choice.interpolate) value += choice.fraction * (ShortFloatValue(Read16(at + 8 * shape.tracks + 2 * c)) - value);
      out[c] = value;
    }
  }
  // Rotations are 8 bytes each, so the constants follow the keys without padding.
  const uint8_t* constants = keys + 8 * shape.keys * shape.tracks;
  for (int32_t i = 0; i < shape.constants; ++i) {
    const int32_t bone = bones[shape.tracks + i];
    if (!BoneMask_Test(mask, bone)) continue;
    for (int c = 0; c < 4; ++c) pose.sqt[bone * kFloatsPerBone + 4 + c] = ShortFloatValue(Read16(constants + 8 * i + 2 * c));
  }
  if (const uint8_t* vectors = ReadPointer(data + 16)) ShortVecTrack::Write(vectors, choice, pose, mask);
  return true;
}

}  // namespace QXGLAnim
