#pragma once
// Skinning palettes and software skinning, the render-method instructions
// 28 (palette layout), 19-24 and 37-42 (palette builds) and 75 (software
// skinning into a multi-frame vertex buffer). A palette entry blends up to
// three bone matrices with weights whose float words carry the bone index in
// their low byte; entries are ordered three-, two-, then one-matrix. The
// palette holds 129 matrices: a layout or a bone index past the palette or
// the argument's bone matrices skips the build (debug print), and a vertex
// whose bone index (cut toward zero) lies outside the built entries keeps its
// source position.
// Plain and SSE forms compute the same bits (the same products and sums in
// the same order). The palette and layout are library globals; main thread only.

#include <cstdint>

#include "platform/math/vecmath.h"

class DynamicLoader;

namespace QXGL {

constexpr uint32_t kPaletteMatrices = 129;

struct PaletteLayout {
  const uint32_t* entries = nullptr;  // 16 bytes each
  uint32_t entryCount = 0;
  uint32_t counts[3] = {};  // three-, two- and one-matrix entries
};

struct SkinningPalette {
  PaletteLayout layout;
  // Aligned for the SSE forms: a row never straddles a cache line.
  alignas(64) Matrix4 matrices[kPaletteMatrices];
  uint32_t built = 0;  // entries of the last build
};

// The library's palette and layout.
SkinningPalette& Palette();

// Builds the palette of the layout from count bone matrices; false (a debug
// print, the palette's built count 0) when the layout or an index reaches
// past the palette or the bones.
bool BuildPalette(const Matrix4* bones, uint32_t boneCount, bool sse);
// Transposes the built three- and two-matrix entries in place.
void TransposeBlendedEntries();

// Software skinning of count vertices: each record (recordBytes apart: x, y,
// z, bone index as a float, then with normals the normal and one word) is
// placed by its palette entry into out (outStride apart). positionsOnly:
// normals are not transformed. The SSE form also writes the position's fourth
// component and copies word 7 of the record.
void SkinVertices(const uint8_t* records, uint32_t recordBytes, uint8_t* out, uint32_t outStride, uint32_t count,
                  bool normals, bool sse);

// Whether the program rewrite picks the SSE forms: every x86-64 processor
// has SSE; a test may force the plain forms.
void ForcePlainSkinning(bool plain);
bool SkinningUsesSse();
// Rewrites the palette instructions of a technique to the form the
// processor runs: 19/37 become 20/38 and 22/40 become 23/41 with SSE; the
// 3DNow! codes run the SSE form.
void RewriteSkinningVariants(uint32_t* technique);

// The coordinate copy of instruction 75: per instance and vertex the first
// 16 (32 with normals) bytes of the source vertex, in a cleared block of
// the library's; null when there is no room.
uint8_t* DuplicateCoordinates(const uint8_t* source, uint32_t stride, uint32_t vertexCount, uint32_t instances,
                              bool normals);
void FreeCoordinates(uint8_t* copy, uint32_t vertexCount, uint32_t instances, bool normals);

// Instruction 75's buffer and coordinate copy, made at bind (module bounds
// the source data; singleElement when the technique has a static stream),
// and released with the method's streams.
void PrepareSoftwareSkin(uint32_t* instruction, bool fixedFunction, bool singleElement, const DynamicLoader* module);
void ReleaseSoftwareSkin(uint32_t* instruction);
// Sets the buffer words unfilled without releasing what they named.
void ClearSoftwareSkinWords(uint32_t* instruction);

// The interpreter's handlers (not for use outside this folder).
void RunPaletteLayout();
void RunPaletteConstants();
void RunPaletteSoftware();
void RunSoftwareSkin();

}  // namespace QXGL
