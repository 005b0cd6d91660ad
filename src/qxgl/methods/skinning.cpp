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
constexpr int kStream = 1, kStride = 2, kFormat = 3, kBuffer = 4, kSource = 6, kVertexCount = 7, kInstances = 8,
              kOwner = 9, kCopy = 10, kBaseVertex = 11;
}  // namespace SkinOperand
constexpr uint32_t kNormalsBit = 0x10;
constexpr uint32_t kDynamicUsage = 0x208;

bool forcePlain = false;

bool HasNormals(const uint32_t* instruction) { return (instruction[SkinOperand::kFormat] & kNormalsBit) != 0; }
uint32_t InstanceSets(const uint32_t* instruction) {
  const auto instances = static_cast<int32_t>(instruction[SkinOperand::kInstances]);
  return instances < 0 ? 1u : static_cast<uint32_t>(instances);
}
uint32_t RecordBytes(bool normals) { return normals ? 32 : 16; }
size_t CopyBytes(uint32_t vertexCount, uint32_t instances, bool normals) {
  const size_t records = size_t{vertexCount} * instances;
  return normals ? records * 32 + 48 : (records + 2) * 16;
}

__m128 Row(const Matrix4& m, int row) { return _mm_loadu_ps(&m.m[4 * row]); }

// The SSE forms: the same products and sums, in the same order, as the plain ones.
void BlendSse(Matrix4& out, const Matrix4* const* matrices, const float* weights, int count) {
  for (int row = 0; row < 4; ++row) {
    __m128 sum = _mm_mul_ps(_mm_set1_ps(weights[0]), Row(*matrices[0], row));
    for (int i = 1; i < count; ++i) sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(weights[i]), Row(*matrices[i], row)));
    _mm_storeu_ps(&out.m[4 * row], sum);
  }
}

void BlendPlain(Matrix4& out, const Matrix4* const* matrices, const float* weights, int count) {
  for (int e = 0; e < 16; ++e) {
    float sum = weights[0] * matrices[0]->m[e];
    for (int i = 1; i < count; ++i) sum = sum + weights[i] * matrices[i]->m[e];
    out.m[e] = sum;
  }
}

void Transpose(Matrix4& out, const Matrix4& in) {
  Matrix4 t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t.m[4 * c + r] = in.m[4 * r + c];
  out = t;
}

}  // namespace

SkinningPalette& Palette() {
  static SkinningPalette palette;
  return palette;
}

bool BuildPalette(const Matrix4* bones, uint32_t boneCount, bool sse) {
  SkinningPalette& palette = Palette();
  const PaletteLayout& layout = palette.layout;
  palette.built = 0;
  const uint64_t total = uint64_t{layout.counts[0]} + layout.counts[1] + layout.counts[2];
  if (total > kPaletteMatrices || total > layout.entryCount || (total && (!layout.entries || !bones))) {
    Print(0, "QXGL::BuildPalette - %llu entries for a palette of %u and %u entries given; not built\n",
          static_cast<unsigned long long>(total), kPaletteMatrices, layout.entryCount);
    return false;
  }
  for (uint32_t k = 0; k < total; ++k) {
    const int used = k < layout.counts[0] ? 3 : k < layout.counts[0] + layout.counts[1] ? 2 : 1;
    for (int i = 0; i < used; ++i) {
      if ((layout.entries[4 * k + i] & 0xFF) >= boneCount) {
        Print(0, "QXGL::BuildPalette - entry %u names bone %u of %u; not built\n", k, layout.entries[4 * k + i] & 0xFF,
              boneCount);
        return false;
      }
    }
  }
  for (uint32_t k = 0; k < total; ++k) {
    const uint32_t* entry = layout.entries + 4 * k;
    const int used = k < layout.counts[0] ? 3 : k < layout.counts[0] + layout.counts[1] ? 2 : 1;
    const Matrix4* matrices[3];
    float weights[3];
    for (int i = 0; i < used; ++i) {
      matrices[i] = &bones[entry[i] & 0xFF];
      weights[i] = std::bit_cast<float>(entry[i]);
    }
    if (used == 1) Transpose(palette.matrices[k], *matrices[0]);
    else if (sse) BlendSse(palette.matrices[k], matrices, weights, used);
    else BlendPlain(palette.matrices[k], matrices, weights, used);
  }
  palette.built = static_cast<uint32_t>(total);
  return true;
}

