#pragma once
// The base of every animation object: a small object in front of a data block
// that lies, ready to use, in a loaded data module; the object's operations
// read the block in place. Every data block starts with its 16-bit type
// number and a 16-bit info word.
//
// A block reaches an object only after its type's checker has bounded every
// count, offset and pointer of it against the bytes the module holds
// (DataBounds), so the samplers trust the data they are given. Poses and
// targets carry their size: an object refuses a target too small for what its
// data writes.

#include <cstdint>
#include <cstring>

#include "anim/pool/bone_mask.h"

namespace QXGLAnim {

enum AnimType : uint16_t {
  kKeyFrameAnim = 0,
  kEventTrack = 1,
  kFloatTrackSet = 2,
  kTimeWrapAnim = 3,
  kSequenceAnim = 4,
  kAnimGroup = 5,
  kCrossFadeAnim = 6,
  kMirrorAnim = 7,
  kLocoBlendAnim = 8,
  kLocoCycleAnim = 9,
  kDeltaFrameScalar = 10,
  kDeltaFrameQuat = 11,
  kDeltaKeyScalar = 12,
  kDeltaKeyQuat = 13,
  kAngleTrack = 14,
  kCompositeAnim = 15,
  kStateTrack = 16,
  kQuatXyzStream = 17,
  kQuatStream = 18,
  kAxisRotStream = 19,
  kVectorStream = 20,
  kScalarStream = 21,
  kShortQuatAnim = 22,
  kShortVecTrack = 23,
  kTypeCount = 24,
};

// A pose: boneCount records of 12 floats (scale x, y, z, x factor, rotation
// x, y, z, w, translation x, y, z, 1).
constexpr int kFloatsPerBone = 12;
constexpr int kBoneRecordBytes = kFloatsPerBone * 4;
struct Pose {
  float* sqt;
  int32_t boneCount;
};

// Any target an object writes: a pose, a float, a record.
struct Target {
  void* memory;
  uint32_t bytes;
};

inline Target PoseTarget(const Pose& pose) {
  return {pose.sqt, static_cast<uint32_t>(pose.boneCount) * kBoneRecordBytes};
}
// The whole bone records of a target.
inline Pose TargetPose(const Target& target) {
  return {static_cast<float*>(target.memory), static_cast<int32_t>(target.bytes / kBoneRecordBytes)};
}

// Where a checker may read: the bytes readable from an address on, 0 when the
// address lies outside the data.
class DataBounds {
 public:
  virtual ~DataBounds() = default;
  virtual uint32_t BytesAt(const void* address) const = 0;
};

// The bytes [begin, end).
class SpanBounds : public DataBounds {
 public:
  SpanBounds(const void* begin, uint32_t size)
      : first(static_cast<const uint8_t*>(begin)), last(first + size) {}
  uint32_t BytesAt(const void* address) const override {
    const uint8_t* at = static_cast<const uint8_t*>(address);
    if (!address || at < first || at >= last) return 0;
    return static_cast<uint32_t>(last - at);
  }

 private:
  const uint8_t* first;
  const uint8_t* last;
};

// Little-endian reads of module data (blocks are only 2-byte aligned).
inline uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
inline float ReadFloat(const uint8_t* p) {
  float value;
  std::memcpy(&value, p, 4);
  return value;
}
// A 32-bit address held in module data (modules live below 4 GB).
inline const uint8_t* ReadPointer(const uint8_t* p) {
  return reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(Read32(p)));
}

// Property table (inside a data block): a 32-bit count, then 8-byte entries
// ascending by id: 16-bit id, 16 bits not read, 32-bit value.
constexpr uint32_t kPropertyBytes = 8;
// The built-in property "FPS": the frame-rate factor of types 15, 22 and 23.
constexpr uint16_t kFpsPropertyId = 1;

