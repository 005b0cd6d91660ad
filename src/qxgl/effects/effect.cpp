/*
 * Builds an effect from a description made of 32-bit words and applies it to the device.
 * DescriptionReader goes over the words twice: a checking pass that makes nothing, then a building
 * pass that creates techniques, passes and state assignments. Each technique is tried on the
 * device once it is built and marked valid or not, and SelectTechniques then looks for a valid one
 * for each slot. Begin applies the chosen technique's assignments and gives its pass count, and
 * Pass applies those of one pass; texture assignments look up the shared binding table at that
 * moment.
 */
#include "qxgl/effects/effect.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "host/d3d8/direct3d.h"
#include "platform/runtime/byte_cursor.h"
#include "qxgl/buffers/buffer_manager.h"
#include "qxgl/caps/caps.h"
#include "qxgl/caps/vendor_quirks.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/device/device.h"
#include "qxgl/device/device_context.h"
#include "qxgl/effects/effect_validation.h"
#include "qxgl/state/device_cache.h"
#include "qxgl/state/geo_prim_state.h"
#include "qxgl/state/texture_stage_block.h"
#include "qxgl/textures/fail_shape.h"
#include "qxgl/textures/tar.h"

namespace QXGL {
namespace {

// ReadShader looks for this word anywhere within a shader's stated length, not just in its last
// place.
constexpr uint32_t kShaderEnd = 0x0000FFFFu;
// A description holds the whole block as raw words that are copied straight into the struct, so
// the struct's size (137 words, 548 bytes) is part of the description's format.
constexpr uint32_t kBlockWords = sizeof(TextureStageBlock) / 4;
static_assert(kBlockWords == 137);
// More slots than any render method has: a larger count is a broken description.
constexpr uint32_t kMaxSlots = 256;
// GeoPrimState as a description addresses it: 17 words.
constexpr uint32_t kStateFieldBytes = 17 * 4;

// Compared with the caps record's vendorAndDevice. On this adapter pixel shaders are marked
// unusable, and a pass that still has a pixel shader bound is turned down.
constexpr uint32_t kNoPixelShaderAdapter = 0x10390330;

// Plain pointers shared by all effects; replacing or clearing an entry does not free the texture.
TAR* textureBindings[kTextureBindingCount] = {};

// Null means either a count of zero or less or no memory, so callers must look at the count to
// tell the two apart. Elements are value-initialised: pointers and bytes start at zero.
template <typename T>
T* AllocArray(int32_t count, const char* tag) {
  if (count <= 0) return nullptr;
  void* memory = Alloc(sizeof(T) * static_cast<std::size_t>(count), tag);
  if (!memory) return nullptr;
  T* array = static_cast<T*>(memory);
  for (int32_t i = 0; i < count; ++i) new (array + i) T();
  return array;
}

// The count must be the one the array was allocated with, since it gives both the destructor calls
// and the size passed to Free. The pointer is nulled, so a second call does nothing.
template <typename T>
void FreeArray(T*& array, int32_t count) {
  if (!array) return;
  for (int32_t i = 0; i < count; ++i) array[i].~T();
  Free(array, sizeof(T) * static_cast<std::size_t>(count));
  array = nullptr;
}

// The kind decides how an object is given back: a stage block is plain memory from Alloc, while
// shaders are released through their own classes. Assignments that never got an object, as in a
// partly read array, are skipped.
void ReleaseAssignments(ETTStateAssignment*& assignments, int32_t count) {
  for (int32_t i = 0; assignments && i < count; ++i) {
    ETTStateAssignment& a = assignments[i];
    if (!a.object) continue;
    switch (a.kind) {
      case ETTStateAssignment::kTextureStageBlock: Free(a.object, sizeof(TextureStageBlock)); break;
      case ETTStateAssignment::kVertexShader:
      case ETTStateAssignment::kFixedVertexFormat: static_cast<VertexShaderObject*>(a.object)->Release(); break;
      case ETTStateAssignment::kPixelShader:
        if (!a.unusable) static_cast<PixelShaderObject*>(a.object)->Release();
        break;
      default: break;
    }
    a.object = nullptr;
  }
  FreeArray(assignments, count);
}

bool HasWord(const uint32_t* words, uint32_t count, uint32_t word) {
  return std::find(words, words + count, word) != words + count;
}

// Reads a description word by word. A first pass (building false) only
// checks every count and length against the words there are, allocating
// nothing and making no objects; the second builds the objects from a
// description the first pass accepted.
class DescriptionReader {
 public:
  // The caps are kept by reference and must outlive the reader.
  DescriptionReader(const uint32_t* words, std::size_t count, bool building, const D3D8::Caps& caps,
                    uint32_t adapter)
      : cursor(words, count * 4), building(building), caps(caps), adapter(adapter) {}

