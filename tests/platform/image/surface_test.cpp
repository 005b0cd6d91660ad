/*
 * Checks drawing surfaces from opening to blitting by reading back the raw pixels they store. The
 * drawing calls work on one process-wide current surface, so a test selects a surface first,
 * usually through SelectedSurface, then draws and looks at single pixels with storedAt. Selecting
 * makes a copy of the surface record: clip and format changes show in SURFACE_current(), while the
 * Surface object keeps its opening values. The display format and the 8-bit palette are global as
 * well, so a test that depends on one sets it before opening or drawing.
 */
#include "platform/image/surface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "captured_errors.h"
#include "shape_support.h"
#include "heap_check.h"
#include "platform/window/screen_format.h"
#include "platform/image/surface_palette.h"

namespace {

// Reads one pixel of the current surface as stored, without unpacking it. Only the pixel's own
// bytes are copied into a zeroed word, so a 24-bit pixel comes back as 0x00RRGGBB and the last
// pixel of a row is not read past. The size comes from storageBits because a 15-bit pixel occupies
// two bytes, and 15 / 8 would give one. A surface must be selected, since the address is null
// otherwise.
uint32_t storedAt(int x, int y) {
  const uint8_t* at = SURFACE_pixeladdress(x, y);
  uint32_t value = 0;
  std::memcpy(&value, at, static_cast<size_t>(SURFACE_current().storageBits / 8));
  return value;
}

// An open surface selected for the test, freed at its end.
class SelectedSurface {
 public:
  // Opened surfaces leave their pixels as the heap had them: cleared here.
  SelectedSurface(int width, int height, int depth) : surface(SURFACE_openmode(width, height, depth, 0)) {
    // Selecting has to come first: the fill below acts on the current surface, whichever that is.
    SURFACE_select(surface);
    SURFACE_fillclip(0);
  }
  ~SelectedSurface() { SURFACE_destroy(surface); }
  // The opened object itself, not the copy that selecting makes; tests compare the two to see what
  // a call changed.
  Surface* surface;
};

// Depth 0 takes the depth of the display format, and 16 when the display has none. Pitches are
// whole bytes with no further alignment.
TEST(Surface, OpensAtTheDisplayDepthWithWholeByteRows) {
  APP_screenformat() = {640, 480, 16};
  Surface* display = SURFACE_openmode(640, 480, 0, 0);
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->tag, SURFACE_ALIVE);
  EXPECT_EQ(display->type, SHAPE_565);
  EXPECT_EQ(display->bits, 16);
  // 640 pixels of 2 bytes.
  EXPECT_EQ(display->pitch, 1280);
  EXPECT_EQ(display->clipRight, 640);
  EXPECT_EQ(display->clipBottom, 480);
  Surface* nibbles = SURFACE_openmode(3, 1, 4, 0);
  ASSERT_NE(nibbles, nullptr);
  EXPECT_EQ(nibbles->bits, 4);
  // Three 4-bit pixels are 12 bits, rounded up to 2 bytes.
  EXPECT_EQ(nibbles->pitch, 2);
  APP_screenformat() = {0, 0, 0};
  Surface* fallback = SURFACE_openmode(2, 2, 0, 0);
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(fallback->bits, 16);
  struct Case {
    int depth;
    int type, bits, bytesShift, pitch;
  };
  // Depths above 32 spell out the channel widths, so 4444 gives 16 bits and 2101010 gives 32.
  // Depth 15 keeps bits at 15 but stores 2 bytes a pixel, hence pitch 3 * 2 = 6. At 24 bits the
  // shift is 1 although a pixel has 3 bytes, so the pitch of 9 cannot be derived from bytesShift.
  const Case depths[] = {{8, SHAPE_8, 8, 0, 3}, {15, SHAPE_1555, 15, 1, 6}, {24, SHAPE_888, 24, 1, 9},
                         {32, SHAPE_8888, 32, 2, 12}, {4444, SHAPE_4444, 16, 1, 6}, {2101010, SHAPE_2101010, 32, 2, 12}};
  for (const Case& c : depths) {
    Surface* s = SURFACE_openmode(3, 2, c.depth, 0);
    ASSERT_NE(s, nullptr) << c.depth;
    EXPECT_EQ(s->type, c.type);
    EXPECT_EQ(s->bits, c.bits);
    EXPECT_EQ(s->bytesShift, c.bytesShift);
    EXPECT_EQ(s->pitch, c.pitch);
    SURFACE_destroy(s);
  }
  for (Surface* s : {fallback, nibbles, display}) SURFACE_destroy(s);
  EXPECT_TRUE(heapIsSound(0));
}

