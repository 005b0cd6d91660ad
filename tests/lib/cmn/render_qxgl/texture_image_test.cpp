// Texture image operations on entries made here: sizes, clearing, rectangle,
// palette and block copies with their clipping, overlays, conversion,
// compression and mip chains.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "cmn/render_qxgl/render_allocator.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/image/dxt.h"
#include "platform/image/shape.h"
#include "platform/memory/memory.h"

namespace {

// An entry of the type with mips mip levels, its pixel bytes 0..255 repeated
// and, with a palette code, a palette of count entries of 0xFF bytes.
Shape* MakeEntry(int type, int width, int height, int mips, uint8_t paletteCode = 0, int paletteCount = 0) {
  // One allocation holds two blocks: a 16-byte header with the pixels of all levels, then, if
  // asked for, a 16-byte header with the palette entries. The second block begins at start, so
  // both sizes have to be known before allocating.
  const int64_t pixels = SHAPE_imagebytes(type, width, height, mips);
  const int64_t start = SHAPE_blockstart(16 + pixels);
  const int64_t paletteBytes = paletteCode ? 16 + int64_t{paletteCount} * SHAPE_paletteentrybytes(paletteCode) : 0;
  Shape* entry = SHAPE_allocate("MakeEntry", "test entry", start + paletteBytes, 0);
  if (!entry) return nullptr;
  std::memset(entry, 0, static_cast<size_t>(start + paletteBytes));
  // The low eight bits hold the type and the bits above them the byte offset of the palette block,
  // 0 when there is none. A start of 32, for instance, adds 0x2000 to the type.
  entry->codeNext = static_cast<uint32_t>(type) | (paletteCode ? static_cast<uint32_t>(start) << 8 : 0u);
  entry->width = static_cast<int16_t>(width);
  entry->height = static_cast<int16_t>(height);
  entry->setMips(mips);
  // The cast wraps at 256, so byte 17 holds 17 and byte 300 holds 44. Tests use this to tell from
  // a byte's value whether it was copied, cleared or left alone.
  for (int64_t i = 0; i < pixels; ++i) SHAPE_pixels(entry)[i] = static_cast<uint8_t>(i);
  if (paletteCode) {
    auto* palette = reinterpret_cast<Shape*>(reinterpret_cast<uint8_t*>(entry) + start);
    palette->codeNext = paletteCode;
    palette->width = static_cast<int16_t>(paletteCount);
    palette->height = 1;
    // paletteBytes counts the palette's own header, which is taken off here: 16 entries of four
    // bytes fill 64 bytes. The 0xFF fill gives four-byte entries full alpha and makes later
    // changes show.
    std::memset(SHAPE_pixels(palette), 0xFF, static_cast<size_t>(paletteBytes - 16));
  }
  return entry;
}

// Textures come from RENDER_New, so the smart pointer has to hand them back through RENDER_Delete
// and not through its default delete.
struct Owned {
  void operator()(CTexture* texture) const { RENDER_Delete(texture); }
};
using TexturePtr = std::unique_ptr<CTexture, Owned>;

TexturePtr TextureOf(Shape* entry, const char* name = "tex") {
  CTexture* texture = RENDER_New<CTexture>("CTexture");
  texture->Init(entry, name, true);
  return TexturePtr(texture);
}

Shape* PaletteOf(const CTexture& texture) { return SHAPE_findblock(texture.GetEntry()); }

// Points at the top level. The smaller levels follow it directly, so the first mip level of an 8 x
// 8 DXT1 entry lies 32 bytes on.
uint8_t* Pixels(const CTexture& texture) { return SHAPE_pixels(texture.GetEntry()); }

class TextureImage : public testing::Test {
 protected:
  // Runs before each test body, so memory is set up before MakeEntry allocates. A failed Init is a
  // fatal failure and keeps the body from running.
  void SetUp() override {
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
  }
};

TEST_F(TextureImage, ImageSizeAddsEachLevelAQuarterOfTheOneAbove) {
  // mips counts the levels below the top one, so 2 means three sizes. At 64 x 64 a 565 level takes
  // 4096 texels of two bytes, 8192, and a DXT1 level 256 blocks of eight bytes, 2048.
  const struct {
    int type, width, height, mips, bytes;
  } cases[] = {{SHAPE_565, 64, 64, 2, 8192 + 2048 + 512},
               {SHAPE_8888, 32, 16, 0, 2048},
               {SHAPE_DXT1, 64, 64, 1, 2048 + 512},
               {SHAPE_8, 16, 16, 0, 256}};
  for (const auto& c : cases) {
    TexturePtr texture = TextureOf(MakeEntry(c.type, c.width, c.height, c.mips));
    EXPECT_EQ(CTexture::ImageSize(texture->GetEntry()), c.bytes) << std::hex << c.type;
  }
  EXPECT_EQ(CTexture::ImageSize(nullptr), 0);
}

TEST_F(TextureImage, ClearingMakesDxt1TransparentBlackLeavesDxt3AndZeroesTheRest) {
  TexturePtr dxt1 = TextureOf(MakeEntry(SHAPE_DXT1, 8, 8, 1));
  RenderTextureClear(dxt1.get());
  // Filled with a value other than 0, so that the zeros compared below must come from the decoder.
  std::vector<uint32_t> decoded(64, 0x12345678u);
  SHAPE_dxtdecodelevel(decoded.data(), 8, 8, Pixels(*dxt1), DXT_MODE1);
  EXPECT_EQ(decoded, std::vector<uint32_t>(64, 0u));
  // Left uncleared, this level would hold the bytes 32 to 39. The top two bits of the last byte,
  // 0x27, give texel 15 index 0, which is the colour 0x2120, so decoded[15] would not be 0.
  SHAPE_dxtdecodelevel(decoded.data(), 4, 4, Pixels(*dxt1) + 32, DXT_MODE1);
  EXPECT_EQ(decoded[15], 0u) << "the mip level too";

  TexturePtr dxt3 = TextureOf(MakeEntry(SHAPE_DXT3, 8, 8, 0));
  RenderTextureClear(dxt3.get());
  EXPECT_EQ(Pixels(*dxt3)[17], 17) << "DXT3 stays as it was";

  TexturePtr plain = TextureOf(MakeEntry(SHAPE_565, 4, 4, 1));
  RenderTextureClear(plain.get());
  // Level 0 has 16 texels of two bytes and level 1 has four, 32 + 8 = 40 bytes, so both levels are
  // compared.
  EXPECT_EQ(std::vector<uint8_t>(Pixels(*plain), Pixels(*plain) + 40), std::vector<uint8_t>(40, 0));
}

// A four-bit texel can name just the palette entries 0 to 15, so the clear searches those for the
// lowest alpha and fills the image with that index. On a tie the lower index wins: alpha 5 at
// entries 3 and 9 gives 3.
TEST_F(TextureImage, TheFourBitClearPicksTheFirstIndexOfSmallestAlphaAmongSixteen) {
  const struct {
    std::vector<std::pair<int, uint8_t>> alphas;  // entry, alpha; the others 0xFF
    int index;
  } cases[] = {{{}, 0},
               {{{3, 5}, {9, 5}}, 3},
               {{{15, 0}}, 15},
               {{{2, 9}, {20, 0}}, 2},  // entries past the sixteenth do not count
               {{{0, 7}, {1, 7}}, 0}};
  for (const auto& c : cases) {
    // The palette has 32 entries so that a case can put the lowest alpha at entry 20, out of a
    // texel's reach. The 8 x 4 texels take 16 bytes.
    TexturePtr texture = TextureOf(MakeEntry(SHAPE_4HIGH, 8, 4, 0, SHAPE_PALETTE_8888, 32));
    uint8_t* entries = const_cast<uint8_t*>(SHAPE_paletteentries(PaletteOf(*texture)));
    // Alpha is the last of an entry's four bytes, so entry 3 has it at byte 15.
    for (const auto& [entry, alpha] : c.alphas) entries[4 * entry + 3] = alpha;
    RenderTextureClear(texture.get());
    // Each byte holds two texels, so the index stands in both halves: 3 becomes 0x33.
    const uint8_t both = static_cast<uint8_t>(c.index << 4 | c.index);
    EXPECT_EQ(std::vector<uint8_t>(Pixels(*texture), Pixels(*texture) + 16), std::vector<uint8_t>(16, both))
        << "index " << c.index;
  }
}

TEST_F(TextureImage, CopyRectHalvesSizesAndPositionsAtEachLevelAndClipsToTheDestination) {
  TexturePtr destination = TextureOf(MakeEntry(SHAPE_8888, 16, 16, 2));
  std::memset(Pixels(*destination), 0, static_cast<size_t>(CTexture::ImageSize(destination->GetEntry())));
  TexturePtr source = TextureOf(MakeEntry(SHAPE_8888, 4, 4, 2));
  // Each level gets a colour of its own, 0x101, 0x201 and 0x301, so a pixel read from the
  // destination also tells which source level it came from.
  for (int level = 0; level < 3; ++level)
    for (int y = 0; y < 4 >> level; ++y)
      for (int x = 0; x < 4 >> level; ++x) SHAPE_setpixel(source->GetEntry(), x, y, level, 0x100u * (level + 1) + 1);
  // The position shrinks with the level: (8, 4), then (4, 2), then (2, 1), while the source covers
  // 4, 2 and 1 pixels a side. The checks read the first and last copied pixel and the one just
  // right of the rectangle.
  RenderTextureCopyRect(destination.get(), source.get(), 8, 4);
  const Shape* d = destination->GetEntry();
  EXPECT_EQ(SHAPE_getpixel(d, 8, 4, 0), 0x101u);
  EXPECT_EQ(SHAPE_getpixel(d, 11, 7, 0), 0x101u);
  EXPECT_EQ(SHAPE_getpixel(d, 12, 4, 0), 0u);
  EXPECT_EQ(SHAPE_getpixel(d, 4, 2, 1), 0x201u);
  EXPECT_EQ(SHAPE_getpixel(d, 5, 3, 1), 0x201u);
  EXPECT_EQ(SHAPE_getpixel(d, 6, 2, 1), 0u);
  EXPECT_EQ(SHAPE_getpixel(d, 2, 1, 2), 0x301u);
  EXPECT_EQ(SHAPE_getpixel(d, 3, 1, 2), 0u);

  // A source reaching past the destination's corner: only the part inside is written.
  TexturePtr big = TextureOf(MakeEntry(SHAPE_8888, 8, 8, 0));
  // From (12, 12) just 4 x 4 of the 8 x 8 pixels fit, so source pixel (3, 3) lands in the corner
  // (15, 15). Without clipping, row 15 would run on into pixel 256, which is the first pixel of
  // level 1 and is checked below.
  RenderTextureCopyRect(destination.get(), big.get(), 12, 12);
  EXPECT_EQ(SHAPE_getpixel(d, 15, 15, 0), SHAPE_getpixel(big->GetEntry(), 3, 3, 0));
  EXPECT_EQ(SHAPE_getpixel(d, 0, 0, 1), 0u) << "nothing past the top level";
  EXPECT_EQ(SHAPE_getpixel(d, 11, 12, 0), 0u);

  TexturePtr other = TextureOf(MakeEntry(SHAPE_565, 4, 4, 0));
  RenderTextureCopyRect(destination.get(), other.get(), 0, 0);
  EXPECT_EQ(SHAPE_getpixel(d, 0, 0, 0), 0u) << "another type is refused";
}

TEST_F(TextureImage, DxtRectanglesAreCopiedInBlocks) {
  TexturePtr destination = TextureOf(MakeEntry(SHAPE_DXT1, 16, 16, 0));
  std::memset(Pixels(*destination), 0, 128);
  TexturePtr source = TextureOf(MakeEntry(SHAPE_DXT1, 8, 4, 0));
  RenderTextureCopyRect(destination.get(), source.get(), 8, 4);
  // Block row 1 of 4 blocks a row, blocks 2 and 3: bytes 32 + 16 .. 32 + 31.
  EXPECT_EQ(std::vector<uint8_t>(Pixels(*destination) + 48, Pixels(*destination) + 64),
            std::vector<uint8_t>(Pixels(*source), Pixels(*source) + 16));
  // Bytes 47 and 64 border the copied range. A copy begun one block early would put the source's
  // byte 7 at 47.
  EXPECT_EQ(Pixels(*destination)[47], 0);
  EXPECT_EQ(Pixels(*destination)[64], 0);
}

// The copy stops at the shorter palette, which keeps it inside both blocks. With 256 destination
// colours and 16 source colours, the first 64 bytes change and bytes 64 to 1023 keep their 0xFF.
TEST_F(TextureImage, CopyPaletteCopiesTheSmallerCountOfColours) {
  const struct {
    int destinationCount, sourceCount;
  } cases[] = {{16, 256}, {256, 16}, {16, 16}};
  for (const auto& c : cases) {
    TexturePtr destination = TextureOf(MakeEntry(SHAPE_8, 4, 4, 0, SHAPE_PALETTE_8888, c.destinationCount));
    TexturePtr source = TextureOf(MakeEntry(SHAPE_8, 4, 4, 0, SHAPE_PALETTE_8888, c.sourceCount));
    uint8_t* from = const_cast<uint8_t*>(SHAPE_paletteentries(PaletteOf(*source)));
    for (int i = 0; i < 4 * c.sourceCount; ++i) from[i] = static_cast<uint8_t>(i * 7);
    RenderTextureCopyPalette(destination.get(), source.get());
    const uint8_t* to = SHAPE_paletteentries(PaletteOf(*destination));
    const int copied = std::min(c.destinationCount, c.sourceCount);
    EXPECT_EQ(std::memcmp(to, from, 4 * static_cast<size_t>(copied)), 0);
    for (int i = 4 * copied; i < 4 * c.destinationCount; ++i) ASSERT_EQ(to[i], 0xFF) << "byte " << i;
  }
  TexturePtr bare = TextureOf(MakeEntry(SHAPE_565, 4, 4, 0));
  TexturePtr paletted = TextureOf(MakeEntry(SHAPE_8, 4, 4, 0, SHAPE_PALETTE_8888, 16));
  // Tried in both directions, since either side may lack a palette. The paletted texture must come
  // out unchanged.
  RenderTextureCopyPalette(bare.get(), paletted.get());
  RenderTextureCopyPalette(paletted.get(), bare.get());
  EXPECT_EQ(SHAPE_paletteentries(PaletteOf(*paletted))[0], 0xFF) << "nothing without a palette";
}

// A DXT3 block is eight bytes of alpha followed by eight of colour. Mode 2 decides block by block:
// if all the alpha bytes are 0 the destination block stays, otherwise all 16 bytes are copied.
TEST_F(TextureImage, TheDxt3OverlayWritesOnlyBlocksWithAlpha) {
  TexturePtr destination = TextureOf(MakeEntry(SHAPE_DXT3, 8, 8, 0));
  const std::vector<uint8_t> before(Pixels(*destination), Pixels(*destination) + 64);
  TexturePtr source = TextureOf(MakeEntry(SHAPE_DXT3, 8, 4, 0));
  uint8_t* blocks = Pixels(*source);
  std::memset(blocks, 0, 8);  // block 0: no alpha
  std::memset(blocks + 16, 0, 8);
  // Each alpha byte serves two texels, so the upper half of byte 5 is texel 11, at column 3 of row
  // 2. The smallest alpha above 0 is enough to have the block written.
  blocks[16 + 5] = 0x10;  // block 1: one texel with alpha
  // Row 4 is the second block row, so source block 0 is aimed at bytes 32 to 47 and block 1 at
  // bytes 48 to 63.
  ASSERT_TRUE(RenderTextureBlit(destination.get(), source.get(), 0.0f, 4.0f, 2));
  const uint8_t* after = Pixels(*destination);
  EXPECT_EQ(std::vector<uint8_t>(after, after + 48), std::vector<uint8_t>(before.begin(), before.begin() + 48))
      << "the top row and the transparent block stay";
  EXPECT_EQ(std::vector<uint8_t>(after + 48, after + 64), std::vector<uint8_t>(blocks + 16, blocks + 32));
  ASSERT_TRUE(RenderTextureBlit(destination.get(), source.get(), 0.0f, 4.0f, 1));
  EXPECT_EQ(std::vector<uint8_t>(after + 48, after + 64), std::vector<uint8_t>(blocks + 16, blocks + 32))
      << "mode 1 draws nothing";
}

TEST_F(TextureImage, TheDxt1OverlaySkipsBlocksWithATransparentTexel) {
  const struct {
    // The first two byte pairs are the end colours, low byte first. If the first is greater, as
    // 0xF800 is over 0x001F, the block has four opaque colours; otherwise index 3 means
    // transparent. The 0xC0 in the third case sets index 3 for a single texel, and that keeps the
    // whole block from being drawn.
    uint8_t block[8];
    bool written;
  } cases[] = {{{0x00, 0xF8, 0x1F, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, true},   // four-colour mode
               {{0x1F, 0x00, 0x00, 0xF8, 0x00, 0x00, 0x00, 0x00}, true},   // three colours, no index 3
               {{0x1F, 0x00, 0x00, 0xF8, 0x00, 0xC0, 0x00, 0x00}, false},  // three colours, one index 3
               {{0, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF}, false}};            // the cleared block
  for (const auto& c : cases) {
    TexturePtr destination = TextureOf(MakeEntry(SHAPE_DXT1, 4, 4, 0));
    std::memset(Pixels(*destination), 0x55, 8);
    TexturePtr source = TextureOf(MakeEntry(SHAPE_DXT1, 4, 4, 0));
    std::memcpy(Pixels(*source), c.block, 8);
    RenderTextureBlit(destination.get(), source.get(), 0.0f, 0.0f, 2);
    EXPECT_EQ(std::memcmp(Pixels(*destination), c.written ? c.block : std::vector<uint8_t>(8, 0x55).data(), 8), 0)
        << std::hex << int{c.block[0]} << " " << int{c.block[5]};
  }
}

TEST_F(TextureImage, TheBlockCopyTakesOnlyTheLevelsBothEntriesHave) {
  TexturePtr destination = TextureOf(MakeEntry(SHAPE_DXT1, 16, 16, 2));
  std::memset(Pixels(*destination), 0, static_cast<size_t>(CTexture::ImageSize(destination->GetEntry())));
  TexturePtr source = TextureOf(MakeEntry(SHAPE_DXT1, 8, 8, 0));
  // Mode 0 copies blocks without looking at alpha. The destination's levels take 128, 32 and 8
  // bytes, so bytes 128 to 167 are the two levels that the one-level source cannot supply.
  ASSERT_TRUE(RenderTextureBlit(destination.get(), source.get(), 8.0f, 8.0f, 0));
  const uint8_t* level0 = Pixels(*destination);
  // Blocks (2, 2) and (3, 2) of a four-block row: bytes 80..95.
  EXPECT_EQ(std::vector<uint8_t>(level0 + 80, level0 + 96), std::vector<uint8_t>(Pixels(*source), Pixels(*source) + 16));
  EXPECT_EQ(std::vector<uint8_t>(level0 + 128, level0 + 168), std::vector<uint8_t>(40, 0))
      << "the levels the source lacks stay";
}

TEST_F(TextureImage, CompressReturnsDxtAsItIsAndMakesNewTexturesOtherwise) {
  TexturePtr dxt5 = TextureOf(MakeEntry(SHAPE_DXT5, 8, 8, 0));
  // A DXT texture comes back as the same pointer. It gets no second TexturePtr here, as two owners
  // would delete it twice.
  EXPECT_EQ(CTexture::Compress(dxt5.get(), 0), dxt5.get());
  TexturePtr wide = TextureOf(MakeEntry(SHAPE_8888, 8, 8, 0), "wide");
  TexturePtr packed(CTexture::Compress(wide.get(), 1));
  ASSERT_NE(packed, nullptr);
  EXPECT_NE(packed.get(), wide.get());
  EXPECT_EQ(packed->GetEntry()->type(), SHAPE_DXT1);
  EXPECT_STREQ(packed->GetName(), "wide");
  // The 565 source is destroyed at the end of this statement, so the result has to be a separate
  // texture with an entry of its own for the reads below.
  TexturePtr viaWide(CTexture::Compress(TextureOf(MakeEntry(SHAPE_565, 8, 8, 0)).get(), 3));
  ASSERT_NE(viaWide, nullptr);
  EXPECT_GE(viaWide->GetEntry()->type(), SHAPE_DXT1);
  EXPECT_LE(viaWide->GetEntry()->type(), SHAPE_DXT5);
  EXPECT_EQ(CTexture::Compress(wide.get(), 7), nullptr) << "no such mode";
}

TEST_F(TextureImage, MipmappedTakesLog2OfTheShorterSideForMinusOne) {
  TexturePtr texture = TextureOf(MakeEntry(SHAPE_8888, 256, 64, 0), "mips");
  // The shorter side is 64, and log2 of 64 is 6. The sixth level is 4 x 1, where that side has
  // come down to one pixel.
  TexturePtr mipped(CTexture::Mipmapped(texture.get(), -1));
  ASSERT_NE(mipped, nullptr);
  EXPECT_EQ(mipped->GetEntry()->mips(), 6);
  EXPECT_EQ(mipped->GetEntry()->width, 256);
  EXPECT_EQ(mipped->GetEntry()->type(), SHAPE_8888);
  EXPECT_STREQ(mipped->GetName(), "mips");
  TexturePtr two(CTexture::Mipmapped(texture.get(), 2));
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->GetEntry()->mips(), 2);
}

TEST_F(TextureImage, ATemporaryPieceHoldsTheRectangleClippedToTheSource) {
  TexturePtr texture = TextureOf(MakeEntry(SHAPE_8888, 16, 16, 2));
  // From (12, 10) a 16 x 16 source has 4 columns and 6 rows left, so the 8 x 8 request shrinks to
  // 4 x 6. The piece has no mip levels although its source has two.
  TexturePtr temp(CTexture::CreateTemp(texture.get(), 12, 10, 8, 8));
  ASSERT_NE(temp, nullptr);
  EXPECT_STREQ(temp->GetName(), "TEMP");
  EXPECT_EQ(temp->GetEntry()->width, 4);
  EXPECT_EQ(temp->GetEntry()->height, 6);
  EXPECT_EQ(temp->GetEntry()->mips(), 0);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 4; ++x)
      ASSERT_EQ(SHAPE_getpixel(temp->GetEntry(), x, y, 0), SHAPE_getpixel(texture->GetEntry(), 12 + x, 10 + y, 0));
  // A left edge of 16 lies just past the last column, so the clipped width is 0 and no texture is
  // made.
  EXPECT_EQ(CTexture::CreateTemp(texture.get(), 16, 0, 4, 4), nullptr) << "nothing of the source is left";
}

