/*
 * Changes rows of pixels from one storage layout to another in small fixed steps. PIXEL_class
 * reduces both types to table classes, PIXEL_nexttype names the layout to go to next, and
 * PIXEL_converter hands back the row function for that one step, so a longer route is walked by
 * repeating the pair. 6666, 2101010, YUV and luminance-alpha exchange pixels with other classes
 * only through 8888. Steps that turn indices into colours read PixelPalettes, so
 * PIXEL_expandpalette must fill it first and, for 16-bit results, PIXEL_palettewords second.
 */
#include "platform/image/pixel_convert.h"

#include <algorithm>
#include <cstring>

#include "platform/runtime/print.h"
#include "platform/image/surface_palette.h"

namespace {

constexpr uint8_t X7F = SHAPE_888;

// Next type by (class of the current type, class of the target).
constexpr uint8_t kNextType[PIXEL_CLASSES][PIXEL_CLASSES] = {
    {'z', 'y', 'y', 'y', 'y', 'y', 'y', 'y', 'y', 'y', 'y', 'y'},
    {'z', 'y', '{', '~', 'x', '{', '}', '{', '{', '{', '}', '}'},
    {'y', 'y', '{', '~', 'x', X7F, '}', 'm', '}', '}', '}', '}'},
    {'x', 'x', 'x', '~', 'x', 'x', '}', 'm', '}', '}', '}', '}'},
    {'{', '{', '{', '~', 'x', X7F, '}', 'm', '}', '}', '}', '}'},
    {'}', '}', '}', '}', '}', X7F, '}', '}', '}', '}', '}', '}'},
    {'x', 'x', 'x', '~', 'x', X7F, '}', 'm', 'f', 'j', 'h', 'e'},
    {'}', '}', '}', '}', '}', '}', '}', 'm', '}', '}', '}', '}'},
    {'}', '}', '}', '}', '}', '}', '}', '}', 'f', '}', '}', '}'},
    {'}', '}', '}', '}', '}', '}', '}', '}', '}', 'j', '}', '}'},
    {'}', '}', '}', '}', '}', '}', '}', '}', '}', '}', 'h', '}'},
    {'}', '}', '}', '}', '}', '}', '}', '}', '}', '}', '}', 'e'},
};

// Going through memcpy allows p to be unaligned, which a cast to uint16_t* would not. The value
// takes the host's byte order, while load24 and store24 fix the low byte first, so the layouts
// agree with each other on a little-endian host.
uint16_t load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
uint32_t load24(const uint8_t* p) { return p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16; }
uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void store16(uint8_t* p, uint32_t v) {
  uint16_t w = static_cast<uint16_t>(v);
  std::memcpy(p, &w, 2);
}
// Bits 24 to 31 are dropped, and the steps to 888 rely on that to shed alpha: 0xFF102030 is stored
// as the bytes 30 20 10.
void store24(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
}
void store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Repeating the top bits in the low ones makes the range reach both ends: 0 stays 0 and 31 gives
// 248 | 7 = 255, where a plain shift would stop at 248.
uint32_t widen5(uint32_t x) { return x << 3 | x >> 2; }
uint32_t widen6(uint32_t x) { return x << 2 | x >> 4; }
// A 6-bit palette value to 8 bits; bytes above 63 count as 63.
uint32_t widen63(uint32_t v) { return (std::min(v, 63u) * 255 + 32) / 63; }
// Each argument must already lie in 0..255; a larger one would spill into the bits of its
// neighbour.
uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }
uint32_t red(uint32_t c) { return c >> 16 & 0xFF; }
uint32_t green(uint32_t c) { return c >> 8 & 0xFF; }
uint32_t blue(uint32_t c) { return c & 0xFF; }
uint32_t alpha(uint32_t c) { return c >> 24; }

// Index of pixel i of a 4-bit row, first pixel in the low nibble.
uint32_t nibbleAt(const uint8_t* row, int i) { return (i & 1) ? row[i / 2] >> 4 : row[i / 2] & 0x0F; }

template <int Bytes>
void copyRow(uint8_t* d, const uint8_t* s, int width, const PixelPalettes&) {
  std::memcpy(d, s, static_cast<size_t>(width) * Bytes);
}

