#pragma once
// The channels of one animation as they lie in a module (CompositeAnim, type 15).
//   offset 4   32-bit address of the animation's property table, or 0
//   offset 8   n children (16 bits); offset 10: duration in frames (16 bits)
//   offset 12  n 32-bit addresses of the children's data blocks (any data
//              type, composites included)
// The children's objects are made on the first operation that needs them and
// every operation goes to them from the last child to the first; while the
// frame rate is on, times are multiplied by the "FPS" factor.

#include "anim/pool/pool.h"

namespace QXGLAnim {

// The most children a composite may have: their objects' array is one pool block.
constexpr uint32_t kMaxCompositeChildren = static_cast<uint32_t>(kLargestAlloc) / sizeof(AnimObject*);

class CompositeAnim : public AnimObject {
 public:
  explicit CompositeAnim(Pool* pool) : AnimObject(kCompositeAnim), pool(pool) {}
  ~CompositeAnim() override { DestroyChildren(); }

  // The header, the property table and the child list lie within bounds; the
  // children are the caller's to check (each address is one it may read).
  static bool CheckHeader(const uint8_t* block, const DataBounds& bounds);
  static uint32_t ChildCount(const uint8_t* block) { return Read16(block + 8); }
  static uint8_t* Child(uint8_t* block, uint32_t i) { return const_cast<uint8_t*>(ReadPointer(block + 12 + 4 * i)); }

  void SetData(const uint8_t* block) override;
  void SetUseFrameRate(bool on) override { frameRate.Switch(on, data ? ReadPointer(data + 4) : nullptr); }
  void Evaluate(float previous, float time, const Target& target) override;
  bool GetDuration(float* frames) const override;
  bool Sample(float time, const Pose& pose, const BoneMask* mask) override;
  bool ValueAt(float time, float* value) override;
  bool EvaluateAt(float time, const Pose& pose) override;
  bool GetDirection(float time, float* x, float* z) override;
  bool FireEvents(float previous, float time, void* const* handlers, void* context) override;
  bool SampleRecord(float time, const Target& record) override;
  bool FindRecordTime(RecordTest test, void* context, float time, float* out) override;
  const void* CheckData() const override;
  const void* GetProperties() const override { return data ? ReadPointer(data + 4) : nullptr; }

 private:
  // The children's objects, made when first needed; false when they could not be.
  bool CreateChildren() const;
  void DestroyChildren();
  // The array is a pool block, only 4-byte aligned.
  AnimObject* ChildObject(uint32_t i) const;
  // Calls each child, last first; true when any answered true.
  template <typename Call>
  bool AnyChild(Call call);

  Pool* pool;
  mutable uint8_t* children = nullptr;
  FrameRate frameRate;
};

}  // namespace QXGLAnim
