/*
 * Checks how SHAPE_converttype and SHAPE_convert turn a shape of one pixel type into a new shape
 * of another. A long conversion runs as a chain of steps that PIXEL_nexttype picks by class, and
 * the first test compares 144 such chains with a table. The later tests fix single pixel values,
 * palettes, reduction to 8 bits, the mip and swizzle options, refused types and block compression.
 * A conversion leaves its source alone, so the tests free both shapes. The lookup table for 8-bit
 * targets outlives a call and affects later conversions, so the test that installs it also
 * releases it.
 */
#include "platform/image/shape_convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "captured_errors.h"
#include "shape_support.h"
#include "heap_check.h"
#include "platform/image/dxt.h"
#include "platform/image/pixel_convert.h"
#include "platform/image/surface_palette.h"

namespace {

// A small shape of any type of the conversion classes: the creatable format
// nearest to it, retyped where no format number names it.
Shape* shapeOfType(int type, int width = 4, int height = 2, int mips = 0) {
  // SHAPE_8888 has no case of its own and keeps this default, as does a type that is not listed.
  int format = 32;
  switch (type) {
    case SHAPE_4HIGH:
    case SHAPE_4LOW: format = 4; break;
    case SHAPE_8:
    case SHAPE_ALPHA8: format = 8; break;
    case SHAPE_1555: format = 15; break;
    case SHAPE_565:
    case SHAPE_LUMALPHA: format = 16; break;
    case SHAPE_888: format = 24; break;
    case SHAPE_4444: format = 4444; break;
    case SHAPE_6666: format = 6666; break;
    case SHAPE_2101010: format = 2101010; break;
    case SHAPE_YUV: format = 484; break;
    default: break;
  }
  Shape* shape = SHAPE_create(width, height, format, format <= 8 ? 32 : 0, mips, 0, 0, 0);
  // The low 8 bits of codeNext are the type, and the bits above them are the distance to the next
  // block. Replacing just the low byte keeps the palette of a 4-bit or 8-bit shape linked after
  // the retyping.
  if (shape) shape->codeNext = (shape->codeNext & ~0xFFu) | static_cast<uint32_t>(type);
  return shape;
}

// The characters of a path are type codes, so "zy{" goes from 0x7A through 0x79 to 0x7B. The first
// character must belong to the row's class and the last to the column's. Entries on the diagonal
// repeat their letter, because a conversion to the same type still takes one step.
TEST(ShapeConvert, EveryClassPairTakesTheStepsOfTheTable) {
  // Row: from class 0..11, column: to class 0..11; each path lists the types passed.
  const char* const paths[12][12] = {
      {"zz", "zy", "zy{", "zy~", "zyx", "zy{\x7F", "zy}", "zy{m", "zy{}f", "zy{}j", "zy}h", "zy}e"},
      {"yz", "yy", "y{", "y~", "yx", "y{\x7F", "y}", "y{m", "y{}f", "y{}j", "y}h", "y}e"},
      {"{yz", "{y", "{{", "{~", "{x", "{\x7F", "{}", "{m", "{}f", "{}j", "{}h", "{}e"},
      {"~x{yz", "~x{y", "~x{", "~~", "~x", "~x\x7F", "~}", "~m", "~}f", "~}j", "~}h", "~}e"},
      {"x{yz", "x{y", "x{", "x~", "xx", "x\x7F", "x}", "xm", "x}f", "x}j", "x}h", "x}e"},
      {"\x7F}x{yz", "\x7F}x{y", "\x7F}x{", "\x7F}~", "\x7F}x", "\x7F\x7F", "\x7F}", "\x7F}m", "\x7F}f", "\x7F}j",
       "\x7F}h", "\x7F}e"},
      {"}x{yz", "}x{y", "}x{", "}~", "}x", "}\x7F", "}}", "}m", "}f", "}j", "}h", "}e"},
      {"m}x{yz", "m}x{y", "m}x{", "m}~", "m}x", "m}\x7F", "m}", "mm", "m}f", "m}j", "m}h", "m}e"},
      {"f}x{yz", "f}x{y", "f}x{", "f}~", "f}x", "f}\x7F", "f}", "f}m", "ff", "f}j", "f}h", "f}e"},
      {"j}x{yz", "j}x{y", "j}x{", "j}~", "j}x", "j}\x7F", "j}", "j}m", "j}f", "jj", "j}h", "j}e"},
      {"h}x{yz", "h}x{y", "h}x{", "h}~", "h}x", "h}\x7F", "h}", "h}m", "h}f", "h}j", "hh", "h}e"},
      {"e}x{yz", "e}x{y", "e}x{", "e}~", "e}x", "e}\x7F", "e}", "e}m", "e}f", "e}j", "e}h", "ee"},
  };
  for (int from = 0; from < 12; ++from) {
    for (int to = 0; to < 12; ++to) {
      const std::string path = paths[from][to];
      const int source = static_cast<uint8_t>(path.front());
      const int target = static_cast<uint8_t>(path.back());
      ASSERT_EQ(PIXEL_class(source), from);
      ASSERT_EQ(PIXEL_class(target), to);
      std::string walked(1, static_cast<char>(source));
      int current = source;
      // The body runs before the test, so that "zz" gets its one step although source and target
      // are equal. The size limit ends the walk after ten steps if the step table ever led round
      // in a circle; the comparison below then fails instead of the loop hanging.
      do {
        current = PIXEL_nexttype(PIXEL_class(current), to);
        walked += static_cast<char>(current);
      } while (current != target && walked.size() < 11);
      EXPECT_EQ(walked, path) << from << " to " << to;
      // The longest paths, such as 0x7F to 'z', have six letters and so five steps.
      EXPECT_LE(path.size() - 1, 5u);

      Shape* shape = shapeOfType(source);
      ASSERT_NE(shape, nullptr);
      // The last three arguments are the alpha bit for 1555 targets, the swizzle option (0 gives
      // plain rows) and the mip option (-1 keeps the levels of the source).
      Shape* converted = SHAPE_converttype(shape, target, 1, 0, -1);
      ASSERT_NE(converted, nullptr) << path;
      EXPECT_EQ(converted->code(), target) << path;
      EXPECT_EQ(converted->width, 4);
      EXPECT_EQ(converted->height, 2);
      SHAPE_free(converted);
      SHAPE_free(shape);
    }
  }
  EXPECT_TRUE(heapIsSound(0));
}

TEST(ShapeConvert, SameTypeIsOneCopyingStepIntoANewBlock) {
  Shape* shape = shapeOfType(SHAPE_8888);
  for (int i = 0; i < 8; ++i) SHAPE_setpixel(shape, i % 4, i / 4, 0, pixel8888(i, 1, 2, 3));
  Shape* copy = SHAPE_convert(shape, SHAPE_8888);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, shape);
  // Eight pixels of 4 bytes make the 32 bytes compared.
  EXPECT_EQ(std::memcmp(SHAPE_pixels(copy), SHAPE_pixels(shape), 32), 0);
  SHAPE_free(copy);
  SHAPE_free(shape);
}

