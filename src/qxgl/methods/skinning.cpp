/*
 * Blends bone matrices into a shared palette, then either loads it into vertex shader constants or
 * skins vertices on the processor into a vertex buffer. RunPaletteLayout has to come first, as it
 * records where the entries lie; RunPaletteConstants or RunPaletteSoftware builds from that
 * layout, and RunSoftwareSkin reads the software result. Buffer and coordinate copy are made
 * earlier by PrepareSoftwareSkin and live in the instruction's own operand words until
 * ReleaseSoftwareSkin. A failed build leaves the built count at 0, which makes the vertex loops
 * pass over their vertices.
 */
#include "qxgl/methods/skinning.h"

#include <xmmintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "host/d3d8/types.h"
#include "qxgl/buffers/buffer_manager.h"
#include "qxgl/caps/caps.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/loader/dynamic_loader.h"
#include "qxgl/methods/address_word.h"
#include "qxgl/methods/pcode.h"
#include "qxgl/methods/render_method.h"
#include "qxgl/methods/run_registers.h"
#include "qxgl/state/device_cache.h"

namespace QXGL {
namespace {

using PCode::CodeOf;

// Instruction 75's operand words (index 0 is the header).
namespace SkinOperand {
// The buffer, copy, owner and base vertex words are filled in while the program is in use; the
// others are read as operands. A negative instance word means one vertex set shared by the
// instances.
constexpr int kStream = 1, kStride = 2, kFormat = 3, kBuffer = 4, kSource = 6, kVertexCount = 7, kInstances = 8,
              kOwner = 9, kCopy = 10, kBaseVertex = 11;
}  // namespace SkinOperand
constexpr uint32_t kNormalsBit = 0x10;
constexpr uint32_t kDynamicUsage = 0x208;

// Read both when a technique is rewritten and when vertices are skinned. A palette instruction
// already rewritten keeps its form until the next rewrite, while the vertex loops follow a change
// at once.
bool forcePlain = false;

bool HasNormals(const uint32_t* instruction) { return (instruction[SkinOperand::kFormat] & kNormalsBit) != 0; }
// Counts the vertex sets stored one after another in the source: a negative word gives 1, while 0
// stays 0.
uint32_t InstanceSets(const uint32_t* instruction) {
  const auto instances = static_cast<int32_t>(instruction[SkinOperand::kInstances]);
  return instances < 0 ? 1u : static_cast<uint32_t>(instances);
}
uint32_t RecordBytes(bool normals) { return normals ? 32 : 16; }
// Size of the coordinate block with its spare tail: 10 vertices in 2 instances take 20 * 32 + 48 =
// 688 bytes with normals and (20 + 2) * 16 = 352 without. Allocation and release both use this
// sum, so they agree on the size.
size_t CopyBytes(uint32_t vertexCount, uint32_t instances, bool normals) {
  const size_t records = size_t{vertexCount} * instances;
  return normals ? records * 32 + 48 : (records + 2) * 16;
}

// Loads unaligned, because bone matrices come from the caller's argument data and need not lie on
// 16 bytes.
__m128 Row(const Matrix4& m, int row) { return _mm_loadu_ps(&m.m[4 * row]); }

// The blends of one palette entry: the sum of weight × bone matrix, element
// by element, the matrices taken in order (the SSE forms make the same
// products and sums in the same order as the plain ones).
template <int kCount>
void BlendSse(Matrix4& out, const Matrix4* const* matrices, const float* weights) {
  __m128 w[kCount];
  for (int i = 0; i < kCount; ++i) w[i] = _mm_set1_ps(weights[i]);
  for (int row = 0; row < 4; ++row) {
    // The sum starts from the first product and not from zero, as in BlendPlain; adding to zero
    // would turn a negative zero into a positive one and the two forms would differ in bits.
    __m128 sum = _mm_mul_ps(w[0], Row(*matrices[0], row));
    for (int i = 1; i < kCount; ++i) sum = _mm_add_ps(sum, _mm_mul_ps(w[i], Row(*matrices[i], row)));
    _mm_storeu_ps(&out.m[4 * row], sum);
  }
}

template <int kCount>
void BlendPlain(Matrix4& out, const Matrix4* const* matrices, const float* weights) {
  // Summed apart from out, which the compiler cannot know is no bone.
  float sum[16];
  for (int e = 0; e < 16; ++e) sum[e] = weights[0] * matrices[0]->m[e];
  for (int i = 1; i < kCount; ++i)
    for (int e = 0; e < 16; ++e) sum[e] = sum[e] + weights[i] * matrices[i]->m[e];
  std::memcpy(out.m, sum, sizeof sum);
}

void TransposePlain(Matrix4& out, const Matrix4& in) {
  Matrix4 t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t.m[4 * c + r] = in.m[4 * r + c];
  // Written through a temporary, so out may be the same matrix as in.
  out = t;
}

void TransposeSse(Matrix4& out, const Matrix4& in) {
  // The four rows are in registers before the first store; TransposeBlendedEntries depends on this
  // when it passes one matrix as both input and output.
  __m128 r0 = Row(in, 0), r1 = Row(in, 1), r2 = Row(in, 2), r3 = Row(in, 3);
  _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
  _mm_storeu_ps(&out.m[0], r0);
  _mm_storeu_ps(&out.m[4], r1);
  _mm_storeu_ps(&out.m[8], r2);
  _mm_storeu_ps(&out.m[12], r3);
}

// Builds entries [first, end) of kCount matrices each; false at the first
// bone index past the bones (a debug print).
template <int kCount>
bool BuildEntries(SkinningPalette& palette, uint32_t first, uint32_t end, const Matrix4* bones, uint32_t boneCount,
                  bool sse) {
  for (uint32_t k = first; k < end; ++k) {
    // An entry takes four words whatever kCount is, so a two-matrix entry leaves two of them
    // unread and a one-matrix entry three.
    const uint32_t* entry = palette.layout.entries + 4 * k;
    const Matrix4* matrices[kCount];
    float weights[kCount];
    for (int i = 0; i < kCount; ++i) {
      // The low byte is the bone, which limits an entry to bones 0 to 255. For the word 0x3F000005
      // it is bone 5.
      const uint32_t bone = entry[i] & 0xFF;
      if (bone >= boneCount) {
        Print(0, "QXGL::BuildPalette - entry %u names bone %u of %u; not built\n", k, bone, boneCount);
        return false;
      }
      matrices[i] = &bones[bone];
      // The index bits stay in the weight: 0x3F000005 reads as about 0.5000003 instead of 0.5.
      // Masking them out would change the blended bits.
      weights[i] = std::bit_cast<float>(entry[i]);
    }
    // A one-matrix entry takes its bone whole, without applying the weight, and is stored already
    // transposed. Blended entries keep the bones' own orientation here.
    if constexpr (kCount == 1) {
      if (sse) TransposeSse(palette.matrices[k], *matrices[0]);
      else TransposePlain(palette.matrices[k], *matrices[0]);
    } else if (sse) {
      BlendSse<kCount>(palette.matrices[k], matrices, weights);
    } else {
      BlendPlain<kCount>(palette.matrices[k], matrices, weights);
    }
  }
  return true;
}

}  // namespace

SkinningPalette& Palette() {
  static SkinningPalette palette;
  return palette;
}

bool BuildPalette(const Matrix4* bones, uint32_t boneCount, bool sse) {
  SkinningPalette& palette = Palette();
  const PaletteLayout& layout = palette.layout;
  // Cleared before the checks, since a failure partway leaves some matrices overwritten and the
  // old count would pass them off as a finished palette.
  palette.built = 0;
  // Summed in 64 bits, so that three large 32-bit counts cannot wrap to a small total and slip
  // under the limit. A total of 0 is accepted even with null pointers and builds an empty palette.
  const uint64_t total = uint64_t{layout.counts[0]} + layout.counts[1] + layout.counts[2];
  if (total > kPaletteMatrices || total > layout.entryCount || (total && (!layout.entries || !bones))) {
    Print(0, "QXGL::BuildPalette - %llu entries for a palette of %u and %u entries given; not built\n",
          static_cast<unsigned long long>(total), kPaletteMatrices, layout.entryCount);
    return false;
  }
  // Entries are built as their bones are checked: the palette counts none
  // built until every one is.
  const uint32_t twoFrom = layout.counts[0], oneFrom = twoFrom + layout.counts[1];
  if (!BuildEntries<3>(palette, 0, twoFrom, bones, boneCount, sse) ||
      !BuildEntries<2>(palette, twoFrom, oneFrom, bones, boneCount, sse) ||
      !BuildEntries<1>(palette, oneFrom, static_cast<uint32_t>(total), bones, boneCount, sse))
    return false;
  palette.built = static_cast<uint32_t>(total);
  return true;
}

// Runs once after a successful build: a second call would turn the matrices back. One-matrix
// entries are left out because BuildEntries transposed them already, and after a failed build the
// count of 0 makes this do nothing.
void TransposeBlendedEntries() {
  SkinningPalette& palette = Palette();
  const uint32_t blended = std::min(palette.built, palette.layout.counts[0] + palette.layout.counts[1]);
  for (uint32_t k = 0; k < blended; ++k) TransposeSse(palette.matrices[k], palette.matrices[k]);
}

namespace {

// One record's eight words (position, bone index, normal, one word) from a
// record shorter than 32 bytes, the rest zero.
void ReadShortRecord(const uint8_t* record, uint32_t recordBytes, float* r) {
  // Zeroed first, so a 12-byte record gets bone index 0 and follows palette entry 0.
  std::memset(r, 0, 32);
  std::memcpy(r, record, std::min<uint32_t>(recordBytes, 32));
}

// The palette entry of the record's bone index (cut toward zero, as the
// processor converts it), null outside the built entries: a NaN or an index
// past what a 64-bit integer holds converts to the lowest 64-bit value.
const float* EntryOf(const Matrix4* matrices, uint64_t built, const float* index) {
  // An index of 2.9 picks entry 2 and -0.5 picks entry 0. From -1 down the unsigned cast gives a
  // huge number, so the one comparison covers both ends of the range.
  const auto entry = static_cast<uint64_t>(_mm_cvttss_si64(_mm_load_ss(index)));
  return entry < built ? matrices[entry].m : nullptr;
}

template <int kLane>
__m128 Broadcast(__m128 v) {
  return _mm_shuffle_ps(v, v, _MM_SHUFFLE(kLane, kLane, kLane, kLane));
}

// x·row0 + y·row1 + z·row2 of the vector's first three lanes, the rows of entry m.
__m128 TransformSse(__m128 v, const float* m) {
  // The grouping of the additions matters: x and y first, then z, and the caller adds the
  // translation last. SkinPlain sums in the same order, and another order could round differently.
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(Broadcast<0>(v), _mm_loadu_ps(m)),
                               _mm_mul_ps(Broadcast<1>(v), _mm_loadu_ps(m + 4))),
                    _mm_mul_ps(Broadcast<2>(v), _mm_loadu_ps(m + 8)));
}

