/*
 * Copies a rectangle of pixels from memory into a surface of the same format, row by row under one
 * lock, with rows of 4 x 4 blocks taking the place of rows of pixels in the DXT formats.
 */
#include "host/d3d8/d3dx.h"

#include <cstring>

namespace D3D8 {
namespace {

bool IsDxt(Format format) {
  return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
         format == D3DFMT_DXT5;
}

}  // namespace

Result D3DXLoadSurfaceFromMemory(Surface* destination, const PaletteEntry*, const Rect* destinationRect,
                                 const void* source, Format sourceFormat, uint32_t sourcePitch, const PaletteEntry*,
                                 const Rect* sourceRect, uint32_t, Color) {
  SurfaceDesc desc{};
  if (!destination || !source || !sourceRect || Failed(destination->GetDesc(&desc)) ||
      desc.Format != sourceFormat)
    return D3DERR_INVALIDCALL;
  const Rect whole{0, 0, static_cast<int32_t>(desc.Width), static_cast<int32_t>(desc.Height)};
  const Rect& to = destinationRect ? *destinationRect : whole;
  const Rect& from = *sourceRect;
  const int32_t width = from.right - from.left, height = from.bottom - from.top;
  if (width <= 0 || height <= 0 || from.left < 0 || from.top < 0 || to.right - to.left != width ||
      to.bottom - to.top != height)
    return D3DERR_INVALIDCALL;
  // A partial block counts as a whole one: a DXT rectangle 10 wide and 6 high is 3 blocks by 2. A
  // block's 16 pixels take bits * 2 bytes, so 8 at 4 bits per pixel.
  const bool blocks = IsDxt(sourceFormat);
  const uint32_t bits = FormatBitsPerPixel(sourceFormat);
  if (bits == 0) return D3DERR_INVALIDCALL;
  // Bytes of one row (or one row of blocks) and the number of rows.
  const size_t rowBytes = blocks ? static_cast<size_t>((width + 3) / 4) * (bits * 2)
                                 : static_cast<size_t>(width) * ((bits + 7) / 8);
  const size_t rows = blocks ? static_cast<size_t>((height + 3) / 4) : static_cast<size_t>(height);
  const size_t firstRow = blocks ? static_cast<size_t>(from.top / 4) : static_cast<size_t>(from.top);
  const size_t firstByte = blocks ? static_cast<size_t>(from.left / 4) * (bits * 2)
                                  : static_cast<size_t>(from.left) * ((bits + 7) / 8);
  // With a single row there is no step to a next one, so a pitch shorter than the row is accepted.
  if (rowBytes > sourcePitch && rows > 1) return D3DERR_INVALIDCALL;
  LockedRect locked{};
  if (Failed(destination->LockRect(&locked, destinationRect, 0))) return D3DERR_INVALIDCALL;
  // LockRect already points at the destination rectangle's corner, so only the source needs an
  // offset.
  const auto* in = static_cast<const uint8_t*>(source) + firstRow * sourcePitch + firstByte;
  auto* out = static_cast<uint8_t*>(locked.pBits);
  // The two pitches may differ, so each side steps by its own.
  for (size_t row = 0; row < rows; ++row) std::memcpy(out + row * locked.Pitch, in + row * sourcePitch, rowBytes);
  destination->UnlockRect();
  return D3D_OK;
}

}  // namespace D3D8
