/*
 * Compresses 32-bit pixels into 4 x 4 DXT blocks and expands such blocks again. On the way in a
 * level is cut into tiles, each tile's colours are gathered as distinct 565 records, and the end
 * points chosen for them are written with an index per pixel; modes other than DXT_MODE1 put 8
 * alpha bytes in front. On the way out whole blocks are decoded and clipped to the picture. The
 * order of the two stored end points selects the palette, so encoder and decoder must agree on it.
 * Nothing is kept between calls.
 */
#include "platform/image/dxt.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>

#include "platform/image/shape_convert.h"
#include "platform/runtime/byte_cursor.h"
#include "platform/runtime/print.h"

namespace {

// A distinct colour of a block while encoding (565 channels).
struct ColourRecord {
  int red;
  int green;
  int blue;
  bool transparent;
  int count;

  // Packs the channels as the block stores them; comparing these values decides which end point
  // goes first.
  int value() const { return red << 11 | green << 5 | blue; }
};

struct Channels {
  int red;
  int green;
  int blue;
};

Channels channelsOf(const ColourRecord& r) { return {r.red, r.green, r.blue}; }

// Counts raw 565 steps without weights. It picks the index, while pairError weighs squared
// differences to rate a pair.
int manhattan(const Channels& a, const Channels& b) {
  return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue);
}

int value565(const Channels& c) { return c.red << 11 | c.green << 5 | c.blue; }

struct ColourChoice {
  uint16_t colour0;
  uint16_t colour1;
  uint8_t recordIndex[16];  // index of each record
};

// The index of a record for an end-point pair (a, b), a the larger.
int opaqueIndex(const Channels& c, const Channels& c0, const Channels& c1, const Channels& c2, const Channels& c3) {
  // Walks the ramp in the order 0, 2, 3, 1. Index 0 wins a tie with its neighbour, 2 and 3 lose
  // theirs: with blues 30, 20, 10, 0 along the ramp, blue 15 is as near to 20 as to 10 and gets
  // index 3.
  if (manhattan(c, c0) <= manhattan(c, c2)) return 0;
  if (manhattan(c, c2) < manhattan(c, c3)) return 2;
  if (manhattan(c, c3) < manhattan(c, c1)) return 3;
  return 1;
}

// The middle colour must be strictly nearer than both ends, and a tie between the ends goes to
// index 0. Index 3 is not among the results, being kept for transparent records.
int transparentBlockIndex(const Channels& c, const Channels& c0, const Channels& c1, const Channels& middle) {
  int d0 = manhattan(c, c0);
  int d1 = manhattan(c, c1);
  int dm = manhattan(c, middle);
  if (dm < d0 && dm < d1) return 2;
  if (d1 < d0) return 1;
  return 0;
}

// The four colours of an end-point pair: a four-colour block takes the
// larger record first and the thirds between; a block with transparency
// takes the smaller first, the half way colour and black (its transparent
// entry).
void pairPalette(const ColourRecord& first, const ColourRecord& second, bool transparentBlock, Channels* palette) {
  const ColourRecord& larger = first.value() > second.value() ? first : second;
  const ColourRecord& smaller = first.value() > second.value() ? second : first;
  if (!transparentBlock) {
    Channels c0 = channelsOf(larger);
    Channels c1 = channelsOf(smaller);
    // Two thirds of x0 and one third of x1 in 17-bit fixed point, rounded down. The constants fall
    // just short of the true thirds, so the addend is needed: for 30 and 0 the product alone would
    // give 19, with it the result is 20.
    auto third = [](int x0, int x1) { return (87380 * x0 + 43690 * x1 + 21845) >> 17; };
    palette[0] = c0;
    palette[1] = c1;
    palette[2] = {third(c0.red, c1.red), third(c0.green, c1.green), third(c0.blue, c1.blue)};
    palette[3] = {third(c1.red, c0.red), third(c1.green, c0.green), third(c1.blue, c0.blue)};
  } else {
    Channels c0 = channelsOf(smaller);
    Channels c1 = channelsOf(larger);
    // Smaller first makes colour 0 the lower value, by which the decoder recognises a block with a
    // transparent entry.
    palette[0] = c0;
    palette[1] = c1;
    palette[2] = {(c0.red + c1.red) >> 1, (c0.green + c1.green) >> 1, (c0.blue + c1.blue) >> 1};
    palette[3] = {0, 0, 0};
  }
}