// The byte count is rounded up, so a row 5 pixels wide copies 3 bytes, including the unused high
// nibble of the last one.
void copyRow4(uint8_t* d, const uint8_t* s, int width, const PixelPalettes&) {
  std::memcpy(d, s, static_cast<size_t>(width + 1) / 2);
}

// Serves both directions between the two 4-bit orders, because swapping twice restores the byte:
// 0x3A becomes 0xA3 and back. In a row of odd width the padding nibble changes sides with the last
// pixel.
void swapNibbles(uint8_t* d, const uint8_t* s, int width, const PixelPalettes&) {
  for (int i = 0; i < (width + 1) / 2; ++i) d[i] = static_cast<uint8_t>(s[i] << 4 | s[i] >> 4);
}

void nibblesToBytes(uint8_t* d, const uint8_t* s, int width, const PixelPalettes&) {
  for (int i = 0; i < width; ++i) d[i] = static_cast<uint8_t>(nibbleAt(s, i));
}

// Keeps the low four bits of each index and does not match colours, so index 0x17 becomes 7.
void bytesToNibbles(uint8_t* d, const uint8_t* s, int width, const PixelPalettes&) {
  for (int i = 0; i < width; i += 2) {
    uint8_t low = s[i] & 0x0F;
    // An odd width has no partner for the last pixel; its high nibble becomes 0 instead of being
    // read from beyond the row.
    uint8_t high = i + 1 < width ? s[i + 1] & 0x0F : 0;
    d[i / 2] = static_cast<uint8_t>(low | high << 4);
  }
}

// The words already hold the destination layout, which is why this one loop serves 1555, 565 and
// 4444. PIXEL_palettewords must have been run for the same step.
void index4ToWords(uint8_t* d, const uint8_t* s, int width, const PixelPalettes& p) {
  for (int i = 0; i < width; ++i) store16(d + 2 * i, p.words[nibbleAt(s, i)]);
}
void index8ToWords(uint8_t* d, const uint8_t* s, int width, const PixelPalettes& p) {
  for (int i = 0; i < width; ++i) store16(d + 2 * i, p.words[s[i]]);
}
void index4To8888(uint8_t* d, const uint8_t* s, int width, const PixelPalettes& p) {
  for (int i = 0; i < width; ++i) store32(d + 4 * i, p.argb[nibbleAt(s, i)]);
}
void index8To8888(uint8_t* d, const uint8_t* s, int width, const PixelPalettes& p) {
  for (int i = 0; i < width; ++i) store32(d + 4 * i, p.argb[s[i]]);
}
void index8To888(uint8_t* d, const uint8_t* s, int width, const PixelPalettes& p) {
  for (int i = 0; i < width; ++i) store24(d + 3 * i, p.argb[s[i]]);
}

// The index comes from SURFACE_indexforcolour for the pixel widened to opaque 8888; the palettes
// argument is not consulted.
void from565ToIndex(uint8_t* d, const uint8_t* s, int width, const PixelPalettes&) {
  for (int i = 0; i < width; ++i) d[i] = SURFACE_indexforcolour(PIXEL_from565(load16(s + 2 * i)));
}

template <bool AlphaBit>
void from565To1555(uint8_t* d, const uint8_t* s, int width, const PixelPalettes&) {
  for (int i = 0; i < width; ++i) {
    uint32_t v = load16(s + 2 * i);
    // One shift moves red from bits 11-15 to 10-14 and the upper five green bits from 6-10 to 5-9,
    // and the masks cut off green's lowest bit. Pure green 0x07E0 becomes 0x03E0; blue is already
    // in place.
    store16(d + 2 * i, (AlphaBit ? 0x8000u : 0u) | (v >> 1 & 0x7C00) | (v >> 1 & 0x03E0) | (v & 0x1F));
  }
}
void from565To888(uint8_t* d, const uint8_t* s, int width, const PixelPalettes&) {
  for (int i = 0; i < width; ++i) store24(d + 3 * i, PIXEL_from565(load16(s + 2 * i)));
}
void from565To8888(uint8_t* d, const uint8_t* s, int width, const PixelPalettes&) {
  for (int i = 0; i < width; ++i) store32(d + 4 * i, PIXEL_from565(load16(s + 2 * i)));
}
void from565To4444(uint8_t* d, const uint8_t* s, int width, const PixelPalettes&) {
  for (int i = 0; i < width; ++i) {
    uint32_t v = load16(s + 2 * i);
    // Takes the top four bits of each field, which start at bit 12 for red, 7 for green and 1 for
    // blue, and makes the pixel opaque: 0xF81F becomes 0xFF0F.
    store16(d + 2 * i, 0xF000u | (v >> 12 & 0xF) << 8 | (v >> 7 & 0xF) << 4 | (v >> 1 & 0xF));
  }
}

