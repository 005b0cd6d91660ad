/*
 * Covers the shape block itself: a 16-byte header, pixels with their mip levels, and a chain of
 * attachments such as palette, text and information, joined by relative links. The tests compare
 * sizes and offsets worked out by hand with what SHAPE_create, SHAPE_allocsize and SHAPE_pixelat
 * give. Further tests copy, swizzle, halve and mip small shapes whose pixel values are computed
 * from their coordinates, so expected results can be checked on paper. Results are new heap blocks
 * that the tests free, and several tests finish by checking the heap.
 */
#include "platform/image/shape.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "captured_errors.h"
#include "shape_support.h"
#include "heap_check.h"
#include "platform/memory/heap.h"

namespace {

ptrdiff_t offsetIn(const Shape* shape, const void* at) {
  return static_cast<const uint8_t*>(at) - reinterpret_cast<const uint8_t*>(shape);
}

// Short and long numbers name the same type, as 15, 555 and 1555 do. Unknown numbers map to 0.
TEST(Shape, FormatNumbersAndPaletteNumbersMapToTypes) {
  const std::pair<int, int> types[] = {
      {4, 'y'},    {8, '{'},   {15, '~'},   {555, '~'}, {1555, '~'}, {16, 'x'},   {565, 'x'},
      {24, 0x7F},  {888, 0x7F}, {32, '}'},  {8888, '}'}, {484, 'h'},  {4444, 'm'}, {6666, 'f'},
      {2101010, 'j'}, {0, 0},   {12, 0},     {64, 0}};
  for (auto [number, type] : types) EXPECT_EQ(SHAPE_typeforformat(number), type) << number;
  const std::pair<int, int> palettes[] = {{15, 0x2D}, {16, 0x29}, {18, 0x22}, {24, 0x24}, {32, 0x2A}, {8, 0}};
  for (auto [number, code] : palettes) EXPECT_EQ(SHAPE_palettetype(number), code) << number;
}

TEST(Shape, BitsPerPixelTable) {
  // 0xFD is 0x7D with the top bit set and still has 32 bits, so that bit does not change the
  // depth. Unknown codes such as 0x63 give 0.
  const std::pair<int, int> bits[] = {{0x01, 4},  {0x03, 15}, {0x1C, 12}, {0x2A, 32}, {0x38, 32}, {0x5D, 24},
                                      {0x60, 4},  {0x61, 8},  {0x62, 8},  {0x66, 24}, {0x6C, 12}, {0x7A, 4},
                                      {0x7E, 15}, {0x7F, 24}, {0x00, 0},  {0x63, 0},  {0x69, 0},  {0xFD, 32}};
  for (auto [code, expected] : bits) EXPECT_EQ(SHAPE_typebits(code), expected) << std::hex << code;
}

TEST(Shape, CreatesAnIndexedShapeWithItsPaletteOnA16ByteBoundary) {
  Shape* shape = SHAPE_create(64, 32, 8, 32, 0, 0, 0, 0);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->code(), SHAPE_8);
  EXPECT_EQ(shape->width, 64);
  EXPECT_EQ(shape->height, 32);
  // The header takes 16 bytes and the pixels 64 x 32 = 2048. The sum is already a multiple of 16,
  // so the palette follows without padding.
  EXPECT_EQ(shape->next(), 2064u);
  const Shape* palette = SHAPE_findblock(shape);
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(offsetIn(shape, palette), 2064);
  EXPECT_EQ(palette->code(), SHAPE_PALETTE_8888);
  EXPECT_EQ(SHAPE_palettecount(palette), 256);
  EXPECT_EQ(palette->height, 1);
  EXPECT_EQ(palette->next(), 0u);
  const uint8_t* entry200 = SHAPE_paletteentries(palette) + 200 * 4;
  // A fresh 32-bit palette is an opaque grey ramp, in which entry 200 is 0xC8 three times followed
  // by 0xFF.
  EXPECT_EQ(std::memcmp(entry200, "\xC8\xC8\xC8\xFF", 4), 0);
  EXPECT_EQ(MEM_size(shape), 2064 + 16 + 1024);
  SHAPE_free(shape);
  EXPECT_TRUE(heapIsSound(0));
}