TEST_F(TextureImage, ABlankTextureTakesTheTypePaletteAndMipsOfItsModelCleared) {
  TexturePtr like = TextureOf(MakeEntry(SHAPE_8, 8, 8, 1, SHAPE_PALETTE_8888, 16));
  uint8_t* entries = const_cast<uint8_t*>(SHAPE_paletteentries(PaletteOf(*like)));
  // Marks one palette byte among the 0xFF ones, to show that the model's colours are carried over
  // while the pixels are cleared.
  entries[5] = 0x42;
  TexturePtr blank(CTexture::CreateBlankLike("blnk", 32, 16, like.get(), 0x500));
  ASSERT_NE(blank, nullptr);
  const Shape* entry = blank->GetEntry();
  EXPECT_EQ(entry->type(), SHAPE_8);
  EXPECT_EQ(entry->width, 32);
  EXPECT_EQ(entry->height, 16);
  EXPECT_EQ(entry->mips(), 1);
  ASSERT_NE(PaletteOf(*blank), nullptr);
  EXPECT_EQ(SHAPE_palettecount(PaletteOf(*blank)), 16);
  EXPECT_EQ(SHAPE_paletteentries(PaletteOf(*blank))[5], 0x42);
  // At 8 bits a texel, 32 x 16 takes 512 bytes and its 16 x 8 level 128, so 640 bytes cover both.
  EXPECT_EQ(std::vector<uint8_t>(Pixels(*blank), Pixels(*blank) + 640), std::vector<uint8_t>(640, 0));
  EXPECT_STREQ(blank->GetName(), "blnk");
  EXPECT_EQ(CTexture::CreateBlankLike("none", 0, 16, like.get(), 0x500), nullptr);
}

TEST_F(TextureImage, ASoftwareBlitDrawsOntoOtherTypes) {
  TexturePtr destination = TextureOf(MakeEntry(SHAPE_8888, 8, 8, 0));
  std::memset(Pixels(*destination), 0, 256);
  TexturePtr source = TextureOf(MakeEntry(SHAPE_8888, 2, 2, 0));
  // i runs row by row, so texel (1, 1) is i = 3 with the colour 0xFF102033. Drawn at (3, 5), it is
  // expected at (4, 6).
  for (int i = 0; i < 4; ++i) SHAPE_setpixel(source->GetEntry(), i % 2, i / 2, 0, 0xFF102030u + i);
  ASSERT_TRUE(RenderTextureBlit(destination.get(), source.get(), 3.0f, 5.0f, 0));
  EXPECT_EQ(SHAPE_getpixel(destination->GetEntry(), 3, 5, 0), 0xFF102030u);
  EXPECT_EQ(SHAPE_getpixel(destination->GetEntry(), 4, 6, 0), 0xFF102033u);
  EXPECT_EQ(SHAPE_getpixel(destination->GetEntry(), 2, 5, 0), 0u);
}

}  // namespace