void from1555To565(uint8_t* d, const uint8_t* s, int width, const PixelPalettes&) {
  for (int i = 0; i < width; ++i) {
    uint32_t v = load16(s + 2 * i);
    uint32_t g = v >> 5 & 0x1F;
    // Green grows from five bits to six by repeating its top bit, so 31 becomes 63 and 16 becomes
    // 33. The alpha bit has no place in 565 and is lost.
    store16(d + 2 * i, (v >> 10 & 0x1F) << 11 | (g << 1 | g >> 4) << 5 | (v & 0x1F));
  }
}
void from1555To8888(uint8_t* d, const uint8_t* s, int width, const PixelPalettes&) {
  for (int i = 0; i < width; ++i) store32(d + 4 * i, PIXEL_from1555(load16(s + 2 * i)));
}
void from1555To4444(uint8_t* d, const uint8_t* s, int width, const PixelPalettes&) {
  for (int i = 0; i < width; ++i) {
    uint32_t v = load16(s + 2 * i);
    uint32_t a = (v & 0x8000) ? 0xF : 0;
    store16(d + 2 * i, a << 12 | (v >> 11 & 0xF) << 8 | (v >> 6 & 0xF) << 4 | (v >> 1 & 0xF));
  }
}

void from888To8888(uint8_t* d, const uint8_t* s, int width, const PixelPalettes&) {
  for (int i = 0; i < width; ++i) store32(d + 4 * i, 0xFF000000u | load24(s + 3 * i));
}

void from8888To565(uint8_t* d, const uint8_t* s, int width, const PixelPalettes&) {
  for (int i = 0; i < width; ++i) store16(d + 2 * i, PIXEL_to565(load32(s + 4 * i)));
}
void from8888To1555(uint8_t* d, const uint8_t* s, int width, const PixelPalettes&) {
  for (int i = 0; i < width; ++i) store16(d + 2 * i, PIXEL_to1555(load32(s + 4 * i)));
}
void from8888To888(uint8_t* d, const uint8_t* s, int width, const PixelPalettes&) {
  for (int i = 0; i < width; ++i) store24(d + 3 * i, load32(s + 4 * i));
}
void from8888To4444(uint8_t* d, const uint8_t* s, int width, const PixelPalettes&) {
  for (int i = 0; i < width; ++i) store16(d + 2 * i, PIXEL_to4444(load32(s + 4 * i)));
}
// Four 6-bit fields fill exactly 24 bits, so store24 loses nothing of the packed value.
void from8888To6666(uint8_t* d, const uint8_t* s, int width, const PixelPalettes&) {
  for (int i = 0; i < width; ++i) store24(d + 3 * i, PIXEL_to6666(load32(s + 4 * i)));
}
void from8888To2101010(uint8_t* d, const uint8_t* s, int width, const PixelPalettes&) {
  for (int i = 0; i < width; ++i) store32(d + 4 * i, PIXEL_to2101010(load32(s + 4 * i)));
}
// Red alone is taken as the luminance, so the result matches the source only for grey pixels:
// 0x80404040 becomes 0x8040, and fromLumAlphaTo8888 turns that back into the same pixel.
void from8888ToLumAlpha(uint8_t* d, const uint8_t* s, int width, const PixelPalettes&) {
  for (int i = 0; i < width; ++i) {
    uint32_t c = load32(s + 4 * i);
    store16(d + 2 * i, alpha(c) << 8 | red(c));
  }
}