// The SSE form over records read in place (the normal half only read when
// kNormals): the position with its fourth component, the normal with the
// record's fourth normal word.
template <bool kNormals>
void SkinSse(const uint8_t* records, uint32_t recordBytes, uint8_t* out, uint32_t outStride, uint32_t count,
             const Matrix4* matrices, uint64_t built) {
  for (uint32_t v = 0; v < count; ++v, records += recordBytes, out += outStride) {
    const __m128 position = _mm_loadu_ps(reinterpret_cast<const float*>(records));
    const float* m = EntryOf(matrices, built, reinterpret_cast<const float*>(records) + 3);
    // The output is left untouched, so the vertex keeps what the caller had put there.
    if (!m) continue;
    // Writes 16 bytes, so the output's fourth word is replaced by the fourth column's sum. The
    // output stride must leave room for it.
    _mm_storeu_ps(reinterpret_cast<float*>(out), _mm_add_ps(TransformSse(position, m), _mm_loadu_ps(m + 12)));
    if constexpr (kNormals) {
      // The normal takes the three upper rows without the translation row, since a direction must
      // not move with the bone's position.
      _mm_storeu_ps(reinterpret_cast<float*>(out + 16),
                    TransformSse(_mm_loadu_ps(reinterpret_cast<const float*>(records + 16)), m));
      // The 16-byte store above has just overwritten word 7 with a fourth lane that is no part of
      // the normal; the record's own word goes back over it.
      std::memcpy(out + 28, records + 28, 4);
    }
  }
}