TEST(Shape, ByteAndWordPalettesStartFilledWithOnes) {
  Shape* shape = SHAPE_create(3, 3, 4, 24, 0, 0, 0, 0);
  ASSERT_NE(shape, nullptr);
  const Shape* palette = SHAPE_findblock(shape);
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(palette->code(), SHAPE_PALETTE_888);
  EXPECT_EQ(SHAPE_palettecount(palette), 16);
  // 16 entries of 3 bytes make 48.
  for (int i = 0; i < 48; ++i) EXPECT_EQ(SHAPE_paletteentries(palette)[i], 0xFF);
  SHAPE_free(shape);
}

TEST(Shape, RefusesSizesOutsideItsLimits) {
  ErrorCapture errors;
  struct Case {
    int width, height, format;
  };
  // 32768 does not fit the header's signed 16-bit sides.
  const Case cases[] = {{0, 10, 32}, {65537, 1, 32}, {40000, 30000, 32}, {32768, 1, 32}, {10, -1, 32}, {4, 4, 12}};
  for (const Case& c : cases) {
    EXPECT_EQ(SHAPE_pixelbytes(c.width, c.height, 0, c.format), 0) << c.width << "x" << c.height;
    EXPECT_EQ(SHAPE_create(c.width, c.height, c.format, 0, 0, 0, 0, 0), nullptr) << c.width << "x" << c.height;
  }
  EXPECT_EQ(SHAPE_pixelbytes(4, 4, -1, 32), 0);
  EXPECT_NE(errors.reports().find("SHAPE_create - invalid shape"), std::string::npos);
}

TEST(Shape, SizesOfHugeShapesAreExactAndRefusedByTheHeap) {
  ErrorCapture errors;
  // 900,000,000 pixels of 4 bytes: more than 32 bits can count.
  EXPECT_EQ(SHAPE_pixelbytes(30000, 30000, 0, 32), int64_t{3600000000});
  EXPECT_EQ(SHAPE_allocsize(30000, 30000, 32, 0, 0, 0, 0), int64_t{3600000016});
  EXPECT_EQ(SHAPE_create(30000, 30000, 32, 0, 0, 0, 0, 0), nullptr);
  EXPECT_NE(errors.reports().find("do not fit the heap"), std::string::npos);
  EXPECT_TRUE(heapIsSound(0));
}

TEST(Shape, BlockSizeCountsEveryAttachmentOnItsBoundary) {
  struct Case {
    int width, height, format, palette, mips, text, info;
    int64_t size;
  };
  // Three 4-bit pixels take 2 bytes, so the pixels end at 18 and the palette starts at 32. In the
  // fourth case the text block has 8 bytes of header and 5 of text, ends at 3117 and is padded to
  // 3120. The last case has no attachment and ends at byte 100 without padding.
  const Case cases[] = {
      {64, 32, 8, 32, 0, 0, 0, 2064 + 16 + 1024},
      {3, 1, 4, 16, 0, 0, 0, 32 + 16 + 32},
      {2, 2, 32, 32, 0, 0, 0, 32},          // no palette above 8 bits
      {64, 32, 8, 32, 0, 5, 64, 3200},      // text at 3104, information at 3120
      {4, 4, 32, 0, 2, 0, 0, 16 + 64 + 16 + 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SHAPE_allocsize(c.width, c.height, c.format, c.palette, c.mips, c.text, c.info), c.size)
        << c.width << "x" << c.height << " format " << c.format;
    Shape* shape = SHAPE_create(c.width, c.height, c.format, c.palette, c.mips, 0, c.text, c.info);
    ASSERT_NE(shape, nullptr);
    // Walking the finished chain must give the size that was computed before allocation, or blocks
    // would overlap or leave a gap.
    EXPECT_EQ(SHAPE_chainsize(shape), c.size);
    SHAPE_free(shape);
  }
  EXPECT_TRUE(heapIsSound(0));
}