void from4444To8888(uint8_t* d, const uint8_t* s, int width, const PixelPalettes&) {
  for (int i = 0; i < width; ++i) store32(d + 4 * i, PIXEL_from4444(load16(s + 2 * i)));
}
void from6666To8888(uint8_t* d, const uint8_t* s, int width, const PixelPalettes&) {
  for (int i = 0; i < width; ++i) store32(d + 4 * i, PIXEL_from6666(load24(s + 3 * i)));
}
void from2101010To8888(uint8_t* d, const uint8_t* s, int width, const PixelPalettes&) {
  for (int i = 0; i < width; ++i) store32(d + 4 * i, PIXEL_from2101010(load32(s + 4 * i)));
}
void fromLumAlphaTo8888(uint8_t* d, const uint8_t* s, int width, const PixelPalettes&) {
  for (int i = 0; i < width; ++i) {
    uint32_t v = load16(s + 2 * i);
    uint32_t l = v & 0xFF;
    store32(d + 4 * i, argb(v >> 8, l, l, l));
  }
}

uint32_t clampByte(float value) {
  // Written as a negated comparison so that NaN gives 0 as well; converting NaN or a negative
  // float to an unsigned integer is undefined.
  if (!(value > 0.0f)) return 0;
  if (value >= 255.0f) return 255;
  return static_cast<uint32_t>(value);
}

uint32_t yuvPixel(uint32_t y, float u, float v) {
  // The factor maps a stored luma of 240, the upper bound of what storedLuma writes, to exactly
  // 255. Larger bytes exceed 255 and depend on clampByte.
  float luma = static_cast<float>(y) * 1.0625f;
  return argb(255, clampByte(luma + 1.14f * v), clampByte(luma - 0.581f * v - 0.394f * u),
              clampByte(luma + 2.028f * u));
}

// Pixel pairs Y0 U Y1 V. A trailing odd pixel holds only Y and U (its row
// has no room for more) and decodes with V at its midpoint.
void fromYuvTo8888(uint8_t* d, const uint8_t* s, int width, const PixelPalettes&) {
  // i stays even, so s + 2 * i is the start of a four-byte pair, and both pixels of the pair share
  // its U and V.
  for (int i = 0; i < width; i += 2) {
    const uint8_t* pair = s + 2 * i;
    float u = static_cast<float>(pair[1]) - 128.0f;
    float v = i + 1 < width ? static_cast<float>(pair[3]) - 128.0f : 0.0f;
    store32(d + 4 * i, yuvPixel(pair[0], u, v));
    if (i + 1 < width) store32(d + 4 * (i + 1), yuvPixel(pair[2], u, v));
  }
}

float luminance(float r, float g, float b) { return 0.299f * r + 0.587f * g + 0.114f * b; }

uint8_t storedLuma(uint32_t c) {
  uint32_t y = clampByte(luminance(static_cast<float>(red(c)), static_cast<float>(green(c)), static_cast<float>(blue(c))));
  // Squeezes 0..255 into 16..240: 0 gives 16, 128 gives 112 + 16 = 128, and 255 gives 240.
  return static_cast<uint8_t>(y * 224 / 255 + 16);
}

// Each pixel keeps its own luma, while the chroma comes from the mean colour of the pair, so
// colour detail within a pair is lost.
void from8888ToYuv(uint8_t* d, const uint8_t* s, int width, const PixelPalettes&) {
  for (int i = 0; i < width; i += 2) {
    uint32_t c0 = load32(s + 4 * i);
    // A lone last pixel is averaged with itself, which leaves its own colour as the mean and
    // avoids reading past the row.
    uint32_t c1 = i + 1 < width ? load32(s + 4 * (i + 1)) : c0;
    float r = static_cast<float>(red(c0) + red(c1)) / 2.0f;
    float g = static_cast<float>(green(c0) + green(c1)) / 2.0f;
    float b = static_cast<float>(blue(c0) + blue(c1)) / 2.0f;
    float y = luminance(r, g, b);
    uint8_t* pair = d + 2 * i;
    pair[0] = storedLuma(c0);
    pair[1] = static_cast<uint8_t>(clampByte((b - y) * 0.493f + 128.0f));
    if (i + 1 < width) {
      pair[2] = storedLuma(c1);
      // The clamp is needed here: for pure red, r - y is about 178.8, which gives about 284.8 and
      // is stored as 255.
      pair[3] = static_cast<uint8_t>(clampByte((r - y) * 0.877f + 128.0f));
    }
  }
}

