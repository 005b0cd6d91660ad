/*
 * Rebuilds animated floats by summing small changes from key to key and writes them into a pose.
 * SetData records where the parts of a checked block lie and resets the playback state; the
 * buffers are allocated later, by the first sample that needs them. Sample then runs Prepare and
 * Select, picks a key and a fraction, and finishes with Advance and Write. The values buffer and
 * the current key carry over between calls, so playing forward adds only the new rows, while going
 * back starts over.
 */
#include "anim/channels/delta_stream.h"

#include <cmath>

#include "anim/pose/pose_math.h"
#include "platform/app/game_main.h"
#include "qxgl/core/library_hooks.h"

namespace QXGLAnim {
namespace {

constexpr uint32_t kStreamHeaderBytes = 4;
constexpr uint32_t kTrackRecordBytes = 12;
// The values buffer is one pool block of a float a track.
constexpr int32_t kMaxDeltaTracks = kLargestAlloc / 4;

bool IsQuaternion(uint32_t type) { return type == kDeltaFrameQuat || type == kDeltaKeyQuat; }
bool IsKeyed(uint32_t type) { return type == kDeltaKeyScalar || type == kDeltaKeyQuat; }
uint32_t DestinationsAt(uint32_t type) { return IsKeyed(type) ? 14 : 10; }
uint32_t KeyCountAt(uint32_t type) { return IsKeyed(type) ? 12 : 8; }

// Bytes of one row of deltas; 0 for a width the stream does not know (its rows are never read).
uint64_t RowBytes(int32_t width, int32_t tracks) {
  switch (width) {
    // Two tracks share a byte, and the + 1 gives an odd last track a byte of its own: 5 tracks
    // take 3 bytes.
    case 4: return (static_cast<uint64_t>(tracks) + 1) / 2;
    case 8: return static_cast<uint64_t>(tracks);
    case 16: return 2ull * static_cast<uint64_t>(tracks);
    default: return 0;
  }
}

}  // namespace

// The object owns both buffers and returns them to the pool it was constructed with, so that pool
// must outlive it.
DeltaAnim::~DeltaAnim() {
  pool->Free(values);
  pool->Free(list);
}

bool DeltaAnim::Check(const uint8_t* block, const DataBounds& bounds) {
  const uint32_t type = Read16(block);
  const uint32_t available = bounds.BytesAt(block);
  if (available < DestinationsAt(type)) {
    QXGL::Print(0, "DeltaAnim::Check - the type-%u header does not fit\n", type);
    return false;
  }
  const uint8_t* stream = ReadPointer(block + 4);
  const uint32_t streamBytes = bounds.BytesAt(stream);
  if (streamBytes < kStreamHeaderBytes) {
    QXGL::Print(0, "DeltaAnim::Check - the delta stream lies outside the data\n");
    return false;
  }
  const int32_t tracks = Read16(stream), width = stream[2];
  const int32_t keyCount = Read16(block + KeyCountAt(type));
  const int32_t perDestination = IsQuaternion(type) ? 4 : 1;
  if (tracks > kMaxDeltaTracks || tracks % perDestination) {
    QXGL::Print(0, "DeltaAnim::Check - %d tracks do not make whole destinations of %d (at most %d)\n", tracks,
                perDestination, kMaxDeltaTracks);
    return false;
  }
  if (!StreamKeys::Check(IsKeyed(type) ? ReadPointer(block + 8) : nullptr, keyCount, bounds, "DeltaAnim::Check"))
    return false;
  // K keys have K - 1 rows between them. Three keys of 5 tracks at 4 bits need 4 + 60 + 2 * 3 = 70
  // bytes.
  const uint64_t needed = kStreamHeaderBytes + uint64_t{kTrackRecordBytes} * tracks +
                          static_cast<uint64_t>(keyCount - 1) * RowBytes(width, tracks);
  if (needed > streamBytes) {
    QXGL::Print(0, "DeltaAnim::Check - %d keys of %d tracks need %llu stream bytes, %u are there\n", keyCount, tracks,
                static_cast<unsigned long long>(needed), streamBytes);
    return false;
  }
  const int32_t count = tracks / perDestination;
  const uint8_t* indexes = block + DestinationsAt(type);
  if ((available - DestinationsAt(type)) / 2 < static_cast<uint32_t>(count)) {
    QXGL::Print(0, "DeltaAnim::Check - %d destinations lie outside the block\n", count);
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    // The index names the first float of a destination, so for a quaternion all four floats from
    // there on must fit.
    if (Read16(indexes + 2 * i) + perDestination > kMaxBones * kFloatsPerBone) {
      QXGL::Print(0, "DeltaAnim::Check - float index %u lies past 256 bones\n", Read16(indexes + 2 * i));
      return false;
    }
  }
  return true;
}

// Expects a block that Check accepted, as nothing is bounded here. Pointers into the block are
// kept, so it must stay in place while the object uses it.
void DeltaAnim::SetData(const uint8_t* block) {
  data = block;
  quaternion = IsQuaternion(type);
  keyed = IsKeyed(type);
  stream = ReadPointer(block + 4);
  tracks = Read16(stream);
  width = stream[2];
  keys.count = Read16(block + KeyCountAt(type));
  keys.frames = keyed ? ReadPointer(block + 8) : nullptr;
  destinations = block + DestinationsAt(type);
  const int32_t perDestination = quaternion ? 4 : 1;
  destinationCount = tracks / perDestination;
  bonesWritten = 0;
  for (int32_t i = 0; i < destinationCount; ++i) {
    // The last float of a destination decides its bone, hence the + perDestination - 1. The result
    // is one past the highest bone touched, which Prepare compares with the pose.
    bonesWritten = std::max(bonesWritten, (Read16(destinations + 2 * i) + perDestination - 1) / kFloatsPerBone + 1);
  }
  // The buffer is kept when the new stream's tracks fit in it; the masked
  // list named destinations of the old data and goes.
  if (tracks > capacity) {
    pool->Free(values);
    values = nullptr;
    capacity = 0;
  }
  pool->Free(list);
  list = nullptr;
  listCount = -1;
  partial = false;
  // No key is held for the new stream, which makes the next Advance load the initial values even
  // when the old buffer was kept.
  current = -1;
}

bool DeltaAnim::Prepare(const Pose& pose) {
  if (!data) return false;
  if (bonesWritten > pose.boneCount) {
    QXGL::Print(0, "DeltaAnim::Sample - the stream writes %d bones, the pose has %d\n", bonesWritten, pose.boneCount);
    return false;
  }
  if (values) return true;
  // Asking for at least one float gives a stream without tracks a real buffer too, so the test
  // above succeeds on later calls.
  values = static_cast<float*>(pool->Alloc(4 * std::max(tracks, 1)));
  if (!values) {
    QXGL::Print(0, "DeltaAnim::Sample - no room for the values of %d tracks\n", tracks);
    return false;
  }
  capacity = std::max(tracks, 1);
  current = -1;
  return true;
}

// The list comes from the mask of the first masked call and is reused by later masked calls,
// whatever their mask, until SetData drops it.
DeltaAnim::Selection DeltaAnim::Select(const BoneMask* mask) {
  if (!mask) {
    // The tracks a masked sample passed over hold older keys: start again from the initial values.
    if (partial) current = -1;
    partial = false;
    return {nullptr, destinationCount};
  }
  if (listCount < 0) {
    list = static_cast<uint16_t*>(pool->Alloc(2 * std::max(destinationCount, 1)));
    if (!list) {
      QXGL::Print(0, "DeltaAnim::Sample - no room for the list of %d destinations\n", destinationCount);
      // A count of -1 makes Sample fail, while 0 is a valid selection that writes nothing.
      // listCount stays -1, so the next masked call tries the allocation again.
      return {nullptr, -1};
    }
    listCount = 0;
    for (int32_t i = 0; i < destinationCount; ++i) {
      if (BoneMask_Test(mask, (Read16(destinations + 2 * i) / kFloatsPerBone) % kMaxBones))
        list[listCount++] = static_cast<uint16_t>(i);
    }
  }
  if (listCount < destinationCount) partial = true;
  return {list, listCount};
}

float DeltaAnim::Step(int32_t row, int32_t track) const {
  const uint8_t* record = stream + kStreamHeaderBytes + kTrackRecordBytes * track;
  const uint8_t* bytes = stream + kStreamHeaderBytes + kTrackRecordBytes * tracks + row * RowBytes(width, tracks);
  uint32_t delta;
  switch (width) {
    // Track 5 is odd, so its delta is the high nibble of byte 2.
    case 4: delta = track & 1 ? bytes[track / 2] >> 4 : bytes[track / 2] & 15; break;
    case 8: delta = bytes[track]; break;
    case 16: delta = Read16(bytes + 2 * track); break;
    default: return 0.0f;
  }
  // Deltas are unsigned, so a falling value needs a negative offset or scale: delta 10, scale 0.5
  // and offset -2 give a change of 3.
  return static_cast<float>(delta) * ReadFloat(record + 4) + ReadFloat(record);
}

// From current 3 to key 5, rows 3 and 4 are added to the stored values. From 5 back to key 2, the
// initial values are reloaded and rows 0 and 1 added, because a key's value exists only as a
// running sum.
void DeltaAnim::Advance(const Selection& selection, int32_t key) {
  if (key == current) return;
  const bool restart = key < current || key == 0 || current == -1;
  const int32_t from = restart ? 0 : current;
  const int32_t perDestination = quaternion ? 4 : 1;
  for (int32_t s = 0; s < selection.count; ++s) {
    const int32_t destination = selection.list ? selection.list[s] : s;
    for (int32_t track = destination * perDestination; track < (destination + 1) * perDestination; ++track) {
      float value = restart ? ReadFloat(stream + kStreamHeaderBytes + kTrackRecordBytes * track + 8) : values[track];
      for (int32_t row = from; row < key; ++row) value += Step(row, track);
      values[track] = value;
    }
  }
  current = key;
}

// Row key is read only for a nonzero fraction, and Sample gives one only below the last key, which
// has no row after it. The values buffer stays at the whole key; the fraction affects the pose
// alone.
void DeltaAnim::Write(const Selection& selection, const Pose& pose, int32_t key, float fraction) const {
  const int32_t perDestination = quaternion ? 4 : 1;
  for (int32_t s = 0; s < selection.count; ++s) {
    const int32_t destination = selection.list ? selection.list[s] : s;
    const int32_t first = destination * perDestination;
    float* out = pose.sqt + Read16(destinations + 2 * destination);
    const float* v = values + first;
    if (fraction == 0.0f) {
      for (int32_t i = 0; i < perDestination; ++i) out[i] = v[i];
    } else if (quaternion && keyed) {
      // Type 13 builds the whole next quaternion and blends the two with QUAT_Nlerp. Type 11 takes
      // the branch below and moves each component linearly.
      float next[4];
      for (int32_t i = 0; i < 4; ++i) next[i] = v[i] + Step(key, first + i);
      QUAT_Nlerp(fraction, v, next, out);
    } else {
      for (int32_t i = 0; i < perDestination; ++i) out[i] = v[i] + fraction * Step(key, first + i);
    }
  }
}

bool DeltaAnim::Sample(float time, const Pose& pose, const BoneMask* mask) {
  if (!Prepare(pose)) return false;
  // Select has to come before Advance, because it may reset current to force a restart.
  const Selection selection = Select(mask);
  if (selection.count < 0) return false;
  int32_t key;
  float fraction = 0.0f;
  if (keyed) {
    float along;
    key = keys.Find(time, current, &along);
    if (time > static_cast<float>(keys.FrameOf(key)) && key < keys.count - 1) fraction = along;
  } else {
    // A time below 0 samples key 0: interpolation never starts before the first key.
    const float t = time >= 0.0f ? time : 0.0f;
    const int32_t whole = FloatToInt(t);
    key = std::clamp(whole, 0, keys.count - 1);
    // With 4 keys, time 2.25 gives key 2 and fraction 0.25, while time 7 is clamped to key 3 with
    // fraction 0.
    if (t != static_cast<float>(whole) && whole < keys.count - 1) fraction = t - static_cast<float>(whole);
  }
  Advance(selection, key);
  Write(selection, pose, key, fraction);
  return true;
}

void DeltaAnim::Evaluate(float, float time, const Target& target) { Sample(time, TargetPose(target), nullptr); }

// Types 11 to 13 return false here and leave the pose untouched.
bool DeltaAnim::EvaluateAt(float time, const Pose& pose) {
  if (type != kDeltaFrameScalar) return false;
  Evaluate(time, time, PoseTarget(pose));
  return true;
}

bool DeltaAnim::GetDuration(float* frames) const {
  if (!data) return false;
  *frames = keyed ? keys.Duration() : static_cast<float>(keys.count);
  return true;
}

}  // namespace QXGLAnim