TEST(Shape, TextAndInformationBlocksAreFoundBehindThePalette) {
  Shape* shape = SHAPE_create(8, 8, 8, 24, 0, 0, 12, 64);
  ASSERT_NE(shape, nullptr);
  const char* text = SHAPE_findname(shape);
  const uint8_t* info = SHAPE_findinfo(shape);
  ASSERT_NE(text, nullptr);
  ASSERT_NE(info, nullptr);
  // The text follows an 8-byte block header, while the information data starts on a 16-byte
  // boundary.
  EXPECT_EQ(offsetIn(shape, text) % 16, 8);
  EXPECT_EQ(offsetIn(shape, info) % 16, 0);
  // Text requested from SHAPE_create is found as a name and not as a label.
  EXPECT_EQ(SHAPE_findlabel(shape), nullptr);
  EXPECT_EQ(SHAPE_findattachment(shape), nullptr);
  SHAPE_free(shape);
}

TEST(Shape, AddressesMipLevelsAfterTheEarlierOnes) {
  Shape* shape = SHAPE_create(256, 256, 32, 0, 8, 0, 0, 0);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->mips(), 8);
  // Levels 0 to 7 hold 65536 + 16384 + ... + 4 = 87380 pixels, and the single pixel of level 8
  // comes after them.
  EXPECT_EQ(SHAPE_pixelat(shape, 0, 0, 8) - SHAPE_pixels(shape), 87380 * 4);
  // Level 1 is 128 pixels wide and starts after the 65536 pixels of level 0.
  EXPECT_EQ(SHAPE_pixelat(shape, 3, 2, 1) - SHAPE_pixels(shape), 65536 * 4 + (2 * 128 + 3) * 4);
  EXPECT_EQ(SHAPE_pixelat(shape, 0, 0, 9), nullptr);
  EXPECT_EQ(SHAPE_datasize(shape), 87381 * 4);
  SHAPE_free(shape);
}

// A request for nine extra levels is cut to two. The height reaches 1 first and stays there while
// the width goes on halving.
TEST(Shape, MipCountStopsAtTheOnePixelLevel) {
  Shape* shape = SHAPE_create(4, 2, 32, 0, 9, 0, 0, 0);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->mips(), 2);  // 4 x 2, 2 x 1, 1 x 1
  EXPECT_EQ(SHAPE_datasize(shape), (8 + 2 + 1) * 4);
  SHAPE_free(shape);
}

TEST(Shape, RowBytesAndBlockAddressing) {
  Shape* indexed = SHAPE_create(5, 2, 8, 0, 0, 0, 0, 0);
  Shape* nibbles = SHAPE_create(5, 2, 4, 0, 0, 0, 0, 0);
  Shape* words = SHAPE_create(5, 2, 15, 0, 0, 0, 0, 0);
  ASSERT_TRUE(indexed && nibbles && words);
  EXPECT_EQ(SHAPE_rowbytes(indexed), 5);
  // Five 4-bit pixels take 2.5 bytes, rounded up to 3. The 15-bit type is stored in 2 bytes per
  // pixel although its depth is reported as 15.
  EXPECT_EQ(SHAPE_rowbytes(nibbles), 3);
  EXPECT_EQ(SHAPE_rowbytes(words), 10);
  EXPECT_EQ(SHAPE_bitsperpixel(words), 15);
  // One row of 3 bytes plus 3 / 2 = 1 byte into the next.
  EXPECT_EQ(SHAPE_pixelat(nibbles, 3, 1, 0) - SHAPE_pixels(nibbles), 3 + 1);
  SHAPE_free(indexed);
  SHAPE_free(nibbles);
  SHAPE_free(words);
  // DXT1 addresses 4 x 4 blocks of 8 bytes.
  Shape* dxt = SHAPE_create(8, 8, 32, 0, 0, 0, 0, 0);
  ASSERT_NE(dxt, nullptr);
  dxt->codeNext = SHAPE_DXT1;
  // For block-compressed types x and y count blocks. With two blocks per row, (1, 1) is block 3
  // and starts at byte 24.
  EXPECT_EQ(SHAPE_pixelat(dxt, 1, 1, 0) - SHAPE_pixels(dxt), 24);
  SHAPE_free(dxt);
}