// Each refusal returns null and leaves nothing allocated that the heap check would find broken.
TEST(Surface, RefusesInvalidSizesAndDepths) {
  ErrorCapture errors;
  EXPECT_EQ(SURFACE_openmode(0, 10, 16, 0), nullptr);
  EXPECT_EQ(SURFACE_openmode(65537, 1, 16, 0), nullptr);
  EXPECT_EQ(SURFACE_openmode(32000, 32000, 32, 0), nullptr);  // 4 GB: beyond the heap
  EXPECT_EQ(SURFACE_openmode(4, 4, 12, 0), nullptr);
  EXPECT_NE(errors.reports().find("SURFACE_openmode"), std::string::npos);
  Shape* packed = SHAPE_create(4, 4, 32, 0, 0, 0, 0, 0);
  // Only the type code is overwritten, so the shape still has its 32-bit pixels but claims a
  // block-compressed type, which cannot be drawn on pixel by pixel. The refused shape still
  // belongs to the test, which frees it.
  packed->codeNext = SHAPE_DXT1;
  EXPECT_EQ(SURFACE_create(packed, 0), nullptr);
  SHAPE_free(packed);
  EXPECT_TRUE(heapIsSound(0));
}

// The clip is cut to the current surface, or to the display format while no surface is selected.
// The first half therefore has to run before SelectedSurface is constructed.
TEST(Surface, ClipIsLimitedToTheSurfaceOrTheDisplay) {
  APP_screenformat() = {800, 600, 16};
  SURFACE_setclip(-1, 5, 900, 700);
  EXPECT_EQ(SURFACE_current().clipLeft, 0);
  EXPECT_EQ(SURFACE_current().clipRight, 800);
  EXPECT_EQ(SURFACE_current().clipBottom, 600);
  SelectedSurface s(640, 480, 16);
  SURFACE_setclip(-5, -5, 10000, 10000);
  const Surface& current = SURFACE_current();
  EXPECT_EQ(current.clipLeft, 0);
  EXPECT_EQ(current.clipTop, 0);
  EXPECT_EQ(current.clipRight, 640);
  EXPECT_EQ(current.clipBottom, 480);
  SURFACE_setclip(10, 20, 30, 40);
  EXPECT_EQ(s.surface->clipRight, 640);  // only the current copy changes
}

// Packing and unpacking follow the format of the current surface, so each case opens and selects a
// surface of its depth.
TEST(Surface, PacksAndUnpacksColoursByFormat) {
  struct Case {
    int depth;
    uint32_t colour;
    uint32_t stored;
    uint32_t unpacked;
  };
  // Narrow channels lose their low bits and come back with zeros there: in 565, green 0x84 becomes
  // 33 and returns as 0x84, while red 0xFF becomes 31 and returns as 0xF8. At depths 15 and 16
  // alpha 0 packs to 0 whatever the colour, and 0 unpacks to 0; other stored values unpack with
  // alpha 255, so alpha 1 comes back opaque. Depth 24 drops alpha altogether. In 2101010 the 8-bit
  // channels sit two bits up in their 10-bit fields, and alpha 3 widens to 0xFF.
  const Case cases[] = {
      {15, pixel8888(255, 0xFF, 0x80, 0x08), 0x8000 | 31 << 10 | 16 << 5 | 1, pixel8888(255, 0xF8, 0x80, 0x08)},
      {15, pixel8888(0, 0xFF, 0xFF, 0xFF), 0, 0},
      {16, pixel8888(1, 0xFF, 0x84, 0x08), 31 << 11 | 33 << 5 | 1, pixel8888(255, 0xF8, 0x84, 0x08)},
      {16, pixel8888(0, 0xFF, 0xFF, 0xFF), 0, 0},
      {4444, pixel8888(0xFF, 0x80, 0x40, 0x20), 0xF842, pixel8888(0xF0, 0x80, 0x40, 0x20)},
      {6666, pixel8888(0xFF, 0x80, 0x40, 0x20), 63u << 18 | 32u << 12 | 16u << 6 | 8u, pixel8888(0xFC, 0x80, 0x40, 0x20)},
      {24, pixel8888(0xFF, 1, 2, 3), 0x010203, pixel8888(0, 1, 2, 3)},
      {32, 0x12345678, 0x12345678, 0x12345678},
      {2101010, pixel8888(0xFF, 0x80, 0x40, 0x20), 3u << 30 | 0x80u << 22 | 0x40u << 12 | 0x20u << 2,
       pixel8888(0xFF, 0x80, 0x40, 0x20)},
  };
  for (const Case& c : cases) {
    SelectedSurface s(1, 1, c.depth);
    EXPECT_EQ(SURFACE_packcolour(c.colour), c.stored) << c.depth;
    EXPECT_EQ(SURFACE_unpackcolour(c.stored), c.unpacked) << c.depth;
  }
}