// Converts one pixel value of a type into another and reads it back.
uint32_t convertPixel(int from, uint32_t value, int to, int alphaBit = 1) {
  Shape* shape = shapeOfType(from, 1, 1);
  SHAPE_setpixel(shape, 0, 0, 0, value);
  Shape* converted = SHAPE_converttype(shape, to, alphaBit, 0, -1);
  // The marker stands in for a failed conversion and equals none of the values expected in this
  // file, so a null result shows up as a mismatch.
  uint32_t result = converted ? SHAPE_getpixel(converted, 0, 0, 0) : 0xDEADBEEF;
  SHAPE_free(converted);
  SHAPE_free(shape);
  return result;
}

// Fields widen by repeating their top bits: green 16 of 5 bits becomes 16 x 2 + 1 = 33 of 6 bits,
// and a 4-bit 8 becomes 8 x 17 = 136. Narrowing cuts low bits off without rounding, so 0x2F
// becomes 2 in 4444. A 2-bit alpha counts in steps of 85, which gives 0, 85, 170 and 255.
TEST(ShapeConvert, ConverterValues) {
  struct Case {
    const char* what;
    int from;
    uint32_t value;
    int to;
    // Matters for 565 to 1555, where the source has no alpha: 0xFFFF becomes 0xFFFF with 1 and
    // 0x7FFF with 0.
    int alphaBit;
    uint32_t expected;
  };
  // Alpha can decide the whole pixel: white with alpha 0 becomes 0 in 565. For 1555 the top bit of
  // alpha is taken, so 0x80 is enough to set it. Luminance comes from red alone, which is why
  // 0x99, 0x11, 0x22 with alpha 0x40 gives 0x4099.
  const Case cases[] = {
      {"1555 green 31 widens to 63", SHAPE_1555, 31 << 5, SHAPE_565, 1, 63 << 5},
      {"1555 green 16 widens to 33", SHAPE_1555, 16 << 5, SHAPE_565, 1, 33 << 5},
      {"565 to 1555 sets the alpha bit", SHAPE_565, 0xFFFF, SHAPE_1555, 1, 0xFFFF},
      {"565 to 1555 clears it with the second table", SHAPE_565, 0xFFFF, SHAPE_1555, 0, 0x7FFF},
      {"2101010 alpha 0", SHAPE_2101010, 0u << 30 | 0x3FF << 20, SHAPE_8888, 1, pixel8888(0, 255, 0, 0)},
      {"2101010 alpha 1", SHAPE_2101010, 1u << 30, SHAPE_8888, 1, pixel8888(85, 0, 0, 0)},
      {"2101010 alpha 2", SHAPE_2101010, 2u << 30, SHAPE_8888, 1, pixel8888(170, 0, 0, 0)},
      {"2101010 alpha 3", SHAPE_2101010, 3u << 30, SHAPE_8888, 1, pixel8888(255, 0, 0, 0)},
      {"8888 to 2101010", SHAPE_8888, pixel8888(0x80, 0xFF, 0x01, 0x10), SHAPE_2101010, 1,
       2u << 30 | 0xFFu << 22 | 0x01u << 12 | 0x10u << 2},
      {"8888 without alpha is 565 zero", SHAPE_8888, pixel8888(0, 255, 255, 255), SHAPE_565, 1, 0},
      {"8888 to 1555 takes bit 31", SHAPE_8888, pixel8888(0x80, 0, 0, 0xFF), SHAPE_1555, 1, 0x801F},
      {"8888 to 4444", SHAPE_8888, pixel8888(0xF0, 0x80, 0x40, 0x2F), SHAPE_4444, 1, 0xF842},
      {"4444 widens by 17", SHAPE_4444, 0x1F08, SHAPE_8888, 1, pixel8888(17, 255, 0, 136)},
      {"8888 to 6666", SHAPE_8888, pixel8888(0xFF, 0x04, 0x08, 0x0C), SHAPE_6666, 1, 63u << 18 | 1u << 12 | 2u << 6 | 3u},
      {"6666 widens", SHAPE_6666, 63u << 18 | 1u << 12, SHAPE_8888, 1, pixel8888(255, 4, 0, 0)},
      {"8888 to luminance and alpha", SHAPE_8888, pixel8888(0x40, 0x99, 0x11, 0x22), SHAPE_LUMALPHA, 1, 0x4099},
      {"luminance and alpha to 8888", SHAPE_LUMALPHA, 0x4099, SHAPE_8888, 1, pixel8888(0x40, 0x99, 0x99, 0x99)},
      {"565 to 4444 keeps top bits", SHAPE_565, 0xFFFF, SHAPE_4444, 1, 0xFFFF},
      {"1555 without alpha to 8888", SHAPE_1555, 0x7C00, SHAPE_8888, 1, pixel8888(0, 255, 0, 0)},
      {"888 gets alpha 255", SHAPE_888, 0x123456, SHAPE_8888, 1, 0xFF123456},
      {"8888 drops alpha to 888", SHAPE_8888, 0x80123456, SHAPE_888, 1, 0x123456},
      {"grey through YUV", SHAPE_8888, pixel8888(255, 128, 128, 128), SHAPE_YUV, 1, 0x8080 | 0},
  };
  for (const Case& c : cases) EXPECT_EQ(convertPixel(c.from, c.value, c.to, c.alphaBit), c.expected) << c.what;
}