  ByteCursor cursor;

  uint32_t Word() { return cursor.le32(); }
  // The result points into the description itself, not at a copy, so it lasts only as long as the
  // caller's words do.
  const uint32_t* Words(uint32_t count) {
    return reinterpret_cast<const uint32_t*>(cursor.take(static_cast<std::size_t>(count) * 4));
  }
  // A count that the words left could hold at minWords words an item.
  bool CountFits(uint64_t count, uint32_t minWords) const {
    // With 20 bytes left there are 5 words, so one item of 5 words fits and two do not. The 64-bit
    // product keeps a huge count from wrapping round to a small one.
    return count * minWords <= cursor.remaining() / 4;
  }
  // Only the first refusal is printed: it fails the cursor, so the callers that refuse in turn on
  // the way out stay silent. The result is false in every case, so it can be returned directly.
  bool Refuse(const char* what) {
    if (cursor.ok())
      Print(0, "ETTObject::ETTObject - %s at word %zu of %zu\n", what, cursor.position() / 4, cursor.size() / 4);
    cursor.fail();
    return false;
  }

  // When an assignment is refused midway, those already stored keep their objects until the owning
  // pass or technique is destroyed.
  bool ReadAssignments(ETTStateAssignment* out, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
      if (!ReadAssignment(out ? out + i : nullptr)) return false;
    return true;
  }

  // Set by ReadHeader before any assignment is read, because vertex shaders are checked against it
  // and created with it.
  const uint32_t* declaration = nullptr;
  uint32_t declarationLength = 0;

 private:
  // Works on a local assignment and stores it only at the end, so a refused one never reaches the
  // array. A kind the switch does not list takes up just its own word and is kept without an
  // object.
  bool ReadAssignment(ETTStateAssignment* out) {
    const uint32_t kind = Word();
    if (!cursor.ok()) return Refuse("assignment past the end");
    ETTStateAssignment a;
    a.kind = kind;
    switch (kind) {
      case ETTStateAssignment::kTextureBinding:
        a.first = Word();
        a.second = Word();
        break;
      case ETTStateAssignment::kTextureStageBlock: {
        const uint32_t* block = Words(kBlockWords);
        if (!block) return Refuse("texture-stage block past the end");
        if (building) {
          void* copy = Alloc(sizeof(TextureStageBlock), "ETTStateAssignment texture-stage block");
          if (!copy) return Refuse("no room for a texture-stage block");
          std::memcpy(copy, block, sizeof(TextureStageBlock));
          a.object = copy;
        }
        break;
      }
      case ETTStateAssignment::kStateField:
        a.first = Word();
        a.second = Word();
        // The offset is in bytes and must name a whole word: 0, 4 and so on up to 64, the last of
        // the 17. Testing the cursor first lets a description that ran out be reported as that,
        // not as a bad offset.
        if (cursor.ok() && (a.first % 4 != 0 || a.first >= kStateFieldBytes))
          return Refuse("state-block field offset out of range");
        break;
      case ETTStateAssignment::kVertexShader: {
        uint32_t length = 0;
        const uint32_t* function = nullptr;
        if (!ReadShader(length, function)) return false;
        // A length of zero is accepted and leaves the object null; applying the assignment then
        // passes that null to SetVertexShader.
        if (length == 0) break;
        if (!HasWord(declaration, declarationLength, D3D8::D3DVSD_END))
          return Refuse("vertex shader over a declaration without its end token");
        if (building) a.object = VertexShaderObject::Create(declaration, function, length);
        break;
      }
      case ETTStateAssignment::kPixelShader: {
        uint32_t length = 0;
        const uint32_t* function = nullptr;
        if (!ReadShader(length, function)) return false;
        if (length == 0) break;
        // The low 16 bits of both version words hold major and minor: shader 0xFFFF0103 gives
        // 0x0103, which is above 0x0101 from caps of 0xFFFF0101, so it is unusable. Reading
        // function[0] relies on the zero length having left the case above.
        a.unusable = (function[0] & 0xFFFF) > (caps.PixelShaderVersion & 0xFFFF) || adapter == kNoPixelShaderAdapter;
        if (building && !a.unusable) a.object = PixelShaderObject::Create(function);
        break;
      }
      case ETTStateAssignment::kFixedVertexFormat: {
        // Only the first word is used as the format; the others are stepped over so that the next
        // assignment starts in the right place.
        const uint32_t length = Word();
        if (cursor.ok() && length == 0) return Refuse("fixed vertex format without its format word");
        const uint32_t* words = cursor.ok() ? Words(length) : nullptr;
        if (!words) return Refuse("fixed vertex format past the end");
        if (building) a.object = VertexShaderObject::CreateFixed(words[0]);
        break;
      }
      default: break;
    }
    if (out) *out = a;
    return cursor.ok() || Refuse("assignment past the end");
  }