// The records eight to a vector, one 16-bit lane each, for the pair search:
// every pair is scored over the records at once. 565 channels, their
// differences, distances and squares all fit 16 bits; a multiply-add of
// each record's squares with its weights gives 32-bit sums. Lanes of
// transparent records and lanes past the last record weigh 0.
using Lanes = int16_t __attribute__((vector_size(16)));
using Sums = int32_t __attribute__((vector_size(16)));

struct RecordLanes {
  Lanes red[2], green[2], blue[2];
  // Per record the pair (4 x count, count), four records to a vector: the
  // weights of red plus blue squared and of green squared in a sixteenth of
  // the error.
  Lanes weight[4];
  int groups;  // vectors of eight records in use
};

RecordLanes lanesOf(const ColourRecord* records, int count) {
  RecordLanes lanes{};
  lanes.groups = (count + 7) / 8;
  for (int r = 0; r < count; ++r) {
    lanes.red[r / 8][r % 8] = static_cast<int16_t>(records[r].red);
    lanes.green[r / 8][r % 8] = static_cast<int16_t>(records[r].green);
    lanes.blue[r / 8][r % 8] = static_cast<int16_t>(records[r].blue);
    const int16_t weight = records[r].transparent ? 0 : static_cast<int16_t>(records[r].count);
    lanes.weight[r / 4][2 * (r % 4)] = static_cast<int16_t>(4 * weight);
    lanes.weight[r / 4][2 * (r % 4) + 1] = weight;
  }
  return lanes;
}

Lanes absolute(Lanes x) { return x < 0 ? -x : x; }

// Products of neighbouring lanes, summed in pairs to 32 bits.
Sums multiplyAdd(Lanes a, Lanes b) { return (Sums)_mm_madd_epi16((__m128i)a, (__m128i)b); }

// The summed error of a pair with each record at the index the scalar rules
// (opaqueIndex, transparentBlockIndex) give it: the squared distance to that
// colour with red and blue differences x 8 and green x 4, times the count.
uint32_t pairError(const RecordLanes& lanes, const Channels* palette, bool transparentBlock) {
  Sums total = {0, 0, 0, 0};
  for (int g = 0; g < lanes.groups; ++g) {
    Lanes dr[4], dg[4], db[4], distance[4];
    for (int k = 0; k < 4; ++k) {
      dr[k] = lanes.red[g] - static_cast<int16_t>(palette[k].red);
      dg[k] = lanes.green[g] - static_cast<int16_t>(palette[k].green);
      db[k] = lanes.blue[g] - static_cast<int16_t>(palette[k].blue);
      distance[k] = absolute(dr[k]) + absolute(dg[k]) + absolute(db[k]);
    }
    // Each lane's chosen colour as a mask per index; the differences to it.
    Lanes pick[4];
    if (transparentBlock) {
      // Comparisons give all ones or all zeros in a lane. Later masks exclude the lanes settled
      // before them, so exactly one is set per lane, with the same ties as the scalar functions;
      // the two must change together, or pairs are rated by indices that are not written.
      pick[2] = distance[2] < distance[0] && distance[2] < distance[1];
      pick[1] = ~pick[2] & (distance[1] < distance[0]);
      pick[0] = ~pick[2] & ~pick[1];
      pick[3] = Lanes{};
    } else {
      pick[0] = distance[0] <= distance[2];
      pick[2] = ~pick[0] & (distance[2] < distance[3]);
      pick[3] = ~pick[0] & ~pick[2] & (distance[3] < distance[1]);
      pick[1] = ~pick[0] & ~pick[2] & ~pick[3];
    }
    Lanes r = (dr[0] & pick[0]) | (dr[1] & pick[1]) | (dr[2] & pick[2]) | (dr[3] & pick[3]);
    Lanes gr = (dg[0] & pick[0]) | (dg[1] & pick[1]) | (dg[2] & pick[2]) | (dg[3] & pick[3]);
    Lanes b = (db[0] & pick[0]) | (db[1] & pick[1]) | (db[2] & pick[2]) | (db[3] & pick[3]);
    // A sixteenth of the weighted square: 4 x (red^2 + blue^2) + green^2.
    Lanes redBlue = r * r + b * b, green = gr * gr;
    // Interleaving puts each record's two squares beside its two weights for multiplyAdd.
    Lanes low = __builtin_shufflevector(redBlue, green, 0, 8, 1, 9, 2, 10, 3, 11);
    Lanes high = __builtin_shufflevector(redBlue, green, 4, 12, 5, 13, 6, 14, 7, 15);
    total += multiplyAdd(low, lanes.weight[2 * g]) + multiplyAdd(high, lanes.weight[2 * g + 1]);
  }
  // For a record counted 3 times with differences 1, 2 and 0 the sum is (4 x 1 + 4) x 3 = 24, and
  // 24 x 16 = 384 equals 3 x (8^2 + 8^2).
  return 16 * static_cast<uint32_t>(total[0] + total[1] + total[2] + total[3]);
}