// The plain form: the same products and sums as the SSE form's lanes, of
// which three are kept.
template <bool kNormals>
void SkinPlain(const uint8_t* records, uint32_t recordBytes, uint8_t* out, uint32_t outStride, uint32_t count,
               const Matrix4* matrices, uint64_t built) {
  for (uint32_t v = 0; v < count; ++v, records += recordBytes, out += outStride) {
    const auto* r = reinterpret_cast<const float*>(records);
    const float* m = EntryOf(matrices, built, r + 3);
    if (!m) continue;
    // Four columns written whole and the output's fourth word put back: the
    // compiler packs the columns as the SSE form does.
    uint32_t fourth[2];
    std::memcpy(&fourth[0], out + 12, 4);
    float p[4];
    // Position times the entry as a row vector, with the translation in elements 12 to 14. The
    // fourth column is computed too, then dropped when the saved word is restored.
    for (int c = 0; c < 4; ++c) p[c] = r[0] * m[c] + r[1] * m[4 + c] + r[2] * m[8 + c] + m[12 + c];
    std::memcpy(out, p, 16);
    std::memcpy(out + 12, &fourth[0], 4);
    if constexpr (kNormals) {
      std::memcpy(&fourth[1], out + 28, 4);
      float n[4];
      for (int c = 0; c < 4; ++c) n[c] = r[4] * m[c] + r[5] * m[4 + c] + r[6] * m[8 + c];
      std::memcpy(out + 16, n, 16);
      std::memcpy(out + 28, &fourth[1], 4);
    }
  }
}