// A pixel format can be set with or without a surface. Without one it serves packing only; with
// one it may change the meaning of the stored bits but not their width, so 565 can become 4444 and
// not 8888.
TEST(Surface, PixelFormatSetsThePackingAndKeepsASurfacesStorage) {
  ErrorCapture errors;
  SURFACE_deselect();
  EXPECT_EQ(SURFACE_packcolour(0xFF804020), 0u) << "no surface, no format";
  ASSERT_TRUE(SURFACE_setpixelformat(4444));
  EXPECT_EQ(SURFACE_packcolour(pixel8888(0xFF, 0x80, 0x40, 0x20)), 0xF842u);
  EXPECT_EQ(SURFACE_pixeladdress(0, 0), nullptr) << "a format alone is no surface to draw on";
  APP_screenformat() = {640, 480, 32};
  ASSERT_TRUE(SURFACE_setpixelformat(0));
  EXPECT_EQ(SURFACE_current().type, SHAPE_8888);
  EXPECT_FALSE(SURFACE_setpixelformat(12));
  EXPECT_NE(errors.reports().find("SURFACE_setpixelformat"), std::string::npos);

  SelectedSurface s(2, 1, 16);
  ASSERT_TRUE(SURFACE_setpixelformat(4444));
  // The colour is packed in the new 4444 format, so the 565 surface now holds 4444 values.
  SURFACE_fillclip(SURFACE_packcolour(pixel8888(0xFF, 0x80, 0x40, 0x20)));
  EXPECT_EQ(storedAt(1, 0), 0xF842u);
  EXPECT_FALSE(SURFACE_setpixelformat(32)) << "the pixels stay 16 bits wide";
  // The refused change leaves the earlier format in force.
  EXPECT_EQ(SURFACE_current().type, SHAPE_4444);
  EXPECT_EQ(s.surface->type, SHAPE_565) << "only the current copy changes";
}

// Setting a colour returns the one before it, which is 0 on a newly selected surface.
TEST(Surface, ColourIsKeptUntilDeselected) {
  SelectedSurface s(1, 1, 32);
  EXPECT_EQ(SURFACE_setcolour(0xFF102030), 0u);
  EXPECT_EQ(SURFACE_setcolour(0x80405060), 0xFF102030u);
  EXPECT_EQ(SURFACE_colour(), 0x80405060u);
  SURFACE_deselect();
  EXPECT_EQ(SURFACE_colour(), 0u);
}

TEST(Surface, BlendsHalfAlphaOverWhite) {
  SelectedSurface s(2, 1, 32);
  SURFACE_fillrect(0, 0, 2, 1, 0xFFFFFFFF);
  Shape* shape = filledShape(2, 1, 32, [](int x, int) { return x == 0 ? pixel8888(128, 0x40, 0, 0xFF) : 0x00123456u; });
  SURFACE_blitshape1(shape, 0, 0);
  // The weights 128 and 127 add up to 255 while the shift divides by 256, so results can fall one
  // short: blue is 65153 >> 8 = 254 although both inputs are 255. Red is 40705 >> 8 = 159 and
  // green 32513 >> 8 = 127.
  const uint32_t red = (0x40 * 128 + 255 * 127 + 128) >> 8;
  const uint32_t blue = (0xFF * 128 + 255 * 127 + 128) >> 8;
  const uint32_t green = (0 * 128 + 255 * 127 + 128) >> 8;
  EXPECT_EQ(storedAt(0, 0), pixel8888(255, red, green, blue));
  EXPECT_EQ(storedAt(1, 0), 0xFFFFFFFFu);  // alpha 0 leaves the pixel
  SHAPE_free(shape);
}