TEST(ShapeConvert, YuvDecodesWithItsLuminanceScale) {
  Shape* shape = shapeOfType(SHAPE_8888, 2, 1);
  SHAPE_setpixel(shape, 0, 0, 0, pixel8888(255, 128, 128, 128));
  SHAPE_setpixel(shape, 1, 0, 0, pixel8888(255, 128, 128, 128));
  Shape* yuv = SHAPE_convert(shape, SHAPE_YUV);
  ASSERT_NE(yuv, nullptr);
  // Y 128 is stored as 128 x 224 / 255 + 16 = 128; U and V at their midpoints.
  EXPECT_EQ(std::memcmp(SHAPE_pixels(yuv), "\x80\x80\x80\x80", 4), 0);
  Shape* back = SHAPE_convert(yuv, SHAPE_8888);
  ASSERT_NE(back, nullptr);
  // Decoding does not undo encoding exactly: the grey that went in as 128 comes back as 136.
  EXPECT_EQ(SHAPE_getpixel(back, 1, 0, 0), pixel8888(255, 136, 136, 136));
  SHAPE_free(back);
  SHAPE_free(yuv);
  SHAPE_free(shape);
}

// The fresh 24-bit palette is filled with 0xFF, so the four pixels differ in nothing but their
// index. Index 255 loses its alpha and keeps its white colour, while 254 stays opaque.
TEST(ShapeConvert, BytePaletteIndex255IsTransparent) {
  Shape* shape = SHAPE_create(4, 1, 8, 24, 0, 0, 0, 0);
  ASSERT_NE(shape, nullptr);
  const uint8_t indices[4] = {0, 7, 254, 255};
  std::memcpy(SHAPE_pixels(shape), indices, 4);
  Shape* converted = SHAPE_convert(shape, SHAPE_8888);
  ASSERT_NE(converted, nullptr);
  for (int x = 0; x < 3; ++x) EXPECT_EQ(SHAPE_getpixel(converted, x, 0, 0), 0xFFFFFFFFu) << x;
  EXPECT_EQ(SHAPE_getpixel(converted, 3, 0, 0), 0x00FFFFFFu);
  SHAPE_free(converted);
  SHAPE_free(shape);
}