  // A shader's length and function words, which must hold its end token.
  bool ReadShader(uint32_t& length, const uint32_t*& function) {
    length = Word();
    function = cursor.ok() ? Words(length) : nullptr;
    if (!cursor.ok()) return Refuse("shader past the end");
    if (length && !HasWord(function, length, kShaderEnd)) return Refuse("shader without its end token");
    return true;
  }

  bool building;
  const D3D8::Caps& caps;
  uint32_t adapter;
};

// Reads the counts of a technique's or pass's assignments and the
// assignments themselves: into a new array given through out when building,
// otherwise only checked and stepped over (out null).
bool ReadAssignmentBlock(DescriptionReader& reader, uint32_t extra, int32_t* count, ETTStateAssignment** out,
                         const char* tag, bool skipWordBetween) {
  // The counts are added in 64 bits: 0xFFFFFFFF and 2 would wrap to 1 in 32 bits and slip through
  // the size check below.
  const uint64_t a = reader.Word();
  const uint64_t b = reader.Word();
  if (skipWordBetween) reader.Word();
  if (!reader.cursor.ok()) return reader.Refuse("assignment counts past the end");
  const uint64_t total = a + b + extra;
  if (!reader.CountFits(total, 1)) return reader.Refuse("assignment count past the end");
  ETTStateAssignment* array = nullptr;
  if (out && total > 0) {
    // The array and its count go to the owner before the contents are read, so its destructor can
    // release whatever was built if a later assignment is refused.
    array = AllocArray<ETTStateAssignment>(static_cast<int32_t>(total), tag);
    if (!array) return reader.Refuse("no room for the assignments");
    *out = array;
    *count = static_cast<int32_t>(total);
  }
  return reader.ReadAssignments(array, static_cast<uint32_t>(total));
}

// A pass record; pass is null when only checking.
bool ReadPass(DescriptionReader& reader, ETTPass* pass) {
  reader.Word();  // not read
  // The three extra assignments are not part of the stored counts: counts of 1 and 2 mean that 6
  // assignments follow. The word skipped between the counts and the assignments is not used.
  return ReadAssignmentBlock(reader, 3, pass ? &pass->mAssignmentCount : nullptr,
                             pass ? &pass->mpStateAssignments : nullptr, "ETTPass::mpStateAssignments", true);
}

// A technique record; technique is null when only checking.
bool ReadTechnique(DescriptionReader& reader, ETTTechnique* technique) {
  reader.Word();  // not read
  const int32_t slot = static_cast<int32_t>(reader.Word());
  if (technique) technique->mSlot = slot;
  if (!ReadAssignmentBlock(reader, 0, technique ? &technique->mAssignmentCount : nullptr,
                           technique ? &technique->mpStateAssignments : nullptr, "ETTTechnique::mpStateAssignments",
                           false))
    return false;
  const uint32_t passes = reader.Word();
  if (!reader.cursor.ok()) return reader.Refuse("pass count past the end");
  // A pass is at least 4 words and 3 assignments.
  if (!reader.CountFits(passes, 7)) return reader.Refuse("pass count past the end");
  // The checking pass has nowhere to keep passes, but must still step over each one to reach the
  // next technique.
  if (!technique) {
    for (uint32_t i = 0; i < passes; ++i)
      if (!ReadPass(reader, nullptr)) return false;
    return true;
  }
  if (passes == 0) return true;
  technique->mpPasses = AllocArray<ETTPass>(static_cast<int32_t>(passes), "ETTTechnique::mpPasses");
  if (!technique->mpPasses) return reader.Refuse("no room for the passes");
  // Set before the passes are read, so that the destructor covers the whole array even when
  // reading stops early.
  technique->mPassCount = static_cast<int32_t>(passes);
  for (uint32_t i = 0; i < passes; ++i)
    if (!ReadPass(reader, &technique->mpPasses[i])) return false;
  return true;
}

// Reads the header: the slot count and the declaration.
bool ReadHeader(DescriptionReader& reader, uint32_t& slots) {
  // The limit on slots matters because no words in the description back this count, so CountFits
  // could not catch a huge one.
  slots = reader.Word();
  reader.Word();  // not read
  const uint32_t length = reader.Word();
  if (!reader.cursor.ok()) return reader.Refuse("header past the end");
  if (slots > kMaxSlots) return reader.Refuse("slot count out of range");
  reader.declaration = reader.Words(length);
  if (!reader.cursor.ok()) return reader.Refuse("declaration past the end");
  reader.declarationLength = length;
  return true;
}

// Whether the device accepts the pass: the fallback texture on every stage
// it can texture at once, a default state block, every assignment of the
// technique and the pass applied, then the device's own validation.
bool DeviceAcceptsPass(const ETTTechnique& technique, const ETTPass& pass, const EffectValidationContext& context,
                       TAR* fallback) {
  // Without a device no pass is accepted, so a technique with passes cannot become valid.
  D3D8::Device* device = GetD3DDevice();
  if (!device) return false;
  if (fallback) {
    const uint32_t stages = std::min<uint32_t>(context.caps.MaxSimultaneousTextures, kStageCount);
    for (uint32_t stage = 0; stage < stages; ++stage) {
      // One texture object serves all the stages: its stage field is changed before each Apply.
      fallback->stage = static_cast<int32_t>(stage);
      fallback->Apply();
    }
  }
  GeoPrimState state;
  // State fields gather in the local state and reach the device together in state.Apply. The pass
  // comes after the technique, so its value wins where both set the same field. The last argument
  // is what keeps a technique's own texture-stage blocks from being applied.
  ApplyStateAssignments(technique.mpStateAssignments, technique.mAssignmentCount, &state, false);
  ApplyStateAssignments(pass.mpStateAssignments, pass.mAssignmentCount, &state, true);
  state.Apply();
  if (context.adapter == kNoPixelShaderAdapter && GetPixelShader() != 0) return false;
  uint32_t passes = 0;
  D3D8::Result result = device->ValidateDevice(&passes);
  // A lost device says nothing about the pass, so validation is tried once more, after
  // OnLostDevice when the current context is a window context. The second result stands, whatever
  // it is.
  if (result == D3D8::D3DERR_DEVICELOST) {
    Device* owner = GetDevice();
    RenderContext* current = owner ? owner->GetCurrentContext() : nullptr;
    if (current && current->GetKind() == RenderContext::kWindowContext)
      static_cast<DeviceContext*>(current)->OnLostDevice();
    result = device->ValidateDevice(&passes);
  }
  // ValidateDevice reports how many rendering passes the current state would need. One that has to
  // be split into two does not count as accepted.
  return result == D3D8::D3D_OK && passes == 1;
}

// Each list of assignments is checked before the device test applies it. A technique without
// passes never reaches that test and is judged by its own assignments alone.
bool TechniqueIsValid(const ETTTechnique& technique, const EffectValidationContext& context, TAR* fallback) {
  for (int32_t i = 0; i < technique.mAssignmentCount; ++i)
    if (!AssignmentIsValid(technique.mpStateAssignments[i], context)) return false;
  for (int32_t p = 0; p < technique.mPassCount; ++p) {
    const ETTPass& pass = technique.mpPasses[p];
    for (int32_t i = 0; i < pass.mAssignmentCount; ++i)
      if (!AssignmentIsValid(pass.mpStateAssignments[i], context)) return false;
    if (!DeviceAcceptsPass(technique, pass, context, fallback)) return false;
  }
  return true;
}

// The device back to a known state after a technique's test.
void ResetAfterValidation(const D3D8::Caps& caps) {
  // Each technique is thus tested from the same start, not on top of shaders, stages and textures
  // left by the one before. Unbinding also takes the fallback texture off these stages before the
  // constructor deletes it.
  ResetGeoPrimStateShadows();
  ResetTextureStageStates();
  ClearPixelShader();
  ResetDeviceCaches();
  const uint32_t stages = std::min<uint32_t>(caps.MaxTextureBlendStages, kStageCount);
  for (uint32_t stage = 0; stage < stages; ++stage) UnbindStageTexture(stage);
}

// Maps the description's word positions to members by hand, so the struct's own layout need not
// match. Offset 60 is word 15, patchSegments, whose bits are copied without conversion. The
// one-byte flags keep only the low byte: 0x100 is stored as 0.
void StoreStateField(GeoPrimState& state, uint32_t offset, uint32_t value) {
  const int32_t word = static_cast<int32_t>(value);
  switch (offset / 4) {
    case 0: state.primitiveType = word; break;
    case 1: state.shading = word; break;
    case 2: state.cullEnable = static_cast<uint8_t>(value); break;
    case 3: state.cullDirection = word; break;
    case 4: state.depthTestMethod = word; break;
    case 5: state.alphaBlendMode = word; break;
    case 6: state.alphaTestEnable = static_cast<uint8_t>(value); break;
    case 7: state.alphaCompareValue = word; break;
    case 8: state.alphaTestMethod = word; break;
    case 9: state.textureEnable = static_cast<uint8_t>(value); break;
    case 10: state.transparencyMethod = word; break;
    case 11: state.fillMode = word; break;
    case 12: state.blendOperation = word; break;
    case 13: state.sourceBlend = word; break;
    case 14: state.destinationBlend = word; break;
    case 15: std::memcpy(&state.patchSegments, &value, sizeof value); break;
    case 16: state.zWriteEnable = word; break;
    default: break;
  }
}

}  // namespace

ETTPass::~ETTPass() { ReleaseAssignments(mpStateAssignments, mAssignmentCount); }

// Freeing the passes runs each ETTPass destructor, which releases that pass's own assignments.
ETTTechnique::~ETTTechnique() {
  ReleaseAssignments(mpStateAssignments, mAssignmentCount);
  FreeArray(mpPasses, mPassCount);
}

ETTObject::ETTObject(const uint32_t* description, std::size_t words) {
  const CapsRecord* record = CurrentCaps();
  D3D8::Caps caps{};
  EffectValidationContext context{};
  // Without a caps record the versions stay zero: pixel shaders of version 1.1 and up are then
  // unusable, and validation runs with software vertex processing.
  if (record) {
    caps = record->caps;
    context.adapter = record->vendorAndDevice;
  }
  context.caps = caps;

  // Check the whole description before anything is made from it.
  {
    // A null description is read as zero words, so the header check turns it down.
    DescriptionReader check(description, description ? words : 0, false, caps, context.adapter);
    uint32_t slots = 0;
    if (!ReadHeader(check, slots)) return;
    const uint32_t techniques = check.Word();
    // A technique takes at least 5 words: one unread, its slot, two assignment counts and its pass
    // count.
    if (!check.cursor.ok() || !check.CountFits(techniques, 5)) {
      check.Refuse("technique count past the end");
      return;
    }
    for (uint32_t t = 0; t < techniques; ++t)
      if (!ReadTechnique(check, nullptr)) return;
  }

  DescriptionReader reader(description, words, true, caps, context.adapter);
  uint32_t slots = 0;
  // The result can be ignored because the same words have just passed the same check; from here on
  // only a lack of memory can make the reader refuse.
  ReadHeader(reader, slots);
  mSlotCount = static_cast<int32_t>(slots);
  mppSelectedTechnique = AllocArray<ETTTechnique*>(mSlotCount, "ETTObject::mppSelectedTechnique");
  if (reader.declarationLength) {
    mVertexShaderDecl = static_cast<uint32_t*>(Alloc(reader.declarationLength * 4, "ETTObject::mVertexShaderDecl"));
    if (mVertexShaderDecl) {
      std::memcpy(mVertexShaderDecl, reader.declaration, reader.declarationLength * 4);
      mVertexShaderDeclLength = static_cast<int32_t>(reader.declarationLength);
      // Shaders are now created from the effect's own copy, which stays until the effect is
      // destroyed.
      reader.declaration = mVertexShaderDecl;
    }
  }
  const int32_t techniques = static_cast<int32_t>(reader.Word());
  mpTechniques = AllocArray<ETTTechnique>(techniques, "ETTObject::mpTechniques");
  mpTechniqueValid = AllocArray<uint8_t>(techniques, "ETTObject::mpTechniqueValid");
  if ((mSlotCount && !mppSelectedTechnique) || (techniques && (!mpTechniques || !mpTechniqueValid)) ||
      (reader.declarationLength && !mVertexShaderDecl)) {
    Print(0, "ETTObject::ETTObject - no room for the effect\n");
    // The local count is used because mTechniqueCount is not set yet. Everything is freed and
    // nulled here, so the destructor finds nothing left to free.
    FreeArray(mpTechniques, techniques);
    FreeArray(mpTechniqueValid, techniques);
    FreeArray(mppSelectedTechnique, mSlotCount);
    if (mVertexShaderDecl) Free(mVertexShaderDecl, reader.declarationLength * 4);
    mVertexShaderDecl = nullptr;
    mVertexShaderDeclLength = 0;
    mSlotCount = 0;
    return;
  }
  mTechniqueCount = techniques;

  // Adapters whose vertex shaders do not work validate with software vertex processing.
  const bool software = HasBrokenVertexShaders(context.adapter) || (caps.VertexShaderVersion >> 8 & 0xFF) < 1;
  // The major version is the second-lowest byte: 0xFFFE0101 gives 1 and keeps hardware processing,
  // unless the adapter is listed as broken. The setting holds only for the tests and is switched
  // off after them.
  DeviceContext::SetSoftwareVertexProcessing(software);
  TAR* fallback = GetD3DDevice() ? TAR::CreateFromShape(FailShape()) : nullptr;
  // A shader left bound by earlier drawing must not count as the first
  // technique's own.
  ClearPixelShader();
  // The stages as the draws before left them: untextured draws set no stages
  // of their own, and the reset below leaves a first stage that reads the
  // texture (opaque white when none is bound), which would drop their alpha.
  const TextureStageBlock drawnStages = CachedTextureStages();
  for (int32_t t = 0; t < mTechniqueCount; ++t) {
    // A technique left partly built (no room) is never valid.
    const bool whole = ReadTechnique(reader, &mpTechniques[t]);
    // Techniques are read one after another from the same cursor, so once one has been refused the
    // later ones are not valid either.
    mpTechniqueValid[t] = whole && TechniqueIsValid(mpTechniques[t], context, fallback) ? 1 : 0;
    ResetAfterValidation(caps);
  }
  if (fallback) TAR::Delete(fallback);
  drawnStages.Apply();
  DeviceContext::SetSoftwareVertexProcessing(false);

  // If this allocation fails, SelectTechniques returns at once and the selected pointers keep
  // their starting nulls, so Begin finds no technique.
  mpSelectedTechniqueIndices = AllocArray<int32_t>(mSlotCount, "ETT Selected Techinque Indices");
  for (int32_t slot = 0; mpSelectedTechniqueIndices && slot < mSlotCount; ++slot)
    mpSelectedTechniqueIndices[slot] = -1;
  SelectTechniques(0);
  mSlotInUse = 0;
  built = true;
}

ETTObject::~ETTObject() {
  // The selected pointers point into mpTechniques and own nothing, so only the array that holds
  // them is freed.
  FreeArray(mpTechniques, mTechniqueCount);
  FreeArray(mpTechniqueValid, mTechniqueCount);
  FreeArray(mppSelectedTechnique, mSlotCount);
  FreeArray(mpSelectedTechniqueIndices, mSlotCount);
  if (mVertexShaderDecl) Free(mVertexShaderDecl, static_cast<std::size_t>(mVertexShaderDeclLength) * 4);
}

// Each slot takes the first valid technique at or after a starting position: 0 for the first slot
// handled, then the first technique whose mSlot is the next slot. With mSlot values 0, 0, 1 and
// only the first invalid, slot 0 gets technique 1 and slot 1 gets technique 2. The search does not
// stop at the slot's own techniques: were the second invalid too, slot 0 would also get technique
// 2.
void ETTObject::SelectTechniques(int32_t firstSlot) {
  if (!mppSelectedTechnique || !mpSelectedTechniqueIndices) return;
  int32_t position = 0;
  for (int32_t slot = std::max(firstSlot, 0); slot < mSlotCount; ++slot) {
    int32_t chosen = -1;
    for (int32_t t = position; t < mTechniqueCount; ++t) {
      if (!mpTechniqueValid[t]) continue;
      chosen = t;
      break;
    }
    mpSelectedTechniqueIndices[slot] = chosen;
    mppSelectedTechnique[slot] = chosen >= 0 ? &mpTechniques[chosen] : nullptr;
    // When no technique names the next slot, the position stays past the end, and that slot gets
    // -1 and null.
    position = mTechniqueCount;
    for (int32_t t = 0; t < mTechniqueCount; ++t) {
      if (mpTechniques[t].mSlot != slot + 1) continue;
      position = t;
      break;
    }
  }
}

// The answer -1 covers a slot out of range, a missing index array and a slot for which no valid
// technique was found.
int32_t ETTObject::GetSelectedTechniqueIndex(int32_t slot) const {
  if (slot < 0 || slot >= mSlotCount || !mpSelectedTechniqueIndices) return -1;
  return mpSelectedTechniqueIndices[slot];
}

ETTTechnique* ETTObject::GetSelectedTechnique(int32_t slot) const {
  if (slot < 0 || slot >= mSlotCount || !mppSelectedTechnique) return nullptr;
  return mppSelectedTechnique[slot];
}

ETTTechnique* ETTObject::GetTechnique(int32_t index) const {
  return index >= 0 && index < mTechniqueCount ? &mpTechniques[index] : nullptr;
}

bool ETTObject::IsTechniqueValid(int32_t index) const {
  return index >= 0 && index < mTechniqueCount && mpTechniqueValid[index] != 0;
}

// The pass count is zeroed first, so a caller that loops over it does nothing after a false. State
// fields are only written into the given state; they are not sent to the device here.
bool ETTObject::Begin(uint32_t& passCount, GeoPrimState* state) {
  passCount = 0;
  const ETTTechnique* technique = GetSelectedTechnique(mSlotInUse);
  if (!technique) return false;
  ApplyStateAssignments(technique->mpStateAssignments, technique->mAssignmentCount, state, false);
  passCount = static_cast<uint32_t>(technique->mPassCount);
  return true;
}

// Looks the technique up again through mSlotInUse, so that must not change between Begin and its
// passes. A pass number past the end is ignored.
void ETTObject::Pass(uint32_t pass, GeoPrimState* state) {
  const ETTTechnique* technique = GetSelectedTechnique(mSlotInUse);
  if (!technique || pass >= static_cast<uint32_t>(technique->mPassCount)) return;
  const ETTPass& p = technique->mpPasses[pass];
  ApplyStateAssignments(p.mpStateAssignments, p.mAssignmentCount, state, true);
}

// Assignments run in stored order, so a later one overrides an earlier one that sets the same
// thing.
void ApplyStateAssignments(const ETTStateAssignment* assignments, int32_t count, GeoPrimState* state,
                           bool pass) {
  for (int32_t i = 0; i < count; ++i) {
    const ETTStateAssignment& a = assignments[i];
    switch (a.kind) {
      case ETTStateAssignment::kTextureBinding:
        // The binding is looked up on each call, so another texture can be set without rebuilding
        // the effect. An empty binding leaves the stage with whatever it had.
        if (TAR* texture = GetTextureBinding(a.second); texture && a.first < kStageCount) {
          texture->stage = static_cast<int32_t>(a.first);
          texture->Apply();
        }
        break;
      case ETTStateAssignment::kTextureStageBlock: {
        const auto* block = static_cast<const TextureStageBlock*>(a.object);
        // The block came in as raw words, so its highestStage is tested against the stage count
        // before use.
        if (pass && block && block->highestStage < kStageCount) block->Apply();
        break;
      }
      case ETTStateAssignment::kStateField:
        if (state) StoreStateField(*state, a.first, a.second);
        break;
      case ETTStateAssignment::kVertexShader:
      case ETTStateAssignment::kFixedVertexFormat:
        SetVertexShader(static_cast<const VertexShaderObject*>(a.object));
        break;
      case ETTStateAssignment::kPixelShader:
        // An unusable shader is skipped and the one bound before stays, whereas a shader of zero
        // length passes null on.
        if (!a.unusable) SetPixelShader(static_cast<const PixelShaderObject*>(a.object));
        break;
      default: break;
    }
  }
}

TAR* GetTextureBinding(uint32_t binding) {
  return binding < kTextureBindingCount ? textureBindings[binding] : nullptr;
}

// A binding number out of range is ignored here and reads back as null from GetTextureBinding.
void SetTextureBinding(uint32_t binding, TAR* texture) {
  if (binding < kTextureBindingCount) textureBindings[binding] = texture;
}

void ClearTextureBindings() {
  for (TAR*& binding : textureBindings) binding = nullptr;
}

}  // namespace QXGL