TEST(Shape, SetPixelWritesByDepthAndIgnoresOutsidePixels) {
  Shape* nibbles = SHAPE_create(4, 2, 4, 0, 0, 0, 0, 0);
  ASSERT_NE(nibbles, nullptr);
  SHAPE_setpixel(nibbles, 0, 0, 0, 0x3);
  SHAPE_setpixel(nibbles, 1, 0, 0, 0xA);
  SHAPE_setpixel(nibbles, 4, 0, 0, 0xF);   // outside the width
  SHAPE_setpixel(nibbles, 0, 2, 0, 0xF);   // outside the height
  SHAPE_setpixel(nibbles, 0, 0, 1, 0xF);   // beyond the levels
  // The even pixel is in the low half of the byte and the odd one in the high half.
  EXPECT_EQ(SHAPE_pixels(nibbles)[0], 0xA3);
  // Byte 2 starts the second row, and a write to x = 4 without a range check would land there.
  EXPECT_EQ(SHAPE_pixels(nibbles)[2], 0x00);
  EXPECT_EQ(SHAPE_getpixel(nibbles, 1, 0, 0), 0xAu);
  SHAPE_free(nibbles);

  Shape* rgb = SHAPE_create(2, 1, 24, 0, 0, 0, 0, 0);
  ASSERT_NE(rgb, nullptr);
  SHAPE_setpixel(rgb, 1, 0, 0, 0xFF112233);
  // The lowest byte of the value is stored first, and the top byte 0xFF has no place in a 24-bit
  // pixel.
  EXPECT_EQ(std::memcmp(SHAPE_pixels(rgb), "\0\0\0\x33\x22\x11", 6), 0);
  SHAPE_free(rgb);
}

TEST(Shape, PixelAccessRefusesBlockCompressedAndPackedData) {
  // A 64 x 64 DXT1 level is 16 x 16 blocks of 8 bytes: 2,048 bytes.
  const int64_t data = SHAPE_levelbytes(SHAPE_DXT1, 64, 64);
  ASSERT_EQ(data, 2048);
  Shape* dxt = SHAPE_allocate("test", "dxt", 16 + data, 0);
  ASSERT_NE(dxt, nullptr);
  // SHAPE_allocate leaves the header to its caller. Clearing the block sets the link and the mip
  // count to 0 and gives known data for the check after the writes.
  std::memset(dxt, 0, static_cast<size_t>(16 + data));
  dxt->codeNext = SHAPE_DXT1;
  dxt->width = 64;
  dxt->height = 64;
  EXPECT_FALSE(SHAPE_haspixels(dxt));
  // Block (15, 15) is number 255 of 256, so it starts 8 bytes before the end.
  EXPECT_EQ(SHAPE_pixelat(dxt, 15, 15, 0) - SHAPE_pixels(dxt), data - 8);  // the last block
  EXPECT_EQ(SHAPE_pixelat(dxt, 16, 0, 0), nullptr);
  EXPECT_EQ(SHAPE_pixelat(dxt, 0, 63, 0), nullptr);
  // 0 and 15 would pass as block coordinates, and 63 just as a pixel coordinate. Reads and writes
  // of single pixels must refuse all three, or a colour would overwrite part of a block.
  for (int at : {0, 15, 63}) {
    SHAPE_setpixel(dxt, at, at, 0, 0xFFFFFFFF);
    EXPECT_EQ(SHAPE_getpixel(dxt, at, at, 0), 0u) << at;
  }
  for (int64_t i = 0; i < data; ++i) ASSERT_EQ(SHAPE_pixels(dxt)[i], 0) << i;
  SHAPE_free(dxt);

  Shape* packed = SHAPE_create(8, 8, 32, 0, 0, 0, 0, 0);
  ASSERT_NE(packed, nullptr);
  // Only the type changes here. Packed data has no fixed place for a pixel, so the flag alone has
  // to stop access.
  packed->setType(SHAPE_8888 | SHAPE_PACKED);
  EXPECT_FALSE(SHAPE_haspixels(packed));
  EXPECT_EQ(SHAPE_pixelat(packed, 0, 0, 0), nullptr);
  SHAPE_setpixel(packed, 0, 0, 0, 0x12345678);
  EXPECT_EQ(SHAPE_getpixel(packed, 0, 0, 0), 0u);
  SHAPE_free(packed);
}

