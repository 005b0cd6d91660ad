/*
 * Checks animation data blocks and makes the objects that play them. CreateFromData runs
 * CheckBlock and only then CreateCheckedObject, which takes an object from the pool or, for types
 * 22 and 23, builds it in the room in front of the block itself. FixUpData prepares a block in
 * place and then checks it. Composites make both the check and the preparation recursive, and a
 * CheckBudget passed down by reference bounds each walk. DestroyObject has to know which objects
 * live in the data, as those never came from the pool.
 */
#include "anim/objects/factory.h"

#include <new>

#include "anim/channels/angle_track.h"
#include "anim/channels/keyframe_anim.h"
#include "anim/channels/quantised_stream.h"
#include "anim/channels/state_track.h"
#include "anim/objects/event_track.h"
#include "anim/channels/delta_stream.h"
#include "anim/channels/short_tracks.h"
#include "anim/objects/composite_anim.h"
#include "anim/objects/control_anims.h"
#include "anim/objects/cross_fade_anim.h"
#include "anim/loco/loco_anims.h"
#include "anim/pool/pool.h"
#include "anim/streams/rotation_streams.h"
#include "qxgl/core/library_hooks.h"

namespace QXGLAnim {
namespace {

// Must name the same class for a type as CreateByType does, so a new type has to be added to both
// switches. The default stands for type 23, the one type number below kTypeCount without a case of
// its own.
constexpr uint32_t SizeOf(uint32_t type) {
  switch (type) {
    case kKeyFrameAnim: return sizeof(KeyFrameAnim);
    case kEventTrack: return sizeof(EventTrack);
    case kFloatTrackSet: return sizeof(FloatTrackSet);
    case kTimeWrapAnim: return sizeof(TimeWrapAnim);
    case kSequenceAnim: return sizeof(SequenceAnim);
    case kAnimGroup: return sizeof(AnimGroup);
    case kCrossFadeAnim: return sizeof(CrossFadeAnim);
    case kMirrorAnim: return sizeof(MirrorAnim);
    case kLocoBlendAnim: return sizeof(LocoBlendAnim);
    case kLocoCycleAnim: return sizeof(LocoCycleAnim);
    case kDeltaFrameScalar:
    case kDeltaFrameQuat:
    case kDeltaKeyScalar:
    case kDeltaKeyQuat: return sizeof(DeltaAnim);
    case kAngleTrack: return sizeof(AngleTrack);
    case kCompositeAnim: return sizeof(CompositeAnim);
    case kStateTrack: return sizeof(StateTrack);
    case kQuatXyzStream: return sizeof(QuatXyzStream);
    case kQuatStream: return sizeof(QuatStream);
    case kAxisRotStream: return sizeof(AxisRotStream);
    case kVectorStream: return sizeof(VectorStream);
    case kScalarStream: return sizeof(ScalarStream);
    case kShortQuatAnim: return sizeof(ShortQuatAnim);
    default: return sizeof(ShortVecTrack);
  }
}

// The object of a type-22 or type-23 block, made in the room in front of it;
// the cursor and frame rate the room holds are kept.
AnimObject* InPlace(uint8_t* block) {
  uint8_t* room = block - kObjectRoomBytes;
  // Read out before the placement new, because the constructor writes over the same bytes.
  const ShortTrack::Kept kept = ShortTrack::KeptIn(room);
  if (Read16(block) == kShortQuatAnim) return new (room) ShortQuatAnim(kept);
  return new (room) ShortVecTrack(kept);
}

// What every nested check of one block shares: the depth reached and the blocks checked.
struct CheckBudget {
  int depth = 0;
  int blocks = 0;