void TransposeBlendedEntries() {
  SkinningPalette& palette = Palette();
  const uint32_t blended = std::min(palette.built, palette.layout.counts[0] + palette.layout.counts[1]);
  for (uint32_t k = 0; k < blended; ++k) Transpose(palette.matrices[k], palette.matrices[k]);
}

namespace {

// One record's eight words (position, bone index, normal, one word); records
// of 16 bytes leave the normal zero.
void ReadRecord(const uint8_t* record, uint32_t recordBytes, float* r) {
  if (recordBytes >= 32) {
    std::memcpy(r, record, 32);
  } else {
    std::memset(r, 0, 32);
    std::memcpy(r, record, std::min<uint32_t>(recordBytes, 32));
  }
}

// The palette entry of the record's bone index, null outside the built entries.
const Matrix4* EntryOf(const Matrix4* matrices, float built, float index) {
  return index >= 0.0f && index < built ? &matrices[static_cast<uint32_t>(index)] : nullptr;
}

__m128 Lane(__m128 v, int lane) {
  switch (lane) {
    case 0: return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
    case 1: return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
    case 2: return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
    default: return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
  }
}

// The record's two halves; a record of 16 bytes has a zero normal half.
void LoadRecord(const uint8_t* record, uint32_t recordBytes, __m128* position, __m128* normal) {
  if (recordBytes >= 32) {
    *position = _mm_loadu_ps(reinterpret_cast<const float*>(record));
    *normal = _mm_loadu_ps(reinterpret_cast<const float*>(record + 16));
    return;
  }
  alignas(16) float r[8];
  ReadRecord(record, recordBytes, r);
  *position = _mm_load_ps(r);
  *normal = _mm_load_ps(r + 4);
}

void SkinSse(const uint8_t* records, uint32_t recordBytes, uint8_t* out, uint32_t outStride, uint32_t count,
             bool normals, const Matrix4* matrices, float built) {
  for (uint32_t v = 0; v < count; ++v) {
    __m128 source, normalSource;
    LoadRecord(records + size_t{v} * recordBytes, recordBytes, &source, &normalSource);
    const Matrix4* entry = EntryOf(matrices, built, _mm_cvtss_f32(Lane(source, 3)));
    if (!entry) continue;
    const __m128 row0 = Row(*entry, 0), row1 = Row(*entry, 1), row2 = Row(*entry, 2);
    uint8_t* target = out + size_t{v} * outStride;
    const __m128 position =
        _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(Lane(source, 0), row0), _mm_mul_ps(Lane(source, 1), row1)),
                              _mm_mul_ps(Lane(source, 2), row2)),
                   Row(*entry, 3));
    _mm_storeu_ps(reinterpret_cast<float*>(target), position);
    if (!normals) continue;
    const __m128 normal =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(Lane(normalSource, 0), row0), _mm_mul_ps(Lane(normalSource, 1), row1)),
                   _mm_mul_ps(Lane(normalSource, 2), row2));
    // (n0, n1, n2) and the record's fourth normal word.
    const __m128 high = _mm_shuffle_ps(normal, normalSource, _MM_SHUFFLE(3, 3, 2, 2));
    _mm_storeu_ps(reinterpret_cast<float*>(target + 16), _mm_shuffle_ps(normal, high, _MM_SHUFFLE(2, 0, 1, 0)));
  }
}

void SkinPlain(const uint8_t* records, uint32_t recordBytes, uint8_t* out, uint32_t outStride, uint32_t count,
               bool normals, const Matrix4* matrices, float built) {
  for (uint32_t v = 0; v < count; ++v) {
    float r[8];
    ReadRecord(records + size_t{v} * recordBytes, recordBytes, r);
    const Matrix4* entry = EntryOf(matrices, built, r[3]);
    if (!entry) continue;
    // Four columns, of which three are kept: the same products and sums as
    // the SSE form's lanes, which the compiler may pack the same way.
    const float* m = entry->m;
    float p[4], n[4];
    for (int c = 0; c < 4; ++c) p[c] = r[0] * m[c], n[c] = r[4] * m[c];
    for (int c = 0; c < 4; ++c) p[c] += r[1] * m[4 + c], n[c] += r[5] * m[4 + c];
    for (int c = 0; c < 4; ++c) p[c] += r[2] * m[8 + c], n[c] += r[6] * m[8 + c];
    for (int c = 0; c < 4; ++c) p[c] += m[12 + c];
    uint8_t* target = out + size_t{v} * outStride;
    std::memcpy(target, p, 12);
    if (normals) std::memcpy(target + 16, n, 12);
  }
}

}  // namespace