TEST(Shape, CopyKeepsPixelsAndAttachmentsAsTheyAre) {
  Shape* shape = SHAPE_create(4, 4, 8, 32, 0, 0, 6, 32);
  ASSERT_NE(shape, nullptr);
  for (int i = 0; i < 16; ++i) SHAPE_pixels(shape)[i] = static_cast<uint8_t>(i * 7);
  uint8_t* info = const_cast<uint8_t*>(SHAPE_findinfo(shape));
  // The text is exactly 32 characters long and fills the information block without a terminator.
  std::memcpy(info, "runtime record, kept in the copy", 32);
  std::memcpy(const_cast<char*>(SHAPE_findname(shape)), "tiles", 6);
  Shape* copy = SHAPE_copy(shape);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(MEM_size(copy), MEM_size(shape));
  // The comparison includes the headers, whose links stay valid in the copy because they are
  // relative.
  EXPECT_EQ(std::memcmp(copy, shape, static_cast<size_t>(MEM_size(shape))), 0);
  EXPECT_EQ(std::memcmp(SHAPE_findinfo(copy), "runtime record, kept in the copy", 32), 0);
  EXPECT_STREQ(SHAPE_findname(copy), "tiles");
  // The mask has to be fully present, so the copy keeps this alignment flag whatever other flags
  // it has.
  EXPECT_EQ(MEM_flags(copy) & MEM_SECOND_ALIGN, MEM_SECOND_ALIGN);
  SHAPE_free(copy);
  SHAPE_free(shape);
  EXPECT_TRUE(heapIsSound(0));
}

TEST(Shape, SwizzledCopiesUseMortonOrderAndComeBack) {
  Shape* shape = filledShape(8, 2, 32, [](int x, int y) { return y * 8 + x; });
  ASSERT_NE(shape, nullptr);
  Shape* swizzled = SHAPE_swizzledcopy(shape);
  ASSERT_NE(swizzled, nullptr);
  EXPECT_TRUE(swizzled->swizzled());
  // (5, 1): x bit 0 to bit 0, y bit 0 to bit 1, the rest of x (2) above bit 2.
  uint32_t stored;
  // The position is 1 + 2 + (2 << 2) = 11, and the value put there is 1 x 8 + 5 = 13.
  // SHAPE_getpixel finds it by its plain coordinates because it follows the swizzle flag.
  std::memcpy(&stored, SHAPE_pixels(swizzled) + 11 * 4, 4);
  EXPECT_EQ(stored, 13u);
  EXPECT_EQ(SHAPE_getpixel(swizzled, 5, 1, 0), 13u);
  Shape* rows = SHAPE_unswizzledcopy(swizzled);
  ASSERT_NE(rows, nullptr);
  EXPECT_FALSE(rows->swizzled());
  EXPECT_EQ(std::memcmp(SHAPE_pixels(rows), SHAPE_pixels(shape), 64), 0);
  SHAPE_free(rows);
  SHAPE_free(swizzled);
  SHAPE_free(shape);
}

