/*
 * Tests the DXT block encoder and decoder, from single blocks up to whole shapes. Blocks with
 * known pixels are encoded and their end points and indices read back through Encoded, while
 * hand-made blocks go straight to the decoder to pin its rounding and its choice of palette.
 * Random gradients then bound the error of a full round trip, and digests over a fixed stream of
 * blocks hold the encoder's output to the exact byte. The last test packs a shape with several
 * levels and checks the type and size that result.
 */
#include "platform/image/dxt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

#include "platform/image/shape_convert.h"
#include "shape_support.h"

namespace {

// DXT stores its 16-bit words low byte first, so the value is put together from bytes and does not
// depend on the host's byte order.
uint16_t word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// One encoded block with access to its colour part. That part starts at byte 0 in mode 1, where a
// block has 8 bytes, and at byte 8 in the other modes, behind 8 bytes of alpha.
struct Encoded {
  uint8_t bytes[16];
  uint16_t colour0(int mode) const { return word(bytes + (mode == DXT_MODE1 ? 0 : 8)); }
  uint16_t colour1(int mode) const { return word(bytes + (mode == DXT_MODE1 ? 2 : 10)); }
  // The 2-bit index of pixel (x, y).
  int index(int mode, int x, int y) const { return bytes[(mode == DXT_MODE1 ? 4 : 12) + y] >> (2 * x) & 3; }
};

Encoded encode(const uint32_t* pixels, int mode, int width = 4, int height = 4) {
  // Zeroed first, because a mode 1 block fills only the first 8 of the 16 bytes.
  Encoded e{};
  DXT_encodeblock(pixels, width, height, mode, e.bytes);
  return e;
}

void fill(uint32_t* pixels, uint32_t value) { std::fill(pixels, pixels + 16, value); }

TEST(Dxt, OneOpaqueColourIsColourZeroWithIndexZero) {
  uint32_t pixels[16];
  fill(pixels, pixel8888(255, 0x80, 0x40, 0x20));
  for (int mode : {DXT_MODE1, DXT_MODE3}) {
    Encoded e = encode(pixels, mode);
    // The channels are cut to 5, 6 and 5 bits: 16 << 11 | 16 << 5 | 4 = 0x8204. With colour 1 at
    // 0, colour 0 is the larger one and the block stays in four-colour mode.
    EXPECT_EQ(e.colour0(mode), (0x80 >> 3) << 11 | (0x40 >> 2) << 5 | 0x20 >> 3);
    EXPECT_EQ(e.colour1(mode), 0);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(e.index(mode, x, y), 0);
  }
}

TEST(Dxt, AlphaBelow0x60IsTransparentInMode1) {
  uint32_t pixels[16];
  fill(pixels, pixel8888(0x5F, 200, 200, 200));
  Encoded transparent = encode(pixels, DXT_MODE1);
  EXPECT_EQ(transparent.colour0(DXT_MODE1), 0);
  // 0x0821 is 1 in each channel, just enough to make colour 1 larger than colour 0. That order
  // selects three-colour mode, where index 3 means transparent, and the 0xFF bytes below are index
  // 3 for the whole block.
  EXPECT_EQ(transparent.colour1(DXT_MODE1), 0x0821);
  EXPECT_EQ(std::memcmp(transparent.bytes + 4, "\xFF\xFF\xFF\xFF", 4), 0);
  fill(pixels, pixel8888(0x60, 200, 200, 200));
  Encoded opaque = encode(pixels, DXT_MODE1);
  EXPECT_NE(opaque.colour0(DXT_MODE1), 0);
  EXPECT_EQ(opaque.index(DXT_MODE1, 3, 3), 0);
}

TEST(Dxt, BlackAndWhiteTakeTheEndPoints) {
  uint32_t pixels[16];
  for (int i = 0; i < 16; ++i) pixels[i] = (i % 3 == 0) ? pixel8888(255, 0, 0, 0) : 0xFFFFFFFF;
  Encoded e = encode(pixels, DXT_MODE1);
  EXPECT_EQ(e.colour0(DXT_MODE1), 0xFFFF);
  EXPECT_EQ(e.colour1(DXT_MODE1), 0x0000);
  // White is the larger 565 value and so must be colour 0 to stay in four-colour mode; black
  // becomes index 1.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(e.index(DXT_MODE1, i % 4, i / 4), i % 3 == 0 ? 1 : 0) << i;
}

TEST(Dxt, TransparentAndOpaqueColourUseThreeColourMode) {
  uint32_t pixels[16];
  for (int i = 0; i < 16; ++i) pixels[i] = (i < 8) ? 0 : pixel8888(255, 0xF8, 0, 0);
  Encoded e = encode(pixels, DXT_MODE1);
  // Colour 0 is the lower value here, so the block decodes in three-colour mode. Index 3 is then
  // the transparent pixel and index 1 the red of colour 1.
  EXPECT_EQ(e.colour0(DXT_MODE1), 0);
  EXPECT_EQ(e.colour1(DXT_MODE1), 0xF800);
  EXPECT_EQ(e.index(DXT_MODE1, 0, 0), 3);
  EXPECT_EQ(e.index(DXT_MODE1, 0, 3), 1);
  // Opaque black with transparent pixels keeps the transparency.
  for (int i = 8; i < 16; ++i) pixels[i] = pixel8888(255, 0, 0, 0);
  uint32_t decoded[16];
  // Opaque black is 0 in 565. If both end points were 0 the block would decode in four-colour
  // mode, which has no transparent index, so the encoder has to make them differ.
  DXT_decodeblock(encode(pixels, DXT_MODE1).bytes, DXT_MODE1, true, decoded);
  EXPECT_EQ(decoded[0], 0u);
  // An end point decodes to the middle of its 565 step: a 5-bit step spans 8 values and adds 4, a
  // 6-bit step spans 4 and adds 2. Black therefore comes back as 4, 2, 4.
  EXPECT_EQ(decoded[15], pixel8888(255, 4, 2, 4));
}

TEST(Dxt, ExplicitAlphaKeepsTheTopFourBitsInRowWords) {
  uint32_t pixels[16];
  // The added 5 lies in the low four bits and must be dropped. Pixel 3 has alpha 0x35, is stored
  // as 3 and decodes to 3 * 17 = 0x33.
  for (int i = 0; i < 16; ++i) pixels[i] = pixel8888(i * 16 + 5, 9, 9, 9);
  Encoded e = encode(pixels, DXT_MODE3);
  // The first pixel of a row sits in the lowest four bits, so the digits of the word read from
  // right to left.
  EXPECT_EQ(word(e.bytes), 0x3210);
  EXPECT_EQ(word(e.bytes + 6), 0xFEDC);
  uint32_t decoded[16];
  DXT_decodeblock(e.bytes, DXT_MODE3, true, decoded);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(decoded[i] >> 24, static_cast<uint32_t>(i * 17)) << i;
}

TEST(Dxt, EqualEndPointsDecodeInFourColourMode) {
  const uint8_t block[8] = {0x1F, 0x00, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};  // indices 0, 1, 2, 3 per row
  uint32_t pixels[16];
  DXT_decodeblock(block, DXT_MODE1, true, pixels);
  EXPECT_EQ(pixels[0], pixel8888(255, 4, 2, 252));
  EXPECT_EQ(pixels[1], pixel8888(255, 4, 2, 252));
  // Mixed colours lack the half step of the end points: blue 31 gives 31 * 8 = 248 here but 252
  // above. Equal end points thus still give two different colours.
  EXPECT_EQ(pixels[2], pixel8888(255, 0, 0, 248));
  EXPECT_EQ(pixels[3], pixel8888(255, 0, 0, 248));
}

TEST(Dxt, LowerColourZeroDecodesInThreeColourMode) {
  const uint8_t block[8] = {0x00, 0x00, 0xFF, 0xFF, 0xE4, 0xE4, 0xE4, 0xE4};
  uint32_t pixels[16];
  DXT_decodeblock(block, DXT_MODE1, true, pixels);
  EXPECT_EQ(pixels[0], pixel8888(255, 4, 2, 4));
  EXPECT_EQ(pixels[1], pixel8888(255, 252, 254, 252));
  // The middle colour is the mean without the half steps: 248 / 2 = 124 for red and blue, 252 / 2
  // = 126 for green.
  EXPECT_EQ(pixels[2], pixel8888(255, 124, 126, 124));
  EXPECT_EQ(pixels[3], 0u);
}

TEST(Dxt, InterpolatedAlphaWeights) {
  uint8_t block[16] = {};
  block[0] = 200;
  block[1] = 100;
  // Codes 0..7 in the first eight pixels.
  uint64_t bits = 0;
  // Codes are 3 bits wide, packed from the lowest bit upwards across byte borders. Eight of them
  // fill three bytes, so the last eight pixels keep code 0.
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(i) << (3 * i);
  for (int i = 0; i < 6; ++i) block[2 + i] = static_cast<uint8_t>(bits >> (8 * i));
  uint32_t pixels[16];
  DXT_decodeblock(block, DXT_MODE5, true, pixels);
  // With the first alpha larger, codes 2 to 7 step between the two values in sevenths, rounded by
  // the added 3. Code 2 is 1303 / 7 = 186.
  const int eight[8] = {200, 100, (6 * 200 + 100 + 3) / 7, (5 * 200 + 200 + 3) / 7, (4 * 200 + 300 + 3) / 7,
                        (3 * 200 + 400 + 3) / 7, (2 * 200 + 500 + 3) / 7, (200 + 600 + 3) / 7};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(static_cast<int>(pixels[i] >> 24), eight[i]) << i;
  block[0] = 100;
  block[1] = 200;
  DXT_decodeblock(block, DXT_MODE5, true, pixels);
  // Swapping the end points selects the shorter ramp in fifths, where codes 6 and 7 are fixed at 0
  // and 255. Code 2 is 602 / 5 = 120.
  const int six[8] = {100, 200, (400 + 200 + 2) / 5, (300 + 400 + 2) / 5, (200 + 600 + 2) / 5, (100 + 800 + 2) / 5, 0, 255};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(static_cast<int>(pixels[i] >> 24), six[i]) << i;
}

TEST(Dxt, ASmallLevelWritesOnlyItsOwnPixels) {
  uint32_t pixels[16];
  fill(pixels, 0xFF123456);
  uint8_t block[8];
  DXT_encodeblock(pixels, 2, 2, DXT_MODE1, block);
  // Two entries more than the 2 x 2 level needs, to catch a decoder that writes the full 4 x 4
  // block. The fill value has alpha 0xAA, so no opaque decoded pixel can equal it.
  uint32_t destination[6];
  std::fill(destination, destination + 6, 0xAAAAAAAA);
  SHAPE_dxtdecodelevel(destination, 2, 2, block, DXT_MODE1);
  for (int i = 0; i < 4; ++i) EXPECT_NE(destination[i], 0xAAAAAAAAu) << i;
  EXPECT_EQ(destination[4], 0xAAAAAAAAu);
  EXPECT_EQ(destination[5], 0xAAAAAAAAu);
}

TEST(Dxt, OpaqueDxt5LevelKeepsAlpha255WithoutReadingAlphaCodes) {
  uint8_t blocks[32] = {};
  for (int b = 0; b < 2; ++b) {
    uint8_t* block = blocks + 16 * b;
    block[0] = block[1] = 0xFF;
    std::memset(block + 2, 0xB6, 6);  // codes 6 would read as 0 if decoded
    block[8] = 0xFF;                  // a grey colour part, all indices 0
    block[9] = 0x7F;
  }
  uint32_t destination[8 * 4];
  SHAPE_dxtdecodelevel(destination, 8, 4, blocks, DXT_MODE5);
  for (uint32_t p : destination) EXPECT_EQ(p >> 24, 255u);
  // The shortcut is decided for the whole level: only the second block changes, yet the first
  // pixel of the first block now decodes its code 6, which is 0 with equal end points.
  blocks[16] = 0xFE;  // one block not opaque: every block's alpha is decoded
  SHAPE_dxtdecodelevel(destination, 8, 4, blocks, DXT_MODE5);
  EXPECT_NE(destination[0] >> 24, 255u);
}

// Encoding then decoding random blocks of one colour gradient with noise
// (the content textures hold): four colours on the line leave each channel
// within a sixth of its range, plus 20 for the noise, the 565 end points and
// the decoder's 3/8 and 5/8 weights; alpha within the 4-bit step in DXT3 and
// half a ramp step in DXT5.
TEST(Dxt, RoundTripErrorOfRandomGradientBlocksIsBounded) {
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> noise(-6, 6);
  for (int trial = 0; trial < 500; ++trial) {
    int from[4] = {byte(random), byte(random), byte(random), byte(random)};
    int to[4] = {byte(random), byte(random), byte(random), byte(random)};
    uint32_t pixels[16];
    for (int i = 0; i < 16; ++i) {
      int c[4];
      // Element 0 is alpha. Pixel 0 lies at one end of the gradient and pixel 15 at the other; the
      // clamp keeps the noise from pushing a channel out of its byte.
      for (int k = 0; k < 4; ++k) c[k] = std::clamp(from[k] + (to[k] - from[k]) * i / 15 + noise(random), 0, 255);
      pixels[i] = pixel8888(c[0], c[1], c[2], c[3]);
    }
    for (int mode : {DXT_MODE3, DXT_MODE5}) {
      uint8_t block[16];
      uint32_t decoded[16];
      DXT_encodeblock(pixels, 4, 4, mode, block);
      DXT_decodeblock(block, mode, true, decoded);
      for (int i = 0; i < 16; ++i) {
        for (int k = 1; k < 4; ++k) {
          int shift = 24 - 8 * k;
          int original = static_cast<int>(pixels[i] >> shift & 0xFF);
          int result = static_cast<int>(decoded[i] >> shift & 0xFF);
          // A channel running from 20 to 200 gets 180 / 6 + 20 = 50.
          int bound = std::abs(to[k] - from[k]) / 6 + 20;
          ASSERT_LE(std::abs(original - result), bound) << "trial " << trial << " mode " << mode << " pixel " << i;
        }
        int alpha = static_cast<int>(pixels[i] >> 24);
        int decodedAlpha = static_cast<int>(decoded[i] >> 24);
        // In mode 3 alpha 15 is stored as 0 and decodes to 0, which is the largest possible error
        // of 15. In mode 5 an alpha range of 180 allows 180 / 14 + 8 = 20.
        int bound = mode == DXT_MODE3 ? 15 : std::abs(to[0] - from[0]) / 14 + 8;
        ASSERT_LE(std::abs(alpha - decodedAlpha), bound) << "trial " << trial << " mode " << mode << " pixel " << i;
      }
    }
  }
}

// A fixed stream of blocks of every kind the encoder meets: all colours
// distinct, a few colours repeated, noisy gradients, near-equal 565 colours,
// transparent mixes around the one-bit threshold, and partly covered blocks.
class BlockStream {
 public:
  // A 64-bit linear congruential step that relies on unsigned wrap-around. Only the upper 31 bits
  // are returned, as the low bits of such a generator repeat after short periods. The digests
  // depend on these constants and on the shift.
  uint32_t next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
  // About two draws in three come from the list, which has both sides of the mode 1 threshold,
  // 0x5F and 0x60. The rest may be any byte value.
  int alpha() {
    static const int choices[] = {0, 0x5F, 0x60, 0xFF, 0x80, 0x10};
    return below(3) == 0 ? below(256) : choices[below(6)];
  }
  void block(int kind, uint32_t* pixels) {
    uint32_t palette[4];
    for (uint32_t& c : palette) c = next();
    // Both gradient ends are drawn for every kind, though only kind 2 uses them. Leaving out
    // unused draws would shift the stream for the blocks that follow and change the digests.
    int from[4] = {below(256), below(256), below(256), below(256)};
    int to[4] = {below(256), below(256), below(256), below(256)};
    for (int i = 0; i < 16; ++i) {
      switch (kind) {
        case 0: pixels[i] = next(); break;
        case 1: pixels[i] = (palette[below(3)] & 0x00FFFFFF) | static_cast<uint32_t>(alpha()) << 24; break;
        case 2: {
          int c[4];
          for (int k = 0; k < 4; ++k) c[k] = std::clamp(from[k] + (to[k] - from[k]) * i / 15 + below(13) - 6, 0, 255);
          pixels[i] = pixel8888(c[0], c[1], c[2], c[3]);
          break;
        }
        // The ranges are so narrow that a channel has only two 565 values: red 100 to 111 becomes
        // 12 or 13, green 60 to 67 becomes 15 or 16.
        case 3: pixels[i] = pixel8888(alpha(), 100 + below(12), 60 + below(8), 200 + below(12)); break;
        default: pixels[i] = below(4) == 0 ? static_cast<uint32_t>(alpha()) << 24 : palette[0] | 0xFF000000u; break;
      }
    }
  }