template <bool kNormals>
void Skin(const uint8_t* records, uint32_t recordBytes, uint8_t* out, uint32_t outStride, uint32_t count, bool sse,
          const Matrix4* matrices, uint64_t built) {
  if (sse) SkinSse<kNormals>(records, recordBytes, out, outStride, count, matrices, built);
  else SkinPlain<kNormals>(records, recordBytes, out, outStride, count, matrices, built);
}

}  // namespace

void SkinVertices(const uint8_t* records, uint32_t recordBytes, uint8_t* out, uint32_t outStride, uint32_t count,
                  bool normals, bool sse) {
  const SkinningPalette& palette = Palette();
  const uint64_t built = palette.built;
  // Whole records are read in place; a record too short for what is read
  // goes through a copy padded with zeros.
  if (recordBytes >= (normals ? 32u : 16u)) {
    if (normals) Skin<true>(records, recordBytes, out, outStride, count, sse, palette.matrices, built);
    else Skin<false>(records, recordBytes, out, outStride, count, sse, palette.matrices, built);
    return;
  }
  // One vertex at a time through the padded copy, with the same loops called for a count of 1, so
  // short records get the same arithmetic. RunSoftwareSkin passes 16 or 32 bytes and does not come
  // here.
  for (uint32_t v = 0; v < count; ++v) {
    alignas(16) float r[8];
    ReadShortRecord(records + size_t{v} * recordBytes, recordBytes, r);
    uint8_t* target = out + size_t{v} * outStride;
    const auto* bytes = reinterpret_cast<const uint8_t*>(r);
    if (normals) Skin<true>(bytes, 32, target, outStride, 1, sse, palette.matrices, built);
    else Skin<false>(bytes, 32, target, outStride, 1, sse, palette.matrices, built);
  }
}

void ForcePlainSkinning(bool plain) { forcePlain = plain; }

bool SkinningUsesSse() { return !forcePlain; }

// Chooses the form by changing the instruction's code in place. With SSE, code 21 becomes 20; with
// the plain forms forced it becomes 19. A group's codes map to one another in both directions, so
// the rewrite can be repeated after the choice changes.
void RewriteSkinningVariants(uint32_t* technique) {
  const bool sse = SkinningUsesSse();
  PCode::ForEachInstruction(technique, [&](uint32_t* instruction) {
    const uint32_t code = CodeOf(*instruction);
    uint32_t form = code;
    if (code == 19 || code == 20 || code == 21) form = sse ? 20 : 19;
    if (code == 22 || code == 23 || code == 24) form = sse ? 23 : 22;
    if (code == 37 || code == 38 || code == 39) form = sse ? 38 : 37;
    if (code == 40 || code == 41 || code == 42) form = sse ? 41 : 40;
    // The length is carried over, so the operands stay where they are and the next instruction is
    // still found.
    if (form != code) *instruction = PCode::Header(form, PCode::LengthOf(*instruction));
  });
}

uint8_t* DuplicateCoordinates(const uint8_t* source, uint32_t stride, uint32_t vertexCount, uint32_t instances,
                              bool normals) {
  const size_t bytes = CopyBytes(vertexCount, instances, normals);
  auto* copy = static_cast<uint8_t*>(
      Alloc(bytes, normals ? "QXGL -- Duplicate coordinate/normals buffer" : "QXGL -- Duplicate coordinate buffer"));
  if (!copy) return nullptr;
  std::memset(copy, 0, bytes);
  const uint32_t record = RecordBytes(normals);
  // Records run instance after instance: with 10 vertices per instance, vertex 3 of instance 1 is
  // record 13. RunSoftwareSkin finds an instance's records by the same order.
  for (size_t v = 0; v < size_t{vertexCount} * instances; ++v) std::memcpy(copy + v * record, source + v * stride, record);
  return copy;
}