TEST(Shape, HalvingAveragesChannelsAndDropsTheOddColumnAndRow) {
  Shape* shape = filledShape(5, 3, 32, [](int x, int y) { return pixel8888(255, x * 10, y * 20, 7); });
  ASSERT_NE(shape, nullptr);
  Shape* half = SHAPE_halve(shape);
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(half->width, 2);
  EXPECT_EQ(half->height, 1);
  // Averages columns 0 and 1 (0 and 10) and rows 0 and 1 (0 and 20). The second pixel uses columns
  // 2 and 3, and column 4 and row 2 are not read.
  EXPECT_EQ(SHAPE_getpixel(half, 0, 0, 0), pixel8888(255, 5, 10, 7));
  EXPECT_EQ(SHAPE_getpixel(half, 1, 0, 0), pixel8888(255, 25, 10, 7));
  SHAPE_free(half);
  SHAPE_free(shape);
}

TEST(Shape, Halving1555NeedsTheAlphaBitInAllFour) {
  Shape* shape = SHAPE_create(4, 2, 15, 0, 0, 0, 0, 0);
  ASSERT_NE(shape, nullptr);
  const uint16_t left[4] = {0x8000 | 31 << 10, 0x8000 | 1 << 10, 0x8000, 0x8000 | 2};
  // Three of the four have the alpha bit, which is not enough.
  const uint16_t right[4] = {0x8000, 0x8000, 0x0000, 0x8000};
  SHAPE_setpixel(shape, 0, 0, 0, left[0]);
  SHAPE_setpixel(shape, 1, 0, 0, left[1]);
  SHAPE_setpixel(shape, 0, 1, 0, left[2]);
  SHAPE_setpixel(shape, 1, 1, 0, left[3]);
  SHAPE_setpixel(shape, 2, 0, 0, right[0]);
  SHAPE_setpixel(shape, 3, 0, 0, right[1]);
  SHAPE_setpixel(shape, 2, 1, 0, right[2]);
  SHAPE_setpixel(shape, 3, 1, 0, right[3]);
  Shape* half = SHAPE_halve(shape);
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(SHAPE_getpixel(half, 0, 0, 0), 0x8000u | 8 << 10);  // red (31 + 1) / 4, blue 2 / 4
  EXPECT_EQ(SHAPE_getpixel(half, 1, 0, 0), 0x0000u);
  SHAPE_free(half);
  SHAPE_free(shape);
}

// Palette indices cannot be averaged, so pixels 0, 2, 4 and 6 of the first row are taken over.
// They pair up as 0x20 and 0x64, with the earlier pixel in the low half. The 15s in the second row
// must leave no trace.
TEST(Shape, HalvingFourBitsTakesEverySecondPixelInNibbleOrder) {
  Shape* shape = SHAPE_create(8, 2, 4, 0, 0, 0, 0, 0);
  ASSERT_NE(shape, nullptr);
  for (int x = 0; x < 8; ++x) {
    SHAPE_setpixel(shape, x, 0, 0, static_cast<uint32_t>(x));
    SHAPE_setpixel(shape, x, 1, 0, 15);
  }
  Shape* half = SHAPE_halve(shape);
  ASSERT_NE(half, nullptr);
  ASSERT_EQ(half->width, 4);
  EXPECT_EQ(SHAPE_pixels(half)[0], 0x20);
  EXPECT_EQ(SHAPE_pixels(half)[1], 0x64);
  SHAPE_free(half);
  SHAPE_free(shape);
}

TEST(Shape, HalvingAShapeWithLevelsDropsTheFirstLevel) {
  Shape* shape = SHAPE_create(4, 4, 16, 0, 2, 0, 0, 0);
  ASSERT_NE(shape, nullptr);
  // These values are not averages of the level above, so finding them shows that the stored levels
  // move up instead of being computed again.
  SHAPE_setpixel(shape, 1, 1, 1, 0x1234);
  SHAPE_setpixel(shape, 0, 0, 2, 0x5678);
  Shape* half = SHAPE_halve(shape);
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(half->width, 2);
  EXPECT_EQ(half->mips(), 1);
  EXPECT_EQ(SHAPE_getpixel(half, 1, 1, 0), 0x1234u);
  EXPECT_EQ(SHAPE_getpixel(half, 0, 0, 1), 0x5678u);
  SHAPE_free(half);
  SHAPE_free(shape);
}

