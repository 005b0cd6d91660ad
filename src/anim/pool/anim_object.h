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

class AnimObject {
 public:
  explicit AnimObject(uint32_t type) : type(type) {}
  // Releases the type's working buffers (to the pool they came from).
  virtual ~AnimObject() = default;
  AnimObject(const AnimObject&) = delete;
  AnimObject& operator=(const AnimObject&) = delete;

  // The data block's second 16-bit word; 0 without data.
  virtual uint16_t GetInfo() const { return data ? Read16(data + 2) : 0; }
  virtual void SetUseFrameRate(bool) {}
  virtual void Evaluate(float /*previous*/, float /*time*/, const Target& /*target*/) {}
  // The length in frames.
  virtual bool GetDuration(float* /*frames*/) const { return false; }
  // True when the pose was written.
  virtual bool Sample(float /*time*/, const Pose& /*pose*/, const BoneMask* /*mask*/) { return false; }
  // Evaluate with both times equal (types 10, 20, 21).
  virtual bool EvaluateAt(float /*time*/, const Pose& /*pose*/) { return false; }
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
  virtual const void* GetProperties() const { return nullptr; }
  // Binds the object to a checked block and resets its decode state.
  virtual void SetData(const uint8_t* block) { data = block; }
  const uint8_t* GetData() const { return data; }
  uint32_t Type() const { return type; }

 protected:
  uint32_t reserved = 0;
  uint32_t type;
  const uint8_t* data = nullptr;
};

}  // namespace QXGLAnim