// Chooses the end points and every record's index.
ColourChoice chooseColours(const ColourRecord* records, int count, bool transparentBlock) {
  ColourChoice choice{};
  if (count == 1) {
    // A single colour is stored exactly. For a transparent one, colour 0 stays 0 and so below
    // colour 1, which makes index 3 mean transparent.
    if (records[0].transparent) {
      choice.colour1 = 0x0821;
      choice.recordIndex[0] = 3;
    } else {
      choice.colour0 = static_cast<uint16_t>(records[0].value());
    }
    return choice;
  }
  if (count == 2) {
    const ColourRecord& a = records[0];
    const ColourRecord& b = records[1];
    if (a.transparent || b.transparent) {
      const ColourRecord& opaque = a.transparent ? b : a;
      int opaqueIndexOf = a.transparent ? 1 : 0;
      choice.recordIndex[1 - opaqueIndexOf] = 3;
      if (opaque.value() == 0) {
        // Black: colour 0 itself, so that colour 1 stays above it and the
        // block keeps its transparent index.
        choice.colour1 = 0x0821;
        choice.recordIndex[opaqueIndexOf] = 0;
      } else {
        choice.colour1 = static_cast<uint16_t>(opaque.value());
        choice.recordIndex[opaqueIndexOf] = 1;
      }
      return choice;
    }
    // The two records differ, so the values cannot be equal, and the larger in front gives a
    // four-colour block.
    bool aFirst = a.value() > b.value();
    choice.colour0 = static_cast<uint16_t>(aFirst ? a.value() : b.value());
    choice.colour1 = static_cast<uint16_t>(aFirst ? b.value() : a.value());
    choice.recordIndex[0] = aFirst ? 0 : 1;
    choice.recordIndex[1] = aFirst ? 1 : 0;
    return choice;
  }
  // Every pair of opaque records is tried; the first with the least error wins.
  const RecordLanes lanes = lanesOf(records, count);
  // Three or more records hold at most one transparent one, so at least one pair is tried and best
  // gets filled. Sixteen opaque records make 120 pairs.
  uint32_t bestError = 0xFFFFFFFF;
  Channels best[4] = {};
  for (int i = 0; i < count; ++i) {
    if (records[i].transparent) continue;
    for (int j = i + 1; j < count; ++j) {
      if (records[j].transparent) continue;
      Channels palette[4];
      pairPalette(records[i], records[j], transparentBlock, palette);
      uint32_t error = pairError(lanes, palette, transparentBlock);
      if (error < bestError) {
        bestError = error;
        std::copy(palette, palette + 4, best);
      }
    }
  }
  choice.colour0 = static_cast<uint16_t>(value565(best[0]));
  choice.colour1 = static_cast<uint16_t>(value565(best[1]));
  for (int r = 0; r < count; ++r) {
    Channels c = channelsOf(records[r]);
    int index = records[r].transparent ? 3
                : transparentBlock    ? transparentBlockIndex(c, best[0], best[1], best[2])
                                      : opaqueIndex(c, best[0], best[1], best[2], best[3]);
    choice.recordIndex[r] = static_cast<uint8_t>(index);
  }
  return choice;
}

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// pixels holds rows of four even when width is smaller. With oneBitAlpha the transparent pixels
// share one record whatever their colour, and that record's presence switches the block to the
// transparent palette.
void encodeColour(const uint32_t* pixels, int width, int height, bool oneBitAlpha, uint8_t* out) {
  ColourRecord records[16];
  int count = 0;
  int transparentRecord = -1;
  int pixelRecord[16] = {};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint32_t c = pixels[y * 4 + x];
      // Low bits are dropped, not rounded: 0xFFFF8040 becomes red 31, green 32, blue 8.
      int r = static_cast<int>(c >> 19 & 0x1F);
      int g = static_cast<int>(c >> 10 & 0x3F);
      int b = static_cast<int>(c >> 3 & 0x1F);
      int found = -1;
      // Alpha 0x5F is still transparent, 0x60 opaque.
      if (oneBitAlpha && (c >> 24) < 0x60) {
        if (transparentRecord < 0) {
          transparentRecord = count;
          records[count++] = {0, 0, 0, true, 0};
        }
        found = transparentRecord;
      } else {
        for (int i = 0; i < count && found < 0; ++i)
          if (!records[i].transparent && records[i].red == r && records[i].green == g && records[i].blue == b) found = i;
        if (found < 0) {
          found = count;
          records[count++] = {r, g, b, false, 0};
        }
      }
      ++records[found].count;
      pixelRecord[y * 4 + x] = found;
    }
  }
  ColourChoice choice = chooseColours(records, count, transparentRecord >= 0);
  PutLE16(out, choice.colour0);
  PutLE16(out + 2, choice.colour1);
  for (int y = 0; y < 4; ++y) {
    uint8_t row = 0;
    // Two bits per pixel, leftmost lowest: indices 1, 0, 3, 2 make 0xB1. Pixels outside the
    // covered part keep index 0.
    for (int x = 0; x < 4; ++x)
      if (y < height && x < width) row = static_cast<uint8_t>(row | choice.recordIndex[pixelRecord[y * 4 + x]] << (2 * x));
    out[4 + y] = row;
  }
}