  // The top block is not counted; a composite raises depth before it spends for its children.
  // Children at depth 8 pass and those at depth 9 are refused, which is what stops a block that
  // contains itself. The block count limits wide data that stays shallow.
  bool Spend(const char* who) {
    if (depth <= kMaxNesting && ++blocks <= kMaxNestedBlocks) return true;
    QXGL::Print(0, "%s - composites nested deeper than %d or past %d blocks\n", who, kMaxNesting, kMaxNestedBlocks);
    return false;
  }
};

bool CheckNested(const uint8_t* block, const DataBounds& bounds, CheckBudget& budget);

bool CheckComposite(const uint8_t* block, const DataBounds& bounds, CheckBudget& budget) {
  if (!CompositeAnim::CheckHeader(block, bounds)) return false;
  ++budget.depth;
  for (uint32_t i = 0; i < CompositeAnim::ChildCount(block); ++i) {
    // Child takes a writable block, so the const is cast away; the check itself writes nothing
    // through it.
    const uint8_t* child = CompositeAnim::Child(const_cast<uint8_t*>(block), i);
    if (!budget.Spend("CompositeAnim::Check") || !CheckNested(child, bounds, budget)) {
      QXGL::Print(0, "CompositeAnim::Check - child %u refused\n", i);
      return false;
    }
  }
  // Lowered on success alone: a refusal is passed straight up through every level, so the budget
  // is not used again.
  --budget.depth;
  return true;
}

bool CheckNested(const uint8_t* block, const DataBounds& bounds, CheckBudget& budget) {
  // The type is read from the block's header, so the header must lie within bounds before the
  // switch.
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
    // These types need room for their object in front of the block as well as a valid block,
    // because InPlace writes there.
    case kShortQuatAnim: return CheckObjectRoom(block, bounds) && ShortQuatAnim::Check(block, bounds);
    case kShortVecTrack: return CheckObjectRoom(block, bounds) && ShortVecTrack::Check(block, bounds);
    case kEventTrack: return EventTrack::Check(block, bounds);
    case kDeltaFrameScalar:
    case kDeltaFrameQuat:
    case kDeltaKeyScalar:
    case kDeltaKeyQuat: return DeltaAnim::Check(block, bounds);
    case kCompositeAnim: return CheckComposite(block, bounds, budget);
    default:
      QXGL::Print(0, "QXGLAnim::CheckBlock - type %u is not a data block type\n", type);
      return false;
  }
}

// The preparation a block needs once: key-frame codes bound, objects of types
// 22 and 23 made in their rooms, a composite's children prepared, the last
// first. Blocks that do not fit are left for the check to refuse.
void FixUpNested(uint8_t* block, const DataBounds& bounds, CheckBudget& budget) {
  // Preparation runs before the block has been checked as a whole, so each case that goes on to
  // build an object or walk children makes a check of its own first. It reports nothing itself;
  // the verdict comes from CheckBlock afterwards.
  if (bounds.BytesAt(block) < 4) return;
  switch (Read16(block)) {
    case kKeyFrameAnim: KeyFrameAnim::FixUp(block, bounds); return;
    case kShortQuatAnim:
      if (!ShortQuatAnim::Check(block, bounds) || !CheckObjectRoom(block, bounds)) return;
      // A quaternion block can have a vector block of its own, which gets its object in its own
      // room before the quaternion object is made.
      if (uint8_t* vectors = ShortQuatAnim::VectorBlock(block)) InPlace(vectors);
      InPlace(block);
      return;
    case kShortVecTrack:
      if (CheckObjectRoom(block, bounds)) InPlace(block);
      return;
    case kCompositeAnim:
      if (!CompositeAnim::CheckHeader(block, bounds)) return;
      ++budget.depth;
      // The unsigned index is tested before it is lowered, so 3 children are visited as 2, 1, 0
      // and a composite without children skips the loop.
      for (uint32_t i = CompositeAnim::ChildCount(block); i-- > 0;) {
        // CheckBlock applies the same limits from a fresh budget, so data that runs out of budget
        // here is refused there.
        if (!budget.Spend("QXGLAnim::Pool::FixUpData")) return;
        FixUpNested(CompositeAnim::Child(block, i), bounds, budget);
      }
      --budget.depth;
      return;
    default: return;
  }
}

}  // namespace

// Indexed by type number. SizeOf is constexpr, so the table is filled before any run-time
// initialiser could ask for a size.
const uint32_t kObjectSizes[kTypeCount] = {
    SizeOf(0),  SizeOf(1),  SizeOf(2),  SizeOf(3),  SizeOf(4),  SizeOf(5),  SizeOf(6),  SizeOf(7),
    SizeOf(8),  SizeOf(9),  SizeOf(10), SizeOf(11), SizeOf(12), SizeOf(13), SizeOf(14), SizeOf(15),
    SizeOf(16), SizeOf(17), SizeOf(18), SizeOf(19), SizeOf(20), SizeOf(21), SizeOf(22), SizeOf(23)};

