// Texture image operations on the shape entries behind textures: blank
// entries, clearing, rectangle and palette copies, conversion, compression,
// mip chains, temporary pieces and blits. Block-compressed entries (DXT1
// blocks of 8 bytes, DXT3 of 16, each 4 x 4 pixels) are worked on in blocks;
// other types in rows of whole bytes. Every copy is clipped to both entries.
#include <algorithm>
#include <cstring>

#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/image/dxt.h"
#include "platform/image/shape.h"
#include "platform/image/shape_convert.h"
#include "platform/image/surface.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "cmn/render_qxgl/render_allocator.h"

namespace {

// Mipmapped results and the surface of a blit are allocated under this word, CreateTemp pieces
// under kTempPoolWord, while CreateBlankLike leaves the choice to its caller.
constexpr uint32_t kTexturesPoolWord = MEMCAT_TEXTURES | 0x400;
constexpr uint32_t kTempPoolWord = 0x500;
constexpr int kPaletteAlphaEntries = 16;
constexpr int kCopiedBlitLevels = 2;
constexpr int kDxtPackLevels = 1;
constexpr int kDxtPackQuality = 100;

bool IsDxt(int type) { return type == SHAPE_DXT1 || type == SHAPE_DXT3; }

// The layout a copy works in: units of one pixel, or of one 4 x 4 block.
struct Units {
  int bits;   // bits a unit
  int scale;  // pixels a unit side
};

// LevelUnits divides by the scale rounding up, so with scale 4 a level side of 10 pixels is (10 +
// 3) / 4 = 3 blocks and a side of 1 is still one whole block. Callers of CopyUnits must divide
// pixel positions by the same scale first, since it takes everything in units.
Units UnitsOf(int type) {
  if (type == SHAPE_DXT1) return {64, 4};
  if (type == SHAPE_DXT3 || type == SHAPE_DXT5) return {128, 4};
  return {SHAPE_storagebits(type), 1};
}

int Levels(const Shape* entry) { return SHAPE_levelcount(entry); }

// A level's width and height in units.
void LevelUnits(const Shape* entry, int level, const Units& units, int* width, int* height) {
  *width = (SHAPE_levelside(entry->width, level) + units.scale - 1) / units.scale;
  *height = (SHAPE_levelside(entry->height, level) + units.scale - 1) / units.scale;
}

// The first byte of a row of a level.
uint8_t* RowAt(Shape* entry, int row, int level) { return SHAPE_pixelat(entry, 0, row, level); }

// Copies the units of src's level (sx, sy, width, height) to dst's level at
// (dx, dy), clipped to both levels. Byte positions are unit x bits / 8.
void CopyUnits(Shape* dst, int dstLevel, int dx, int dy, Shape* src, int srcLevel, int sx, int sy, int width,
               int height, const Units& units) {
  int dstWidth, dstHeight, srcWidth, srcHeight;
  LevelUnits(dst, dstLevel, units, &dstWidth, &dstHeight);
  LevelUnits(src, srcLevel, units, &srcWidth, &srcHeight);
  // A negative start on one side moves the start on the other, keeping the same units paired: dx =
  // -3 with sx = 0 and width = 10 becomes dx = 0, sx = 3, width = 7. The destination goes first; a
  // source start still negative then pushes the destination forward again.
  if (dx < 0) sx -= dx, width += dx, dx = 0;
  if (dy < 0) sy -= dy, height += dy, dy = 0;
  if (sx < 0) dx -= sx, width += sx, sx = 0;
  if (sy < 0) dy -= sy, height += sy, sy = 0;
  // With both starts now at or above zero, only the far edges are left. A start beyond an edge
  // makes the size negative, which the next test turns into no copy at all.
  width = std::min({width, dstWidth - dx, srcWidth - sx});
  height = std::min({height, dstHeight - dy, srcHeight - sy});
  if (width <= 0 || height <= 0) return;
  // Rounds up to whole bytes: three 4-bit units are 12 bits and take 2 bytes, so the last byte's
  // other half is copied along with them.
  const size_t bytes = (static_cast<size_t>(width) * units.bits + 7) / 8;
  for (int row = 0; row < height; ++row) {
    uint8_t* to = RowAt(dst, dy + row, dstLevel);
    uint8_t* from = RowAt(src, sy + row, srcLevel);
    // A row without an address ends the copy; rows already written stay.
    if (!to || !from) return;
    // With units under 8 bits the start is also a whole byte: dx = 6 at 4 bits is byte 3. memmove
    // allows the two ranges of a row to overlap when source and destination are the same entry.
    std::memmove(to + static_cast<size_t>(dx) * units.bits / 8, from + static_cast<size_t>(sx) * units.bits / 8,
                 bytes);
  }
}

// The alpha of palette entry i, 255 for formats without alpha.
int PaletteAlpha(const Shape* palette, int i) {
  const uint8_t* entry = SHAPE_paletteentries(palette) + static_cast<size_t>(i) * SHAPE_paletteentrybytes(palette->code());
  switch (palette->code()) {
    case SHAPE_PALETTE_8888:
    case SHAPE_PALETTE_555A:
    case SHAPE_PALETTE_565A: return entry[3];
    // The 16-bit colour is stored low byte first, so its single alpha bit is the top bit of the
    // second byte.
    case SHAPE_PALETTE_1555: return (entry[1] & 0x80) ? 255 : 0;
    default: return 255;
  }
}

// A DXT1 block has a transparent texel when it is in three-colour mode
// (first colour word not above the second) and some index is 3.
bool Dxt1HasTransparentTexel(const uint8_t* block) {
  const uint16_t c0 = static_cast<uint16_t>(block[0] | block[1] << 8);
  const uint16_t c1 = static_cast<uint16_t>(block[2] | block[3] << 8);
  // Four-colour mode, where index 3 is an ordinary opaque colour, so the indices need no look.
  if (c0 > c1) return false;
  // Bytes 4 to 7 hold one row of four 2-bit indices each, lowest bits first. A byte of 0x0C has
  // index 3 at shift 2, so its second texel is transparent.
  for (int i = 4; i < 8; ++i)
    for (int shift = 0; shift < 8; shift += 2)
      if ((block[i] >> shift & 3) == 3) return true;
  return false;
}

// Whether a source block is written over the destination in an overlay:
// DXT3 blocks with some non-zero alpha, DXT1 blocks without a transparent texel.
bool BlockQualifies(int type, const uint8_t* block) {
  if (type == SHAPE_DXT1) return !Dxt1HasTransparentTexel(block);
  // The first 8 bytes of a DXT3 block are its sixteen 4-bit alphas; the colours behind them are
  // not looked at. One texel that is not fully transparent is enough to have the whole block
  // written.
  for (int i = 0; i < 8; ++i)
    if (block[i] != 0) return true;
  return false;
}

// A blank entry: width x height of like's type with mips mip levels and, when
// like has one, a copy of its palette.
Shape* NewEntryLike(int width, int height, const Shape* like, int mips, uint32_t poolWord) {
  // Callers rely on this refusal: CreateTemp passes on a clipped size that can be zero or negative
  // and gets null back.
  if (width < 1 || height < 1 || width > SHAPE_MAX_SIDE || height > SHAPE_MAX_SIDE) return nullptr;
  const int type = like->type();
  const int64_t pixels = SHAPE_imagebytes(type, width, height, mips);
  const Shape* palette = SHAPE_findblock(like);
  const int64_t paletteBytes = palette ? SHAPE_blocklength(palette) : 0;
  // The pixels start 16 bytes into the entry, and the palette goes to the block start that follows
  // them. Without a palette this is simply the size to allocate.
  const int64_t paletteStart = SHAPE_blockstart(16 + pixels);
  if (pixels <= 0) return nullptr;
  Shape* entry = SHAPE_allocate("CTexture::CreateBlankLike", "blank texture", paletteStart + paletteBytes, poolWord);
  if (!entry) return nullptr;
  std::memset(entry, 0, static_cast<size_t>(paletteStart + paletteBytes));
  // The low byte holds the type, the upper 24 bits the distance from the entry to its next block,
  // 0 when there is none. With the palette at 0x90, for example, the upper bits hold 0x90.
  entry->codeNext = static_cast<uint32_t>(type) | (palette ? static_cast<uint32_t>(paletteStart) << 8 : 0u);
  entry->width = static_cast<int16_t>(width);
  entry->height = static_cast<int16_t>(height);
  entry->setMips(mips);
  if (palette) {
    auto* copy = reinterpret_cast<Shape*>(reinterpret_cast<uint8_t*>(entry) + paletteStart);
    std::memcpy(copy, palette, static_cast<size_t>(paletteBytes));
    // Keeps the palette's code but drops its distance to a next block. Only the palette was
    // copied, so the old distance would lead out of this allocation.
    copy->codeNext &= 0xFFu;
  }
  return entry;
}

// A new texture owning entry under name; the entry is freed when none can be made.
CTexture* NewTexture(Shape* entry, const char* name) {
  // Passing null through lets callers hand over the result of an allocation or conversion
  // unchecked. From here on the entry belongs to this function: it ends up owned by the texture or
  // freed.
  if (!entry) return nullptr;
  CTexture* texture = RENDER_New<CTexture>("CTexture");
  if (!texture) {
    SHAPE_free(entry);
    return nullptr;
  }
  texture->Init(entry, name, true);
  return texture;
}

Shape* EntryOf(const CTexture* texture) { return texture ? texture->GetEntry() : nullptr; }

}  // namespace

