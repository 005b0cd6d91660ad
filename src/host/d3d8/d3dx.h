#pragma once
// The few D3DX helpers the graphics library uses, written for the host's
// device. Copies between formats and scaling are not offered yet: the
// library only loads pixels already in the surface's format.

#include <cstdint>

#include "host/d3d8/direct3d.h"

namespace D3D8 {

constexpr uint32_t D3DX_FILTER_NONE = 1;

// Copies the source rectangle of memory (rows srcPitch bytes apart; rows of
// 4 x 4 blocks for DXT formats) into the destination rectangle of the surface
// (null rectangles: the whole surface). The source format must be the
// surface's and both rectangles the same size; palettes, filter and colour
// key are not used. D3DERR_INVALIDCALL otherwise or when the surface cannot
// be locked.
Result D3DXLoadSurfaceFromMemory(Surface* destination, const PaletteEntry* destinationPalette,
                                 const Rect* destinationRect, const void* source, Format sourceFormat,
                                 uint32_t sourcePitch, const PaletteEntry* sourcePalette, const Rect* sourceRect,
                                 uint32_t filter, Color colourKey);

}  // namespace D3D8