// The counts and the normals flag must be those the copy was made with, since the size handed to
// Free is worked out from them again.
void FreeCoordinates(uint8_t* copy, uint32_t vertexCount, uint32_t instances, bool normals) {
  Free(copy, CopyBytes(vertexCount, instances, normals));
}

void PrepareSoftwareSkin(uint32_t* instruction, bool fixedFunction, bool singleElement, const DynamicLoader* module) {
  using namespace SkinOperand;
  // An instruction that already has its buffer keeps it, so a repeated call makes no second one.
  if (WordAddress(instruction[kBuffer])) return;
  const bool normals = HasNormals(instruction);
  const uint32_t stride = instruction[kStride], vertices = instruction[kVertexCount];
  const uint32_t instances = InstanceSets(instruction);
  const auto* source = static_cast<const uint8_t*>(WordAddress(instruction[kSource]));
  const uint64_t element = uint64_t{vertices} * stride;
  const uint64_t bytes = element * instances;
  // A stride below the record size would make the copy read, and the skinning write, past the end
  // of the last vertex. For 100 vertices of 36 bytes in 3 instances, one element is 3600 bytes and
  // a module must hold 10800 from the source on.
  if (stride < RecordBytes(normals) || element == 0 || bytes > UINT32_MAX || !source ||
      (module && module->BytesAt(source) < bytes)) {
    Print(0, "QXGL::RenderMethod::PrepareStreams - software skinning of %u instances of %u vertices of %u bytes has "
             "no source of that size\n",
          instances, vertices, stride);
    return;
  }
  uint8_t* copy = DuplicateCoordinates(source, stride, vertices, instances, normals);
  MultiFrameVertexBuffer* buffer =
      copy ? CreateMultiFrameVertexBuffer(static_cast<int32_t>(instances), static_cast<uint32_t>(element), stride,
                                          kDynamicUsage, instruction[kFormat], source, fixedFunction, singleElement)
           : nullptr;
  // The instruction's words are still unchanged at this point, so it ends up with both buffer and
  // copy or with neither, and RunSoftwareSkin draws on that.
  if (!buffer) {
    Print(0, "QXGL::RenderMethod::PrepareStreams - no room for software skinning\n");
    if (copy) FreeCoordinates(copy, vertices, instances, normals);
    return;
  }
  ForgetAddressWord(instruction[kBuffer], AddressWord(buffer));
  ForgetAddressWord(instruction[kCopy], AddressWord(copy));
  instruction[kOwner] = 1;
}

void ReleaseSoftwareSkin(uint32_t* instruction) {
  using namespace SkinOperand;
  auto* buffer = static_cast<MultiFrameVertexBuffer*>(WordAddress(instruction[kBuffer]));
  auto* copy = static_cast<uint8_t*>(WordAddress(instruction[kCopy]));
  // With the owner word 0 the buffer and copy are not this instruction's to free; its words are
  // cleared and the objects stay. The vertex, instance and format words must still be those of the
  // preparation, as they give the copy's size.
  if (instruction[kOwner]) {
    if (buffer) ReleaseMultiFrameVertexBuffer(buffer);
    if (copy) FreeCoordinates(copy, instruction[kVertexCount], InstanceSets(instruction), HasNormals(instruction));
  }
  ForgetAddressWord(instruction[kBuffer], kUnfilledWord);
  ForgetAddressWord(instruction[kCopy], kUnfilledWord);
  instruction[kOwner] = 0;
}

void ClearSoftwareSkinWords(uint32_t* instruction) {
  using namespace SkinOperand;
  instruction[kBuffer] = instruction[kCopy] = kUnfilledWord;
  // Without ownership, a later ReleaseSoftwareSkin frees nothing for this instruction.
  instruction[kOwner] = 0;
}

void RunPaletteLayout() {
  RunRegisters& registers = Registers();
  PaletteLayout& layout = Palette().layout;
  // Just the address is kept, so the argument's entries must stay in place until the palette is
  // built.
  layout.entries = static_cast<const uint32_t*>(registers.argument->data.get());
  // Without data the count is 0, and BuildPalette then refuses a layout that asks for entries.
  layout.entryCount = layout.entries ? registers.argument->count : 0;
  for (int i = 0; i < 3; ++i) layout.counts[i] = registers.instruction[1 + i];
}

