#include "anim/objects/factory.h"

#include <new>

#include "anim/channels/angle_track.h"
#include "anim/channels/keyframe_anim.h"
#include "anim/channels/quantised_stream.h"
#include "anim/channels/state_track.h"
#include "anim/objects/event_track.h"
#include "anim/objects/least_objects.h"
#include "anim/pool/pool.h"
#include "anim/streams/rotation_streams.h"
#include "qxgl/core/library_hooks.h"

namespace QXGLAnim {
namespace {

// Types 22 and 23 keep their object in the 24 bytes in front of their data.
constexpr uint32_t kRoomBytes = 24;
static_assert(sizeof(LeastAnim) == kRoomBytes);

constexpr uint32_t SizeOf(uint32_t type) {
  switch (type) {
    case kKeyFrameAnim: return sizeof(KeyFrameAnim);
    case kEventTrack: return sizeof(EventTrack);
    case kFloatTrackSet: return sizeof(FloatTrackSet);
    case kAngleTrack: return sizeof(AngleTrack);
    case kStateTrack: return sizeof(StateTrack);
    case kQuatXyzStream: return sizeof(QuatXyzStream);
    case kQuatStream: return sizeof(QuatStream);
    case kAxisRotStream: return sizeof(AxisRotStream);
    case kVectorStream: return sizeof(VectorStream);
    case kScalarStream: return sizeof(ScalarStream);
    default: return sizeof(LeastAnim);
  }
}


AnimObject* InPlace(uint8_t* room, uint32_t type) { return new (room) LeastAnim(type); }

bool CheckRoom(const uint8_t* block, const DataBounds& bounds) {
  const uint8_t* room = block - kRoomBytes;
  if (reinterpret_cast<uintptr_t>(room) % alignof(LeastAnim) || bounds.BytesAt(room) < kRoomBytes + 4) {
    QXGL::Print(0, "QXGLAnim::CheckBlock - no aligned object room in front of a type-%u block\n", Read16(block));
    return false;
  }
  return true;
}

}  // namespace

const uint32_t kObjectSizes[kTypeCount] = {
    SizeOf(0),  SizeOf(1),  SizeOf(2),  SizeOf(3),  SizeOf(4),  SizeOf(5),  SizeOf(6),  SizeOf(7),
    SizeOf(8),  SizeOf(9),  SizeOf(10), SizeOf(11), SizeOf(12), SizeOf(13), SizeOf(14), SizeOf(15),
    SizeOf(16), SizeOf(17), SizeOf(18), SizeOf(19), SizeOf(20), SizeOf(21), SizeOf(22), SizeOf(23)};

bool CheckBlock(const uint8_t* block, const DataBounds& bounds) {
  if (bounds.BytesAt(block) < 4) {
    QXGL::Print(0, "QXGLAnim::CheckBlock - no block header\n");
    return false;
  }
  const uint32_t type = Read16(block);
  switch (type) {
    case kKeyFrameAnim: return KeyFrameAnim::Check(block, bounds);
    case kFloatTrackSet: return FloatTrackSet::Check(block, bounds);
    case kAngleTrack: return AngleTrack::Check(block, bounds);
    case kStateTrack: return StateTrack::Check(block, bounds);
    case kQuatXyzStream:
    case kQuatStream:
    case kAxisRotStream: return RotationStream::Check(block, bounds);
    case kVectorStream:
    case kScalarStream: return QuantisedStream::Check(block, bounds);
    case kShortQuatAnim:
    case kShortVecTrack: return CheckRoom(block, bounds);
    case kEventTrack: return EventTrack::Check(block, bounds);
    case kDeltaFrameScalar:
    case kDeltaFrameQuat:
    case kDeltaKeyScalar:
    case kDeltaKeyQuat:
    case kCompositeAnim: return true;
    default:
      QXGL::Print(0, "QXGLAnim::CheckBlock - type %u is not a data block type\n", type);
      return false;
  }
}

AnimObject* Pool::CreateByType(uint32_t type) {
  void* block = AllocObject(type);
  if (!block) return nullptr;
  switch (type) {
    case kKeyFrameAnim: return new (block) KeyFrameAnim();
    case kEventTrack: return new (block) EventTrack();
    case kFloatTrackSet: return new (block) FloatTrackSet();
    case kAngleTrack: return new (block) AngleTrack();
    case kStateTrack: return new (block) StateTrack();
    case kQuatXyzStream: return new (block) QuatXyzStream(this);
    case kQuatStream: return new (block) QuatStream(this);
    case kAxisRotStream: return new (block) AxisRotStream(this);
    case kVectorStream: return new (block) VectorStream(this);
    case kScalarStream: return new (block) ScalarStream(this);
    default: return new (block) LeastAnim(type);
  }
}

AnimObject* Pool::CreateFromData(const void* data, const DataBounds* bounds) {
  const uint8_t* block = static_cast<const uint8_t*>(data);
  if (!block || !bounds || !CheckBlock(block, *bounds)) {
    QXGL::Print(0, "QXGLAnim::Pool::CreateFromData - block refused\n");
    return nullptr;
  }
  const uint32_t type = Read16(block);
  AnimObject* object;
  if (type == kShortQuatAnim || type == kShortVecTrack) {
    object = InPlace(const_cast<uint8_t*>(block) - kRoomBytes, type);
  } else {
    object = CreateByType(type);
    if (!object) return nullptr;
  }
  object->SetData(block);
  return object;
}

void Pool::DestroyObject(AnimObject* object) {
  if (!object) return;
  const uint32_t type = object->Type();
  if (type == kShortQuatAnim || type == kShortVecTrack) return;
  object->~AnimObject();
  FreeObject(type, object);
}

bool Pool::FixUpData(void* data, const DataBounds& bounds) {
  uint8_t* block = static_cast<uint8_t*>(data);
  if (bounds.BytesAt(block) >= 4 && Read16(block) == kKeyFrameAnim && !KeyFrameAnim::FixUp(block, bounds)) return false;
  if (!CheckBlock(block, bounds)) return false;
  switch (Read16(block)) {
    case kShortQuatAnim:
    case kShortVecTrack: InPlace(block - kRoomBytes, Read16(block)); return true;
    default: return true;
  }
}

}  // namespace QXGLAnim