TEST(Surface, TintedBlitMultipliesEveryChannel) {
  SelectedSurface s(2, 1, 32);
  Shape* shape = filledShape(2, 1, 32, [](int x, int) { return x == 0 ? 0xFFFFFFFFu : 0x00FFFFFFu; });
  SURFACE_fillrect(0, 0, 2, 1, 0xFF000000);
  // The tint scales alpha along with the colours, as 255 * 255 >> 8 = 254, so even an opaque pixel
  // under an opaque tint is blended slightly with the background.
  SURFACE_blittinted(shape, 0, 0, pixel8888(255, 128, 64, 0));
  EXPECT_EQ(storedAt(0, 0), pixel8888(255, 126, 63, 0));  // (255, 127, 63, 0) at alpha 254 over black
  EXPECT_EQ(storedAt(1, 0), 0xFF000000u);
  SHAPE_free(shape);
}

TEST(Surface, KeyedBlitSkipsTransparentPixelsByDepth) {
  struct Case {
    int depth;
    uint32_t transparent;
    uint32_t opaque;
  };
  // The skipped value is 255 at 8 bits and 0 at 15, 16 and 24. At 32 bits alpha alone decides:
  // white with alpha 0 is skipped, black with alpha 1 is drawn. At 15 bits 0x0001 is drawn
  // although its alpha bit is clear, so the whole value is compared there.
  const Case cases[] = {{8, 255, 7}, {16, 0, 0x1234}, {15, 0, 0x0001}, {24, 0, 0x000100}, {32, 0x00FFFFFF, 0x01000000}};
  for (const Case& c : cases) {
    SelectedSurface s(2, 1, c.depth);
    SURFACE_fillrect(0, 0, 2, 1, 0x55555555);
    // Read back instead of written out, because the fill keeps only as many bits as the pixel has.
    const uint32_t background = storedAt(0, 0);
    Shape* shape = SHAPE_create(2, 1, c.depth, 0, 0, 0, 0, 0);
    SHAPE_setpixel(shape, 0, 0, 0, c.transparent);
    SHAPE_setpixel(shape, 1, 0, 0, c.opaque);
    SURFACE_blitshape2(shape, 0, 0);
    EXPECT_EQ(storedAt(0, 0), background) << c.depth;
    EXPECT_EQ(storedAt(1, 0), c.opaque) << c.depth;
    // The plain blit knows no transparent value and overwrites the background that the keyed one
    // left.
    SURFACE_blitshape(shape, 0, 0);
    EXPECT_EQ(storedAt(0, 0), c.transparent) << c.depth;
    SHAPE_free(shape);
  }
}

TEST(Surface, ClipsBlitsAtEveryEdge) {
  const int size = 8;
  struct Case {
    int x, y;
  };
  // Half off each edge and corner, wholly outside, wholly inside.
  const Case cases[] = {{-2, 2}, {6, 2}, {2, -2}, {2, 6}, {-2, -2}, {6, 6}, {-4, 0}, {8, 0}, {0, 9}, {2, 2}};
  for (const Case& c : cases) {
    SelectedSurface s(size, size, 32);
    // The right and bottom edges are exclusive, so columns and rows 1 to 6 can be drawn. The fill
    // that follows obeys the clip too, leaving the border at the 0 from the constructor.
    SURFACE_setclip(1, 1, 7, 7);
    SURFACE_fillclip(0xFF000000);
    // Numbering from 1 keeps the first shape pixel different from the background. With the shape
    // at (-2, 2), surface pixel (1, 2) shows shape column 3 of row 0, value 4.
    Shape* shape = filledShape(4, 4, 32, [](int x, int y) { return 0xFF000000u | static_cast<uint32_t>(y * 4 + x + 1); });
    SURFACE_blitshape(shape, c.x, c.y);
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        bool inClip = x >= 1 && x < 7 && y >= 1 && y < 7;
        bool inShape = x >= c.x && x < c.x + 4 && y >= c.y && y < c.y + 4;
        uint32_t expected = !inClip ? 0u : inShape ? 0xFF000000u | static_cast<uint32_t>((y - c.y) * 4 + (x - c.x) + 1) : 0xFF000000u;
        ASSERT_EQ(storedAt(x, y), expected) << "shape at " << c.x << "," << c.y << " pixel " << x << "," << y;
      }
    }
    SHAPE_free(shape);
  }
}