void RunPaletteConstants() {
  // While no rebuild is asked for, neither the palette nor the shader constants are touched, and
  // the earlier ones stay in force.
  if (!GetPaletteRebuild()) return;
  RunRegisters& registers = Registers();
  const uint32_t code = CodeOf(*registers.instruction);
  const MethodArgument& bones = *registers.argument;
  // The instruction's code decides the form: 19 and 37 build plain, the others with SSE.
  if (!BuildPalette(static_cast<const Matrix4*>(bones.data.get()), bones.count, code != 19 && code != 37)) return;
  // A matrix fills four constant registers, and a part of one is not sent: room for 30 registers
  // takes 7 matrices, or 28 registers. The built count limits it as well.
  const uint32_t matrices = std::min(Palette().built, registers.instruction[2] / 4);
  if (matrices) SetVertexShaderConstant(registers.instruction[1], Palette().matrices, 4 * matrices);
}

void RunPaletteSoftware() {
  if (!GetPaletteRebuild()) return;
  RunRegisters& registers = Registers();
  const uint32_t code = CodeOf(*registers.instruction);
  const MethodArgument& bones = *registers.argument;
  // The vertex loops expect the translation in the last row for blended and single entries alike,
  // so the blended ones are turned here to match. The constant path leaves this step out.
  if (BuildPalette(static_cast<const Matrix4*>(bones.data.get()), bones.count, code != 22 && code != 40))
    TransposeBlendedEntries();
}

void RunSoftwareSkin() {
  using namespace SkinOperand;
  RunRegisters& registers = Registers();
  uint32_t* instruction = registers.instruction;
  auto* buffer = static_cast<MultiFrameVertexBuffer*>(WordAddress(instruction[kBuffer]));
  const auto* copy = static_cast<const uint8_t*>(WordAddress(instruction[kCopy]));
  if (!buffer || !copy) return;
  const uint32_t stream = instruction[kStream];
  const bool separate = static_cast<int32_t>(instruction[kInstances]) >= 0;
  // With a shared set the current instance does not matter, and element 0 serves them all.
  const uint32_t instance = separate ? registers.instance : 0;
  // The element is reused while the palette stands, unless a device loss
  // emptied it: then it is skinned again from the source.
  if (!GetPaletteRebuild() && !buffer->Stale(static_cast<int32_t>(instance))) {
    registers.baseVertexIndex = instruction[kBaseVertex];
    SetStreamSource(stream, buffer);
    return;
  }
  if (instance >= InstanceSets(instruction)) {
    Print(1, "QXGL::RenderMethod::Run - software skinning has no vertices for instance %u\n", instance);
    return;
  }
  const uint32_t stride = instruction[kStride], vertices = instruction[kVertexCount];
  const auto* source = static_cast<const uint8_t*>(WordAddress(instruction[kSource]));
  uint8_t* element = nullptr;
  // Instance 2 of 100 vertices of 36 bytes starts 7200 bytes into the source. The whole vertices
  // go in first, so that fields the skinning does not write, and vertices without a built entry,
  // have their source values.
  const int32_t base = buffer->Append(source + size_t{instance} * vertices * stride, &element,
                                      static_cast<int32_t>(instance));
  if (base < 0 || !element) return;
  instruction[kBaseVertex] = static_cast<uint32_t>(base);
  registers.baseVertexIndex = static_cast<uint32_t>(base);
  // Normals are transformed where lights or a shader will read them.
  const bool normals = HasNormals(instruction);
  const CapsRecord* caps = CurrentCaps();
  const bool lights = caps && caps->caps.MaxActiveLights > 0;
  // Under the fixed pipeline without lights nothing reads the normals, so they keep their source
  // values and the work is saved.
  const bool transformNormals = normals && (lights || !registers.fixedFunction);
  // Taken from the format and not from transformNormals: the copy has 32-byte records even when
  // just the positions are transformed, and stepping by 16 would read normals as positions.
  const uint32_t recordBytes = RecordBytes(normals);
  SkinVertices(copy + size_t{instance} * vertices * recordBytes, recordBytes, element, stride, vertices,
               transformNormals, SkinningUsesSse());
  // Unlocked once the last vertex is written and before the stream is set, so the device does not
  // draw from a buffer still locked.
  buffer->Unlock();
  SetStreamSource(stream, buffer);
}

}  // namespace QXGL
