/*
 * Expands blocks of 4x4 compressed pixels into plain RGBA bytes. DecodeDxtLevel walks the blocks
 * row by row and decodes each into a 16-pixel scratch array: colour first, then, for formats with
 * separate alpha, a routine that overwrites the fourth byte. Only pixels inside the level are
 * copied out.
 */
#include "host/d3d8/dxt_decode.h"

#include <cstring>

namespace D3D8 {
namespace {

uint16_t Word16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void Expand565(uint16_t colour, uint8_t* rgb) {
  const uint32_t r = colour >> 11 & 31, g = colour >> 5 & 63, b = colour & 31;
  // Repeating the top bits below the value stretches it over the full byte range: 31 gives 248 | 7
  // = 255 and 16 gives 128 | 4 = 132.
  rgb[0] = static_cast<uint8_t>(r << 3 | r >> 2);
  rgb[1] = static_cast<uint8_t>(g << 2 | g >> 4);
  rgb[2] = static_cast<uint8_t>(b << 3 | b >> 2);
}

// The 16 pixels of a colour block. Only DXT1 blocks whose first end point is
// not above the second have three colours and a transparent index 3.
void ColourBlock(const uint8_t* block, bool dxt1, uint8_t (*out)[4]) {
  const uint16_t c0 = Word16(block), c1 = Word16(block + 2);
  uint8_t palette[4][4] = {};
  Expand565(c0, palette[0]);
  Expand565(c1, palette[1]);
  const bool fourColour = !dxt1 || c0 > c1;
  for (int c = 0; c < 3; ++c) {
    const int a = palette[0][c], b = palette[1][c];
    if (fourColour) {
      palette[2][c] = static_cast<uint8_t>((2 * a + b) / 3);
      palette[3][c] = static_cast<uint8_t>((a + 2 * b) / 3);
    } else {
      palette[2][c] = static_cast<uint8_t>((a + b) / 2);
    }
  }
  palette[0][3] = palette[1][3] = palette[2][3] = 255;
  palette[3][3] = fourColour ? 255 : 0;
  uint32_t indices = 0;
  // Copied in host byte order, so finding pixel 0 in the lowest two bits relies on a little-endian
  // host.
  std::memcpy(&indices, block + 4, 4);
  for (int i = 0; i < 16; ++i) std::memcpy(out[i], palette[indices >> (2 * i) & 3], 4);
}

void ExplicitAlpha(const uint8_t* block, uint8_t (*out)[4]) {
  // Two pixels share a byte, low half first; times 17 takes 15 to 255.
  for (int i = 0; i < 16; ++i) out[i][3] = static_cast<uint8_t>((block[i / 2] >> (4 * (i % 2)) & 15) * 17);
}

void InterpolatedAlpha(const uint8_t* block, uint8_t (*out)[4]) {
  const int a0 = block[0], a1 = block[1];
  int values[8] = {a0, a1};
  if (a0 > a1) {
    // With ends 200 and 60, values[2] is (6 * 200 + 60) / 7 = 180.
    for (int i = 1; i < 7; ++i) values[i + 1] = ((7 - i) * a0 + i * a1) / 7;
  } else {
    for (int i = 1; i < 5; ++i) values[i + 1] = ((5 - i) * a0 + i * a1) / 5;
    values[6] = 0;
    values[7] = 255;
  }
  uint64_t bits = 0;
  for (int i = 0; i < 6; ++i) bits |= uint64_t{block[2 + i]} << (8 * i);
  for (int i = 0; i < 16; ++i) out[i][3] = static_cast<uint8_t>(values[bits >> (3 * i) & 7]);
}

}  // namespace

bool DecodeDxtLevel(Format format, const uint8_t* blocks, uint32_t width, uint32_t height, uint8_t* rgba) {
  const bool dxt1 = format == D3DFMT_DXT1;
  const bool explicitAlpha = format == D3DFMT_DXT2 || format == D3DFMT_DXT3;
  const bool interpolatedAlpha = format == D3DFMT_DXT4 || format == D3DFMT_DXT5;
  if (!dxt1 && !explicitAlpha && !interpolatedAlpha) return false;
  const uint32_t blockBytes = dxt1 ? 8 : 16;
  for (uint32_t by = 0; by < (height + 3) / 4; ++by) {
    for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx, blocks += blockBytes) {
      uint8_t pixels[16][4];
      // In 16-byte blocks the alpha half comes first. ColourBlock writes whole pixels, so it must
      // run before the alpha routines.
      ColourBlock(dxt1 ? blocks : blocks + 8, dxt1, pixels);
      if (explicitAlpha) ExplicitAlpha(blocks, pixels);
      if (interpolatedAlpha) InterpolatedAlpha(blocks, pixels);
      for (uint32_t y = 0; y < 4 && by * 4 + y < height; ++y)
        for (uint32_t x = 0; x < 4 && bx * 4 + x < width; ++x)
          std::memcpy(rgba + ((by * 4 + y) * size_t{width} + bx * 4 + x) * 4, pixels[y * 4 + x], 4);
    }
  }
  return true;
}

}  // namespace D3D8