bool isIndexType(int code) { return code == SHAPE_4LOW || code == SHAPE_4HIGH || code == SHAPE_8 || code == SHAPE_ALPHA8; }

// Same-class steps need no change of bits, only the right byte count. 15-bit pixels occupy two
// bytes like 16-bit ones, and a size without a copy loop gives null.
RowConverter copyFor(int bits) {
  switch (bits) {
    case 4: return copyRow4;
    case 8: return copyRow<1>;
    case 15:
    case 16: return copyRow<2>;
    case 24: return copyRow<3>;
    case 32: return copyRow<4>;
    default: return nullptr;
  }
}

}  // namespace

uint16_t PIXEL_to565(uint32_t c) {
  // 565 cannot store alpha, so a fully transparent pixel becomes 0 whatever its colour: 0x00FFFFFF
  // gives 0, while 0x01FFFFFF gives 0xFFFF.
  if (alpha(c) == 0) return 0;
  return static_cast<uint16_t>((red(c) >> 3) << 11 | (green(c) >> 2) << 5 | blue(c) >> 3);
}
// The alpha bit is the top bit of alpha, so 128 and above count as opaque. Unlike PIXEL_to565, the
// colour of a transparent pixel is kept.
uint16_t PIXEL_to1555(uint32_t c) {
  return static_cast<uint16_t>((c >> 31) << 15 | (red(c) >> 3) << 10 | (green(c) >> 3) << 5 | blue(c) >> 3);
}
uint16_t PIXEL_to4444(uint32_t c) {
  return static_cast<uint16_t>((alpha(c) >> 4) << 12 | (red(c) >> 4) << 8 | (green(c) >> 4) << 4 | blue(c) >> 4);
}
uint32_t PIXEL_from565(uint16_t v) { return argb(255, widen5(v >> 11 & 0x1F), widen6(v >> 5 & 0x3F), widen5(v & 0x1F)); }
uint32_t PIXEL_from1555(uint16_t v) {
  return argb((v & 0x8000) ? 255 : 0, widen5(v >> 10 & 0x1F), widen5(v >> 5 & 0x1F), widen5(v & 0x1F));
}
uint32_t PIXEL_from4444(uint16_t v) {
  // Multiplying by 17 repeats the four bits, so 0xA becomes 0xAA and 0xF becomes 0xFF.
  return argb((v >> 12 & 0xF) * 17, (v >> 8 & 0xF) * 17, (v >> 4 & 0xF) * 17, (v & 0xF) * 17);
}
// Colour bytes go into the upper eight bits of their 10-bit fields, with the low two left 0, so
// PIXEL_from2101010 gets them back exactly. Alpha keeps just its top two bits.
uint32_t PIXEL_to2101010(uint32_t c) { return (alpha(c) >> 6) << 30 | red(c) << 22 | green(c) << 12 | blue(c) << 2; }
uint32_t PIXEL_from2101010(uint32_t v) {
  // The four alpha levels 0, 1, 2 and 3 spread to 0, 85, 170 and 255.
  return argb(((v >> 30) * 255 + 2) / 3, v >> 22 & 0xFF, v >> 12 & 0xFF, v >> 2 & 0xFF);
}
uint32_t PIXEL_to6666(uint32_t c) { return (alpha(c) >> 2) << 18 | (red(c) >> 2) << 12 | (green(c) >> 2) << 6 | blue(c) >> 2; }
uint32_t PIXEL_from6666(uint32_t v) {
  return argb(widen6(v >> 18 & 0x3F), widen6(v >> 12 & 0x3F), widen6(v >> 6 & 0x3F), widen6(v & 0x3F));
}