// Explicit 4-bit alpha; pixels outside the block count as opaque.
void encodeExplicitAlpha(const uint32_t* pixels, int width, int height, uint8_t* out) {
  for (int y = 0; y < 4; ++y) {
    uint32_t word = 0;
    for (int x = 0; x < 4; ++x) {
      // Just the top four bits are kept: 0x7F becomes 7, which decodes to 7 x 17 = 119.
      uint32_t a = (y < height && x < width) ? pixels[y * 4 + x] >> 28 : 0xF;
      word |= a << (4 * x);
    }
    PutLE16(out + 2 * y, word);
  }
}

// The eight alpha values of a DXT5 block's end points.
void alphaPalette(int a0, int a1, int* values) {
  values[0] = a0;
  values[1] = a1;
  // The order of the end points picks the ramp, equal ones the shorter. From 10 to 60 its first
  // step is (4 x 10 + 60 + 2) / 5 = 20; with 70 and 0 the longer ramp starts with (6 x 70 + 3) / 7
  // = 60.
  if (a1 >= a0) {
    for (int k = 1; k <= 4; ++k) values[k + 1] = ((5 - k) * a0 + k * a1 + 2) / 5;
    values[6] = 0;
    values[7] = 255;
  } else {
    for (int k = 1; k <= 6; ++k) values[k + 1] = ((7 - k) * a0 + k * a1 + 3) / 7;
  }
}