TEST(Surface, ConvertsSourcesOfOtherTypesOnTheWay) {
  SelectedSurface s(4, 1, 16);
  Shape* shape = filledShape(4, 1, 32, [](int x, int) { return pixel8888(255, x * 64, 255, 0); });
  SURFACE_blitshape(shape, 0, 0);
  // Red is cut to 5 bits and then moved into place: x = 1 gives 64 >> 3 = 8, stored as 0x4000 |
  // 0x07E0 = 0x47E0.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(storedAt(x, 0), static_cast<uint32_t>((x * 64) >> 3 << 11 | 63 << 5)) << x;
  SHAPE_free(shape);
  // A 4-bit source with a palette, clipped on its odd pixel, onto 8888.
  SelectedSurface wide(4, 1, 32);
  // Two source pixels share a byte, so a clip starting at column 1 makes the blit begin halfway
  // through the first one.
  SURFACE_setclip(1, 0, 4, 1);
  Shape* nibbles = SHAPE_create(4, 1, 4, 32, 0, 0, 0, 0);
  for (int x = 0; x < 4; ++x) SHAPE_setpixel(nibbles, x, 0, 0, static_cast<uint32_t>(x + 1));
  SURFACE_blitshape(nibbles, 0, 0);
  EXPECT_EQ(storedAt(0, 0), 0u);
  // The test sets no palette entries: index n is expected to come out as opaque grey n.
  for (int x = 1; x < 4; ++x) EXPECT_EQ(storedAt(x, 0), pixel8888(255, x + 1, x + 1, x + 1)) << x;
  SHAPE_free(nibbles);
}

// Drawing true colours on an 8-bit surface stores the index of a close palette entry: (250, 10, 0)
// lands on entry 1, pure red, and (0, 200, 0) on entry 2, pure green. Unpacking looks the index up
// again.
TEST(Surface, EightBitSurfacesUseTheCurrentPalette) {
  uint32_t palette[256] = {};
  palette[1] = pixel8888(255, 255, 0, 0);
  palette[2] = pixel8888(255, 0, 255, 0);
  SURFACE_setpalette(palette, nullptr);
  SelectedSurface s(2, 1, 8);
  Shape* shape = filledShape(2, 1, 32, [](int x, int) { return x == 0 ? pixel8888(255, 250, 10, 0) : pixel8888(255, 0, 200, 0); });
  SURFACE_blitshape(shape, 0, 0);
  EXPECT_EQ(storedAt(0, 0), 1u);
  EXPECT_EQ(storedAt(1, 0), 2u);
  EXPECT_EQ(SURFACE_unpackcolour(2), palette[2]);
  SHAPE_free(shape);
}

// Fills take a raw stored value, not a colour, and keep its low bits: 0x1234 becomes 0x34 at 8
// bits and 0x12345678 becomes 0x5678 at 16.
TEST(Surface, FillsWidenTheValueByDepth) {
  {
    SelectedSurface s(5, 2, 8);
    SURFACE_fillrect(0, 0, 5, 2, 0x1234);
    for (int x = 0; x < 5; ++x) EXPECT_EQ(storedAt(x, 1), 0x34u);
  }
  {
    SelectedSurface s(3, 1, 16);
    // Five pixels from column 1 run past the 3-pixel row; the clip cuts the excess.
    SURFACE_fillrect(1, 0, 5, 1, 0x12345678);
    EXPECT_EQ(storedAt(0, 0), 0u);
    EXPECT_EQ(storedAt(2, 0), 0x5678u);
  }
  {
    SelectedSurface s(3, 1, 24);
    SURFACE_fillclip(0xAABBCCDD);
    EXPECT_EQ(storedAt(2, 0), 0xBBCCDDu);
  }
  {
    SelectedSurface s(3, 1, 4);
    // Columns 1 and 2 lie in different bytes. The even column is the low nibble, so column 1 sets
    // the high half of byte 0 and must leave column 0 at zero.
    SURFACE_fillrect(1, 0, 2, 1, 0x7);
    EXPECT_EQ(SURFACE_pixeladdress(0, 0)[0], 0x70);
    EXPECT_EQ(SURFACE_pixeladdress(0, 0)[1] & 0x0F, 0x07);  // the high nibble is row padding
  }
}

