#pragma once
// Effect objects: for one render method, the device states each technique
// and each of its passes sets (texture bindings, texture-stage blocks, fields
// of the state block, shaders), read from the method's effect description.
// Every technique is tested against the device once, when the object is
// built, and each technique slot gets the first technique the device can run.
//
// The description is a run of 32-bit words:
//   slot count, (unread), declaration length N, N declaration tokens,
//   technique count T, T techniques;
//   technique: (unread), slot, count A, count B, A + B assignments,
//              pass count P, P passes;
//   pass:      (unread), count A, count B, (unread), A + B + 3 assignments;
//   assignment, by its kind word:
//     3 stage binding            bind the run's texture binding to a stage
//     4 <137-word block>         apply a texture-stage block
//     5 offset value             store value in a field of the state block
//     6 N <N words>              vertex shader over the declaration (N 0: none)
//     7 N <N words>              pixel shader (N 0: none)
//     8 N format <N - 1 words>   fixed-function vertex format
//     other                      the kind word alone, nothing set
// Main thread only.

#include <cstddef>
#include <cstdint>

namespace QXGL {

class GeoPrimState;
class TAR;

// One assignment. first: the stage (kind 3) or the field's byte offset
// (kind 5); second: the binding (kind 3) or the value (kind 5); object: the
// texture-stage block (kind 4) or the shader object (kinds 6, 7, 8).
struct ETTStateAssignment {
  enum Kind : uint32_t {
    kTextureBinding = 3,
    kTextureStageBlock = 4,
    kStateField = 5,
    kVertexShader = 6,
    kPixelShader = 7,
    kFixedVertexFormat = 8,
  };
  uint32_t kind = 0;
  uint32_t first = 0;
  uint32_t second = 0;
  void* object = nullptr;
  // Kind 7: a shader the device cannot run (never set, never released).
  bool unusable = false;
};

class ETTPass {
 public:
  ETTPass() = default;
  ~ETTPass();
  ETTPass(const ETTPass&) = delete;
  ETTPass& operator=(const ETTPass&) = delete;

  int32_t mAssignmentCount = 0;
  ETTStateAssignment* mpStateAssignments = nullptr;
};

class ETTTechnique {
 public:
  ETTTechnique() = default;
  ~ETTTechnique();
  ETTTechnique(const ETTTechnique&) = delete;
  ETTTechnique& operator=(const ETTTechnique&) = delete;

  int32_t mAssignmentCount = 0;
  ETTStateAssignment* mpStateAssignments = nullptr;
  int32_t mPassCount = 0;
  ETTPass* mpPasses = nullptr;
  int32_t mSlot = 0;
};

class ETTObject {
 public:
  // Builds the object from a description of at most words words: reads it,
  // validates every technique against the current device and selects from
  // slot 0. A description the reader refuses (counts or lengths past its
  // end or out of range) is reported and leaves an object with no slots and
  // no techniques.
  ETTObject(const uint32_t* description, size_t words);
  ~ETTObject();
  ETTObject(const ETTObject&) = delete;
  ETTObject& operator=(const ETTObject&) = delete;

  // True when the description was read whole.
  bool IsBuilt() const { return built; }

  // For each slot from firstSlot on: the first valid technique at or after
  // the running position (none: -1); the position then moves to the first
  // technique that serves the next slot.
  void SelectTechniques(int32_t firstSlot);
  // The technique chosen for the slot, or -1 (also for a slot out of range).
  int32_t GetSelectedTechniqueIndex(int32_t slot) const;
  ETTTechnique* GetSelectedTechnique(int32_t slot) const;

  // The slot a render-method run uses (set by each run).
  void SetSlotInUse(int32_t slot) { mSlotInUse = slot; }
  int32_t GetSlotInUse() const { return mSlotInUse; }
  int32_t GetSlotCount() const { return mSlotCount; }
  int32_t GetTechniqueCount() const { return mTechniqueCount; }
  ETTTechnique* GetTechnique(int32_t index) const;
  bool IsTechniqueValid(int32_t index) const;

  // Applies the own assignments of the technique selected for the slot in
  // use and gives its pass count; false (count 0) when the slot has none.
  bool Begin(uint32_t& passCount, GeoPrimState* state);
  // Applies the assignments of that pass of the technique selected for the
  // slot in use; nothing for a pass out of range.
  void Pass(uint32_t pass, GeoPrimState* state);

  // The declaration every vertex shader of the effect is made with.
  const uint32_t* GetVertexShaderDecl() const { return mVertexShaderDecl; }
  int32_t GetVertexShaderDeclLength() const { return mVertexShaderDeclLength; }

 private:
  uint32_t* mVertexShaderDecl = nullptr;
  int32_t mVertexShaderDeclLength = 0;
  int32_t mTechniqueCount = 0;
  uint8_t* mpTechniqueValid = nullptr;
  ETTTechnique* mpTechniques = nullptr;
  ETTTechnique** mppSelectedTechnique = nullptr;
  int32_t* mpSelectedTechniqueIndices = nullptr;
  int32_t mSlotCount = 0;
  int32_t mSlotInUse = 0;
  bool built = false;
};

// Applies count assignments to the device and to the state block given;
// texture-stage blocks only for a pass's assignments.
void ApplyStateAssignments(const ETTStateAssignment* assignments, int32_t count, GeoPrimState* state, bool pass);

// The texture bindings of a render-method run: its texture instructions fill
// them and every run clears them; kind-3 assignments bind from them.
constexpr uint32_t kTextureBindingCount = 8;
TAR* GetTextureBinding(uint32_t binding);
void SetTextureBinding(uint32_t binding, TAR* texture);
void ClearTextureBindings();

}  // namespace QXGL