int CTexture::ImageSize(const Shape* entry) {
  if (!entry) return 0;
  const int64_t level0 = int64_t{SHAPE_rowbytes(entry)} * entry->height;
  int64_t total = 0;
  // The top level is level 0, so a mip field of m adds m + 1 terms: 2048 bytes with m = 2 give
  // 2048 + 512 + 128 = 2688. Small levels are not rounded up to whole blocks.
  for (int level = 0; level <= entry->mips(); ++level) total += level0 >> (2 * level);
  return static_cast<int>(std::min<int64_t>(total, INT32_MAX));
}

void RenderTextureClear(CTexture* texture) {
  Shape* entry = EntryOf(texture);
  if (!entry) return;
  const int type = entry->type();
  // The size takes in the mip levels, so the smaller levels are cleared too, while a palette
  // behind the pixels stays untouched.
  const int64_t bytes = SHAPE_imagebytes(type, entry->width, entry->height, entry->mips());
  uint8_t* pixels = SHAPE_pixels(entry);
  // A DXT3 entry fresh from NewEntryLike is all zeros, which already means alpha 0 in every texel;
  // one in use keeps its picture.
  if (type == SHAPE_DXT3) return;
  if (type == SHAPE_DXT1) {
    // Colour words 0 and 1 (three-colour mode), every index 3: transparent black.
    static constexpr uint8_t kTransparentBlock[8] = {0, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    for (int64_t at = 0; at + 8 <= bytes; at += 8) std::memcpy(pixels + at, kTransparentBlock, 8);
    return;
  }
  uint8_t fill = 0;
  if (type == SHAPE_4LOW || type == SHAPE_4HIGH) {
    if (const Shape* palette = SHAPE_findblock(entry)) {
      int best = 0;
      // A 4-bit pixel can only reach the first 16 colours, so a more transparent one further on is
      // of no use. On equal alpha the lowest index wins.
      const int count = std::min(kPaletteAlphaEntries, SHAPE_palettecount(palette));
      for (int i = 1; i < count; ++i)
        if (PaletteAlpha(palette, i) < PaletteAlpha(palette, best)) best = i;
      // Each byte holds two pixels, so the index goes into both halves: 5 becomes 0x55.
      fill = static_cast<uint8_t>(best | best << 4);
    }
  }
  std::memset(pixels, fill, static_cast<size_t>(bytes));
}

void RenderTextureCopyRect(CTexture* destination, CTexture* source, int x, int y) {
  Shape* dst = EntryOf(destination);
  Shape* src = EntryOf(source);
  if (!dst || !src) return;
  if (dst->type() != src->type()) {
    PRINT_print(PRINT_GRAPHICS, "RenderTextureCopyRect - types 0x%x and 0x%x differ; nothing copied\n", dst->type(),
                src->type());
    return;
  }
  const Units units = UnitsOf(dst->type());
  const int levels = std::min(Levels(dst), Levels(src));
  for (int level = 0; level < levels; ++level) {
    int width, height;
    LevelUnits(src, level, units, &width, &height);
    // The shift scales the position to the level, the division turns it into units. For a DXT1
    // entry, x = 24 is block 6 at level 0 and 12 / 4 = block 3 at level 1. Positions off a block
    // edge fall back to the block that holds them.
    CopyUnits(dst, level, (x >> level) / units.scale, (y >> level) / units.scale, src, level, 0, 0, width, height,
              units);
  }
}

void RenderTextureCopyPalette(CTexture* destination, CTexture* source) {
  Shape* dst = SHAPE_findblock(EntryOf(destination));
  const Shape* src = SHAPE_findblock(EntryOf(source));
  if (!dst || !src) return;
  if (dst->code() != src->code()) {
    PRINT_print(PRINT_GRAPHICS, "RenderTextureCopyPalette - palette codes 0x%x and 0x%x differ; nothing copied\n",
                dst->code(), src->code());
    return;
  }
  // The smaller count keeps the copy inside both palettes; further colours of a longer destination
  // stay as they were. Equal codes, tested above, mean equal bytes per colour.
  const int count = std::min(SHAPE_palettecount(dst), SHAPE_palettecount(src));
  std::memcpy(const_cast<uint8_t*>(SHAPE_paletteentries(dst)), SHAPE_paletteentries(src),
              static_cast<size_t>(count) * SHAPE_paletteentrybytes(dst->code()));
}

CTexture* CTexture::CreateBlankLike(const char* name, int width, int height, CTexture* like, uint32_t poolWord) {
  const Shape* model = EntryOf(like);
  if (!model) return nullptr;
  CTexture* texture = NewTexture(NewEntryLike(width, height, model, model->mips(), poolWord), name);
  if (!texture) {
    PRINT_print(PRINT_GRAPHICS, "CTexture::CreateBlankLike - no %d x %d entry for '%s'\n", width, height, name);
    return nullptr;
  }
  // Zeroed memory is not yet transparent for every type: a zero DXT1 block decodes to opaque
  // black, and index 0 of a 4-bit palette may be an opaque colour.
  RenderTextureClear(texture);
  return texture;
}

CTexture* CTexture::ConvertedCopy(CTexture* texture, int format) {
  const Shape* entry = EntryOf(texture);
  return entry ? NewTexture(SHAPE_convertto(entry, format), texture->GetName()) : nullptr;
}

CTexture* CTexture::Compress(CTexture* texture, int mode) {
  const Shape* entry = EntryOf(texture);
  if (!entry) return nullptr;
  const int type = entry->type();
  // The result can be the argument itself, so a caller must compare the two before destroying the
  // source.
  if (type >= SHAPE_DXT1 && type <= SHAPE_DXT5) return texture;
  Shape* packed = nullptr;
  if (mode == 0) {
    packed = SHAPE_dxtdefault(entry);
  } else if (mode == 1) {
    packed = SHAPE_dxtpack(entry, kDxtPackLevels, kDxtPackQuality);
  } else if (mode == 3) {
    // The 8888 entry is only a step between and is freed once packed; the texture returned owns
    // the packed one alone.
    Shape* wide = SHAPE_convert(entry, SHAPE_8888);
    packed = wide ? SHAPE_dxtdefault(wide) : nullptr;
    SHAPE_free(wide);
  } else {
    // packed stays null, so an unknown mode returns null just as a failed conversion does.
    PRINT_print(PRINT_GRAPHICS, "CTexture::Compress - no mode %d\n", mode);
  }
  return NewTexture(packed, texture->GetName());
}

CTexture* CTexture::Mipmapped(CTexture* texture, int levels) {
  const Shape* entry = EntryOf(texture);
  if (!entry) return nullptr;
  if (levels < 0) {
    levels = 0;
    // Halves the shorter side down to 1: a 64 x 16 entry passes 16, 8, 4 and 2, which makes 4
    // levels below the top one.
    for (int side = std::min(entry->width, entry->height); side > 1; side >>= 1) ++levels;
  }
  Shape* chain = SHAPE_mip(entry, levels);
  if (!chain) return nullptr;
  const int64_t bytes = SHAPE_chainsize(chain);
  // The chain is copied into a block of the textures' own pool word and then freed, whether or not
  // that block could be had. A failed allocation reaches NewTexture as null.
  Shape* copy = SHAPE_allocate("CTexture::Mipmapped", "mipmapped texture", bytes, kTexturesPoolWord);
  if (copy) SHAPE_copyto(copy, chain);
  SHAPE_free(chain);
  return NewTexture(copy, texture->GetName());
}

CTexture* CTexture::CreateTemp(CTexture* texture, int x, int y, int width, int height) {
  Shape* entry = EntryOf(texture);
  if (!entry) return nullptr;
  // The rectangle clipped to the source.
  if (x < 0) width += x, x = 0;
  if (y < 0) height += y, y = 0;
  // Runs after negative starts were cut off, so x = -5 with width 20 is by now x = 0, width 15. A
  // rectangle wholly outside leaves a size below 1, and no piece is made.
  width = std::min(width, entry->width - x);
  height = std::min(height, entry->height - y);
  CTexture* temp = NewTexture(NewEntryLike(width, height, entry, 0, kTempPoolWord), "TEMP");
  if (!temp) {
    PRINT_print(PRINT_GRAPHICS, "CTexture::CreateTemp - no %d x %d piece at (%d, %d)\n", width, height, x, y);
    return nullptr;
  }
  const Units units = UnitsOf(entry->type());
  int unitsWide, unitsHigh;
  LevelUnits(temp->GetEntry(), 0, units, &unitsWide, &unitsHigh);
  // In a block type the copy starts at the block holding (x, y): x = 8 with width 6 takes blocks 2
  // and 3. With x = 6 the piece begins at pixel 4 of the source.
  CopyUnits(temp->GetEntry(), 0, 0, 0, entry, 0, x / units.scale, y / units.scale, unitsWide, unitsHigh, units);
  return temp;
}

bool RenderTextureBlit(CTexture* destination, CTexture* source, float x, float y, int mode) {
  Shape* dst = EntryOf(destination);
  Shape* src = EntryOf(source);
  if (!dst || !src) return false;
  const int type = dst->type();
  const int px = static_cast<int>(x), py = static_cast<int>(y);
  if (IsDxt(type)) {
    // Counts as success although nothing is drawn, and comes before the type test, so a source of
    // another type is accepted here as well.
    if (mode == 1) return true;
    if (src->type() != type) {
      PRINT_print(PRINT_GRAPHICS, "RenderTextureBlit - a 0x%x picture onto a 0x%x texture; nothing drawn\n",
                  src->type(), type);
      return false;
    }
    const Units units = UnitsOf(type);
    const int blockBytes = units.bits / 8;
    if (mode != 2) {
      // Levels past the second keep the destination's old picture, unlike the overlay below, which
      // goes through every shared level.
      const int levels = std::min({kCopiedBlitLevels, Levels(dst), Levels(src)});
      for (int level = 0; level < levels; ++level) {
        int width, height;
        LevelUnits(src, level, units, &width, &height);
        CopyUnits(dst, level, (px >> level) / 4, (py >> level) / 4, src, level, 0, 0, width, height, units);
      }
      return true;
    }
    const int levels = std::min(Levels(dst), Levels(src));
    for (int level = 0; level < levels; ++level) {
      int dstWidth, dstHeight, srcWidth, srcHeight;
      LevelUnits(dst, level, units, &dstWidth, &dstHeight);
      LevelUnits(src, level, units, &srcWidth, &srcHeight);
      // The overlay chooses block by block, so it cannot use CopyUnits and clips each row and
      // column itself. At px = 20 it starts at block 5 of level 0 and at block 10 / 4 = 2 of level
      // 1.
      const int bx = (px >> level) / 4, by = (py >> level) / 4;
      for (int row = 0; row < srcHeight; ++row) {
        const int toRow = by + row;
        if (toRow < 0 || toRow >= dstHeight) continue;
        const uint8_t* from = RowAt(src, row, level);
        uint8_t* to = RowAt(dst, toRow, level);
        for (int column = 0; column < srcWidth; ++column) {
          const int toColumn = bx + column;
          const uint8_t* block = from + static_cast<size_t>(column) * blockBytes;
          // A skipped block leaves the destination block whole; texels of the two are never mixed
          // within one block.
          if (toColumn < 0 || toColumn >= dstWidth || !BlockQualifies(type, block)) continue;
          std::memcpy(to + static_cast<size_t>(toColumn) * blockBytes, block, static_cast<size_t>(blockBytes));
        }
      }
    }
    return true;
  }
  Surface* surface = SURFACE_create(dst, kTexturesPoolWord);
  if (!surface) {
    PRINT_print(PRINT_GRAPHICS, "RenderTextureBlit - no surface over a 0x%x texture\n", type);
    return false;
  }
  // The blit calls name no target and draw into the selected surface, so selecting has to come
  // first. Deselecting comes before destroying, so that no destroyed surface stays selected.
  SURFACE_select(surface);
  if (mode == 1) SURFACE_blitshape1(src, px, py);
  else if (mode == 2) SURFACE_blitshape2(src, px, py);
  else SURFACE_blitshape(src, px, py);
  SURFACE_deselect();
  SURFACE_destroy(surface);
  return true;
}