TEST(ShapeConvert, SixBitPaletteWidensToEightBits) {
  Shape* shape = SHAPE_create(2, 1, 8, 18, 0, 0, 0, 0);
  ASSERT_NE(shape, nullptr);
  uint8_t* entries = const_cast<uint8_t*>(SHAPE_paletteentries(SHAPE_findblock(shape)));
  // Red 63 gives 255, green (32 x 255 + 32) / 63 = 130 and blue (255 + 32) / 63 = 4, both rounded
  // down.
  const uint8_t entry[3] = {63, 32, 1};
  std::memcpy(entries, entry, 3);
  SHAPE_pixels(shape)[0] = 0;
  SHAPE_pixels(shape)[1] = 1;
  Shape* converted = SHAPE_convert(shape, SHAPE_8888);
  ASSERT_NE(converted, nullptr);
  // (v x 255 + 32) / 63; a fresh entry's 0xFF bytes count as 63.
  EXPECT_EQ(SHAPE_getpixel(converted, 0, 0, 0), pixel8888(255, 255, 130, 4));
  EXPECT_EQ(SHAPE_getpixel(converted, 1, 0, 0), 0xFFFFFFFFu);
  SHAPE_free(converted);
  SHAPE_free(shape);
}

TEST(ShapeConvert, AlphaShapeWithoutPaletteIsAlphaOverWhite) {
  Shape* shape = SHAPE_create(2, 1, 8, 0, 0, 0, 0, 0);
  ASSERT_NE(shape, nullptr);
  // Assigning the whole word sets the distance to the next block to 0 as well, so no palette can
  // be found.
  shape->codeNext = SHAPE_ALPHA8;
  SHAPE_pixels(shape)[0] = 0;
  SHAPE_pixels(shape)[1] = 200;
  Shape* converted = SHAPE_convert(shape, SHAPE_8888);
  ASSERT_NE(converted, nullptr);
  EXPECT_EQ(SHAPE_getpixel(converted, 0, 0, 0), 0x00FFFFFFu);
  EXPECT_EQ(SHAPE_getpixel(converted, 1, 0, 0), pixel8888(200, 255, 255, 255));
  SHAPE_free(converted);
  SHAPE_free(shape);
}