// Codes of the covered pixels for an end-point pair; the summed squared error.
uint32_t alphaCodes(const uint32_t* pixels, int width, int height, int a0, int a1, uint8_t* codes) {
  int values[8];
  alphaPalette(a0, a1, values);
  uint32_t error = 0;
  for (int i = 0; i < 16; ++i) codes[i] = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int a = static_cast<int>(pixels[y * 4 + x] >> 24);
      int best = 0;
      for (int k = 1; k < 8; ++k)
        if (std::abs(values[k] - a) < std::abs(values[best] - a)) best = k;
      codes[y * 4 + x] = static_cast<uint8_t>(best);
      error += static_cast<uint32_t>((values[best] - a) * (values[best] - a));
    }
  return error;
}

// DXT5 alpha: the better of the eight-value ramp between the extremes and
// the six-value ramp between the extremes other than 0 and 255 (which it
// holds exactly).
void encodeInterpolatedAlpha(const uint32_t* pixels, int width, int height, uint8_t* out) {
  int low = 255, high = 0, innerLow = 255, innerHigh = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int a = static_cast<int>(pixels[y * 4 + x] >> 24);
      low = std::min(low, a);
      high = std::max(high, a);
      if (a != 0 && a != 255) {
        innerLow = std::min(innerLow, a);
        innerHigh = std::max(innerHigh, a);
      }
    }
  uint8_t codes[16];
  int a0 = low, a1 = low;
  // Both ramps are tried when alphas differ. For 0, 100 and 255 the long ramp has 109 as its
  // nearest to 100, an error of 81, while the short one holds 100, 0 and 255 exactly and wins.
  if (high > low) {
    uint8_t sixCodes[16];
    // Just 0 and 255 occur, so the short ramp's fixed entries cover them.
    if (innerLow > innerHigh) innerLow = innerHigh = 0;
    uint32_t eightError = alphaCodes(pixels, width, height, high, low, codes);
    // Passing the lower one first selects the short ramp in alphaPalette; the call above does the
    // opposite.
    uint32_t sixError = alphaCodes(pixels, width, height, innerLow, innerHigh, sixCodes);
    if (sixError < eightError) {
      std::memcpy(codes, sixCodes, sizeof(codes));
      a0 = innerLow;
      a1 = innerHigh;
    } else {
      a0 = high;
      a1 = low;
    }
  } else {
    // A single alpha in both end points; code 0 gives it exactly.
    alphaCodes(pixels, width, height, a0, a1, codes);
  }
  out[0] = static_cast<uint8_t>(a0);
  out[1] = static_cast<uint8_t>(a1);
  uint64_t bits = 0;
  // Pixel 5, for example, takes bits 15 to 17 of the 48.
  for (int i = 0; i < 16; ++i) bits |= static_cast<uint64_t>(codes[i]) << (3 * i);
  for (int i = 0; i < 6; ++i) out[2 + i] = static_cast<uint8_t>(bits >> (8 * i));
}

uint32_t pack8888(int a, int r, int g, int b) {
  return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
         static_cast<uint32_t>(b);
}

void decodeColour(const uint8_t* block, uint32_t* pixels) {
  uint16_t v0 = get16(block);
  uint16_t v1 = get16(block + 2);
  // Channel values without the half step.
  int r0 = (v0 >> 11) << 3, g0 = (v0 >> 5 & 0x3F) << 2, b0 = (v0 & 0x1F) << 3;
  int r1 = (v1 >> 11) << 3, g1 = (v1 >> 5 & 0x3F) << 2, b1 = (v1 & 0x1F) << 3;
  uint32_t colours[4];
  // The half step puts a channel in the middle of the range its stored bits cover: red 31 becomes
  // 248 | 4 = 252.
  colours[0] = pack8888(255, r0 | 4, g0 | 2, b0 | 4);
  colours[1] = pack8888(255, r1 | 4, g1 | 2, b1 | 4);
  // Equal values take the four-colour branch, so index 3 is opaque there.
  if (v0 < v1) {
    colours[2] = pack8888(255, (r0 + r1) / 2, (g0 + g1) / 2, (b0 + b1) / 2);
    colours[3] = 0;
  } else {
    // The mix is made in eighths, on values without the half step: red 248 and 0 give 5 x 248 / 8
    // = 155.
    colours[2] = pack8888(255, (5 * r0 + 3 * r1) / 8, (5 * g0 + 3 * g1) / 8, (5 * b0 + 3 * b1) / 8);
    colours[3] = pack8888(255, (3 * r0 + 5 * r1) / 8, (3 * g0 + 5 * g1) / 8, (3 * b0 + 5 * b1) / 8);
  }
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) pixels[y * 4 + x] = colours[block[4 + y] >> (2 * x) & 3];
}