void SkinVertices(const uint8_t* records, uint32_t recordBytes, uint8_t* out, uint32_t outStride, uint32_t count,
                  bool normals, bool sse) {
  // Read once: the output bytes may not alias the palette, but the compiler cannot know it.
  const SkinningPalette& palette = Palette();
  const float built = static_cast<float>(palette.built);
  if (sse) SkinSse(records, recordBytes, out, outStride, count, normals, palette.matrices, built);
  else SkinPlain(records, recordBytes, out, outStride, count, normals, palette.matrices, built);
}

void ForcePlainSkinning(bool plain) { forcePlain = plain; }

bool SkinningUsesSse() { return !forcePlain; }

void RewriteSkinningVariants(uint32_t* technique) {
  const bool sse = SkinningUsesSse();
  PCode::ForEachInstruction(technique, [&](uint32_t* instruction) {
    const uint32_t code = CodeOf(*instruction);
    uint32_t form = code;
    if (code == 19 || code == 20 || code == 21) form = sse ? 20 : 19;
    if (code == 22 || code == 23 || code == 24) form = sse ? 23 : 22;
    if (code == 37 || code == 38 || code == 39) form = sse ? 38 : 37;
    if (code == 40 || code == 41 || code == 42) form = sse ? 41 : 40;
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
  for (size_t v = 0; v < size_t{vertexCount} * instances; ++v) std::memcpy(copy + v * record, source + v * stride, record);
  return copy;
}

void FreeCoordinates(uint8_t* copy, uint32_t vertexCount, uint32_t instances, bool normals) {
  Free(copy, CopyBytes(vertexCount, instances, normals));
}

void PrepareSoftwareSkin(uint32_t* instruction, bool fixedFunction, bool singleElement, const DynamicLoader* module) {
  using namespace SkinOperand;
  if (WordAddress(instruction[kBuffer])) return;
  const bool normals = HasNormals(instruction);
  const uint32_t stride = instruction[kStride], vertices = instruction[kVertexCount];
  const uint32_t instances = InstanceSets(instruction);
  const auto* source = static_cast<const uint8_t*>(WordAddress(instruction[kSource]));
  const uint64_t element = uint64_t{vertices} * stride;
  const uint64_t bytes = element * instances;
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
  instruction[kOwner] = 0;
}

void RunPaletteLayout() {
  RunRegisters& registers = Registers();
  PaletteLayout& layout = Palette().layout;
  layout.entries = static_cast<const uint32_t*>(registers.argument->data.get());
  layout.entryCount = layout.entries ? registers.argument->count : 0;
  for (int i = 0; i < 3; ++i) layout.counts[i] = registers.instruction[1 + i];
}

void RunPaletteConstants() {
  if (!GetPaletteRebuild()) return;
  RunRegisters& registers = Registers();
  const uint32_t code = CodeOf(*registers.instruction);
  const MethodArgument& bones = *registers.argument;
  if (!BuildPalette(static_cast<const Matrix4*>(bones.data.get()), bones.count, code != 19 && code != 37)) return;
  const uint32_t matrices = std::min(Palette().built, registers.instruction[2] / 4);
  if (matrices) SetVertexShaderConstant(registers.instruction[1], Palette().matrices, 4 * matrices);
}

void RunPaletteSoftware() {
  if (!GetPaletteRebuild()) return;
  RunRegisters& registers = Registers();
  const uint32_t code = CodeOf(*registers.instruction);
  const MethodArgument& bones = *registers.argument;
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
  const int32_t base = buffer->Append(source + size_t{instance} * vertices * stride, &element,
                                      static_cast<int32_t>(instance));
  if (base < 0 || !element) return;
  instruction[kBaseVertex] = static_cast<uint32_t>(base);
  registers.baseVertexIndex = static_cast<uint32_t>(base);
  // Normals are transformed where lights or a shader will read them.
  const bool normals = HasNormals(instruction);
  const CapsRecord* caps = CurrentCaps();
  const bool lights = caps && caps->caps.MaxActiveLights > 0;
  const bool transformNormals = normals && (lights || !registers.fixedFunction);
  const uint32_t recordBytes = RecordBytes(normals);
  SkinVertices(copy + size_t{instance} * vertices * recordBytes, recordBytes, element, stride, vertices,
               transformNormals, SkinningUsesSse());
  buffer->Unlock();
  SetStreamSource(stream, buffer);
}

}  // namespace QXGL