// The order of the two halves matters: once a lookup table is installed it takes precedence over
// the palette search.
TEST(ShapeConvert, To8BitsUsesTheLookupTableOrTheNearestPaletteEntry) {
  uint32_t palette[256] = {};
  palette[3] = pixel8888(255, 250, 0, 0);
  palette[9] = pixel8888(255, 0, 0, 250);
  SURFACE_setpalette(palette, nullptr);
  // Pure red lies closest to entry 3 and pure blue to entry 9; the remaining entries are black.
  EXPECT_EQ(convertPixel(SHAPE_565, 0xF800, SHAPE_8), 3u);
  EXPECT_EQ(convertPixel(SHAPE_565, 0x001F, SHAPE_8), 9u);
  auto* table = static_cast<uint8_t*>(MEM_alloc("lookup", 32768, 0));
  ASSERT_NE(table, nullptr);
  std::memset(table, 0, 32768);
  // The table has one byte for each 15-bit colour, 32 x 32 x 32 = 32768. Red 0xF800 in 565 is
  // 0x7C00 in 555, which is the index read here.
  table[0x7C00] = 77;
  SHAPE_setlookuptable(table);
  EXPECT_EQ(convertPixel(SHAPE_565, 0xF800, SHAPE_8), 77u);
  // Freeing null releases the installed table; without this, later conversions to 8 bits would
  // still use it.
  SHAPE_free(nullptr);
}

// The last argument chooses the levels: 0 takes the first one only, -1 keeps what the source has
// and 1 builds a chain. Building from 16 x 8 adds 8 x 4, 4 x 2 and 2 x 1, then stops because the
// shorter side is 1.
TEST(ShapeConvert, MipOptionsKeepDropOrBuildLevels) {
  Shape* levels = shapeOfType(SHAPE_8888, 64, 64, 6);
  ASSERT_NE(levels, nullptr);
  Shape* first = SHAPE_converttype(levels, SHAPE_565, 1, 0, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->mips(), 0);
  EXPECT_EQ(SHAPE_datasize(first), 64 * 64 * 2);
  Shape* kept = SHAPE_converttype(levels, SHAPE_565, 1, 0, -1);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->mips(), 6);
  Shape* single = shapeOfType(SHAPE_8888, 16, 8, 0);
  Shape* built = SHAPE_converttype(single, SHAPE_565, 1, 0, 1);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->mips(), 3);
  SHAPE_free(built);
  SHAPE_free(single);
  SHAPE_free(kept);
  SHAPE_free(first);
  SHAPE_free(levels);
  EXPECT_TRUE(heapIsSound(0));
}

// The fourth argument is -1 to follow the source, 0 to force plain rows and 1 to force swizzled
// order.
TEST(ShapeConvert, SwizzleOptionFollowsTheSourceOrForcesIt) {
  Shape* shape = shapeOfType(SHAPE_8888, 4, 4);
  Shape* swizzled = SHAPE_swizzledcopy(shape);
  Shape* followed = SHAPE_converttype(swizzled, SHAPE_565, 1, -1, -1);
  Shape* rows = SHAPE_converttype(swizzled, SHAPE_565, 1, 0, -1);
  Shape* forced = SHAPE_converttype(shape, SHAPE_565, 1, 1, -1);
  ASSERT_TRUE(followed && rows && forced);
  EXPECT_TRUE(followed->swizzled());
  EXPECT_FALSE(rows->swizzled());
  EXPECT_TRUE(forced->swizzled());
  for (Shape* s : {forced, rows, followed, swizzled, shape}) SHAPE_free(s);
}