TEST(Shape, HalvingRefusesTypesWithoutARule) {
  ErrorCapture errors;
  // The YUV type has no halving rule, so the result is null with a report.
  Shape* shape = SHAPE_create(4, 4, 484, 0, 0, 0, 0, 0);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(SHAPE_halve(shape), nullptr);
  EXPECT_NE(errors.reports().find("SHAPE_halve"), std::string::npos);
  SHAPE_free(shape);
}

TEST(Shape, MipChainsHalveDownToTheShorterSide) {
  Shape* shape = filledShape(8, 4, 32, [](int x, int y) { return pixel8888(255, x * 8, y * 16, 0); });
  ASSERT_NE(shape, nullptr);
  Shape* mipped = SHAPE_mipall(shape);
  ASSERT_NE(mipped, nullptr);
  // 8 x 4 is followed by 4 x 2 and 2 x 1. The chain ends there because the shorter side is 1,
  // whereas SHAPE_create would also allow 1 x 1.
  EXPECT_EQ(mipped->mips(), 2);
  EXPECT_EQ(SHAPE_datasize(mipped), (32 + 8 + 2) * 4);
  EXPECT_EQ(SHAPE_getpixel(mipped, 7, 3, 0), pixel8888(255, 56, 48, 0));
  EXPECT_EQ(SHAPE_getpixel(mipped, 0, 0, 1), pixel8888(255, 4, 8, 0));
  // This pixel stands for columns 4 to 7 and rows 0 to 3 of the source: 5.5 x 8 = 44 and 1.5 x 16
  // = 24.
  EXPECT_EQ(SHAPE_getpixel(mipped, 1, 0, 2), pixel8888(255, 44, 24, 0));
  Shape* two = SHAPE_mip(shape, 1);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->mips(), 1);
  SHAPE_free(two);
  SHAPE_free(mipped);
  SHAPE_free(shape);
  EXPECT_TRUE(heapIsSound(0));
}

TEST(Shape, MipChainOfASwizzledShapeStaysSwizzled) {
  Shape* shape = filledShape(4, 4, 32, [](int x, int y) { return pixel8888(255, x * 40, y * 40, 0); });
  ASSERT_NE(shape, nullptr);
  Shape* swizzled = SHAPE_swizzledcopy(shape);
  Shape* mipped = SHAPE_mipall(swizzled);
  Shape* plain = SHAPE_mipall(shape);
  ASSERT_TRUE(swizzled && mipped && plain);
  EXPECT_TRUE(mipped->swizzled());
  // The two chains store their pixels in different orders, so they are compared by coordinates and
  // not as bytes.
  for (int level = 0; level <= 2; ++level)
    for (int y = 0; y < SHAPE_levelside(4, level); ++y)
      for (int x = 0; x < SHAPE_levelside(4, level); ++x)
        EXPECT_EQ(SHAPE_getpixel(mipped, x, y, level), SHAPE_getpixel(plain, x, y, level)) << level;
  SHAPE_free(plain);
  SHAPE_free(mipped);
  SHAPE_free(swizzled);
  SHAPE_free(shape);
}

TEST(Shape, FreeingTheLookupTableClearsIt) {
  auto* table = static_cast<uint8_t*>(MEM_alloc("lookup", 32768, 0));
  ASSERT_NE(table, nullptr);
  // The table has to come from the heap, since SHAPE_free releases it later.
  SHAPE_setlookuptable(table);
  SHAPE_free(nullptr);
  EXPECT_EQ(SHAPE_lookuptable(), nullptr);
  table = static_cast<uint8_t*>(MEM_alloc("lookup", 32768, 0));
  SHAPE_setlookuptable(table);
  // Passing the table itself must also clear the stored pointer, or later conversions to 8 bits
  // would read freed memory.
  SHAPE_free(table);
  EXPECT_EQ(SHAPE_lookuptable(), nullptr);
  EXPECT_TRUE(heapIsSound(0));
}

}  // namespace