// A palette code shares the class of the pixel type with the same layout. The 666, 555A and 565A
// palettes are not listed and give -1.
int PIXEL_class(int code) {
  switch (code) {
    case SHAPE_4HIGH: return 0;
    case SHAPE_4LOW: return 1;
    case SHAPE_8: case SHAPE_ALPHA8: return 2;
    case SHAPE_1555: case SHAPE_PALETTE_1555: return 3;
    case SHAPE_565: case SHAPE_PALETTE_565: return 4;
    case SHAPE_888: case SHAPE_PALETTE_888: return 5;
    case SHAPE_8888: case SHAPE_PALETTE_8888: return 6;
    case SHAPE_4444: return 7;
    case SHAPE_6666: return 8;
    case SHAPE_2101010: return 9;
    case SHAPE_YUV: return 10;
    case SHAPE_LUMALPHA: return 11;
    default: return -1;
  }
}

// The table is indexed unchecked, so a -1 from PIXEL_class must be ruled out first. From 1555 (3)
// toward 8-bit indices (2) it gives 565; from 565 (4) it then gives the 8-bit type itself.
uint8_t PIXEL_nexttype(int fromClass, int toClass) { return kNextType[fromClass][toClass]; }

// Steps between index types pass the indices on without looking at colours, so only targets above
// 8 bits need a palette.
bool PIXEL_readspalette(int from, int to) { return isIndexType(from) && SHAPE_typebits(to) > 8; }

RowConverter PIXEL_converter(int from, int to, bool alphaBit) {
  // The test for >= 0 keeps two codes without a class, both -1, from passing as equal and being
  // copied.
  if (PIXEL_class(from) >= 0 && PIXEL_class(from) == PIXEL_class(to)) return copyFor(SHAPE_typebits(from));
  if (isIndexType(from)) {
    bool four = SHAPE_typebits(from) == 4;
    switch (to) {
      case SHAPE_4HIGH: return from == SHAPE_4LOW ? swapNibbles : nullptr;
      // A 4-bit source must be 4HIGH here, because 4LOW to 4LOW was answered by the same-class
      // copy above.
      case SHAPE_4LOW: return four ? swapNibbles : bytesToNibbles;
      case SHAPE_8: return four ? nibblesToBytes : nullptr;
      case SHAPE_1555:
      case SHAPE_565:
      case SHAPE_4444: return four ? index4ToWords : index8ToWords;
      case SHAPE_8888: return four ? index4To8888 : index8To8888;
      // Four-bit indices have no direct step to 888; the step table sends them through 8-bit
      // indices first.
      case SHAPE_888: return four ? nullptr : index8To888;
      default: return nullptr;
    }
  }
  switch (from) {
    case SHAPE_565:
      switch (to) {
        case SHAPE_8: return from565ToIndex;
        case SHAPE_1555: return alphaBit ? from565To1555<true> : from565To1555<false>;
        case SHAPE_888: return from565To888;
        case SHAPE_8888: return from565To8888;
        case SHAPE_4444: return from565To4444;
        default: return nullptr;
      }
    case SHAPE_1555:
      switch (to) {
        case SHAPE_565: return from1555To565;
        case SHAPE_8888: return from1555To8888;
        case SHAPE_4444: return from1555To4444;
        default: return nullptr;
      }
    case SHAPE_888: return to == SHAPE_8888 ? from888To8888 : nullptr;
    case SHAPE_8888:
      switch (to) {
        case SHAPE_565: return from8888To565;
        case SHAPE_1555: return from8888To1555;
        case SHAPE_888: return from8888To888;
        case SHAPE_4444: return from8888To4444;
        case SHAPE_6666: return from8888To6666;
        case SHAPE_2101010: return from8888To2101010;
        case SHAPE_LUMALPHA: return from8888ToLumAlpha;
        case SHAPE_YUV: return from8888ToYuv;
        default: return nullptr;
      }
    case SHAPE_4444: return to == SHAPE_8888 ? from4444To8888 : nullptr;
    case SHAPE_6666: return to == SHAPE_8888 ? from6666To8888 : nullptr;
    case SHAPE_2101010: return to == SHAPE_8888 ? from2101010To8888 : nullptr;
    case SHAPE_YUV: return to == SHAPE_8888 ? fromYuvTo8888 : nullptr;
    case SHAPE_LUMALPHA: return to == SHAPE_8888 ? fromLumAlphaTo8888 : nullptr;
    default: return nullptr;
  }
}