TEST(ShapeConvert, UnknownTypesAreReportedAndRefused) {
  ErrorCapture errors;
  Shape* shape = shapeOfType(SHAPE_8888);
  shape->codeNext = 0x1C;  // a 12-bit type of no conversion class
  EXPECT_EQ(SHAPE_convert(shape, SHAPE_565), nullptr);
  EXPECT_NE(errors.reports().find("SHAPE_converttype - UNABLE TO CONVERT TO TARGET SHAPE TYPE.\nInitial shape type "
                                  "($1c). Target shape type ($78)\n"),
            std::string::npos);
  // Gives the shape a known type again, so that the next refusal is due to the target 0x30.
  shape->codeNext = SHAPE_8888;
  EXPECT_EQ(SHAPE_convert(shape, 0x30), nullptr);
  SHAPE_free(shape);
  EXPECT_EQ(SHAPE_convert(nullptr, SHAPE_8888), nullptr);
  EXPECT_TRUE(heapIsSound(0));
}

TEST(ShapeConvert, ToDxt5GivesDxt5WithItsAlpha) {
  Shape* shape = filledShape(8, 4, 32, [](int x, int) { return pixel8888(x * 32, 200, 100, 50); });
  Shape* packed = SHAPE_convert(shape, SHAPE_DXT5);
  ASSERT_NE(packed, nullptr);
  EXPECT_EQ(packed->code(), SHAPE_DXT5);
  // 8 x 4 pixels are two blocks of 4 x 4, at 16 bytes each.
  EXPECT_EQ(SHAPE_datasize(packed), 2 * 16);
  Shape* back = SHAPE_unpack(packed);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->code(), SHAPE_8888);
  for (int x = 0; x < 8; ++x) {
    int a = static_cast<int>(SHAPE_getpixel(back, x, 1, 0) >> 24);
    // DXT5 keeps two end alphas per block and interpolates between them. The first block spans 0
    // to 96, where eight values lie about 14 apart, so rounding to the nearest can cost about 7.
    EXPECT_NEAR(a, x * 32, 10) << x;
  }
  SHAPE_free(back);
  SHAPE_free(packed);
  SHAPE_free(shape);
}

// Unpacking yields whole 4 x 4 blocks, so 6 x 3 grows to 8 x 4.
TEST(ShapeConvert, BlockCompressedSourcesUnpackToRoundedSides) {
  Shape* shape = filledShape(6, 3, 32, [](int, int) { return 0xFFFFFFFFu; });
  Shape* packed = SHAPE_convert(shape, SHAPE_DXT1);
  ASSERT_NE(packed, nullptr);
  EXPECT_EQ(packed->code(), SHAPE_DXT1);
  Shape* unpacked = SHAPE_unpack(packed);
  ASSERT_NE(unpacked, nullptr);
  EXPECT_EQ(unpacked->width, 8);
  EXPECT_EQ(unpacked->height, 4);
  // End points widen with the half step: 31 to 252, green 63 to 254.
  EXPECT_EQ(SHAPE_getpixel(unpacked, 5, 2, 0), pixel8888(255, 252, 254, 252));
  Shape* words = SHAPE_convert(packed, SHAPE_565);
  ASSERT_NE(words, nullptr);
  EXPECT_EQ(words->code(), SHAPE_565);
  // The widened 252, 254, 252 narrow back to 31, 63, 31, which is 0xFFFF again.
  EXPECT_EQ(SHAPE_getpixel(words, 0, 0, 0), 0xFFFFu);
  for (Shape* s : {words, unpacked, packed, shape}) SHAPE_free(s);
}

}  // namespace