 private:
  uint64_t state = 0x5EED;
};

// FNV-1a over every block's bytes.
uint64_t digestOfEncodings(int mode) {
  // A new stream for each call, so the three modes encode the same blocks.
  BlockStream stream;
  uint64_t digest = 0xCBF29CE484222325ull;
  for (int n = 0; n < 4000; ++n) {
    uint32_t pixels[16];
    stream.block(n % 5, pixels);
    // The cycles of 5, 7 and 11 have no common factor, so block kinds meet full and partial sizes
    // in changing pairs. For n = 5 the block is 2 wide and 4 high.
    int width = n % 7 < 4 ? 4 : 1 + n % 4;
    int height = n % 11 < 8 ? 4 : 1 + n % 3;
    uint8_t out[16];
    DXT_encodeblock(pixels, width, height, mode, out);
    // Only the bytes that belong to the mode are hashed; in mode 1 the rest of out was not
    // written.
    for (int i = 0; i < DXT_blockbytes(mode); ++i) digest = (digest ^ out[i]) * 0x100000001B3ull;
  }
  return digest;
}

// The encoder's output is part of the stored data: any change to its search
// must leave every block's bytes as they were when these digests were taken.
TEST(Dxt, EncoderOutputMatchesTheReferenceEncodings) {
  EXPECT_EQ(digestOfEncodings(DXT_MODE1), 0x23D93CA9121488A6ull);
  EXPECT_EQ(digestOfEncodings(DXT_MODE3), 0xB82A1EC9C09F7A03ull);
  EXPECT_EQ(digestOfEncodings(DXT_MODE5), 0x5EAAC97660625E13ull);
}

TEST(Dxt, PackChoosesTheTypeByModeAndKeepsLevels) {
  Shape* shape = SHAPE_create(8, 8, 32, 0, 3, 0, 0, 0);
  ASSERT_NE(shape, nullptr);
  struct Case {
    int mode;
    int type;
    int64_t bytes;
  };
  // The levels of 8 x 8, 4 x 4, 2 x 2 and 1 x 1 need 4 + 1 + 1 + 1 = 7 blocks, since even a single
  // pixel takes a whole block. Mode 2 gives the same type as mode 3.
  const Case cases[] = {{1, SHAPE_DXT1, (4 + 1 + 1 + 1) * 8}, {3, SHAPE_DXT3, 7 * 16}, {5, SHAPE_DXT5, 7 * 16}, {2, SHAPE_DXT3, 7 * 16}};
  for (const Case& c : cases) {
    Shape* packed = SHAPE_dxtpack(shape, c.mode, 100);
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(packed->code(), c.type);
    EXPECT_EQ(packed->mips(), 3);
    EXPECT_EQ(SHAPE_datasize(packed), c.bytes);
    SHAPE_free(packed);
  }
  Shape* words = SHAPE_convert(shape, SHAPE_565);
  // The default follows the source's alpha: 565 words have none and become DXT1, the 32-bit shape
  // becomes DXT3.
  Shape* byDefault = SHAPE_dxtdefault(words);
  Shape* withAlpha = SHAPE_dxtdefault(shape);
  ASSERT_TRUE(words && byDefault && withAlpha);
  EXPECT_EQ(byDefault->code(), SHAPE_DXT1);
  EXPECT_EQ(withAlpha->code(), SHAPE_DXT3);
  for (Shape* s : {withAlpha, byDefault, words, shape}) SHAPE_free(s);
}

}  // namespace