// The entry of the id, or null (binary search over the ascending ids).
inline const uint8_t* FindPropertyEntry(const uint8_t* table, uint16_t id) {
  if (!table) return nullptr;
  int64_t low = 0, high = static_cast<int64_t>(Read32(table)) - 1;
  while (low <= high) {
    const int64_t middle = low + (high - low) / 2;
    const uint8_t* entry = table + 4 + middle * kPropertyBytes;
    const int order = id - Read16(entry);
    if (order == 0) return entry;
    if (order > 0) low = middle + 1;
    else high = middle - 1;
  }
  return nullptr;
}

// A property table at an address (null allowed) whose entries lie within bounds.
inline bool CheckPropertyTable(const uint8_t* table, const DataBounds& bounds) {
  if (!table) return true;
  const uint32_t available = bounds.BytesAt(table);
  return available >= 4 && (available - 4) / kPropertyBytes >= Read32(table);
}

// The frame rate of types 15, 22 and 23: while on, their times are multiplied
// by the factor, the low byte of the "FPS" property, read the first time it is
// switched on (0 when the data has none).
struct FrameRate {
  uint8_t on = 0;
  uint8_t factor = 0;

  void Switch(bool wanted, const uint8_t* properties) {
    on = wanted;
    const uint8_t* fps = factor == 0 && wanted ? FindPropertyEntry(properties, kFpsPropertyId) : nullptr;
    if (fps) factor = static_cast<uint8_t>(Read32(fps + 4));
  }
  float Time(float time) const { return on ? time * static_cast<float>(factor) : time; }
  // A length in frames back in the caller's time; a factor of 0 (no "FPS"
  // property) leaves it undivided rather than dividing by 0.
  float Length(float frames) const { return on && factor ? frames / static_cast<float>(factor) : frames; }
};

class AnimObject {
 public:
  explicit AnimObject(uint32_t type) : type(type) {}
  // Releases the type's working buffers (to the pool they came from).
  virtual ~AnimObject() = default;
  AnimObject(const AnimObject&) = delete;
  AnimObject& operator=(const AnimObject&) = delete;

  // The data block's second 16-bit word; 0 without data.
  virtual uint16_t GetInfo() const { return data ? Read16(data + 2) : 0; }
  // Types 15, 22 and 23 scale their times by the "FPS" property while on.
  virtual void SetUseFrameRate(bool) {}
  virtual void Evaluate(float /*previous*/, float /*time*/, const Target& /*target*/) {}
  // The length in frames.
  virtual bool GetDuration(float* /*frames*/) const { return false; }
  // True when the pose was written.
  virtual bool Sample(float /*time*/, const Pose& /*pose*/, const BoneMask* /*mask*/) { return false; }
  // A value of the object at a time (no channel type has one; containers forward it).
  virtual bool ValueAt(float /*time*/, float* /*value*/) { return false; }
  // Evaluate with both times equal (types 10, 20, 21).
  virtual bool EvaluateAt(float /*time*/, const Pose& /*pose*/) { return false; }
  // The direction of travel on the ground (the locomotion types).
  virtual bool GetDirection(float /*time*/, float* /*x*/, float* /*z*/) { return false; }
  virtual bool FireEvents(float /*previous*/, float /*time*/, void* const* /*handlers*/, void* /*context*/) {
    return false;
  }
  virtual bool SampleRecord(float /*time*/, const Target& /*record*/) { return false; }
  // test is called with each candidate record; true accepts it.
  using RecordTest = bool (*)(void* context, const uint8_t* record);
  virtual bool FindRecordTime(RecordTest /*test*/, void* /*context*/, float /*time*/, float* /*out*/) {
    return false;
  }
  virtual const void* CheckData() const { return nullptr; }
  // The data's property table (types 15, 22, 23), or null.
  virtual const void* GetProperties() const { return nullptr; }
  // Binds the object to a checked block and resets its decode state.
  virtual void SetData(const uint8_t* block) { data = block; }
  const uint8_t* GetData() const { return data; }
  uint32_t Type() const { return type; }

 protected:
  // The data pointer comes before the type, so that the 4 bytes after the
  // type are free for the objects of types 22 and 23, which must fit the
  // 24 bytes their module keeps in front of their data.
  const uint8_t* data = nullptr;
  uint32_t type;
};

}  // namespace QXGLAnim