void setAlpha(uint32_t& pixel, int a) { pixel = (pixel & 0x00FFFFFF) | static_cast<uint32_t>(a) << 24; }

void decodeExplicitAlpha(const uint8_t* block, uint32_t* pixels) {
  for (int y = 0; y < 4; ++y) {
    uint16_t word = get16(block + 2 * y);
    for (int x = 0; x < 4; ++x) setAlpha(pixels[y * 4 + x], (word >> (4 * x) & 0xF) * 17);
  }
}

void decodeInterpolatedAlpha(const uint8_t* block, uint32_t* pixels) {
  int values[8];
  alphaPalette(block[0], block[1], values);
  uint64_t bits = 0;
  for (int i = 0; i < 6; ++i) bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
  for (int i = 0; i < 16; ++i) setAlpha(pixels[i], values[bits >> (3 * i) & 7]);
}

bool blockIsOpaque(const uint8_t* block, int mode) {
  if (mode == DXT_MODE3) {
    for (int i = 0; i < 8; ++i)
      if (block[i] != 0xFF) return false;
    return true;
  }
  return block[0] == 0xFF && block[1] == 0xFF;
}

// Modes other than DXT_MODE1 and DXT_MODE5 fall back to SHAPE_DXT3.
uint8_t typeForMode(int mode) {
  if (mode == DXT_MODE1) return SHAPE_DXT1;
  return mode == DXT_MODE5 ? SHAPE_DXT5 : SHAPE_DXT3;
}

void encodeLevel(const uint8_t* source, int width, int height, int mode, uint8_t* out) {
  const int blockBytes = DXT_blockbytes(mode);
  for (int by = 0; by < height; by += 4) {
    for (int bx = 0; bx < width; bx += 4) {
      uint32_t pixels[16] = {};
      // Blocks on the right and lower edge may be partly covered: a width of 6 gives blocks 4 and
      // 2 wide.
      int w = std::min(4, width - bx);
      int h = std::min(4, height - by);
      for (int y = 0; y < h; ++y)
        std::memcpy(pixels + y * 4, source + (static_cast<int64_t>(by + y) * width + bx) * 4, static_cast<size_t>(w) * 4);
      DXT_encodeblock(pixels, w, h, mode, out);
      out += blockBytes;
    }
  }
}

}  // namespace

int DXT_blockbytes(int mode) { return mode == DXT_MODE1 ? 8 : 16; }

void DXT_encodeblock(const uint32_t* pixels, int width, int height, int mode, uint8_t* out) {
  if (mode == DXT_MODE1) {
    encodeColour(pixels, width, height, true, out);
    return;
  }
  if (mode == DXT_MODE5)
    encodeInterpolatedAlpha(pixels, width, height, out);
  else
    encodeExplicitAlpha(pixels, width, height, out);
  // One-bit alpha is off because the first 8 bytes carry the alpha; the colour half then stores
  // the colours of transparent pixels too and has no transparent index.
  encodeColour(pixels, width, height, false, out + 8);
}