bool PIXEL_expandpalette(const Shape* shape, PixelPalettes& palettes) {
  // A palette may hold fewer than 256 entries. Clearing first gives each index past its end a
  // defined value of 0, transparent black.
  std::memset(palettes.argb, 0, sizeof(palettes.argb));
  const Shape* palette = SHAPE_findblock(shape);
  if (!palette) {
    if (shape->type() == SHAPE_ALPHA8) {
      for (uint32_t i = 0; i < 256; ++i) palettes.argb[i] = argb(i, 255, 255, 255);
    } else {
      // Copies 1024 bytes, so SURFACE_palette must provide 256 entries of 8888.
      std::memcpy(palettes.argb, SURFACE_palette(), sizeof(palettes.argb));
    }
    return true;
  }
  // The stored count can reach 65535; the limit keeps the loop inside argb.
  const int count = std::min(SHAPE_palettecount(palette), 256);
  const uint8_t* entry = SHAPE_paletteentries(palette);
  const int code = palette->code();
  const int bytes = SHAPE_paletteentrybytes(code);
  for (int i = 0; i < count; ++i, entry += bytes) {
    uint32_t value = 0;
    // Entries are 2 to 4 bytes long; value was zeroed so that the bytes a short entry does not
    // fill stay 0.
    std::memcpy(&value, entry, bytes);
    uint32_t& out = palettes.argb[i];
    switch (code) {
      case SHAPE_PALETTE_8888: out = value; break;
      // Palette entries of this type hold red in the first byte, the reverse of 888 pixels, where
      // store24 puts blue first.
      case SHAPE_PALETTE_888: out = argb(255, entry[0], entry[1], entry[2]); break;
      case SHAPE_PALETTE_666:
        out = argb(255, widen63(entry[0]), widen63(entry[1]), widen63(entry[2]));
        break;
      case SHAPE_PALETTE_565: out = PIXEL_from565(static_cast<uint16_t>(value)); break;
      case SHAPE_PALETTE_1555: out = PIXEL_from1555(static_cast<uint16_t>(value)); break;
      // The colour sits in the low 16 bits and a full alpha byte in the top ones, so the alpha
      // made by PIXEL_from1555 is masked off: 0x80007FFF becomes 0x80FFFFFF.
      case SHAPE_PALETTE_555A: out = (PIXEL_from1555(static_cast<uint16_t>(value)) & 0xFFFFFF) | (value & 0xFF000000u); break;
      case SHAPE_PALETTE_565A: out = (PIXEL_from565(static_cast<uint16_t>(value)) & 0xFFFFFF) | (value & 0xFF000000u); break;
      default:
        // The code is the same for the whole palette, so an unreadable one fails at its first
        // entry, with argb still all zero. A palette of no entries never gets here and succeeds.
        PRINT_error("SHAPE_converttype - palette $%02x cannot be read\n", code);
        return false;
    }
  }
  // In the byte palettes entry 255 is transparent, also when the palette stops before it.
  if (code == SHAPE_PALETTE_888 || code == SHAPE_PALETTE_666) palettes.argb[255] &= 0x00FFFFFF;
  return true;
}

void PIXEL_palettewords(PixelPalettes& palettes, int stepTarget, int finalTarget) {
  for (int i = 0; i < 256; ++i) {
    uint32_t c = palettes.argb[i];
    // The final type is tested by code because 4444 has 16 bits like 565, and the bit count below
    // could not tell them apart. Bit 7 of the code is ignored.
    if ((finalTarget & 0x7F) == SHAPE_4444)
      palettes.words[i] = PIXEL_to4444(c);
    else if (SHAPE_typebits(stepTarget) == 15)
      palettes.words[i] = PIXEL_to1555(c);
    else
      palettes.words[i] = PIXEL_to565(c);
  }
}
