#pragma once
// Decoding of S3TC blocks into 8-bit red, green, blue, alpha pixels, for
// drivers that cannot take DXT textures compressed. Follows the S3TC
// standard (end points widened by bit replication, thirds and halves), as a
// graphics card's sampler would.

#include <cstdint>

#include "host/d3d8/types.h"

namespace D3D8 {

// Decodes one level of width x height pixels (blocks row by row, edge
// blocks clipped) into rgba (width x height x 4 bytes). DXT2 and DXT4 decode
// as DXT3 and DXT5. False for a format without blocks.
bool DecodeDxtLevel(Format format, const uint8_t* blocks, uint32_t width, uint32_t height, uint8_t* rgba);

}  // namespace D3D8