TEST(Surface, DrawShapeScalesAndMirrors) {
  SelectedSurface s(32, 2, 32);
  Shape* shape = filledShape(32, 1, 32, [](int x, int) { return static_cast<uint32_t>(x); });
  // A negative width draws leftwards from x, so 32 and -32 cover columns 0 to 31 mirrored. The
  // source pixels have alpha 0 and are still written: this call does not blend.
  SURFACE_drawshape(shape, 32, 0, -32, 1);
  for (int x = 0; x < 32; ++x) EXPECT_EQ(storedAt(x, 0), static_cast<uint32_t>(31 - x)) << x;
  SURFACE_drawshape(shape, 0, 1, 8, 1);  // every fourth pixel, from the middle of each step
  for (int x = 0; x < 8; ++x) EXPECT_EQ(storedAt(x, 1), static_cast<uint32_t>(4 * x + 2)) << x;
  Shape* tall = filledShape(1, 2, 32, [](int, int y) { return static_cast<uint32_t>(10 + y); });
  // The same rule holds for heights: from row 2 upwards, the shape's first row ends at the bottom.
  SURFACE_drawshape(tall, 31, 2, 1, -2);
  EXPECT_EQ(storedAt(31, 0), 11u);
  EXPECT_EQ(storedAt(31, 1), 10u);
  SURFACE_drawshape(tall, 0, 0, 0, 5);  // nothing
  // Still the 31 that the mirrored draw put here.
  EXPECT_EQ(storedAt(0, 0), 31u);
  SHAPE_free(tall);
  SHAPE_free(shape);
}

TEST(Surface, DrawsIntoAShapeThroughItsAddressing) {
  Shape* target = SHAPE_create(4, 4, 32, 0, 0, 0, 0, 0);
  // Copied before anything is drawn, so both shapes start with equal pixels and the comparison
  // below also holds where nothing is drawn.
  Shape* swizzled = SHAPE_swizzledcopy(target);
  // The surface draws straight into the shape's own pixels. The shape stays the test's to free,
  // after its surface is destroyed.
  Surface* plain = SURFACE_create(target, 0);
  Surface* morton = SURFACE_create(swizzled, 0);
  ASSERT_TRUE(plain && morton);
  EXPECT_EQ(plain->pitch, 16);
  Shape* source = filledShape(2, 2, 32, [](int x, int y) { return 0xFF000000u | static_cast<uint32_t>(y * 2 + x); });
  SURFACE_select(plain);
  SURFACE_blitshape(source, 2, 1);
  SURFACE_select(morton);
  SURFACE_blitshape(source, 2, 1);
  // Drawn on the swizzled side only, which is why the comparison leaves out (0, 3).
  SURFACE_fillrect(0, 3, 1, 1, 0xFF00FF00);
  EXPECT_EQ(SURFACE_pixeladdress(1, 1), SHAPE_pixelat(swizzled, 1, 1, 0));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      if (!(x == 0 && y == 3)) {
        EXPECT_EQ(SHAPE_getpixel(swizzled, x, y, 0), SHAPE_getpixel(target, x, y, 0)) << x << "," << y;
      }
  // Source pixel (1, 1), numbered 1 * 2 + 1 = 3, moved by (2, 1).
  EXPECT_EQ(SHAPE_getpixel(target, 3, 2, 0), 0xFF000003u);
  EXPECT_EQ(SHAPE_getpixel(swizzled, 0, 3, 0), 0xFF00FF00u);
  SURFACE_destroy(morton);
  // The destroyed surface was the selected one, so the selection ends with it.
  EXPECT_NE(SURFACE_current().tag, SURFACE_ALIVE);
  SURFACE_destroy(plain);
  for (Shape* sh : {source, swizzled, target}) SHAPE_free(sh);
  EXPECT_TRUE(heapIsSound(0));
}

TEST(Surface, BlendRectAndNothingWithoutASurface) {
  // The selection is global, so it is dropped explicitly before testing calls without a surface.
  SURFACE_deselect();
  SURFACE_fillrect(0, 0, 10, 10, 1);  // no surface: nothing happens
  SURFACE_blendrect(0, 0, 10, 10, 0xFFFFFFFF);
  EXPECT_EQ(SURFACE_pixeladdress(0, 0), nullptr);
  SelectedSurface s(3, 1, 16);
  SURFACE_blendrect(1, 0, 1, 1, pixel8888(255, 255, 255, 255));
  EXPECT_EQ(storedAt(0, 0), 0u);
  EXPECT_EQ(storedAt(1, 0), 0xFFFFu);
}

}  // namespace