bool CheckBlock(const uint8_t* block, const DataBounds& bounds) {
  CheckBudget budget;
  return CheckNested(block, bounds, budget);
}

// Gives an object without data; CreateCheckedObject follows with SetData. The classes that take
// this pool in their constructor receive it here. Types 22 and 23 made this way start with an
// empty Kept, as there is no room to read one from.
AnimObject* Pool::CreateByType(uint32_t type) {
  void* block = AllocObject(type);
  if (!block) return nullptr;
  switch (type) {
    case kKeyFrameAnim: return new (block) KeyFrameAnim();
    case kEventTrack: return new (block) EventTrack();
    case kFloatTrackSet: return new (block) FloatTrackSet();
    case kTimeWrapAnim: return new (block) TimeWrapAnim();
    case kSequenceAnim: return new (block) SequenceAnim();
    case kAnimGroup: return new (block) AnimGroup();
    case kCrossFadeAnim: return new (block) CrossFadeAnim();
    case kMirrorAnim: return new (block) MirrorAnim();
    case kLocoBlendAnim: return new (block) LocoBlendAnim(this);
    case kLocoCycleAnim: return new (block) LocoCycleAnim();
    case kDeltaFrameScalar:
    case kDeltaFrameQuat:
    case kDeltaKeyScalar:
    case kDeltaKeyQuat: return new (block) DeltaAnim(type, this);
    case kAngleTrack: return new (block) AngleTrack();
    case kCompositeAnim: return new (block) CompositeAnim(this);
    case kStateTrack: return new (block) StateTrack();
    case kQuatXyzStream: return new (block) QuatXyzStream(this);
    case kQuatStream: return new (block) QuatStream(this);
    case kAxisRotStream: return new (block) AxisRotStream(this);
    case kVectorStream: return new (block) VectorStream(this);
    case kScalarStream: return new (block) ScalarStream(this);
    case kShortQuatAnim: return new (block) ShortQuatAnim(ShortTrack::Kept{});
    default: return new (block) ShortVecTrack(ShortTrack::Kept{});
  }
}

// Trusts the block's type and layout, so CheckBlock must have accepted it. For types 22 and 23 the
// pool is not used, and the object lives exactly as long as the data. Making one again from the
// same block builds over the earlier object at the same address, so a block of these types has one
// object at a time, with cursor and frame rate carried over.
AnimObject* CreateCheckedObject(Pool* pool, const uint8_t* block) {
  const uint32_t type = Read16(block);
  AnimObject* object;
  if (type == kShortQuatAnim || type == kShortVecTrack) {
    uint8_t* writable = const_cast<uint8_t*>(block);
    if (type == kShortQuatAnim) {
      if (uint8_t* vectors = ShortQuatAnim::VectorBlock(writable)) InPlace(vectors);
    }
    object = InPlace(writable);
  } else {
    object = pool->CreateByType(type);
    if (!object) return nullptr;
  }
  object->SetData(block);
  return object;
}

// Null data or null bounds are refused with the same message as a block that fails its check.
AnimObject* Pool::CreateFromData(const void* data, const DataBounds* bounds) {
  const uint8_t* block = static_cast<const uint8_t*>(data);
  if (!block || !bounds || !CheckBlock(block, *bounds)) {
    QXGL::Print(0, "QXGLAnim::Pool::CreateFromData - block refused\n");
    return nullptr;
  }
  return CreateCheckedObject(this, block);
}

void Pool::DestroyObject(AnimObject* object) {
  if (!object) return;
  // Read before the destructor runs, since the object can no longer be asked afterwards and
  // FreeObject needs the type.
  const uint32_t type = object->Type();
  // Their memory is part of the data block, so giving it to the pool would hand out storage the
  // pool does not own.
  if (type == kShortQuatAnim || type == kShortVecTrack) return;
  object->~AnimObject();
  FreeObject(type, object);
}

// The check comes last, so its result describes the block as it stands after the preparation.
bool Pool::FixUpData(void* data, const DataBounds& bounds) {
  uint8_t* block = static_cast<uint8_t*>(data);
  CheckBudget budget;
  FixUpNested(block, bounds, budget);
  return CheckBlock(block, bounds);
}

}  // namespace QXGLAnim