// Writes 16 pixels. Without decodeAlpha the alpha set by decodeColour stays.
void DXT_decodeblock(const uint8_t* block, int mode, bool decodeAlpha, uint32_t* pixels) {
  if (mode == DXT_MODE1) {
    decodeColour(block, pixels);
    return;
  }
  decodeColour(block + 8, pixels);
  if (!decodeAlpha) return;
  if (mode == DXT_MODE5)
    decodeInterpolatedAlpha(block, pixels);
  else
    decodeExplicitAlpha(block, pixels);
}

void SHAPE_dxtdecodelevel(uint32_t* destination, int width, int height, const uint8_t* blocks, int mode) {
  DXT_decoderect(destination, width, width, height, blocks, mode);
}

// pitch counts pixels, not bytes, and may exceed width. blocks must hold one block for each
// started 4 x 4 tile: a 5 x 9 picture has 2 x 3 = 6.
void DXT_decoderect(uint32_t* destination, int pitch, int width, int height, const uint8_t* blocks, int mode) {
  const int blockBytes = DXT_blockbytes(mode);
  const int64_t count = static_cast<int64_t>((width + 3) / 4) * ((height + 3) / 4);
  // One block that is not opaque is enough to decode alpha for the whole picture.
  bool decodeAlpha = false;
  if (mode != DXT_MODE1)
    for (int64_t i = 0; i < count && !decodeAlpha; ++i) decodeAlpha = !blockIsOpaque(blocks + i * blockBytes, mode);
  for (int by = 0; by < height; by += 4) {
    for (int bx = 0; bx < width; bx += 4) {
      uint32_t pixels[16];
      DXT_decodeblock(blocks, mode, decodeAlpha, pixels);
      blocks += blockBytes;
      int w = std::min(4, width - bx);
      int h = std::min(4, height - by);
      for (int y = 0; y < h; ++y)
        std::memcpy(destination + static_cast<int64_t>(by + y) * pitch + bx, pixels + y * 4, static_cast<size_t>(w) * 4);
    }
  }
}

// Gives a new shape that the caller must free, or null when a step fails; the input is left alone.
// The last argument is not read.
Shape* SHAPE_dxtpack(const Shape* shape, int mode, int) {
  if (!shape) return nullptr;
  const Shape* source = shape;
  Shape* converted = nullptr;
  if (shape->code() != SHAPE_8888) {
    converted = SHAPE_convertto(shape, 32);
    if (!converted) return nullptr;
    source = converted;
  }
  if (source->swizzled()) {
    // The copy is made before converted is freed, as source may be that very shape.
    Shape* rows = SHAPE_unswizzledcopy(source);
    SHAPE_free(converted);
    if (!rows) return nullptr;
    converted = rows;
    source = rows;
  }
  const uint8_t type = typeForMode(mode);
  // Brings the mode in line with the type chosen, so that block size and encoder match the space
  // reserved.
  if (type == SHAPE_DXT1) mode = DXT_MODE1;
  else if (type == SHAPE_DXT3) mode = DXT_MODE3;
  const int64_t data = SHAPE_imagebytes(type, source->width, source->height, source->mips());
  Shape* result = SHAPE_newfrom("SHAPE_dxtpack", "dxtpacked", source, data);
  if (result) {
    result->setType(type);
    const uint8_t* from = SHAPE_pixels(source);
    uint8_t* to = SHAPE_pixels(result);
    // Levels lie one behind the other; the source advances by uncompressed bytes, the result by
    // compressed ones.
    for (int level = 0; level < SHAPE_levelcount(source); ++level) {
      int w = SHAPE_levelside(source->width, level);
      int h = SHAPE_levelside(source->height, level);
      encodeLevel(from, w, h, mode, to);
      from += SHAPE_levelbytes(SHAPE_8888, w, h);
      to += SHAPE_levelbytes(type, w, h);
    }
  }
  SHAPE_free(converted);
  return result;
}

// A type of 24 bits goes to DXT_MODE1, one of 32 to DXT_MODE3.
Shape* SHAPE_dxtdefault(const Shape* shape) {
  if (!shape) return nullptr;
  return SHAPE_dxtpack(shape, SHAPE_typebits(shape->code()) < 26 ? DXT_MODE1 : DXT_MODE3, 100);
}
